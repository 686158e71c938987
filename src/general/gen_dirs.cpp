#include "general/gen_dirs.h"

#include <netdb.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <string>

#include "general/gen_core.h"
#include "general/gen_env.h"
#include "general/gen_fileops.h"
#include "general/gen_msg.h"
#include "general/gen_path.h"
#include "general/gen_string.h"

namespace {

// ---- File-system queries, through the file operations (view paths included).
bool fs_is_executable(const char *path) { return gen_is_executable(path) == 1; }

bool fs_is_directory(const char *path) { return gen_is_directory(path) == 1; }

// An existing directory, or one made now (mode 0755).
bool fs_ensure_directory(const char *path) { return fs_is_directory(path) || gen_mkdir(path, 0755) == 0; }
// ----

char *progdir_cache = nullptr;
bool progdir_warned = false;
char *appdata_cache = nullptr;
char *home_cache = nullptr;
char cwd_cache[4096 + 1];
bool cwd_known = false;
char raw_host[256];
bool raw_host_known = false;
char qualified_host[1024];
bool qualified_host_known = false;

void copy_bounded(char *dest, const char *source, size_t max) {
  size_t n = strnlen(source, max);
  memcpy(dest, source, n);
  dest[n] = 0;
}

bool is_home_form(const char *path) { return path[0] == '~' && (path[1] == 0 || gen_is_path_sep(path[1])); }

// The home-relative form joined under HOME, or null when HOME is unset.
char *expand_under_home(const char *path) {
  const char *home = gen_home_dir();
  if (!home)
    return nullptr;
  const char *rest = path + 1;
  while (gen_is_path_sep(*rest))
    ++rest;
  char *joined = gen_path_join(home, rest);
  gen_path_normalize(joined);
  return joined;
}

char *normalized_copy(const char *path) {
  char *copy = gen_strdup(path);
  gen_path_normalize(copy);
  return copy;
}

// The found path with its directory made full.
char *with_full_directory(char *found) {
  char *dir = gen_dirname(found);
  if (!dir) {
    char *full = gen_fullpath(found);
    gen_free_fn(found);
    return full;
  }
  char *full_dir = gen_fullpath(dir);
  char *result = gen_path_join(full_dir, gen_basename(found));
  gen_free_fn(dir);
  gen_free_fn(full_dir);
  gen_free_fn(found);
  return result;
}

const char *passwd_home(std::string &storage) {
  struct passwd entry, *found = nullptr;
  char scratch[2048];
  if (getpwuid_r(getuid(), &entry, scratch, sizeof scratch, &found) == 0 && found && found->pw_dir &&
      *found->pw_dir) {
    storage = found->pw_dir;
    return storage.c_str();
  }
  return nullptr;
}

}  // namespace

// ---- Program directory and executables ----

const char *gen_getprogdir(void) {
  if (progdir_cache)
    return progdir_cache;
  if (gen_program_path) {
    char *exe = gen_find_executable(gen_program_path, false, true);
    if (exe) {
      progdir_cache = gen_dirname(exe);
      gen_free_fn(exe);
    }
  }
  if (!progdir_cache && !progdir_warned) {
    progdir_warned = true;
    gen_warning("gen_getprogdir(): for %s returns NULL\n\tmost likely gen_init() was not called with the "
                "correct argv[0] value",
                gen_program_path ? gen_program_path : "(null)");
  }
  return progdir_cache;
}

void gen_set_progdir(const char *path) {
  char *full = gen_fullpath(path);
  gen_free_fn(progdir_cache);
  progdir_cache = full;
}

char *gen_find_executable(const char *name, bool try_program_dir, bool want_full_path) {
  if (!name || !*name)
    return nullptr;
  char *found = nullptr;
  if (!gen_path_is_simple_name(name)) {
    found = gen_expand_home(name);
    if (!fs_is_executable(found)) {
      gen_free_fn(found);
      return nullptr;
    }
  } else {
    if (try_program_dir) {
      if (const char *dir = gen_getprogdir()) {
        char *candidate = gen_path_join(dir, name);
        if (fs_is_executable(candidate))
          return candidate;
        gen_free_fn(candidate);
      }
    }
    const char *list = gen_getenv("PATH", nullptr);
    while (list && *list && !found) {
      const char *end = strchr(list, GEN_PATH_LIST_SEP);
      size_t n = end ? static_cast<size_t>(end - list) : strlen(list);
      if (n != 0) {  // an empty element does not stand for the working directory
        std::string dir(list, n);
        char *candidate = gen_path_join(dir.c_str(), name);
        if (fs_is_executable(candidate))
          found = candidate;
        else
          gen_free_fn(candidate);
      }
      list = end ? end + 1 : nullptr;
    }
  }
  if (found && want_full_path)
    found = with_full_directory(found);
  return found;
}

