// Internal state and helpers shared by the view-path sources.
#pragma once
#include <stddef.h>

#include "general/gen_core.h"
#include "general/gen_fileops_internal.h"

namespace vp_internal {

enum { MAX_NODES = 128, MAX_COMPONENTS = 128, EINTR_RETRIES = 10 };

struct State {
  bool active = false;       // on, with at least one node
  bool debug = false;        // "ZEB_VP_DEBUG" was set
  bool slow = true;          // SLOW until start-up chooses
  bool source_root = false;  // nodes came from "NVSRPATH"
  bool read_once = false;    // the environment was read
  unsigned flags = 0;        // "ZEB_VP_XSW"
  char **nodes = nullptr;    // full paths, node 0 first
  int count = 0;
  char *root = nullptr;      // copy of node 0
  char *alt_root = nullptr;  // node 0 as written, when absolute and different
  char *cwd = nullptr;       // view working directory
  char *variable = nullptr;  // copy of the variable's value
};

State &state();

// Trace message while debug is on; errno is kept.
void debug(const char *format, ...) GEN_PRINTF(1, 2);
// Error with the error text appended while debug is on; errno is kept.
void debug_errno(const char *format, ...) GEN_PRINTF(1, 2);

// New string: the '^' forms resolved to node 0 while view paths are on, else a copy.
char *caret_name(const char *path);
// New string: dir joined with rel ("." or "" give dir itself).
char *join(const char *dir, const char *rel);
// New string: the directory part of path ("/" for a path directly under the root); null without one.
char *dir_part(const char *path);
// The rest of path after node (separators skipped; "" when path is node itself), or null when path is
// not inside node.
const char *node_rest(const char *path, const char *node);
// As node_rest, but path must continue below node: node itself is not inside it.
const char *node_inner_rest(const char *path, const char *node);
// Makes dir in node 0, with its missing parents, when it exists in the view; 0 or -1.
int make_dir_in_view(const char *dir);
// New string: the read-intent name of an expanded path; *found tells whether a node had it.
char *resolve_read(const char *name, bool *found);

// Result of copy_up: copied (or nothing to do), no lower node has the file, or the copy failed.
enum CopyResult { COPY_DONE = 0, COPY_NO_SOURCE = 1, COPY_FAILED = -1 };
CopyResult copy_up(const char *name);

}  // namespace vp_internal
