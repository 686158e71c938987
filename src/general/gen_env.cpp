#include "general/gen_env.h"

#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "general/gen_core.h"
#include "general/gen_path.h"
#include "general/gen_string.h"

char *gen_program_path = nullptr;
static char *program_name = nullptr;

const char *gen_progname(void) { return program_name; }

void gen_set_progname(const char *name) { gen_strassign(&program_name, name); }

void gen_set_program_path(const char *path) {
  gen_strassign(&gen_program_path, path);
  const char *base = gen_basename(path);
  if (!base) {
    gen_set_progname(nullptr);
    return;
  }
  size_t n = strlen(base);
  if (n >= 4 && strcasecmp(base + n - 4, ".exe") == 0)
    n -= 4;
  gen_strnassign(&program_name, base, n);
}

const char *gen_getenv(const char *name, const char *default_value) {
  const char *value = name ? getenv(name) : nullptr;
  return value && *value ? value : default_value;
}

const char *gen_getenv_nonempty(const char *name) {
  if (!name || !*name)
    return nullptr;
  return gen_getenv(name, nullptr);
}

bool gen_setenv(const char *name, const char *value) {
  if (!name || !*name || strchr(name, '='))
    return false;
  return setenv(name, value ? value : "", 1) == 0;
}

char *gen_username(void) {
  static char cached[257];
  if (!cached[0]) {
    struct passwd entry, *found = nullptr;
    char scratch[1024];
    if (getpwuid_r(getuid(), &entry, scratch, sizeof scratch, &found) == 0 && found && found->pw_name)
      strncpy(cached, found->pw_name, sizeof cached - 1);
    else if (const char *user = getenv("USER"))
      strncpy(cached, user, sizeof cached - 1);
  }
  return cached[0] ? gen_strdup(cached) : nullptr;
}

ssize_t gen_read(int fd, void *buffer, size_t count) { return read(fd, buffer, count); }
ssize_t gen_write(int fd, const void *buffer, size_t count) { return write(fd, buffer, count); }
