#include "general/gen_rootlist.h"

#include <string.h>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_path.h"
#include "general/gen_string.h"
#include "general/gen_viewpath.h"

bool (*gen_rootlist_vp_active_fn)(void) = gen_vp_active;
char *(*gen_rootlist_node_relative_fn)(const char *path) = V_node_relative;

namespace {

struct RootList {
  char **roots;
  char **aliases;
  int count;
  int capacity;
  int unresolved;
  bool use_view_root;
};

RootList list;

// Slots one parse needs after its start: the most entries plus the terminating null.
const int kParseSlots = GEN_ROOTLIST_MAX_ENTRIES + 1;
// Growth when fewer than kParseSlots slots are free.
const int kGrowSlots = 138;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

void free_arrays(char **roots, char **aliases, int count) {
  for (int i = 0; i < count; ++i) {
    if (roots)
      gen_free_fn(roots[i]);
    if (aliases)
      gen_free_fn(aliases[i]);
  }
  gen_free_fn(roots);
  gen_free_fn(aliases);
}

}  // namespace

bool gen_is_drive_path(const char *path) {
  if (!path || !is_letter(path[0]))
    return false;
  if (path[1] == ':' && path[2] == 0)
    return true;
  const char *mark = strstr(path, ":\\");
  if (!mark)
    return false;
  for (const char *p = path; p < mark; ++p)
    if (*p == '\\')
      return false;
  return true;
}

char *gen_root_relative(const char *root, const char *path) {
  if (!root || !path)
    return nullptr;
  const bool caseless = gen_is_drive_path(root);
  const char *r = root, *p = path;
  while (*r && *p && (caseless ? fold(*r) == fold(*p) : *r == *p)) {
    ++r;
    ++p;
  }
  if (*r) {
    while (gen_is_path_sep(*r))
      ++r;
    if (*r)
      return nullptr;
  }
  if (!*p)
    return gen_strdup(".");
  // A root that ends in a separator ("/", "C:\") holds what follows it directly.
  const bool root_ends_in_sep = r > root && gen_is_path_sep(r[-1]);
  if (!gen_is_path_sep(*p) && !root_ends_in_sep)
    return nullptr;
  while (gen_is_path_sep(*p))
    ++p;
  return gen_strdup(*p ? p : ".");
}

int gen_rootlist_parse(const char *text, bool normalize, char ***roots, char ***aliases, int *unresolved,
                       bool resolve, int start, int *capacity) {
  if (start < 0)
    start = 0;
  if (!text || !*text) {
    if (start == 0) {
      if (capacity) {
        free_arrays(*roots, *aliases, 0);
        *capacity = 0;
      }
      *roots = nullptr;
      *aliases = nullptr;
      *unresolved = 0;
    }
    return start;
  }
  if (capacity) {
    if (*capacity - start < kParseSlots) {
      int grown = start + kGrowSlots;
      *roots = gen_resize_array(*roots, static_cast<size_t>(grown));
      *aliases = gen_resize_array(*aliases, static_cast<size_t>(grown));
      for (int i = start; i < grown; ++i)
        (*roots)[i] = (*aliases)[i] = nullptr;
      *capacity = grown;
    }
  } else {
    // New arrays; the first start entries are carried over and the old arrays stay the caller's.
    char **new_roots = gen_new_array<char *>(static_cast<size_t>(start) + kParseSlots);
    char **new_aliases = gen_new_array<char *>(static_cast<size_t>(start) + kParseSlots);
    for (int i = 0; i < start; ++i) {
      new_roots[i] = *roots ? (*roots)[i] : nullptr;
      new_aliases[i] = *aliases ? (*aliases)[i] : nullptr;
    }
    *roots = new_roots;
    *aliases = new_aliases;
  }
  int n = start;
  const char *p = text;
  while (*p && n - start < GEN_ROOTLIST_MAX_ENTRIES) {
    const char *end = p;
    while (*end && *end != ';' && *end != ',')
      ++end;
    size_t length = static_cast<size_t>(end - p);
    while (length > 1 && gen_is_path_sep(p[length - 1]))
      --length;
    if (length > 0) {
      char *entry = gen_strndup(p, length);
      char *root;
      if (resolve) {
        root = gen_fullpath(entry);
      } else {
        root = gen_strdup(entry);
        *unresolved = 1;
      }
      if (normalize)
        gen_path_normalize(root);
      if (gen_path_is_absolute(entry) && strcmp(entry, root) != 0) {
        (*aliases)[n] = entry;
      } else {
        (*aliases)[n] = nullptr;
        gen_free_fn(entry);
      }
      (*roots)[n] = root;
      ++n;
    }
    p = *end ? end + 1 : end;
  }
  (*roots)[n] = nullptr;
  (*aliases)[n] = nullptr;
  return n;
}

void gen_rootlist_clear(void) {
  free_arrays(list.roots, list.aliases, list.count);
  list.roots = list.aliases = nullptr;
  list.count = list.capacity = 0;
  list.unresolved = 0;
}

int gen_rootlist_set(const char *text, bool normalize) {
  gen_rootlist_clear();
  list.count = gen_rootlist_parse(text, normalize, &list.roots, &list.aliases, &list.unresolved, true, 0,
                                  &list.capacity);
  return list.count;
}

int gen_rootlist_add(const char *text, bool normalize, bool keep) {
  if (!keep)
    gen_rootlist_clear();
  int before = list.count;
  list.count = gen_rootlist_parse(text, normalize, &list.roots, &list.aliases, &list.unresolved, false,
                                  before, &list.capacity);
  return list.count - before;
}

void gen_rootlist_use_viewpath(void) { list.use_view_root = true; }

int gen_rootlist_get(char ***roots, char ***aliases) {
  if (roots)
    *roots = list.roots;
  if (aliases)
    *aliases = list.aliases;
  return list.count;
}

char *gen_rootlist_match_in(char **roots, char **aliases, int count, const char *path, int *index) {
  if (index)
    *index = -1;
  if (!path || !roots)
    return nullptr;
  char *absolute = nullptr;
  if (!gen_path_is_absolute(path) && !list.unresolved) {
    absolute = gen_fullpath(path);
    gen_path_normalize(absolute);
    path = absolute;
  }
  char *result = nullptr;
  for (int i = 0; i < count && !result; ++i) {
    result = gen_root_relative(roots[i], path);
    if (!result && aliases)
      result = gen_root_relative(aliases[i], path);
    if (result && index)
      *index = i;
  }
  gen_free_fn(absolute);
  return result;
}

char *gen_rootlist_match_ex(const char *path, int *index, char **roots, char **aliases, int count,
                            int unresolved) {
  if (index)
    *index = -1;
  if (!path)
    return nullptr;
  if (list.use_view_root && gen_rootlist_vp_active_fn && gen_rootlist_vp_active_fn()) {
    char *result = gen_rootlist_node_relative_fn ? gen_rootlist_node_relative_fn(path) : nullptr;
    if (result && index)
      *index = 0;
    return result;
  }
  if (count < 1)
    return nullptr;
  int saved = list.unresolved;
  if (unresolved == 0 || unresolved == 1)
    list.unresolved = unresolved;
  char *result = gen_rootlist_match_in(roots, aliases, count, path, index);
  list.unresolved = saved;
  return result;
}

char *gen_rootlist_match(const char *path, int *index) {
  return gen_rootlist_match_ex(path, index, list.roots, list.aliases, list.count, -1);
}
