// View paths: lookups in the lower nodes, directories made in node 0 and copy-up.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <vector>

#include "general/gen_core.h"
#include "general/gen_file.h"
#include "general/gen_string.h"
#include "general/gen_viewpath.h"
#include "general/gen_viewpath_internal.h"

namespace vp_internal {

// Climbs from dir to the first directory that exists, then creates downwards. If only /w exists,
// /w/a/b collects /w/a/b and /w/a, and /w/a is made first.
int make_dir_in_view(const char *dir) {
  // Iterative over the missing chain, so deep trees need no recursion.
  std::vector<char *> missing;
  char *current = gen_strdup(dir);
  while (current && access(current, F_OK) != 0 && missing.size() < MAX_COMPONENTS) {
    missing.push_back(current);
    char *parent = dir_part(current);
    // A path that is its own parent is the top; without this test the climb would repeat it.
    if (parent && strcmp(parent, current) == 0) {
      gen_free_fn(parent);
      parent = nullptr;
    }
    current = parent;
  }
  gen_free_fn(current);
  int result = 0;
  // After a failure the loop runs on only to free the remaining names.
  for (size_t i = missing.size(); i-- > 0;) {
    if (result == 0) {
      // A directory unknown to the view fails with ENOENT instead of being created.
      if (gen_vp_access(missing[i], F_OK) != 0) {
        errno = ENOENT;
        result = -1;
      } else if (gen_vp_mkdir(missing[i]) != 0) {
        result = -1;
      }
    }
    gen_free_fn(missing[i]);
  }
  return result;
}

char *resolve_read(const char *name, bool *found) {
  *found = false;
  const State &s = state();
  char *rel = V_node_relative(name);
  if (!rel)
    return gen_strdup(name);
  char *candidate = nullptr;
  // Starts at node 1 because V_vpath_name and copy_up have already found the name itself missing.
  for (int i = 1; i < s.count; ++i) {
    gen_free_fn(candidate);
    candidate = join(s.nodes[i], rel);
    errno = 0;
    if (access(candidate, F_OK) == 0) {
      debug("Located file: %s", candidate);
      *found = true;
      break;
    }
    if (errno != ENOENT && errno != ENOTDIR) {
      // Present but not examinable: the open reports why.
      *found = true;
      break;
    }
  }
  gen_free_fn(rel);
  if (!candidate)
    return gen_strdup(name);
  // The last probe may have left ENOTDIR; callers get one code for a missing file.
  if (!*found)
    errno = ENOENT;
  return candidate;
}

CopyResult copy_up(const char *name) {
  if (access(name, F_OK) == 0)
    return COPY_DONE;
  bool found = false;
  char *source = resolve_read(name, &found);
  if (!found || strcmp(source, name) == 0) {
    gen_free_fn(source);
    errno = ENOENT;
    return COPY_NO_SOURCE;
  }
  // O_CREAT makes no directories, so the parent must exist before the open.
  char *dir = dir_part(name);
  if (dir && access(dir, F_OK) != 0 && make_dir_in_view(dir) != 0) {
    debug_errno("Unable to copy file to %s", name);
    gen_free_fn(dir);
    gen_free_fn(source);
    return COPY_FAILED;
  }
  gen_free_fn(dir);
  int in = gen_open_raw(source, O_RDONLY, 0);
  gen_free_fn(source);
  if (in < 0) {
    debug_errno("Unable to copy file to %s", name);
    return COPY_FAILED;
  }
  gen_stat_rec info;
  if (gen_fstat_raw(in, &info) != 0) {
    debug_errno("Unable to copy file to %s", name);
    close(in);
    return COPY_FAILED;
  }
  // The node-0 copy is writable by its owner, whatever the lower file allows.
  int out = gen_open_raw(name, O_WRONLY | O_CREAT | O_EXCL, static_cast<int>((info.mode & 0777) | 0200));
  // O_EXCL makes the open fail if the name has appeared since the first test, so that file is not
  // overwritten. A lower mode of 0444 asks for 0644, less the umask.
  if (out < 0) {
    debug_errno("Unable to copy file to %s", name);
    close(in);
    return COPY_FAILED;
  }
  bool ok = gen_copy_descriptor(in, out);
  // Closing can report a delayed write error, so it counts as a failed copy.
  if (close(out) != 0)
    ok = false;
  int saved = errno;
  close(in);
  if (!ok) {
    errno = saved;
    debug_errno("Unable to copy file to %s", name);
    // A partial file left in node 0 would hide the complete lower one.
    unlink(name);
    errno = saved;
    return COPY_FAILED;
  }
  debug("Copied file to %s", name);
  errno = saved;
  return COPY_DONE;
}

}  // namespace vp_internal