char *gen_find_executable_dir(const char *name, bool try_program_dir, bool want_full_path) {
  char *found = gen_find_executable(name, try_program_dir, want_full_path);
  char *dir = gen_dirname(found);
  gen_free_fn(found);
  return dir;
}

// ---- User directories ----

const char *gen_appdata_dir(void) {
  if (appdata_cache)
    return appdata_cache;
  const char *appdata = gen_getenv("APPDATA", nullptr);
  if (appdata && fs_is_directory(appdata)) {
    appdata_cache = gen_strdup(appdata);
    return appdata_cache;
  }
  const char *xdg = gen_getenv("XDG_CONFIG_HOME", nullptr);
  if (xdg && xdg[0] == '/' && fs_ensure_directory(xdg)) {
    appdata_cache = gen_strdup(xdg);
    return appdata_cache;
  }
  std::string storage;
  const char *home = gen_home_dir();
  if (!home)
    home = passwd_home(storage);
  if (home) {
    char *config = gen_path_join(home, ".config");
    if (fs_ensure_directory(config)) {
      appdata_cache = config;
      return appdata_cache;
    }
    gen_free_fn(config);
  }
  return nullptr;
}

const char *gen_home_dir(void) {
  if (!home_cache)
    home_cache = gen_strdup(gen_getenv("HOME", nullptr));
  return home_cache;
}

namespace {

// The '~' forms under HOME, an absolute path normalised, a relative one joined to the directory
// (the working directory when null).
char *expand_against(const char *directory, const char *path) {
  if (is_home_form(path))
    if (char *expanded = expand_under_home(path))
      return expanded;
  if (gen_path_is_absolute(path))
    return normalized_copy(path);
  return gen_path_join(directory ? directory : gen_getcwd(), path);
}

}  // namespace

char *gen_expand_home(const char *path) {
  if (!path)
    return nullptr;
  if (!*path)
    return gen_strdup("");
  if (gen_is_url(path))
    return gen_strdup(path);
  return expand_against(nullptr, path);
}

char *gen_path_expand(const char *directory, const char *path) {
  if (!directory)
    return gen_expand_home(path);
  if (!path)
    return nullptr;
  if (!*path)
    return gen_strdup("");
  return expand_against(directory, path);
}

char *gen_fullpath(const char *path) {
  if (!path || !*path)
    return gen_strdup(path);
  char *full = (gen_is_path_sep(path[0]) || path[1] == ':') ? normalized_copy(path)
                                                            : gen_path_join(gen_getcwd(), path);
  if (strlen(full) > 1023) {
    gen_free_fn(full);
    return gen_strdup(path);
  }
  return full;
}

bool gen_is_root_path(const char *path, int length) {
  if (!path || length < 2)
    return false;
  if ((length == 2 || length == 3) &&
      ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) && path[1] == ':')
    return true;
  if (!gen_is_path_sep(path[0]) || !gen_is_path_sep(path[1]))
    return false;
  int separators = 0;
  for (int i = 2; i < length; ++i) {
    if (!gen_is_path_sep(path[i]))
      continue;
    ++separators;
    const bool last = i == length - 1;
    if ((separators == 1 && last) || (separators == 2 && !last) || separators > 2)
      return false;
  }
  return separators >= 1;
}

