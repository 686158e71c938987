// Release table: release names and the ranges of build sequence numbers each covers, an alias
// table, and the installation's own sequence number.
//
// The table has 30 rows in rising order: a placeholder for a release that cannot be told (0 to 1),
// 28 releases, and a sentinel whose name and numbers are 1000000. Ranges include both ends. Names
// returned are the table's own (never freed) unless a function says otherwise.
#pragma once
#include <stdio.h>

struct gen_release_row {
  const char *name;
  int first_sequence;
  int last_sequence;
};

enum { GEN_RELEASE_ROWS = 30 };
extern const gen_release_row gen_release_table[GEN_RELEASE_ROWS];
// The release whose last sequence number stands for an installation that has no sequence file.
extern const char *const gen_default_release;

// The sequence number from ".comp_sequence", else ".sequence", in the site default configuration
// directory of installation type 2; the default release's last number when neither gives one of 1
// or more. Read once per process.
int gen_release_sequence(void);
// The release an alias stands for; the name itself otherwise.
const char *gen_release_alias(const char *name);
// The row of that release (alias resolved, exact name); 0 when there is none.
int gen_release_index(const char *name);
// The last sequence number of that release; 0 when there is none.
int gen_release_last_seq(const char *name);
// The first release whose range holds the number; the default release for 0 or an unknown number.
const char *gen_release_of_sequence(int sequence);
bool gen_is_known_sequence(int sequence);
// -1 when the release is unknown or begins after the number; 1 when it ends before; 0 when it holds it.
int gen_sequence_after_release(int sequence, const char *name);
// New null-terminated array of the table's names from that release to the one before the sentinel
// (free the array only); null for the placeholder, the sentinel or an unknown name.
const char **gen_releases_from(const char *name);
// New null-terminated array of new texts "name=first" for every release after the placeholder whose
// name does not begin with a digit, then for every alias (with its release's first number).
char **gen_fetch_versions(void);
// A tab and the name of every row after the placeholder, then a newline.
void gen_print_releases(FILE *stream);

// Test support: forgets the sequence number read.
void gen_release_sequence_test_reset(void);
