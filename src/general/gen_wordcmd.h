// Word commands: a command word looked up in chained tables, the rest of the line parsed into
// named arguments ("-name value"; a name may have no value) for the command's handler.
//
// A gen_wordcmd state is owned by its caller; it must start zero-filled ({}) and be reset with
// gen_wordcmd_reset when done. The state owns its texts, separators and argument pairs. Command
// tables are the caller's (usually static) and are only read. Returned texts are new memory
// (gen_calloc_fn) owned by the caller.
#pragma once
#include <stdint.h>

struct gen_wordcmd_arg {
  char *name;   // the name word with its '-'
  char *value;  // null for a name without a value
};

struct gen_wordcmd {
  int32_t status;           // 1 while all is well, 0 after an argument error; a handler may set another
  char *output;             // text the handler adds to the command's message
  char *error;              // error text collected while parsing
  char *separators;         // always holds '"', ' ' and tab
  int32_t separator_count;  // characters of separators
  int32_t arg_count;        // pairs in use
  int32_t arg_capacity;     // pairs allocated (grows by 10)
  gen_wordcmd_arg *args;
  intptr_t user_data;  // the caller's value passed to the handler
};

typedef int (*gen_cmd_handler)(gen_wordcmd *state, intptr_t user_data);
// Receives the "Unknown command" text, the state and the text after the command word.
typedef void (*gen_cmd_error_fn)(gen_wordcmd *state, const char *message, const char *rest);

struct gen_cmd_entry {
  const char *name;  // null ends the entries
  gen_cmd_handler handler;
};

struct gen_cmd_table {
  const gen_cmd_table *next;  // searched when this one has no match; null ends the chain
  const gen_cmd_entry *entries;
};

// Runs the command at the start of text with a state (null: a temporary one) initialised from
// separators (count -1: the whole string) and user_data. An unknown command passes "Unknown command
// \"%s\".\n" to error_fn, or prints it on standard error without one, and gives 0. A known one gets
// its arguments parsed and its handler called; a handler result of 1 with a status no longer 1 gives
// the status. *message (when given) is gen_wordcmd_message of the state, or null.
int gen_cmd_dispatch(gen_wordcmd *state, const gen_cmd_table *table, const char *separators, int count,
                     gen_cmd_error_fn error_fn, intptr_t user_data, const char *text, char **message);
// The handler of the first entry named exactly name, in this table and then in the next ones.
gen_cmd_handler gen_cmd_lookup(const gen_cmd_table *table, const char *name);

void gen_wordcmd_init(gen_wordcmd *state, const char *separators, int count, intptr_t user_data);
// Frees output, error and arguments, status 1; without keep_separators also the separators and the
// user data.
void gen_wordcmd_clear(gen_wordcmd *state, bool keep_separators);
void gen_wordcmd_reset(gen_wordcmd *state);
// Reset, init (user data 0), then gen_wordcmd_parse_args.
int gen_wordcmd_parse(gen_wordcmd *state, const char *separators, int count, const char *text);
// Reads the name and value pairs of text; 1, or 0 after a value without a name (status 0, error text).
int gen_wordcmd_parse_args(gen_wordcmd *state, const char *text);
void gen_wordcmd_add_arg(gen_wordcmd *state, const char *name, const char *value);
// "-error " and the escaped error text in double quotes (when there is an error), then the output;
// null when both are empty.
char *gen_wordcmd_message(const gen_wordcmd *state);
const gen_wordcmd_arg *gen_wordcmd_find_arg(const gen_wordcmd *state, const char *name);
bool gen_wordcmd_has_arg(const gen_wordcmd *state, const char *name, bool *has_value);
// The value read as an unsigned number with base 0, or the default when missing or without value.
int gen_wordcmd_arg_int(const gen_wordcmd *state, const char *name, int default_value);
int64_t gen_wordcmd_arg_i64(const gen_wordcmd *state, const char *name, int64_t default_value);
// The stored value itself (owned by the state), or the default.
const char *gen_wordcmd_arg_str(const gen_wordcmd *state, const char *name, const char *default_value);