bool gen_path_is_within(const char *path, const char *directory) {
  if (!path || !directory)
    return false;
  if (strcmp(path, directory) == 0)
    return true;
  char *p = normalized_copy(path);
  char *d = normalized_copy(directory);
  for (char *text : {p, d}) {
    size_t n = strlen(text);
    while (n > 1 && gen_is_path_sep(text[n - 1]) && !gen_is_root_path(text, static_cast<int>(n)))
      text[--n] = 0;
  }
  size_t n = strlen(d);
  bool within = gen_strcaseprefix(p, d);
  // A root keeps its final separator, so whatever follows the prefix is below it.
  within = within && (p[n] == 0 || gen_is_path_sep(p[n]) || n == 1 || (n > 0 && gen_is_path_sep(d[n - 1])));
  gen_free_fn(p);
  gen_free_fn(d);
  return within;
}

// ---- Working directory ----

const char *gen_getcwd(void) {
  if (!cwd_known) {
    if (getcwd(cwd_cache, sizeof cwd_cache)) {
      cwd_known = true;
    } else if (const char *appdata = gen_appdata_dir()) {
      copy_bounded(cwd_cache, appdata, 4096);
      cwd_known = true;
    } else {
      gen_fatal(1, "Could not get current working directory.");
      cwd_cache[0] = 0;
    }
  }
  return cwd_cache;
}

void gen_reset_cwd(void) { cwd_known = false; }

const char *gen_dot(void) { return "."; }

// ---- Host name ----

const char *gen_gethostname_raw(void) {
  if (!raw_host_known) {
    if (gethostname(raw_host, sizeof raw_host) != 0)
      raw_host[0] = 0;
    raw_host[sizeof raw_host - 1] = 0;
    raw_host_known = true;
  }
  return raw_host;
}

const char *gen_hostname(bool use_cache) {
  if (use_cache && qualified_host_known)
    return qualified_host;
  copy_bounded(qualified_host, gen_gethostname_raw(), sizeof qualified_host - 1);
  if (qualified_host[0] && !strchr(qualified_host, '.')) {
    struct addrinfo hints;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_flags = AI_CANONNAME;
    struct addrinfo *found = nullptr;
    if (getaddrinfo(qualified_host, nullptr, &hints, &found) == 0 && found) {
      if (found->ai_canonname && *found->ai_canonname)
        copy_bounded(qualified_host, found->ai_canonname, sizeof qualified_host - 1);
      freeaddrinfo(found);
    }
  }
  qualified_host_known = true;
  return qualified_host;
}

// ---- Search lists ----

const char *gen_path_list_next(const char *list, char *out, int max) {
  if (!list || !out || max < 0)
    return nullptr;
  while (*list == GEN_PATH_LIST_SEP)
    ++list;
  int n = 0;
  while (list[n] && list[n] != GEN_PATH_LIST_SEP && n < max) {
    out[n] = list[n];
    ++n;
  }
  out[n] = 0;
  if (n == 0)
    return nullptr;
  const char *rest = list + n;
  while (*rest && *rest != GEN_PATH_LIST_SEP)
    ++rest;
  return rest;
}

void gen_path_prepend_progdir(void) {
  const char *dir = gen_getprogdir();
  if (!dir)
    return;
  const char *old = gen_getenv("PATH", nullptr);
  std::string value(dir);
  if (old) {
    value += GEN_PATH_LIST_SEP;
    value += old;
  }
  gen_setenv("PATH", value.c_str());
}

// ---- Short hashed names ----

uint32_t gen_hash_rot(const char *text) {
  uint32_t hash = 0;
  if (!text)
    return 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
    hash = ((hash << 7) | (hash >> 25)) ^ *p;
  return hash;
}

char *gen_short_name_ex(const char *text, int size, bool hash_tail) {
  if (size <= 9 || !text)
    return nullptr;
  size_t keep = static_cast<size_t>(size) - 9;
  size_t n = strlen(text);
  const char *tail = n > keep ? text + n - keep : text;
  char *result = gen_new_array<char>(static_cast<size_t>(size));
  snprintf(result, static_cast<size_t>(size), "%08x%s", gen_hash_rot(hash_tail ? tail : text), tail);
  for (char *p = result; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':')
      *p = '@';
  return result;
}

char *gen_short_name(const char *text) { return gen_short_name_ex(text, 64, true); }

void gen_dirs_reset_caches(void) {
  gen_free_and_null(&progdir_cache);
  gen_free_and_null(&appdata_cache);
  gen_free_and_null(&home_cache);
  progdir_warned = false;
  cwd_known = false;
  raw_host_known = false;
  qualified_host_known = false;
}
