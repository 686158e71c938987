// Root lists: a process-wide list of root directories against which a path is reduced to the index
// of the root that holds it and the path below that root.
//
// The list is given as one text of entries separated by ';' or ','. Each root keeps its full path
// and, when the entry was written differently (and is absolute), the entry as an alias, so a path
// spelt either way is found. Drive-letter roots compare without ASCII case. Returned strings are
// new memory (gen_calloc_fn).
#pragma once
#include <stdbool.h>

// Most entries one parse takes.
enum { GEN_ROOTLIST_MAX_ENTRIES = 128 };

// Clears the list and parses text with every entry resolved to its full path; returns the count.
int gen_rootlist_set(const char *text, bool normalize);
// Appends the entries of text unresolved (clearing the list first unless keep); returns the number
// added. An empty text adds nothing and leaves the kept entries in place.
int gen_rootlist_add(const char *text, bool normalize, bool keep);
void gen_rootlist_clear(void);
// From now on matching defers to the view root while view paths are on.
void gen_rootlist_use_viewpath(void);
// The list's null-terminated arrays (either pointer may be null); returns the count.
int gen_rootlist_get(char ***roots, char ***aliases);

// The path relative to the first root that holds it ("." for the root itself), with *index that
// root's index; null and -1 when none does.
char *gen_rootlist_match(const char *path, int *index);
// The same on given arrays; unresolved 0 or 1 replaces the list's flag for this call, -1 keeps it.
char *gen_rootlist_match_ex(const char *path, int *index, char **roots, char **aliases, int count,
                            int unresolved);
// The match itself: a relative path is made absolute against the working directory unless the
// list's unresolved flag is set; each root is tried, then its alias.
char *gen_rootlist_match_in(char **roots, char **aliases, int count, const char *path, int *index);

// Parses text into the arrays from index start on (at most GEN_ROOTLIST_MAX_ENTRIES entries);
// returns the new count. With a capacity pointer the arrays grow when fewer than 129 slots are
// free after start; without one they are made anew. Resolve makes each root its full path;
// otherwise the entry is kept as written and *unresolved is set. A null or empty text leaves the
// arrays alone (and null when start is 0) and returns start.
int gen_rootlist_parse(const char *text, bool normalize, char ***roots, char ***aliases, int *unresolved,
                       bool resolve, int start, int *capacity);

// The path relative to one root ("." for the root itself), or null when the root does not hold it.
char *gen_root_relative(const char *root, const char *path);
// A letter and ':' alone, or a letter first and ":\" with no '\\' before it.
bool gen_is_drive_path(const char *path);

// View-path queries behind gen_rootlist_use_viewpath; null means view paths are off.
extern bool (*gen_rootlist_vp_active_fn)(void);
extern char *(*gen_rootlist_node_relative_fn)(const char *path);
