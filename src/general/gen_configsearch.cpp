// Searches for a file over the install, configuration and user directories.
#include <unistd.h>

#include "general/gen_core.h"
#include "general/gen_fileops.h"
#include "general/gen_installdir.h"
#include "general/gen_path.h"
#include "general/gen_string.h"
#include "general/gen_viewpath.h"

namespace {

const int kExecuteMode = 1;

// The access test with mode; for execute, an executable file passes too.
bool accepted(const char *path, int mode) {
  return gen_vp_access(path, mode) == 0 || (mode == kExecuteMode && gen_is_executable(path) == 1);
}

bool is_file_candidate(const char *path, int mode) {
  return gen_vp_access(path, mode) == 0 && gen_file_type(path) != 1;
}

typedef bool (*candidate_test)(const char *path, int mode);

// Collects the directories of one search in order and tests each joined with the name.
class Search {
public:
  Search(const char *name, int mode, candidate_test test) : name_(name), mode_(mode), test_(test) {}
  ~Search() { gen_free_fn(found_); }

  bool done() const { return found_ != nullptr; }
  void in(const char *dir) {
    if (found_ || !dir)
      return;
    char *candidate = gen_path_join(dir, name_);
    if (test_(candidate, mode_))
      found_ = candidate;
    else
      gen_free_fn(candidate);
  }
  void in_list(const char *const *dirs) {
    for (; dirs && *dirs; ++dirs)
      in(*dirs);
  }
  void in_user_dirs(char **error) {
    char *versioned_error = nullptr;
    in(gen_getversioneduserconfigdir(false, &versioned_error));
    in(gen_getuserconfigdir(false, error));
    if (error && !*error)
      *error = versioned_error;
    else
      gen_free_fn(versioned_error);
  }
  char *take() {
    char *found = found_;
    found_ = nullptr;
    return found;
  }

private:
  const char *name_;
  int mode_;
  candidate_test test_;
  char *found_ = nullptr;
};

// An absolute name is tested alone: a copy when it is no directory and passes.
bool absolute_answer(const char *name, int mode, char **answer) {
  if (!gen_path_is_absolute(name))
    return false;
  *answer = gen_file_type(name) != 1 && accepted(name, mode) ? gen_strdup(name) : nullptr;
  return true;
}

}  // namespace

char *gen_find_in_installdirs(const int *types, const char *name, int mode) {
  char *answer = nullptr;
  if (!name || absolute_answer(name, mode, &answer))
    return answer;
  Search search(name, mode, accepted);
  for (const int *type = types; type && *type; ++type)
    search.in(gen_getinstalldir(*type));
  return search.take();
}

char *gen_find_in_configdirs(const int *types, bool no_user, const char *name, int mode) {
  char *answer = nullptr;
  if (!name || absolute_answer(name, mode, &answer))
    return answer;
  Search search(name, mode, accepted);
  if (!no_user) {
    search.in_user_dirs(nullptr);
    for (const int *type = types; type && *type; ++type)
      search.in(gen_getinstallconfigdir(*type));
  }
  for (const int *type = types; type && *type; ++type)
    search.in(gen_getsitedefaultconfigdir(*type));
  return search.take();
}

char *gen_find_config_file(const int *types, const char *extra_dir, bool no_user, const char *name,
                           int mode) {
  char *answer = nullptr;
  if (!name || absolute_answer(name, mode, &answer))
    return answer;
  Search search(name, mode, accepted);
  if (!no_user)
    search.in_user_dirs(nullptr);
  search.in(extra_dir);
  if (search.done())
    return search.take();
  return gen_find_in_configdirs(types, no_user, name, mode);
}

char *gen_find_config_file_ex(const char *name, int mode, bool no_user, const char *const *dirs_first,
                              const char *const *dirs_last, char **error) {
  if (error)
    *error = nullptr;
  if (!name)
    return nullptr;
  if (gen_path_is_absolute(name))
    return is_file_candidate(name, mode) ? gen_strdup(name) : nullptr;
  Search search(name, mode, is_file_candidate);
  if (!no_user)
    search.in_user_dirs(error);
  search.in_list(dirs_first);
  if (!no_user)
    search.in(gen_getinstallconfigdir(GEN_INSTALL_TALVO));
  search.in(gen_getsitedefaultconfigdir(GEN_INSTALL_TALVO));
  search.in_list(dirs_last);
  return search.take();
}

char *gen_config_file_name(const char *dir, const char *name, bool allow_fallback, bool use_override) {
  char *as_cfg = gen_path_replace_ext(name, "cfg");
  if (use_override) {
    char *override_path = gen_path_resolve_join(dir, "override", as_cfg);
    if (gen_vp_access(override_path, R_OK) == 0) {
      gen_free_fn(as_cfg);
      return override_path;
    }
    gen_free_fn(override_path);
  }
  char *path = gen_path_join(dir, "zeb.cfg");
  if (allow_fallback && gen_vp_access(path, R_OK) != 0) {
    gen_free_fn(path);
    path = gen_path_join(dir, as_cfg);
  }
  gen_free_fn(as_cfg);
  return path;
}
