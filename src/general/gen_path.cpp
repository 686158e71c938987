#include "general/gen_path.h"

#include <string.h>

#include <string>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_env.h"
#include "general/gen_string.h"

char gen_path_separator = '/';

int gen_set_path_separator(int character) {
  if (character == '/' || character == '\\')
    gen_path_separator = static_cast<char>(character);
  return character;
}

namespace {

inline bool is_sep_or_colon(char c) { return c == '/' || c == '\\' || c == ':'; }
inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
inline bool is_dot_or_slash(char c) { return c == '.' || c == '/'; }

char *dup_string(const std::string &text) { return gen_strndup(text.c_str(), text.size()); }

void delete_chars(char *at, size_t n) { memmove(at, at + n, strlen(at + n) + 1); }

// A component "." or ".." that ends at a '/' or at the end.
bool is_dot_component(const char *c) { return c[0] == '.' && (c[1] == '/' || c[1] == 0); }
bool is_dotdot_component(const char *c) { return c[0] == '.' && c[1] == '.' && (c[2] == '/' || c[2] == 0); }

bool needs_work(const char *work) {
  for (size_t i = 0; work[i] && work[i + 1]; ++i)
    if (is_dot_or_slash(work[i]) && is_dot_or_slash(work[i + 1]) &&
        !(i == 0 && work[0] == '.' && work[1] == '/'))
      return true;
  return false;
}

// Removes empty, "." and "name/.." components of the work area (leading ".." of a relative path stay).
void walk_components(char *work) {
  char *p = work;
  for (;;) {
    if (*p == '/') {
      delete_chars(p, 1);
      p = work;
      continue;
    }
    char *slash = strchr(p, '/');
    if (!slash)
      return;
    char *next = slash + 1;
    size_t length = static_cast<size_t>(slash - p);
    if (is_dot_component(next)) {
      delete_chars(slash, 2);
    } else if (length == 2 && p[0] == '.' && p[1] == '.') {
      p = next;
    } else if (length == 1 && p[0] == '.' && is_dotdot_component(next)) {
      delete_chars(p, 2);
      p = work;
    } else if (is_dotdot_component(next)) {
      delete_chars(p, static_cast<size_t>(next + 2 - p));
      p = work;
    } else {
      p = next;
    }
  }
}

// The base name's last '.', or null.
const char *last_dot_of_base(const char *path) {
  const char *base = gen_basename(path);
  return base ? strrchr(base, '.') : nullptr;
}

const char *skip_dot(const char *extension) {
  return extension && *extension == '.' ? extension + 1 : extension;
}

// Start of a group of digits that ends just before `end` and is preceded by '.', scanning no further
// back than index 4; null when there is none.
const char *version_group_dot(const char *path, const char *end) {
  const char *p = end;
  while (p - path > 4 && is_digit(p[-1]))
    --p;
  if (p == end || p - path < 1 || p[-1] != '.')
    return nullptr;
  return p - 1;
}

}  // namespace

// ---- Joining ----

char *gen_path_join(const char *directory, const char *name) {
  if (name && name[0] != '~' && gen_path_is_absolute(name))
    return gen_strdup(name);
  if (!directory || !*directory)
    return gen_strdup(name);
  std::string joined(directory);
  if (name && *name) {
    if (!gen_is_path_sep(joined.back()))
      joined += gen_path_separator;
    joined += name;
  }
  char *result = dup_string(joined);
  gen_path_normalize(result);
  if (!*result) {
    gen_free_fn(result);
    return gen_strdup(".");
  }
  return result;
}

char *gen_path_join_alt(const char *directory, const char *name) { return gen_path_join(directory, name); }

char *gen_path_join_free(char *directory, const char *name) {
  char *joined = gen_path_join(directory, name);
  gen_free_fn(directory);
  return joined;
}

char *gen_path_resolve(const char *directory, const char *name) {
  if (!name || !*name)
    return gen_strdup(directory);
  if (!directory || !*directory || gen_path_is_absolute(name))
    return gen_strdup(name);
  return gen_path_join(directory, name);
}

char *gen_path_resolve_free(char *directory, const char *name) {
  char *resolved = gen_path_resolve(directory, name);
  gen_free_fn(directory);
  return resolved;
}

char *gen_path_resolve2(const char *directory, const char *name, const char *name2) {
  return gen_path_resolve_free(gen_path_resolve(directory, name), name2);
}

