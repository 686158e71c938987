// Word-command state, argument parsing and dispatch over chained command tables.
#include "general/gen_wordcmd.h"

#include <string.h>

#include "general/gen_core.h"
#include "general/gen_escape.h"
#include "general/gen_format.h"
#include "general/gen_msg.h"
#include "general/gen_number.h"
#include "general/gen_string.h"
#include "general/gen_words.h"

void gen_wordcmd_init(gen_wordcmd *state, const char *separators, int count, intptr_t user_data) {
  if (!separators)
    separators = "";
  size_t n = strlen(separators);
  if (count >= 0 && static_cast<size_t>(count) < n)
    n = static_cast<size_t>(count);
  char *copy = static_cast<char *>(gen_calloc_fn(n + 4, 1));
  memcpy(copy, separators, n);
  static const char kAlways[] = {'"', ' ', '\t'};
  for (char c : kAlways)
    if (!memchr(copy, c, n))
      copy[n++] = c;
  state->status = 1;
  state->output = nullptr;
  state->error = nullptr;
  state->separators = copy;
  state->separator_count = static_cast<int32_t>(n);
  state->arg_count = 0;
  state->arg_capacity = 0;
  state->args = nullptr;
  state->user_data = user_data;
}

void gen_wordcmd_clear(gen_wordcmd *state, bool keep_separators) {
  gen_free_and_null(&state->output);
  gen_free_and_null(&state->error);
  for (int i = 0; i < state->arg_count; ++i) {
    gen_free_fn(state->args[i].name);
    gen_free_fn(state->args[i].value);
  }
  gen_free_fn(state->args);
  state->args = nullptr;
  state->arg_count = 0;
  state->arg_capacity = 0;
  state->status = 1;
  if (!keep_separators) {
    gen_free_and_null(&state->separators);
    state->separator_count = 0;
    state->user_data = 0;
  }
}

void gen_wordcmd_reset(gen_wordcmd *state) { gen_wordcmd_clear(state, false); }

void gen_wordcmd_add_arg(gen_wordcmd *state, const char *name, const char *value) {
  if (state->arg_count == state->arg_capacity) {
    state->arg_capacity += 10;
    state->args = gen_resize_array(state->args, static_cast<size_t>(state->arg_capacity));
  }
  state->args[state->arg_count++] = {gen_strdup(name), gen_strdup(value)};
}

// A name word begins with '-' and is not a number (-5 is a value; -x and a lone - are names).
static bool is_argument_name(const char *word) {
  if (word[0] != '-')
    return false;
  char *end = nullptr;
  gen_parse_int64(word, &end, 0);
  return end == word || *end != '\0';
}

int gen_wordcmd_parse_args(gen_wordcmd *state, const char *text) {
  char *waiting = nullptr;
  const char *rest = text;
  int result = 1;
  while (char *word = gen_next_word(rest, state->separators, state->separator_count, &rest, false)) {
    if (is_argument_name(word)) {
      if (waiting)
        gen_wordcmd_add_arg(state, waiting, nullptr);
      gen_free_fn(waiting);
      waiting = word;
      continue;
    }
    if (!waiting) {
      state->error = gen_strcat4_free(state->error, "Expect an argument name but got ", word, ".\n");
      state->status = 0;
      gen_free_fn(word);
      result = 0;
      break;
    }
    char *value = *word == '"' ? gen_unquote_double(word) : gen_strdup(word);
    gen_wordcmd_add_arg(state, waiting, value);
    gen_free_fn(value);
    gen_free_fn(word);
    gen_free_and_null(&waiting);
  }
  if (waiting && result)
    gen_wordcmd_add_arg(state, waiting, nullptr);
  gen_free_fn(waiting);
  return result;
}

int gen_wordcmd_parse(gen_wordcmd *state, const char *separators, int count, const char *text) {
  gen_wordcmd_reset(state);
  gen_wordcmd_init(state, separators, count, 0);
  return gen_wordcmd_parse_args(state, text);
}

