// Shared libraries through dlopen, dlsym and dlclose, with the dlerror text kept as the error.
#include "general/gen_shlib.h"

#include <dlfcn.h>
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_format.h"
#include "general/gen_msg.h"
#include "general/gen_path.h"
#include "general/gen_string.h"
#include "general/gen_switch.h"
#include "general/zeblog.h"

namespace {

// The kept error of the last operation ("" when it succeeded) and the text handed out.
char kept_error[1024];
char error_text[1024];

void keep(const char *text) {
  size_t n = text ? strnlen(text, sizeof kept_error - 1) : 0;
  if (n)
    memcpy(kept_error, text, n);
  kept_error[n] = 0;
}

// The error of the dl* call just made, or none.
void keep_dlerror(void) { keep(dlerror()); }

}  // namespace

void *zeb_open_shared_library(const char *path) {
  ZEBLog_StackPushF(&ZEBLog_StackStream, "zeb_open_shared_library: %s", path ? path : "(null)");
  void *module = nullptr;
  if (!path || !*path) {
    keep("zeb_open_shared_library: no library path");
  } else {
    // A full path keeps the loader from searching its lists for a plain name. The full path is
    // the name itself when it would be too long; a name without '/' then gets "./" for the same end.
    char *full = gen_path_is_absolute(path) ? gen_strdup(path) : gen_fullpath(path);
    if (!strchr(full, '/')) {
      char *local = gen_strcat2("./", full);
      gen_free_fn(full);
      full = local;
    }
    dlerror();
    module = dlopen(full, RTLD_NOW | RTLD_LOCAL);
    keep_dlerror();
    gen_free_fn(full);
  }
  if (module) {
    ZEBLog_StackPush(&ZEBLog_StackStream, "zeb_open_shared_library: ZSwitch_RegisterSharedLibrary");
    ZSwitch_RegisterSharedLibrary(path, module);
    ZEBLog_StackPop(&ZEBLog_StackStream);
    // The host registers the library's trace logging itself.
    ZEBLog_StackPush(&ZEBLog_StackStream, "zeb_open_shared_library: ZEBLog_RegisterSharedLibrary");
    ZEBLog_StackPop(&ZEBLog_StackStream);
    dlerror();
  }
  ZEBLog_StackPop(&ZEBLog_StackStream);
  return module;
}

void *zeb_get_shared_library_func_ptr(void *module, const char *name) {
  ZEBLog_StackPushF(&ZEBLog_StackStream, "zeb_get_shared_library_func_ptr: %s", name ? name : "(null)");
  void *address = nullptr;
  if (!module || !name) {
    // A null handle would make dlsym search the global scope.
    keep("zeb_get_shared_library_func_ptr: no library handle or name");
  } else {
    dlerror();
    address = dlsym(module, name);
    keep_dlerror();
    if (!address && !kept_error[0])
      gen_snprintf(kept_error, sizeof kept_error, "%s: symbol has a null address", name);
  }
  ZEBLog_StackPop(&ZEBLog_StackStream);
  return address;
}

void *zeb_resolve_shared_library_func(void *module, const char *name) {
  void *address = zeb_get_shared_library_func_ptr(module, name);
  if (!address)
    gen_error("Could not resolve \"%s\"", name ? name : "(null)");
  return address;
}

bool zeb_close_shared_library(void *module) {
  if (!module) {
    keep("zeb_close_shared_library: no library handle");
    return false;
  }
  dlerror();
  bool closed = dlclose(module) == 0;
  keep_dlerror();
  return closed;
}

const char *zeb_shared_library_error(void) {
  if (kept_error[0])
    memcpy(error_text, kept_error, sizeof error_text);
  else
    gen_snprintf(error_text, sizeof error_text, "Unknown dynamic library error: %d", 0);
  kept_error[0] = 0;
  return error_text;
}