char *gen_path_resolve_join(const char *directory, const char *name, const char *tail) {
  return gen_path_join_free(gen_path_resolve(directory, name), tail);
}

char *gen_path_resolve_join3(const char *directory, const char *name, const char *name2, const char *tail) {
  return gen_path_join_free(gen_path_resolve2(directory, name, name2), tail);
}

// ---- Canonicalising ----

void gen_path_canonicalize(char *path, bool windows_style) {
  if (!path)
    return;
  char *root = path;
  if (windows_style) {
    for (char *p = path; *p; ++p)
      if (*p == '\\')
        *p = '/';
    if (path[0] == '/' && path[1] == '/') {
      char *slash = strchr(path + 2, '/');
      root = slash ? slash : path + strlen(path);
    } else if (is_letter(path[0]) && path[1] == ':') {
      if (path[0] >= 'a')
        path[0] = static_cast<char>(path[0] - ('a' - 'A'));
      root = path + 2;
    }
  }
  const bool rooted = root[0] == '/';
  char *work = rooted ? root + 1 : root;
  if (needs_work(work)) {
    size_t n = strlen(work);
    const bool keep_final = n > 1 && work[n - 1] == '/';
    walk_components(work);
    if (rooted)
      while (is_dotdot_component(work))
        delete_chars(work, work[2] ? 3 : 2);
    n = strlen(work);
    if (!keep_final && n > 1 && work[n - 1] == '/')
      work[n - 1] = 0;
  }
  if (windows_style && gen_path_separator != '/')
    for (char *p = path; *p; ++p)
      if (*p == '/')
        *p = gen_path_separator;
}

void gen_path_normalize(char *path) { gen_path_canonicalize(path, true); }
void gen_path_normalize2(char *path) { gen_path_canonicalize(path, true); }
void gen_path_normalize_posix(char *path) { gen_path_canonicalize(path, false); }

bool gen_path_ends_with(const char *path, const char *tail, bool case_sensitive) {
  if (!path || !tail)
    return false;
  char *p = gen_strdup(path);
  char *t = gen_strdup(tail);
  gen_path_normalize(p);
  gen_path_normalize(t);
  std::string whole(p), end(t);
  gen_free_fn(p);
  gen_free_fn(t);
  if (end.empty() || !gen_is_path_sep(end[0]))
    end.insert(end.begin(), gen_path_separator);
  if (whole.empty() || !gen_is_path_sep(whole[0]))
    whole.insert(whole.begin(), gen_path_separator);
  const char *rest = end.c_str();
  for (;;) {
    if (gen_is_path_sep(rest[0]) && rest[1] == '.' && (gen_is_path_sep(rest[2]) || !rest[2]))
      rest += 2;
    else if (gen_is_path_sep(rest[0]) && rest[1] == '.' && rest[2] == '.' &&
             (gen_is_path_sep(rest[3]) || !rest[3]))
      rest += 3;
    else
      break;
  }
  size_t n = strlen(rest);
  if (n > whole.size())
    return false;
  const char *final_part = whole.c_str() + whole.size() - n;
  return case_sensitive ? memcmp(final_part, rest, n) == 0 : gen_strncaseeq(final_part, rest, n);
}

// ---- Relative paths and depth ----

bool gen_path_strip_common(const char **first, const char **second) {
  const char *a = *first, *b = *second;
  if (!gen_path_is_absolute(a) || !gen_path_is_absolute(b))
    return false;
  auto same = [](char x, char y) { return fold(x == '\\' ? '/' : x) == fold(y == '\\' ? '/' : y); };
  size_t i = 0;
  ptrdiff_t last = -1;
  while (a[i] && b[i] && same(a[i], b[i])) {
    if (gen_is_path_sep(a[i]) && i > 0 && !gen_is_path_sep(a[i - 1]))
      last = static_cast<ptrdiff_t>(i);
    ++i;
  }
  if (!a[i] && !b[i]) {
    *first = a + i;
    *second = b + i;
  } else if (!a[i] && gen_is_path_sep(b[i])) {
    *first = a + i;
    *second = b + i + 1;
  } else if (!b[i] && gen_is_path_sep(a[i])) {
    *first = a + i + 1;
    *second = b + i;
  } else if (last >= 0) {
    *first = a + last + 1;
    *second = b + last + 1;
  } else {
    return false;
  }
  return true;
}

