// View paths: state, node list, canonical paths, names for operations and copy-up.
#include "general/gen_viewpath.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_env.h"
#include "general/gen_init.h"
#include "general/gen_msg.h"
#include "general/gen_number.h"
#include "general/gen_owned.h"
#include "general/gen_path.h"
#include "general/gen_rootlist.h"
#include "general/gen_string.h"
#include "general/gen_viewpath_internal.h"

using namespace vp_internal;

namespace vp_internal {

// The static local is built on the first call and lasts for the process, so all helpers share one
// record. It owns its strings and the node array; gen_vp_cleanup frees them, so no pointer taken
// from it may be used after that call.
State &state() {
  static State s;
  return s;
}

void debug(const char *format, ...) {
  if (!state().debug)
    return;
  // Printing can change errno, and copy_up traces between a failed system call and its own return.
  int saved = errno;
  va_list args;
  va_start(args, format);
  gen_message_fn(GEN_MSG_INFO, format, args);
  va_end(args);
  errno = saved;
}

void debug_errno(const char *format, ...) {
  if (!state().debug)
    return;
  int saved = errno;
  va_list args;
  va_start(args, format);
  gen_message_fn(GEN_MSG_ERROR + GEN_MSG_ERRNO, format, args);
  va_end(args);
  errno = saved;
}

char *caret_name(const char *path) {
  const State &s = state();
  // With root /w, "^" gives /w and "^/a/b" joins /w with "a/b", since path + 2 skips the caret and
  // one separator. A name such as "^x" is ordinary and is copied unchanged.
  if (s.active && s.root && path[0] == '^') {
    if (path[1] == 0)
      return gen_strdup(s.root);
    if (gen_is_path_sep(path[1]))
      return join(s.root, path + 2);
  }
  return gen_strdup(path);
}

char *join(const char *dir, const char *rel) {
  if (!rel || !*rel || strcmp(rel, ".") == 0)
    return gen_strdup(dir);
  return gen_strdup(fileops_internal::child_of(dir, rel).c_str());
}

char *dir_part(const char *path) {
  // An empty parent becomes null, which ends the climb in make_dir_in_view.
  std::string parent = fileops_internal::parent_of(path);
  return parent.empty() ? nullptr : gen_strdup(parent.c_str());
}

const char *node_rest(const char *path, const char *node) {
  size_t n = strlen(node);
  if (n == 0 || strncmp(path, node, n) != 0)
    return nullptr;
  const char *rest = path + n;
  // A match must end at a component border. For node /a/b the path /a/bc is refused, /a/b gives ""
  // and /a/b//c gives "c". The last test admits a node that itself ends in a separator, such as
  // "/".
  if (*rest && !gen_is_path_sep(*rest) && !gen_is_path_sep(node[n - 1]))
    return nullptr;
  while (gen_is_path_sep(*rest))
    ++rest;
  return rest;
}

const char *node_inner_rest(const char *path, const char *node) {
  size_t n = strlen(node);
  if (n == 0 || strncmp(path, node, n) != 0)
    return nullptr;
  if (!gen_is_path_sep(path[n]) && !gen_is_path_sep(node[n - 1]))
    return nullptr;  // the node itself, or a longer name
  const char *rest = path + n;
  while (gen_is_path_sep(*rest))
    ++rest;
  return rest;
}

}  // namespace vp_internal

