// Version stamps: build identification texts and times carried in the program's data, the version
// number parsed from them and a printable version text.
//
// A text stamp is a field of GEN_STAMP_FIELD_SIZE bytes: "@(#)" (so that a what-style tool finds it),
// a text, blanks up to the last byte and a NUL. The build fills the fields; they are kept in every
// program that links this library. The build-time block is ten 32-bit Unix times stored big-endian,
// entry i at byte offset 36 - 4 * i; entries the build leaves are 0.
//
// Stamp results point into the fields (never freed). gen_version_text returns a process-wide buffer
// valid until its next call, or a pointer into the stamp. Version numbers are cached per process.
#pragma once
#include <stdint.h>

enum { GEN_STAMP_FIELD_SIZE = 384, GEN_BUILD_TIMES_SIZE = 40 };

// The fields the functions below read. gen_stamps points at the build's own set; tests point it at
// theirs (and call gen_version_test_reset).
struct gen_stamp_set {
  const char *version;               // producer, ", ", then the version part: "Compiler v5.2.7"
  const char *customer;              // "[Customer version stamp space]" until a customer writes one
  const char *directory;             // "[Directory] host:directory"
  const char *vcinfo;                // "[VCInfo] location revision builder"
  const unsigned char *build_times;  // GEN_BUILD_TIMES_SIZE bytes
};
extern const gen_stamp_set *gen_stamps;
extern const gen_stamp_set gen_build_stamps;

// Form 1: the text without "@(#)"; 2: the version part; 3: the version part, or null while it is the
// placeholder ("2000    " with only blanks or NULs from offset 40 of the field); any other form: the
// whole field with "@(#)".
const char *version_stamp(int form);
// Form 1: the text without "@(#)"; 3: that text, or null while the field holds only its label; any
// other form: the whole field.
const char *customer_version_stamp(int form);
const char *build_directory_stamp(int form);
const char *vcinfo_stamp(int form);
// Entry index (0 to 9) of the build times; -1 for another index.
int64_t build_time_stamp(int index);

const char *gen_version_string(void);
// Parses major.minor.patch from the version part once; true when it found a usable number. Without
// one the major version is 7.
bool gen_parse_version(void);
int gen_get_version(int *minor, int *patch);
int gen_get_major_version(void);
// Long form: the version part itself, or "Version %d.%d[.%d]". Short form: "V" and what follows a
// leading "Version " (blanks at the end removed), or "V%d.%d[.%d]". The patch is left out when 0.
const char *gen_version_text(bool short_form);

// Test support: forgets the parsed version and the release sequence number.
void gen_version_test_reset(void);
