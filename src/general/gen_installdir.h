// Installation directories: where each install type lives, build-tree and installed layouts, the
// configuration, site-default, target and user configuration directories, and the searches for a
// file over them.
//
// Install types: 2 the tools installation, 3 a second one handled like type 2, 4 the debugger
// installation; other types are unsupported (a warning once per function, then null). An installed
// layout has "target", "config" and "defaults" below the install directory; a build tree has none of
// them, its files live in "../src/target" and "../src/configuration" beside it.
//
// const char * results are cached, owned here and never freed by the caller; a cache that a set or
// reset replaces keeps its old string until shut-down, so a pointer handed out stays valid. char *
// results are new strings (gen_calloc_fn) owned by the caller. Modes of the searches are access
// modes (0 exists, 1 execute, 2 write, 4 read); files are tested through the view paths.
#pragma once

// Install types.
enum { GEN_INSTALL_TOOLS = 2, GEN_INSTALL_SECOND = 3, GEN_INSTALL_TALVO = 4 };

// "win32": the host name that configuration files see.
const char *gen_host_platform(void);
// False: this process never runs under a 32-bit emulation layer.
bool gen_is_wow64(void);

// The install directory of a type: the program directory's ".redirect_host32" target, or the
// program directory.
const char *gen_getinstalldir(int type);
// ".rtos_is_quorvanix" in the type-4 install directory; cached.
bool gen_is_rtos_install(void);
// On an RTOS installation only: sets the type-2 directory once (true), later answers whether dir is
// that same directory. False otherwise.
bool gen_set_installdir(const char *dir);

// The build-tree test of a directory (after its ".redirect_host32").
bool gen_is_source_tree_dir(const char *dir);
// The same test for the program directory, cached; both entry points give the same answer.
bool gen_is_source_tree(void);
bool gen_is_source_tree_cached(void);

// "config" (build tree: "../src/configuration/zeb_internal") in the install directory of the type.
const char *gen_getinstallconfigdir(int type);
const char *gen_getinstallconfigdir_talvo(void);
// "defaults" (build tree: "../src/configuration/defaults") in the install directory of the type.
const char *gen_getsitedefaultconfigdir(int type);
const char *gen_getdefaultconfigdir(int type);
// "target" (build tree: "../src/target") in the type-2 install directory.
const char *gen_gettargetdir(void);

// "ZEB_VAL_CFG_DIR" when set and not empty, else "ZEB" in the application-data directory. With
// create it is made once, parents included; on failure *error (when given) gets a new text. *error
// is cleared first.
const char *gen_getuserconfigdir(bool create, char **error);
// A non-empty dir replaces the user configuration directory and drops the versioned one.
void gen_set_userconfigdir(const char *dir);
// The user configuration directory with "v<major version>" joined.
const char *gen_getversioneduserconfigdir(bool create, char **error);
// Forgets the user, versioned, type-4 configuration and site-default, and target directories.
void gen_reset_config_dirs(void);

char *gen_progdir_file(const char *name);
const char *gen_getinstallprogdir(void);
// The program directory joined with the program name; cached.
const char *gen_progpath_full(void);
// ".ide_sequence" in the site-default directory beside the program; cached.
bool gen_has_ide_sequence(void);

// The first line of dir/file resolved against dir ("~" expanded); null when the file is missing or
// its first line is empty.
char *gen_read_redirect(const char *dir, const char *file);
// The ".redirect_tools" line of dir, or "ZEB_REDIRECT_TOOLS_PATH" in its place (when that file
// exists and unless ignore_env), resolved the same way.
char *gen_read_redirect_tools(const char *dir, bool ignore_env);
// dir (null: the type-2 install directory) joined with name; a 64-bit variant is never preferred.
char *gen_host_tool_path(const char *name, const char *dir, bool prefer_64);

// Searches; types is a list ended by 0, directory lists are null-terminated. An absolute name is
// the answer alone when it passes. Each gives a new path, or null.
// The install directory of each type.
char *gen_find_in_installdirs(const int *types, const char *name, int mode);
// Unless no_user: the versioned and plain user directories and each type's configuration
// directory; then each type's site-default directory.
char *gen_find_in_configdirs(const int *types, bool no_user, const char *name, int mode);
// Unless no_user: the versioned and plain user directories; extra_dir; then gen_find_in_configdirs.
char *gen_find_config_file(const int *types, const char *extra_dir, bool no_user, const char *name, int mode);
// Files only (no directory): unless no_user the versioned and plain user directories (not created),
// dirs_first, unless no_user the type-4 configuration directory, the type-4 site-default directory,
// dirs_last. *error (when given) gets the user directories' error text.
char *gen_find_config_file_ex(const char *name, int mode, bool no_user, const char *const *dirs_first,
                              const char *const *dirs_last, char **error);
// With use_override and readable: dir/override/<name as .cfg>. Else dir/zeb.cfg, or with
// allow_fallback and zeb.cfg unreadable dir/<name as .cfg> (not tested).
char *gen_config_file_name(const char *dir, const char *name, bool allow_fallback, bool use_override);

// Shut-down: frees the strings that sets and resets replaced.
void gen_installdir_shutdown(void);
// Test support: forgets every cache and once-only warning of this file.
void gen_installdir_test_reset(void);