char *gen_path_relative(const char *from_directory, const char *to_path, bool retry_full, int max_depth) {
  if (!from_directory || !to_path)
    return nullptr;
  if (retry_full) {
    char *result = gen_path_relative(from_directory, to_path, false, max_depth);
    if (result)
      return result;
    char *from_full = gen_fullpath(from_directory);
    char *to_full = gen_fullpath(to_path);
    result = gen_path_relative(from_full, to_full, false, max_depth);
    gen_free_fn(from_full);
    gen_free_fn(to_full);
    return result;
  }
  const char *from = from_directory, *to = to_path;
  if (!gen_path_strip_common(&from, &to))
    return nullptr;
  if (!*from)
    return gen_strdup(*to ? to : ".");
  if (max_depth == 0)
    return nullptr;
  int depth = gen_path_depth(from);
  if (depth > max_depth || gen_path_is_absolute(to))
    return nullptr;
  char *result = gen_strdup("..");
  for (int i = 1; i < depth; ++i)
    result = gen_path_join_free(result, "..");
  return gen_path_join_free(result, to);
}

int gen_path_depth(const char *path) {
  if (!path || !*path)
    return 0;
  int count = gen_is_path_sep(path[0]) ? 0 : 1;
  const char *p = path;
  for (; *p; ++p)
    if (gen_is_path_sep(*p))
      ++count;
  if (count >= 2 && gen_is_path_sep(p[-1]))
    --count;
  return count;
}

// ---- Components and absolute tests ----

bool gen_path_is_absolute(const char *path) {
  if (!path || !*path)
    return false;
  if (gen_is_path_sep(path[0]) || path[1] == ':')
    return true;
  return path[0] == '~' && (path[1] == 0 || gen_is_path_sep(path[1]));
}

bool gen_path_is_absolute2(const char *path) { return gen_path_is_absolute(path); }
bool gen_path_is_absolute3(const char *path) { return gen_path_is_absolute(path); }

bool gen_path_is_rooted(const char *path) { return gen_path_is_absolute(path) || (path && path[0] == '~'); }

namespace {

// Skips the separators that lead the path (*start: where the first component begins) and
// returns the end of that component: a separator, a colon or the terminator.
const char *first_component_end(const char *path, const char **start) {
  *start = path;
  while (gen_is_path_sep(**start))
    ++*start;
  const char *end = *start;
  while (*end && !is_sep_or_colon(*end))
    ++end;
  return end;
}

}  // namespace

char *gen_path_first_component(const char *path) {
  if (!path)
    return nullptr;
  const char *start;
  const char *end = first_component_end(path, &start);
  if (!*end)
    return gen_strdup(start);
  return gen_strndup(start, static_cast<size_t>(end - start) + (*end == ':' ? 1 : 0));
}

const char *gen_path_first_end(const char *path) {
  if (!path)
    return nullptr;
  const char *start;
  const char *end = first_component_end(path, &start);
  if (*end == ':')
    return end + 1;
  if (*end)
    return end;
  return start > path ? start - 1 : nullptr;
}

char *gen_dirname(const char *path) {
  if (!path)
    return nullptr;
  const char *last = nullptr;
  for (const char *p = path; *p; ++p)
    if (is_sep_or_colon(*p))
      last = p;
  if (!last)
    return nullptr;
  size_t n = static_cast<size_t>(last - path);
  if (last == path || *last == ':' || last[-1] == ':')
    ++n;
  return gen_strndup(path, n);
}

char *gen_dirname2(const char *path) { return gen_dirname(path); }

const char *gen_basename(const char *path) {
  if (!path)
    return nullptr;
  const char *last = nullptr;
  for (const char *p = path; *p; ++p)
    if (gen_is_path_sep(*p))
      last = p;
  if (last)
    return last + 1;
  if (is_letter(path[0]) && path[1] == ':')
    return path + 2;
  return path;
}

const char *gen_basename_colon(const char *path) {
  if (!path)
    return nullptr;
  const char *base = path;
  for (const char *p = path; *p; ++p)
    if (is_sep_or_colon(*p))
      base = p + 1;
  return base;
}

const char *gen_basename_colon2(const char *path) { return gen_basename_colon(path); }

bool gen_path_is_simple_name(const char *path) { return path && *path && gen_basename(path) == path; }
bool gen_path_is_simple_name2(const char *path) { return path && *path && gen_basename_colon(path) == path; }
bool gen_path_is_simple_name3(const char *path) { return path && *path && gen_basename_colon2(path) == path; }

bool gen_basename_equals(const char *path, const char *name) {
  const char *base = gen_basename(path);
  return base && *base && name && strcmp(base, name) == 0;
}

