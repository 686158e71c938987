// The build's stamp fields, filled from compile definitions that the build sets for this file.
#include <stddef.h>

#include <initializer_list>

#include "general/gen_stamps.h"

#ifndef GEN_STAMP_PRODUCER
#define GEN_STAMP_PRODUCER "unknown"
#endif
#ifndef GEN_STAMP_VERSION
#define GEN_STAMP_VERSION "2000    "
#endif
#ifndef GEN_STAMP_BUILD_DIR
#define GEN_STAMP_BUILD_DIR ""
#endif
#ifndef GEN_STAMP_VCINFO
#define GEN_STAMP_VCINFO ""
#endif
#ifndef GEN_STAMP_BUILD_TIME
#define GEN_STAMP_BUILD_TIME 0
#endif

namespace {

struct Field {
  char text[GEN_STAMP_FIELD_SIZE];
};

// "@(#)", the text, blanks up to the last byte, a NUL: a field that can be patched in place.
constexpr Field make_field(const char *a, const char *b = "", const char *c = "") {
  Field field{};
  size_t k = 0;
  for (const char *part : {"@(#)", a, b, c})
    for (; *part && k + 1 < GEN_STAMP_FIELD_SIZE; ++part)
      field.text[k++] = *part;
  while (k + 1 < GEN_STAMP_FIELD_SIZE)
    field.text[k++] = ' ';
  field.text[k] = '\0';
  return field;
}

struct Times {
  unsigned char bytes[GEN_BUILD_TIMES_SIZE];
};

// Entry 0 is the last big-endian word of the block.
constexpr Times make_times(unsigned long long build_time) {
  Times times{};
  for (int i = 0; i < 4; ++i)
    times.bytes[36 + i] = static_cast<unsigned char>(build_time >> (24 - 8 * i));
  return times;
}

}  // namespace

// Written at build time; "used" keeps them in the object even though only pointers read them, and
// the link options of the library keep this object in every program.
extern "C" {
__attribute__((used)) Field gen_version_stamp_field = make_field(GEN_STAMP_PRODUCER, ", ", GEN_STAMP_VERSION);
__attribute__((used)) Field gen_customer_stamp_field = make_field("[Customer version stamp space]");
__attribute__((used)) Field gen_directory_stamp_field = make_field("[Directory] ", GEN_STAMP_BUILD_DIR);
__attribute__((used)) Field gen_vcinfo_stamp_field = make_field("[VCInfo] ", GEN_STAMP_VCINFO);
__attribute__((used)) Times gen_build_times_field = make_times(GEN_STAMP_BUILD_TIME);
}

const gen_stamp_set gen_build_stamps = {
    gen_version_stamp_field.text, gen_customer_stamp_field.text, gen_directory_stamp_field.text,
    gen_vcinfo_stamp_field.text,  gen_build_times_field.bytes,
};
const gen_stamp_set *gen_stamps = &gen_build_stamps;
