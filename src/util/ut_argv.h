// Argument vectors and command-line texts.
//
// An argument vector (argv) is a heap array of heap strings (gen_calloc_fn) ended by a null entry;
// the caller keeps its count beside it and frees it with ut_free_argv. Functions that change a
// vector take the address of the caller's array and count. A command-line text is split by
// ut_split_command_line (sh-like: blanks separate, '...' and "..." group, backslash escapes) or, for
// the process starters, by gen_command_line_words.
#pragma once

class UTStringList;

// Words of text: blanks outside quotes separate; a quote opens a part that only the same quote
// closes; the quotes are dropped; a backslash keeps the next character (with decode, the escape is
// decoded, and so is every other character). With dash, "-" is put in front of the first word. A
// new argv with *count words (count may be null); null when there is no word.
char **ut_split_command_line(const char *text, int *count, bool dash, bool decode);
// The words with escapes decoded as a new list; null when there is none.
UTStringList *ut_split_command_line_to_list(const char *text, bool dash);

// Copies of n items (n below 0: up to the null entry) in a new argv.
char **ut_dup_argv(char *const *items, int n);
void ut_free_argv(char **argv);
// Inserts a copy of text (or of every item) at position 0 to count; nothing out of range.
void ut_argv_insert(char ***argv, int *count, int position, const char *text);
void ut_argv_insert_argv(char ***argv, int *count, int position, char *const *items);
// Removes the entry at a position below count by moving the rest down; the item is not freed.
void ut_argv_remove_at(char ***argv, int *count, int position);
// Replaces a non-null item by "-" and the item.
void ut_argv_dash_item(char **item);
// Removes the first item equal to text (not freed); whether there was one.
bool ut_argv_remove(char ***argv, int *count, const char *text);
// The copy of the item after the first item equal to name (the last item is not looked at); both
// are removed (not freed). Null when absent.
char *ut_argv_take_option(char ***argv, int *count, const char *name);

// Single-quoted parts rewritten as double-quoted ones (inner double quotes escaped), a new string.
char *gen_convert_quotes(const char *text);
int gen_count_quotes(const char *text);

// The command line that runs the program's own shell text: "/bin/sh -c" and the text as one word.
char *ut_make_cmd_exe_command(const char *command);
// A new script file (exclusive, mode 0700) holding text; its name (new string) and, through
// command_line, the line that runs it. Null when the file cannot be made.
char *ut_write_cmd_script(const char *text, char **command_line);
// True for 32000 characters or more.
bool ut_command_line_too_long(const char *text);