namespace {

// Pointers are nulled and the count zeroed, so a second call does no harm and gen_vp_active is
// false at once. The working directory and the variable's copy are left to gen_vp_cleanup.
void free_nodes(State &s) {
  for (int i = 0; i < s.count; ++i)
    gen_free_fn(s.nodes[i]);
  gen_free_fn(s.nodes);
  s.nodes = nullptr;
  s.count = 0;
  gen_free_fn(s.root);
  s.root = nullptr;
  gen_free_fn(s.alt_root);
  s.alt_root = nullptr;
}

// Canonical form of an owned text; false (text unchanged) beyond MAX_COMPONENTS components. With
// until_ordinary, "." and ".." are resolved only until an ordinary component follows a resolved
// one; from there on the components stay as they are (separators still collapse).
bool canonical(std::string &path, bool until_ordinary = false) {
  // "/a/./b//../c" leaves the parts a and c and becomes "/a/c"; "a/.." leaves no part and becomes
  // ".".
  const bool absolute = !path.empty() && path[0] == '/';
  std::vector<std::string> parts;
  int components = 0;
  bool resolved = false, frozen = false;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/')
      ++i;
    size_t start = i;
    while (i < path.size() && path[i] != '/')
      ++i;
    if (i == start)
      break;
    // Every component counts, also "." and those removed later. The path is assigned only at the
    // end, so returning here leaves it as it was.
    if (++components > MAX_COMPONENTS)
      return false;
    std::string part = path.substr(start, i - start);
    bool dots = part == "." || part == "..";
    if (frozen || !dots) {
      // With until_ordinary, "/a/../b/../c" becomes "/b/../c": the first ".." removes a, then b
      // freezes the rest. The leading a freezes nothing, because no dot component was resolved
      // before it.
      frozen = frozen || (until_ordinary && resolved);
      parts.push_back(part);
      continue;
    }
    resolved = true;
    if (part == ".")
      continue;
    // A kept ".." must not be removed by the next one, or "../.." would shrink to "." instead of
    // staying two levels up.
    if (!parts.empty() && parts.back() != "..") {
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string result = absolute ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k)
      result += '/';
    result += parts[k];
  }
  if (result.empty())
    result = ".";
  path = result;
  return true;
}

// Writes back into the caller's buffer without a size check. Canonical text is never longer than a
// non-empty input; only "" grows, to ".".
void store(char *path, const std::string &text) { memcpy(path, text.c_str(), text.size() + 1); }

// Matches path against one root; the part below it, or null.
char *below_root(const char *path, const char *root) {
  size_t i = 0;
  for (; root[i]; ++i) {
    char a = path[i], b = root[i];
    if (a == b || (gen_is_path_sep(a) && gen_is_path_sep(b)))
      continue;
    return nullptr;
  }
  const char *rest = path + i;
  // With root /w, the path /w/src/x gives "src/x", /w gives "." and /work gives null.
  if (*rest && !gen_is_path_sep(*rest) && !gen_is_path_sep(root[i - 1]))
    return nullptr;
  while (gen_is_path_sep(*rest))
    ++rest;
  return gen_strdup(*rest ? rest : ".");
}

// New string: path made absolute against the view working directory and canonical.
char *absolute_in_view(const char *path) {
  std::string text;
  if (path[0] == '/') {
    text = path;
  } else {
    // The view directory is preferred because V_set_cwd keeps it up to date; it is null until view
    // paths have been switched on.
    const State &s = state();
    text = s.cwd ? s.cwd : gen_getcwd();
    text += '/';
    text += path;
  }
  canonical(text);
  return gen_strdup(text.c_str());
}

}  // namespace

// ---- Control and queries ----

void gen_viewpathing(int mode) {
  State &s = state();
  // The flags must be read before V_get_vpath runs below, which tests bit 0 when it chooses the
  // alternate root.
  if (const char *text = gen_getenv_nonempty("ZEB_VP_XSW"))
    s.flags = gen_strtoul(text, nullptr, 10);
  if (gen_getenv_nonempty("ZEB_VP_DEBUG"))
    s.debug = true;
  // Tested before "ZEB_VP_SLOW", so switching off wins. The mode becomes 0 and control runs on to
  // the cleanup at the end.
  if (mode != 0 && gen_getenv_nonempty("ZEB_VP_OFF")) {
    debug("Disabling viewpathing mode \n\tbecause environment variable (%s) is set.", "ZEB_VP_OFF");
    mode = 0;
  }
  if (mode == 2 && gen_getenv_nonempty("ZEB_VP_SLOW")) {
    debug("Disabling FAST viewpathing mode \n\tbecause environment variable (%s) is set.", "ZEB_VP_SLOW");
    mode = 1;
  }
  if (mode == 1 || mode == 2) {
    debug("Viewpathing support is ON (%s).", mode == 1 ? "SLOW" : "FAST");
    s.slow = mode == 1;
    // A repeated call while on changes only the SLOW or FAST choice; nodes and working directory
    // stay.
    if (s.active)
      return;
    int saved = errno;
    V_get_vpath();
    // Activation needs both a node and a working directory, because V_stat_in_view joins names to
    // s.cwd without a null test.
    if (s.count > 0) {
      char *cwd = getcwd(nullptr, 0);
      if (cwd) {
        // getcwd allocates with malloc, so its buffer goes back through free, while s.cwd must be
        // memory that gen_free_fn can release.
        s.cwd = gen_strdup(cwd);
        free(cwd);
        s.active = true;
      }
    }
    errno = saved;
    return;
  }
  if (mode != 0)
    gen_error("Illegal viewpath option passed to gen_viewpathing");
  debug("Viewpathing support is OFF.");
  gen_vp_cleanup();
}

