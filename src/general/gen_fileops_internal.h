// Path text helpers shared by the file operations, the directory walks and the view paths. Unlike
// gen_path_join they never canonicalise: a joined or cut path keeps its components as written.
#pragma once
#include <stddef.h>

#include <string>

#include "general/gen_string.h"

namespace fileops_internal {

// The form in which a path names a directory entry: a drive or share root gets a final separator,
// any other path loses one (never "/" itself).
std::string entry_form(const char *path);

// The directory part of path, trailing separators ignored: "/" for a path directly under the root,
// empty when the path has no directory part.
inline std::string parent_of(const std::string &path) {
  size_t n = path.size();
  while (n > 1 && gen_is_path_sep(path[n - 1]))
    --n;
  size_t last = std::string::npos;
  for (size_t i = 0; i < n; ++i)
    if (gen_is_path_sep(path[i]))
      last = i;
  if (last == std::string::npos)
    return std::string();
  size_t end = last;
  while (end > 0 && gen_is_path_sep(path[end - 1]))
    --end;
  return path.substr(0, end ? end : 1);
}

// dir + '/' + name, without a second separator when dir already ends in one.
inline std::string child_of(const char *dir, const char *name) {
  std::string path(dir);
  if (path.empty() || !gen_is_path_sep(path.back()))
    path += '/';
  return path + name;
}

}  // namespace fileops_internal
