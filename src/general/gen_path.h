// Path strings: pure text operations on file paths.
//
// Both '/' and '\\' separate; a letter and ':' start a drive path and "//" a UNC path. Joins and
// canonical results use gen_path_separator. Returned strings are new memory (gen_calloc_fn); functions
// returning const char * point into their argument.
#pragma once
#include <stddef.h>

// Separator put between joined parts and used by canonical results; '/' on this host.
extern char gen_path_separator;
// Stores '/' or '\\' and ignores any other character; returns its argument.
int gen_set_path_separator(int character);

// Joining.
char *gen_path_join(const char *directory, const char *name);
char *gen_path_join_alt(const char *directory, const char *name);
char *gen_path_join_free(char *directory, const char *name);
char *gen_path_resolve(const char *directory, const char *name);
char *gen_path_resolve_free(char *directory, const char *name);
// gen_path_resolve of directory and name, then resolved again with name2.
char *gen_path_resolve2(const char *directory, const char *name, const char *name2);
char *gen_path_resolve_join(const char *directory, const char *name, const char *tail);
char *gen_path_resolve_join3(const char *directory, const char *name, const char *name2, const char *tail);

// Canonicalising in place. Windows style reads '\\', drive and UNC prefixes and writes
// gen_path_separator; the POSIX form only treats '/' and rewrites nothing.
void gen_path_canonicalize(char *path, bool windows_style);
void gen_path_normalize(char *path);
// gen_path_normalize under another name: both give the Windows-style form; no difference.
void gen_path_normalize2(char *path);
void gen_path_normalize_posix(char *path);
bool gen_path_ends_with(const char *path, const char *tail, bool case_sensitive);

// Relative paths and depth.
char *gen_path_relative(const char *from_directory, const char *to_path, bool retry_full, int max_depth);
bool gen_path_strip_common(const char **first, const char **second);
int gen_path_depth(const char *path);

// Components and absolute tests.
bool gen_path_is_absolute(const char *path);
// gen_path_is_absolute under another name; no difference on this host.
bool gen_path_is_absolute2(const char *path);
// gen_path_is_absolute under another name; no difference on this host.
bool gen_path_is_absolute3(const char *path);
bool gen_path_is_rooted(const char *path);
char *gen_path_first_component(const char *path);
const char *gen_path_first_end(const char *path);
char *gen_dirname(const char *path);
// gen_dirname under another name; no difference.
char *gen_dirname2(const char *path);
const char *gen_basename(const char *path);
const char *gen_basename_colon(const char *path);
// gen_basename_colon under another name; no difference.
const char *gen_basename_colon2(const char *path);
bool gen_path_is_simple_name(const char *path);
// As gen_path_is_simple_name, with a drive's ':' also ending the directory part (gen_basename_colon).
bool gen_path_is_simple_name2(const char *path);
// gen_path_is_simple_name2 under another name; no difference.
bool gen_path_is_simple_name3(const char *path);
bool gen_basename_equals(const char *path, const char *name);
bool gen_path_equal(const char *a, const char *b);
bool gen_path_same_dir(const char *a, const char *b);
bool gen_path_is_child(const char *directory, const char *path);
bool gen_path_is_under(const char *directory, const char *path);

// Extensions (the character '.').
// A pointer into the path after the base name's last '.', or null; a shared library with version
// numbers ("x.so.1", "x.so.1.2") gives the constant "so" (or "sa").
const char *gen_path_ext(const char *path);
bool gen_path_has_ext(const char *path, const char *extension);
// gen_path_has_ext under another name; no difference.
bool gen_path_has_ext2(const char *path, const char *extension);
char *gen_path_replace_ext(const char *path, const char *extension);
char *gen_path_add_ext(const char *path, const char *extension);
char *gen_basename_replace_ext(const char *path, const char *extension);
size_t gen_stem_length(const char *name);
bool gen_path_same_stem(const char *a, const char *b);
char *gen_path_derive(const char *directory, const char *path, const char *suffix, const char *extension);
// The path with the extension from "TALVOSYM" (".sym" when unset or empty).
char *gen_symfile_name(const char *path);