// Leaves read_once set, so V_get_vpath will not fill the list again; only gen_vp_test_reset clears
// it.
void gen_vp_cleanup(void) {
  State &s = state();
  free_nodes(s);
  gen_free_fn(s.cwd);
  s.cwd = nullptr;
  gen_free_fn(s.variable);
  s.variable = nullptr;
  s.active = false;
}

// V_get_vpath called on its own fills the list without setting active, so a node count above 0
// does not mean that view paths are on.
bool gen_vp_active(void) { return state().active && state().count > 0; }
bool gen_vp_slow(void) { return state().slow; }
int gen_vp_node_count(void) { return state().count; }
const char *gen_vp_node(int index) {
  const State &s = state();
  return index >= 0 && index < s.count ? s.nodes[index] : nullptr;
}
const char *gen_vp_cwd(void) { return state().active ? state().cwd : nullptr; }

const char *gen_getviewpath(void) { return gen_getenv_nonempty("NVPATH"); }

char **gen_getviewpathnodes(int *count, int unused) {
  (void)unused;
  gen_error("[gen_getviewpathnodes]: not implemented");
  if (count)
    *count = 0;
  return nullptr;
}

void V_get_vpath(void) {
  State &s = state();
  if (s.read_once)
    return;
  // Set before the environment is looked at, so a missing or overlong value is final too.
  s.read_once = true;
  free_nodes(s);
  s.source_root = false;
  const char *value = gen_getenv_nonempty("NVPATH");
  if (!value) {
    value = gen_getenv_nonempty("NVSRPATH");
    if (!value)
      return;
    s.source_root = true;
  }
  if (strlen(value) > 1023) {
    // A cut list could end in a node that names another directory.
    gen_warning("V_get_vpath:  view path of %zu characters is longer than 1023, ignored", strlen(value));
    return;
  }
  gen_free_fn(s.variable);
  // The loop below cuts this copy in place, writing a terminator over each separator; start points
  // into it.
  s.variable = gen_strdup(value);
  s.nodes = gen_new_array<char *>(MAX_NODES);
  char *p = s.variable;
  while (*p && s.count < MAX_NODES) {
    char *start = p;
    // Steps over a drive prefix so that its colon does not end the entry: C:\w;D:\x gives C:\w and
    // D:\x.
    if (gen_isalnum(p[0]) && p[1] == ':' && gen_is_path_sep(p[2]))
      p += 3;
    while (*p && *p != ':' && *p != ';')
      ++p;
    if (*p)
      *p++ = 0;
    // Leading or doubled separators give empty entries, which add no node.
    if (!*start)
      continue;
    char *full = gen_fullpath(start);
    size_t n = full ? strlen(full) : 0;
    while (n > 1 && full[n - 1] == '/')
      full[--n] = 0;
    // A rejected entry is skipped and the next one takes its place, so node 0 is the first entry
    // that resolves.
    if (!full || n == 0 || n > 1023 || !gen_path_is_absolute(full)) {
      gen_warning("V_get_vpath:  Cannot resolve vpath node '%s', error near '%s'", start, p);
      gen_free_fn(full);
      continue;
    }
    debug("Adding viewpath node %d: %s", s.count + 1, full);
    // The list takes over full, which is therefore not freed here.
    s.nodes[s.count++] = full;
    if (s.count == 1) {
      s.root = gen_strdup(full);
      // Keeps the spelling from the variable where it differs from the resolved one, so
      // V_node_relative also recognises names written that way.
      if (gen_path_is_absolute(start) && strcmp(start, full) != 0) {
        if (s.flags & 1) {
          debug("Ignoring alternate root: %s", start);
        } else {
          s.alt_root = gen_strdup(start);
          debug("Using alternate root: %s", start);
        }
      }
    }
  }
}