char *gen_wordcmd_message(const gen_wordcmd *state) {
  bool has_error = state->error && *state->error;
  bool has_output = state->output && *state->output;
  if (!has_error && !has_output)
    return nullptr;
  char *quoted = has_error ? gen_escape_string(state->error, '"', true) : nullptr;
  char *message = gen_strcat3(has_error ? "-error " : nullptr, quoted, has_output ? state->output : nullptr);
  gen_free_fn(quoted);
  return message;
}

const gen_wordcmd_arg *gen_wordcmd_find_arg(const gen_wordcmd *state, const char *name) {
  for (int i = 0; i < state->arg_count; ++i)
    if (gen_streq(state->args[i].name, name))
      return &state->args[i];
  return nullptr;
}

bool gen_wordcmd_has_arg(const gen_wordcmd *state, const char *name, bool *has_value) {
  const gen_wordcmd_arg *arg = gen_wordcmd_find_arg(state, name);
  if (has_value)
    *has_value = arg && arg->value;
  return arg != nullptr;
}

int gen_wordcmd_arg_int(const gen_wordcmd *state, const char *name, int default_value) {
  const gen_wordcmd_arg *arg = gen_wordcmd_find_arg(state, name);
  if (!arg || !arg->value)
    return default_value;
  return static_cast<int>(gen_strtoul_checked(arg->value, nullptr, 0));
}

int64_t gen_wordcmd_arg_i64(const gen_wordcmd *state, const char *name, int64_t default_value) {
  const gen_wordcmd_arg *arg = gen_wordcmd_find_arg(state, name);
  if (!arg || !arg->value)
    return default_value;
  return static_cast<int64_t>(gen_parse_uint64(arg->value, nullptr, 0));
}

const char *gen_wordcmd_arg_str(const gen_wordcmd *state, const char *name, const char *default_value) {
  const gen_wordcmd_arg *arg = gen_wordcmd_find_arg(state, name);
  return arg && arg->value ? arg->value : default_value;
}

gen_cmd_handler gen_cmd_lookup(const gen_cmd_table *table, const char *name) {
  if (!name)
    return nullptr;
  for (; table; table = table->next)
    for (const gen_cmd_entry *entry = table->entries; entry && entry->name; ++entry)
      if (strcmp(entry->name, name) == 0)
        return entry->handler;
  return nullptr;
}

static int run_command(gen_wordcmd *state, const gen_cmd_table *table, gen_cmd_error_fn error_fn,
                       const char *text) {
  const char *rest = text;
  char *word = gen_next_word(text, state->separators, state->separator_count, &rest, true);
  gen_cmd_handler handler = gen_cmd_lookup(table, word);
  int result = 0;
  if (!handler) {
    char *message = gen_asprintf("Unknown command \"%s\".\n", word ? word : "");
    if (error_fn)
      error_fn(state, message, rest);
    else
      gen_printf_stderr("%s", message);
    gen_free_fn(message);
  } else {
    gen_wordcmd_parse_args(state, rest);
    result = handler(state, state->user_data);
    if (result == 1 && state->status != 1)
      result = state->status;
  }
  gen_free_fn(word);
  return result;
}

int gen_cmd_dispatch(gen_wordcmd *state, const gen_cmd_table *table, const char *separators, int count,
                     gen_cmd_error_fn error_fn, intptr_t user_data, const char *text, char **message) {
  if (message)
    *message = nullptr;
  if (!table || !text || !*text)
    return 0;
  gen_wordcmd temporary = {};
  gen_wordcmd *active = state ? state : &temporary;
  gen_wordcmd_reset(active);
  gen_wordcmd_init(active, separators, count, user_data);
  int result = run_command(active, table, error_fn, text);
  if (message)
    *message = gen_wordcmd_message(active);
  if (!state)
    gen_wordcmd_reset(active);
  return result;
}
