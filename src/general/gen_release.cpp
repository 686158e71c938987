// The release table and its lookups.
#include "general/gen_release.h"

#include <stdlib.h>
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_format.h"
#include "general/gen_installdir.h"
#include "general/gen_path.h"
#include "general/gen_string.h"
#include "general/gen_text.h"

const gen_release_row gen_release_table[GEN_RELEASE_ROWS] = {
    {"untold", 0, 1},     {"v1.0", 100, 199},   {"v1.1", 200, 299},
    {"v1.2", 300, 399},   {"v1.3", 400, 499},   {"v2.0", 500, 599},
    {"v2.1", 600, 699},   {"v2.2", 700, 799},   {"v2.3", 800, 899},
    {"v3.0", 900, 999},   {"v3.1", 1000, 1099}, {"v3.2", 1100, 1199},
    {"v3.3", 1200, 1299}, {"v4.0", 1300, 1399}, {"v4.1", 1400, 1499},
    {"v4.2", 1500, 1599}, {"v4.3", 1600, 1699}, {"v5.0", 1700, 1799},
    {"v5.1", 1800, 1899}, {"v5.2", 1900, 1999}, {"v5.3", 2000, 2099},
    {"v6.0", 2100, 2199}, {"v6.1", 2200, 2299}, {"v6.2", 2300, 2399},
    {"v6.3", 2400, 2499}, {"v7.0", 2500, 2599}, {"v7.1", 2600, 2699},
    {"v7.2", 2700, 2799}, {"v7.3", 2800, 2899}, {"1000000", 1000000, 1000000},
};

const char *const gen_default_release = "v7.3";

namespace {

struct Alias {
  const char *alias;
  const char *release;
};
const Alias kAliases[] = {{"v6.final", "v6.3"}};

const int kSentinelRow = GEN_RELEASE_ROWS - 1;
const size_t kMaxVersionTexts = 30;

int sequence_cache = -1;

bool holds(const gen_release_row &row, int sequence) {
  return row.first_sequence <= sequence && sequence <= row.last_sequence;
}

// A decimal number of 1 or more on the file's first line, else 0.
int sequence_in(const char *dir, const char *name) {
  char *path = gen_path_join(dir, name);
  char *line = gen_read_first_line(path);
  gen_free_fn(path);
  int value = line ? atoi(line) : 0;
  gen_free_fn(line);
  return value > 0 ? value : 0;
}

}  // namespace

int gen_release_sequence(void) {
  if (sequence_cache != -1)
    return sequence_cache;
  int sequence = 0;
  if (const char *dir = gen_getsitedefaultconfigdir(2)) {
    sequence = sequence_in(dir, ".comp_sequence");
    if (sequence == 0)
      sequence = sequence_in(dir, ".sequence");
  }
  sequence_cache = sequence > 0 ? sequence : gen_release_last_seq(gen_default_release);
  return sequence_cache;
}

void gen_release_sequence_test_reset(void) { sequence_cache = -1; }

const char *gen_release_alias(const char *name) {
  for (const Alias &alias : kAliases)
    if (gen_streq(name, alias.alias))
      return alias.release;
  return name;
}

int gen_release_index(const char *name) {
  const char *release = gen_release_alias(name);
  if (!release)
    return 0;
  for (int i = 0; i < GEN_RELEASE_ROWS; ++i)
    if (strcmp(gen_release_table[i].name, release) == 0)
      return i;
  return 0;
}

// The row of the name, or -1 (unlike gen_release_index, the placeholder's own name gives 0).
static int row_of(const char *name) {
  int index = gen_release_index(name);
  const char *release = gen_release_alias(name);
  return release && strcmp(gen_release_table[index].name, release) == 0 ? index : -1;
}

int gen_release_last_seq(const char *name) {
  int row = row_of(name);
  return row < 0 ? 0 : gen_release_table[row].last_sequence;
}

const char *gen_release_of_sequence(int sequence) {
  if (sequence != 0)
    for (const gen_release_row &row : gen_release_table)
      if (holds(row, sequence))
        return row.name;
  return gen_default_release;
}

bool gen_is_known_sequence(int sequence) {
  if (sequence < 1)
    return false;
  for (const gen_release_row &row : gen_release_table)
    if (holds(row, sequence))
      return true;
  return false;
}

int gen_sequence_after_release(int sequence, const char *name) {
  int row = row_of(name);
  if (row < 0 || gen_release_table[row].first_sequence > sequence)
    return -1;
  return gen_release_table[row].last_sequence < sequence ? 1 : 0;
}

const char **gen_releases_from(const char *name) {
  int row = row_of(name);
  if (row <= 0 || row >= kSentinelRow)
    return nullptr;
  const char **names = gen_new_array<const char *>(static_cast<size_t>(kSentinelRow - row) + 1);
  for (int i = row; i < kSentinelRow; ++i)
    names[i - row] = gen_release_table[i].name;
  return names;
}

char **gen_fetch_versions(void) {
  char **texts = gen_new_array<char *>(kMaxVersionTexts + 1);
  size_t n = 0;
  auto add = [&](const char *name, int first) {
    gen_assert_msg(n < kMaxVersionTexts, "gen_fetch_versions() overflow");
    if (n < kMaxVersionTexts)
      texts[n++] = gen_asprintf("%s=%d", name, first);
  };
  for (int i = 1; i < GEN_RELEASE_ROWS; ++i) {
    const gen_release_row &row = gen_release_table[i];
    if (row.name[0] < '0' || row.name[0] > '9')
      add(row.name, row.first_sequence);
  }
  for (const Alias &alias : kAliases) {
    int row = row_of(alias.release);
    add(alias.alias, row < 0 ? 0 : gen_release_table[row].first_sequence);
  }
  return texts;
}

void gen_print_releases(FILE *stream) {
  for (int i = 1; i < GEN_RELEASE_ROWS; ++i)
    fprintf(stream, "\t%s", gen_release_table[i].name);
  fputc('\n', stream);
}