// ---- Path forms ----

void V_compath(char *path) {
  if (!path)
    return;
  std::string text(path);
  if (!canonical(text)) {
    gen_error("[V_compath]: too many directory components for \"%s\"", path);
    return;
  }
  store(path, text);
}

void V2_compath(char *path) {
  if (!path)
    return;
  if (path[0] != '/') {
    char *text = gen_strcat3("INTERNAL ERROR: libvp: chdir: compath2: (1) [", path, "] not absolute path");
    gen_perror_exit(1, "%s", text);
    gen_free_fn(text);
    return;
  }
  std::string text(path);
  if (!canonical(text, true)) {
    gen_error("[V2_compath]: too many directory components for \"%s\"", path);
    return;
  }
  store(path, text);
}

char *V_node_relative(const char *path) {
  const State &s = state();
  if (!path || !s.root)
    return nullptr;
  // An absolute path is taken as it is: removing ".." by text differs from the kernel's answer
  // where a component is a link.
  GenText full(path[0] == '/' ? gen_strdup(path) : absolute_in_view(path));
  char *result = below_root(full.get(), s.root);
  if (!result && s.alt_root)
    result = below_root(full.get(), s.alt_root);
  return result;
}

char *V_vpath_name(const char *path, int intent) {
  if (!path)
    return nullptr;
  const State &s = state();
  if (!gen_vp_active())
    return gen_strdup(path);
  if (s.source_root)
    return V_srpath_name(path);
  char *name = caret_name(path);
  // An existing name is used as it stands, which is how node 0 hides the lower nodes. A create
  // never looks further.
  if (intent == V_INTENT_CREATE || access(name, F_OK) == 0)
    return name;
  if (intent == V_INTENT_MODIFY) {
    // COPY_NO_SOURCE is no failure here: no node has the file, so the name is returned and the
    // operation itself decides.
    if (copy_up(name) == COPY_FAILED) {
      // Opening the name now would make an empty file that hides the lower one.
      gen_free_fn(name);
      return nullptr;
    }
    return name;
  }
  // The flag is not used: if no node has the file, the returned name does not exist either and the
  // operation reports that.
  bool found = false;
  char *result = resolve_read(name, &found);
  gen_free_fn(name);
  return result;
}

char *V_srpath_name(const char *path) {
  if (!path)
    return nullptr;
  const State &s = state();
  char *full = absolute_in_view(path);
  // Nodes are taken in pairs: with /r1, /s1, /r2, /s2, the path /r1/x is looked for as /s1/x. A
  // last node without a partner is not used.
  for (int i = 0; i + 1 < s.count; i += 2) {
    char *rel = gen_path_relative(s.nodes[i], full, false, 3);
    if (!rel)
      continue;
    char *candidate = join(s.nodes[i + 1], rel);
    gen_free_fn(rel);
    errno = 0;
    // An error other than a missing file, such as EACCES, counts as located, so the later
    // operation reports the real cause.
    if (access(candidate, F_OK) == 0 || (errno != ENOENT && errno != ENOTDIR)) {
      debug("Located file: %s", candidate);
      gen_free_fn(full);
      return candidate;
    }
    gen_free_fn(candidate);
  }
  return full;
}

