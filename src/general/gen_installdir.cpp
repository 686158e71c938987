// Install, configuration, target and user configuration directories.
#include "general/gen_installdir.h"

#include <unistd.h>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_env.h"
#include "general/gen_fileops.h"
#include "general/gen_format.h"
#include "general/gen_msg.h"
#include "general/gen_path.h"
#include "general/gen_stamps.h"
#include "general/gen_string.h"
#include "general/gen_text.h"
#include "general/gen_viewpath.h"

namespace {

const char kRedirectHost[] = ".redirect_host32";

// Slots 0, 1, 2 hold types 2, 3, 4; a tri-state is -1 until known.
struct Caches {
  char *install[3];
  char *config[3];
  char *site_default[3];
  char *target;
  char *user;
  char *versioned;
  char *progpath_full;
  bool user_created, versioned_created, env_applied;
  int rtos = -1, source_tree = -1, ide_sequence = -1;
  bool warned_install, warned_config, warned_site, warned_missing;
};
Caches caches;

// Strings that a set or reset replaced: callers may still hold them, so they live until shut-down.
char **retired = nullptr;
int retired_count = 0;

void retire(char **slot) {
  if (*slot) {
    retired = gen_resize_array(retired, static_cast<size_t>(retired_count) + 1);
    retired[retired_count++] = *slot;
  }
  *slot = nullptr;
}

int type_slot(int type) { return type >= 2 && type <= 4 ? type - 2 : -1; }

bool warn_unsupported(bool *warned, const char *function) {
  if (!*warned) {
    *warned = true;
    gen_warning("%s(): Unsupported install type", function);
  }
  return false;
}

bool is_directory_in(const char *dir, const char *name) { return gen_file_type_in(dir, name) == 1; }

// "name" in an installed layout, "../src/<tree_name>" in a build tree.
char *layout_dir(const char *install_dir, const char *installed_name, const char *tree_name) {
  return gen_path_join(install_dir, gen_is_source_tree_dir(install_dir) ? tree_name : installed_name);
}

// The per-type cache of a directory below the install directory.
const char *install_subdir(char **cache, int type, bool *warned, const char *function,
                           const char *installed_name, const char *tree_name) {
  int slot = type_slot(type);
  if (slot < 0)
    return warn_unsupported(warned, function), nullptr;
  if (!cache[slot]) {
    const char *install = gen_getinstalldir(type);
    if (install)
      cache[slot] = layout_dir(install, installed_name, tree_name);
  }
  return cache[slot];
}

bool ensure_directory(const char *dir, char **error) {
  if (gen_mkdir_p_checked(dir, 0755))
    return true;
  if (error)
    *error = gen_strcat2("Couldn't create user config directory: ", dir);
  return false;
}

}  // namespace

const char *gen_host_platform(void) { return "win32"; }
bool gen_is_wow64(void) { return false; }

const char *gen_getinstalldir(int type) {
  int slot = type_slot(type);
  if (slot < 0)
    return warn_unsupported(&caches.warned_install, "gen_getinstalldir"), nullptr;
  if (caches.install[slot])
    return caches.install[slot];
  const char *prog = gen_getprogdir();
  if (prog) {
    if (char *redirect = gen_read_redirect(prog, kRedirectHost))
      return caches.install[slot] = redirect;
    // On an RTOS installation type 2 stays open for gen_set_installdir.
    if (type != GEN_INSTALL_TALVO && gen_is_rtos_install())
      return prog;
    return caches.install[slot] = gen_strdup(prog);
  }
  if (!caches.warned_missing) {
    caches.warned_missing = true;
    gen_warning("gen_getinstalldir(): for %s returns NULL\n\tmost likely gen_init() was not called with the "
                "correct argv[0] value",
                gen_program_path ? gen_program_path : "(null)");
  }
  return nullptr;
}

bool gen_is_rtos_install(void) {
  if (caches.rtos < 0) {
    const char *dir = gen_getinstalldir(GEN_INSTALL_TALVO);
    char *marker = dir ? gen_path_join(dir, ".rtos_is_quorvanix") : nullptr;
    caches.rtos = marker && gen_vp_access(marker, F_OK) == 0;
    gen_free_fn(marker);
  }
  return caches.rtos == 1;
}

bool gen_set_installdir(const char *dir) {
  if (!dir || !gen_is_rtos_install())
    return false;
  if (caches.install[0])
    return gen_same_file(dir, caches.install[0]);
  caches.install[0] = gen_strdup(dir);
  for (int slot = 0; slot < 2; ++slot) {
    retire(&caches.config[slot]);
    retire(&caches.site_default[slot]);
  }
  return true;
}

bool gen_is_source_tree_dir(const char *dir) {
  if (!dir)
    return false;
  char *redirect = gen_read_redirect(dir, kRedirectHost);
  const char *effective = redirect ? redirect : dir;
  bool tree = !is_directory_in(effective, "target") && !is_directory_in(effective, "defaults") &&
              is_directory_in(effective, "../src/target") &&
              is_directory_in(effective, "../src/configuration");
  gen_free_fn(redirect);
  return tree;
}

bool gen_is_source_tree(void) {
  if (caches.source_tree < 0)
    caches.source_tree = gen_is_source_tree_dir(gen_getprogdir());
  return caches.source_tree == 1;
}

bool gen_is_source_tree_cached(void) { return gen_is_source_tree(); }

