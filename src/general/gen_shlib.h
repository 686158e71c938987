// Shared libraries: load, resolve and unload through dlopen/dlsym/dlclose.
//
// A library is loaded by its absolute path (a relative path is made absolute against the working
// directory first, so no search list is consulted) with RTLD_NOW | RTLD_LOCAL. Loading hands the
// library this program's switch settings through its ZSwitch_SORegistrationCallback. The dlerror text
// of the last load, resolve or unload is kept for zeb_shared_library_error.
#pragma once

// The module handle, or null (the error is kept).
void *zeb_open_shared_library(const char *path);
// The address of the named export, or null (also for a null module or name).
void *zeb_get_shared_library_func_ptr(void *module, const char *name);
// The same; a missing export is reported: Could not resolve "name".
void *zeb_resolve_shared_library_func(void *module, const char *name);
// Unloads; true on success.
bool zeb_close_shared_library(void *module);
// The kept error text ("Unknown dynamic library error: 0" when none is kept); the kept error is
// cleared. The text lives in a static buffer, valid until the next call.
const char *zeb_shared_library_error(void);