int V_copy_up(const char *path) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  char *name = caret_name(path);
  CopyResult result = copy_up(name);
  gen_free_fn(name);
  if (result == COPY_NO_SOURCE) {
    errno = ENOENT;
    return -1;
  }
  return result == COPY_DONE ? 0 : -1;
}

int V_stat_in_view(const char *path, gen_stat_rec *status) {
  if (!path) {
    errno = EINVAL;
    return -1;
  }
  const State &s = state();
  char *name = caret_name(path);
  int result = gen_stat(name, status);
  // Must return before the join below, since s.cwd can be null while view paths are off.
  if (result == 0 || !gen_vp_active()) {
    gen_free_fn(name);
    return result;
  }
  char *full = name[0] == '/' ? gen_strdup(name) : gen_strcat3(s.cwd, "/", name);
  gen_free_fn(name);
  // node_rest compares text, so dots must go first. From /w/src, "../a.h" becomes /w/a.h, the rest
  // is "a.h" and node 1 is asked for its own a.h.
  V2_compath(full);
  if (const char *rest = node_rest(full, s.nodes[0])) {
    for (int i = 1; i < s.count && result != 0; ++i) {
      char *candidate = join(s.nodes[i], rest);
      result = gen_stat(candidate, status);
      gen_free_fn(candidate);
    }
  }
  gen_free_fn(full);
  return result;
}

void V_set_cwd(const char *path) {
  State &s = state();
  if (!path || !s.cwd)
    return;
  // Built before s.cwd is freed, because a relative path is applied to the old value: /w/src with
  // ".." gives /w.
  std::string text = path[0] == '/' ? std::string(path) : std::string(s.cwd) + "/" + path;
  canonical(text);
  gen_free_fn(s.cwd);
  s.cwd = gen_strdup(text.c_str());
}

char *V_node0_name(const char *path) {
  const State &s = state();
  if (!path || s.count == 0)
    return nullptr;
  char full[1024];
  if (!gen_realpath_buf(path, full))
    return nullptr;
  // The first node in list order wins when nodes are nested. With nodes /w and /r, /r/a.c gives
  // /w/a.c, a name that need not exist yet.
  for (int i = 0; i < s.count; ++i) {
    if (const char *rest = node_inner_rest(full, s.nodes[i]))
      return i == 0 ? gen_strdup(full) : join(s.nodes[0], rest);
  }
  return nullptr;
}

char *V_lower_name(const char *path) {
  const State &s = state();
  if (!path || s.count < 2)
    return nullptr;
  char full[1024];
  if (!gen_realpath_buf(path, full))
    return nullptr;
  for (int i = 0; i + 1 < s.count; ++i) {
    const char *rest = node_inner_rest(full, s.nodes[i]);
    if (!rest)
      continue;
    // Starting after the node that holds the path means that neither this node nor an earlier one
    // is offered.
    for (int j = i + 1; j < s.count; ++j) {
      char *candidate = join(s.nodes[j], rest);
      if (access(candidate, F_OK) == 0)
        return candidate;
      gen_free_fn(candidate);
    }
  }
  return nullptr;
}

char *V_strcat_list(char *buffer, size_t size, ...) {
  if (!buffer || size == 0)
    return buffer;
  size_t used = 0;
  va_list args;
  va_start(args, size);
  // The list must end with a null of pointer type; a plain 0 is passed as an int.
  while (const char *part = va_arg(args, const char *)) {
    size_t n = strlen(part);
    // One byte stays reserved for the terminator, so used never exceeds size - 1 and the
    // subtraction cannot wrap. Size 4 with "ab" and "cd" gives "abc".
    if (n > size - 1 - used)
      n = size - 1 - used;
    memcpy(buffer + used, part, n);
    used += n;
  }
  va_end(args);
  buffer[used] = 0;
  return buffer;
}

// ---- Test support ----

void gen_vp_test_reset(void) {
  gen_vp_cleanup();
  State &s = state();
  // Cleanup leaves these fields alone, so each goes back to its initial value here.
  s.read_once = false;
  s.slow = true;
  s.debug = false;
  s.flags = 0;
  s.source_root = false;
}
