// Processor files: the line grammar and the reading of an architecture's "cpus_*.txt" files.
#include <string.h>

#include <initializer_list>

#include "general/gen_core.h"
#include "general/gen_dir.h"
#include "general/gen_escape.h"
#include "general/gen_file.h"
#include "general/gen_installdir.h"
#include "general/gen_msg.h"
#include "general/gen_number.h"
#include "general/gen_path.h"
#include "general/gen_string.h"
#include "general/gen_text.h"
#include "general/gen_words.h"
#include "target/cpumapping_table.h"

cpumapping_target_dir_fn_t cpumapping_target_dir_fn = gen_gettargetdir;

namespace {

// File names that file records point at; they live as long as the tables.
char **g_files = nullptr;
int g_file_count = 0;

const char *keep_file_name(const char *path) {
  gen_strarray_append(&g_files, &g_file_count, path);
  return g_files[g_file_count - 1];
}

// Each of '(', ')' and ',' is a token of its own; a token in double quotes keeps them.
const char kSeparators[] = " \t(),";

// The next token as a new string, or null at the end of the line.
char *cpumapping_next_token(const char **rest) {
  return gen_next_word(*rest, kSeparators, static_cast<int>(sizeof kSeparators - 1), rest, false);
}

bool cpumapping_expect(const char **rest, const char *expected) {
  char *token = cpumapping_next_token(rest);
  bool ok = token && strcmp(token, expected) == 0;
  gen_free_fn(token);
  return ok;
}

// One whole token of base-0 digits, 0 or more; the value may still exceed the file limit (a value
// beyond 64 bits reads as INT64_MAX).
bool cpumapping_parse_int(const char **rest, int64_t *value) {
  char *token = cpumapping_next_token(rest);
  bool ok = false;
  if (token && *token) {
    char *end = nullptr;
    *value = gen_parse_int64(token, &end, 0);
    ok = end != token && *end == '\0' && *value >= 0;
  }
  gen_free_fn(token);
  return ok;
}

bool parse_fallback(const char **rest, int64_t *value) {
  const char *before = *rest;
  if (cpumapping_expect(rest, "BASE")) {
    *value = 0;
    return true;
  }
  *rest = before;
  return cpumapping_parse_int(rest, value);
}

bool is_short_name(const char *token) {
  if (!token || !*token)
    return false;
  for (const char *p = token; *p; p++)
    if (!gen_isalnum(static_cast<unsigned char>(*p)) && *p != '_')
      return false;
  return true;
}

bool parse_short_name(const char **rest, char **name) {
  *name = cpumapping_next_token(rest);
  return is_short_name(*name);
}

bool parse_long_name(const char **rest, char **name) {
  char *token = cpumapping_next_token(rest);
  if (token && token[0] == '"')
    *name = gen_unquote(token);
  gen_free_fn(token);
  return *name != nullptr;
}

}  // namespace

cpumapping_line_result cpumapping_parse_line(const char *line, cpumapping_proc *record, int64_t *too_large) {
  const char *rest = line;
  char *keyword = cpumapping_next_token(&rest);
  bool is_core = keyword && strcmp(keyword, "CPUCORE") == 0;
  bool is_enum = keyword && strcmp(keyword, "CPUENUM") == 0;
  gen_free_fn(keyword);
  if (!is_core && !is_enum)
    return CPUMAPPING_LINE_SKIPPED;

  int64_t id = 0, core = 0, fallback = 0;
  char *shortname = nullptr, *longname = nullptr;
  bool parsed = cpumapping_expect(&rest, "(") && cpumapping_parse_int(&rest, &id) &&
                cpumapping_expect(&rest, ",") && parse_short_name(&rest, &shortname) &&
                cpumapping_expect(&rest, ",") && parse_long_name(&rest, &longname) &&
                cpumapping_expect(&rest, ",") &&
                (!is_core || (cpumapping_parse_int(&rest, &core) && cpumapping_expect(&rest, ","))) &&
                parse_fallback(&rest, &fallback) && cpumapping_expect(&rest, ")");
  cpumapping_line_result result = parsed ? CPUMAPPING_LINE_OK : CPUMAPPING_LINE_SKIPPED;
  for (int64_t number : {id, core, fallback})
    if (parsed && number > cpumapping_max_file_id) {
      *too_large = number;
      result = CPUMAPPING_LINE_TOO_LARGE;
      break;
    }
  if (result != CPUMAPPING_LINE_OK) {
    gen_free_fn(shortname);
    gen_free_fn(longname);
    return result;
  }
  *record = {static_cast<int32_t>(id),
             shortname,
             longname,
             static_cast<int32_t>(core),
             static_cast<int32_t>(fallback),
             static_cast<uint8_t>(is_core),
             0,
             nullptr,
             0,
             0};
  return CPUMAPPING_LINE_OK;
}

void cpumapping_read_file(cpumapping_data *data, const char *path) {
  FILE *stream = gen_fopen(path, "r");
  if (!stream)
    return;
  const char *file = keep_file_name(path);
  char *buffer = nullptr;
  int capacity = 0;
  int32_t number = 0;
  while (const char *line = gen_getline(stream, &buffer, &capacity)) {
    number++;
    cpumapping_proc record;
    int64_t too_large = 0;
    switch (cpumapping_parse_line(line, &record, &too_large)) {
      case CPUMAPPING_LINE_OK: {
        cpumapping_origin origin = {file, number};
        if (!cpumapping_add_proc(data, &record, &origin)) {
          gen_free_fn(const_cast<char *>(record.shortname));
          gen_free_fn(const_cast<char *>(record.longname));
        }
        break;
      }
      case CPUMAPPING_LINE_TOO_LARGE:
        gen_error("%s:%d: ID %lld is too large (at most %d)", file, number, static_cast<long long>(too_large),
                  cpumapping_max_file_id);
        break;
      case CPUMAPPING_LINE_SKIPPED:
        break;
    }
  }
  gen_free_fn(buffer);
  fclose(stream);
}

void cpumapping_init_dynamic(cpumapping_data *data) {
  GEN_ASSERT(!data->did_init_dynamic);
  GEN_ASSERT(data->did_init_from_precompiled);
  data->did_init_dynamic = 1;
  const char *target = cpumapping_target_dir_fn ? cpumapping_target_dir_fn() : nullptr;
  char *dir = target ? gen_path_resolve_join(target, data->name, "cpumapping") : nullptr;
  gen_dir_iter iter;
  if (!dir || !gen_dir_open(&iter, dir)) {
    gen_free_fn(dir);
    return;
  }
  gen_dir_set_options(&iter, true, true, true);
  while (const char *name = gen_dir_next(&iter)) {
    if (!gen_strprefix(name, "cpus_") || !gen_strsuffix(name, ".txt"))
      continue;
    char *path = gen_path_join(dir, name);
    cpumapping_read_file(data, path);
    gen_free_fn(path);
  }
  gen_dir_close(&iter);
  gen_free_fn(dir);
  cpumapping_check_cores(data);
}

void cpumapping_forget_files(void) { gen_strarray_free(&g_files, &g_file_count); }