bool gen_path_equal(const char *a, const char *b) { return gen_strequal(a, b); }

bool gen_path_same_dir(const char *a, const char *b) {
  if (!a || !b)
    return false;
  while (*a && fold(*a) == fold(*b)) {
    ++a;
    ++b;
  }
  if (!*a && !*b)
    return true;
  return !strpbrk(a, "/\\:") && !strpbrk(b, "/\\:");
}

bool gen_path_is_child(const char *directory, const char *path) {
  if (!directory || !path)
    return false;
  if (!gen_strcaseprefix(path, directory))
    return false;
  size_t n = strlen(directory);
  const char *rest = path + n;
  if (n != 0 && !gen_is_path_sep(directory[n - 1]) && !gen_is_path_sep(*rest))
    return false;
  while (gen_is_path_sep(*rest))
    ++rest;
  return *rest && !strpbrk(rest, "/\\");
}

bool gen_path_is_under(const char *directory, const char *path) {
  if (!directory || !path)
    return false;
  if (!gen_strcaseprefix(path, directory))
    return false;
  size_t n = strlen(directory);
  return gen_is_path_sep(path[n]) || (n != 0 && gen_is_path_sep(directory[n - 1]));
}

// ---- Extensions ----

const char *gen_path_ext(const char *path) {
  const char *dot = last_dot_of_base(path);
  if (!dot)
    return nullptr;
  const char *candidate = dot + 1;
  size_t n = strlen(path);
  if (!is_digit(candidate[0]) || candidate - path < 5 || !is_digit(path[n - 1]))
    return candidate;
  // Version numbers: ".N" or ".N.M" after the real extension.
  const char *first = version_group_dot(path, path + n);
  if (!first)
    return candidate;
  const char *before = first;
  if (const char *second = version_group_dot(path, first))
    before = second;
  if (before - path >= 3 && before[-3] == '.' && before[-2] == 's' &&
      (before[-1] == 'o' || before[-1] == 'a'))
    return before[-1] == 'o' ? "so" : "sa";
  return candidate;
}

bool gen_path_has_ext(const char *path, const char *extension) {
  const char *ext = gen_path_ext(path);
  if (!ext)
    return false;
  if (!extension)
    return true;
  return gen_strequal(ext, skip_dot(extension));
}

bool gen_path_has_ext2(const char *path, const char *extension) { return gen_path_has_ext(path, extension); }

char *gen_path_replace_ext(const char *path, const char *extension) {
  extension = skip_dot(extension);
  if (!path)
    return gen_strdup(extension);
  const char *dot = last_dot_of_base(path);
  std::string result(path, dot ? static_cast<size_t>(dot - path) : strlen(path));
  if (extension) {
    result += '.';
    result += extension;
  }
  return dup_string(result);
}

char *gen_path_add_ext(const char *path, const char *extension) {
  extension = skip_dot(extension);
  if (!path)
    return gen_strdup(extension);
  if (!extension)
    return gen_strdup(path);
  return dup_string(std::string(path) + '.' + extension);
}

char *gen_basename_replace_ext(const char *path, const char *extension) {
  return gen_path_replace_ext(gen_basename(path), extension);
}

size_t gen_stem_length(const char *name) {
  if (!name)
    return 0;
  const char *dot = strrchr(name, '.');
  return dot ? static_cast<size_t>(dot - name) : strlen(name);
}

bool gen_path_same_stem(const char *a, const char *b) {
  const char *base_a = gen_basename(a), *base_b = gen_basename(b);
  if (!base_a || !base_b)
    return false;
  size_t n = gen_stem_length(base_a);
  return n == gen_stem_length(base_b) && memcmp(base_a, base_b, n) == 0;
}

char *gen_path_derive(const char *directory, const char *path, const char *suffix, const char *extension) {
  if (!path)
    return gen_path_join(directory, extension);
  const bool with_directory = directory && *directory;
  std::string result;
  if (with_directory) {
    result = directory;
    result += gen_path_separator;
  }
  const char *base = gen_basename(path);
  result.append(base, gen_stem_length(base));
  if (suffix)
    result += suffix;
  extension = skip_dot(extension);
  if (extension && *extension) {
    result += '.';
    result += extension;
  }
  char *derived = dup_string(result);
  if (with_directory)
    gen_path_normalize(derived);
  return derived;
}

char *gen_symfile_name(const char *path) {
  return gen_path_replace_ext(path, gen_getenv("TALVOSYM", ".sym"));
}