const char *gen_getinstallconfigdir(int type) {
  return install_subdir(caches.config, type, &caches.warned_config, "gen_getinstallconfigdir", "config",
                        "../src/configuration/zeb_internal");
}

const char *gen_getinstallconfigdir_talvo(void) { return gen_getinstallconfigdir(GEN_INSTALL_TALVO); }

const char *gen_getsitedefaultconfigdir(int type) {
  return install_subdir(caches.site_default, type, &caches.warned_site, "gen_getsitedefaultconfigdir",
                        "defaults", "../src/configuration/defaults");
}

const char *gen_getdefaultconfigdir(int type) { return gen_getsitedefaultconfigdir(type); }

const char *gen_gettargetdir(void) {
  if (!caches.target)
    if (const char *install = gen_getinstalldir(GEN_INSTALL_TOOLS))
      caches.target = layout_dir(install, "target", "../src/target");
  return caches.target;
}

const char *gen_getuserconfigdir(bool create, char **error) {
  if (error)
    *error = nullptr;
  if (!caches.env_applied) {
    caches.env_applied = true;
    gen_set_userconfigdir(gen_getenv_nonempty("ZEB_VAL_CFG_DIR"));
  }
  if (!caches.user)
    if (const char *appdata = gen_appdata_dir())
      caches.user = gen_path_join(appdata, "ZEB");
  // A new account may lack every parent, ~/.config included.
  if (create && caches.user && !caches.user_created)
    caches.user_created = ensure_directory(caches.user, error);
  return caches.user;
}

void gen_set_userconfigdir(const char *dir) {
  if (!dir || !*dir)
    return;
  retire(&caches.user);
  caches.user = gen_strdup(dir);
  retire(&caches.versioned);
  caches.user_created = false;
  caches.versioned_created = false;
}

const char *gen_getversioneduserconfigdir(bool create, char **error) {
  if (error)
    *error = nullptr;
  if (!caches.versioned) {
    const char *user = gen_getuserconfigdir(false, nullptr);
    if (!user)
      return nullptr;
    char *version = gen_asprintf("v%d", gen_get_major_version());
    caches.versioned = gen_path_join(user, version);
    gen_free_fn(version);
  }
  if (create && !caches.versioned_created)
    caches.versioned_created = ensure_directory(caches.versioned, error);
  return caches.versioned;
}

void gen_reset_config_dirs(void) {
  retire(&caches.user);
  retire(&caches.versioned);
  retire(&caches.config[2]);
  retire(&caches.site_default[2]);
  retire(&caches.target);
  caches.user_created = false;
  caches.versioned_created = false;
  caches.env_applied = false;
}

char *gen_progdir_file(const char *name) {
  const char *prog = gen_getprogdir();
  return prog ? gen_path_join(prog, name) : nullptr;
}

const char *gen_getinstallprogdir(void) { return gen_getprogdir(); }

const char *gen_progpath_full(void) {
  if (!caches.progpath_full)
    if (const char *prog = gen_getprogdir())
      caches.progpath_full = gen_path_join(prog, gen_progname());
  return caches.progpath_full;
}

bool gen_has_ide_sequence(void) {
  if (caches.ide_sequence < 0) {
    const char *prog = gen_getprogdir();
    char *marker =
        prog ? gen_path_join(prog, gen_is_source_tree() ? "../src/configuration/defaults/.ide_sequence"
                                                        : "defaults/.ide_sequence")
             : nullptr;
    caches.ide_sequence = marker && gen_vp_access(marker, F_OK) == 0;
    gen_free_fn(marker);
  }
  return caches.ide_sequence == 1;
}

// The line of dir/file, or replacement in its place while the file exists; resolved against dir.
static char *redirect_line(const char *dir, const char *file, const char *replacement) {
  if (!dir || !file)
    return nullptr;
  char *path = gen_path_join(dir, file);
  char *line = gen_read_first_line(path);
  if (!line && gen_vp_access(path, F_OK) == 0)
    line = gen_strdup("");  // an empty file exists all the same
  gen_free_fn(path);
  if (line && replacement)
    line = gen_strdup_free(line, replacement);
  char *resolved = line && *line ? gen_path_expand(dir, line) : nullptr;
  gen_free_fn(line);
  return resolved;
}

char *gen_read_redirect(const char *dir, const char *file) { return redirect_line(dir, file, nullptr); }

char *gen_read_redirect_tools(const char *dir, bool ignore_env) {
  return redirect_line(dir, ".redirect_tools",
                       ignore_env ? nullptr : gen_getenv_nonempty("ZEB_REDIRECT_TOOLS_PATH"));
}

char *gen_host_tool_path(const char *name, const char *dir, bool prefer_64) {
  if (!dir)
    dir = gen_getinstalldir(GEN_INSTALL_TOOLS);
  if (prefer_64 && gen_is_wow64()) {
    char *wide = gen_path_resolve_join(dir, "host64", name);
    if (gen_is_executable(wide) == 1)
      return wide;
    gen_free_fn(wide);
  }
  return gen_path_join(dir, name);
}

void gen_installdir_shutdown(void) { gen_strarray_free(&retired, &retired_count); }

void gen_installdir_test_reset(void) {
  for (int slot = 0; slot < 3; ++slot) {
    retire(&caches.install[slot]);
    retire(&caches.config[slot]);
    retire(&caches.site_default[slot]);
  }
  retire(&caches.target);
  retire(&caches.user);
  retire(&caches.versioned);
  retire(&caches.progpath_full);
  caches = Caches();
  gen_installdir_shutdown();
}
