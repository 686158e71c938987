// Boolean options of a CPU service from option files and service arguments.
#include "cpuservice/cpusvc_options.h"

#include <string.h>

#include "general/gen_core.h"
#include "general/gen_env.h"
#include "general/gen_installdir.h"
#include "general/gen_number.h"
#include "general/gen_path.h"
#include "general/gen_string.h"
#include "general/gen_text.h"
#include "general/gen_viewpath.h"

namespace {

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

const char *skip_white(const char *p) {
  while (is_white(*p))
    ++p;
  return p;
}

// An optional sign, then digits up to the first other character. Only whether the number is zero
// matters, so no digit string can overflow into a wrong answer.
bool value_is_on(const char *p) {
  if (*p == '+' || *p == '-')
    ++p;
  for (; *p >= '0' && *p <= '9'; ++p)
    if (*p != '0')
      return true;
  return false;
}

}  // namespace

bool findBoolOption(const char *text, const char *const *names, int count, int *index) {
  if (!text || count <= 0)
    return false;
  char *end = nullptr;
  uint64_t found = gen_strtoul_checked(text, &end, 10);
  if (*end) {
    found = static_cast<uint64_t>(count);
    for (int i = 0; i < count; ++i)
      if (names[i] && gen_strequal(names[i], text)) {
        found = static_cast<uint64_t>(i);
        break;
      }
  }
  if (found >= static_cast<uint64_t>(count))
    return false;
  if (index)
    *index = static_cast<int>(found);
  return true;
}

void applyBoolOptionLine(const char *line, const char *const *names, uint8_t *flags, int count) {
  const char *p = skip_white(line);
  if (!*p || *p == '#')
    return;
  const char *nameEnd = p;
  while (*nameEnd && !is_white(*nameEnd))
    ++nameEnd;
  const char *value = skip_white(nameEnd);
  if (!*value)
    return;
  char *name = gen_strndup(p, static_cast<size_t>(nameEnd - p));
  int index;
  if (findBoolOption(name, names, count, &index))
    flags[index] = value_is_on(value) ? 1 : 0;
  gen_free_fn(name);
}

void readSwitchFile(const char *path, const char *const *names, uint8_t *flags, int count) {
  FILE *file = path ? gen_vp_fopen(path, "r") : nullptr;
  if (!file)
    return;
  char *buffer = nullptr;
  int capacity = 0;
  while (const char *line = gen_getline(file, &buffer, &capacity))
    applyBoolOptionLine(line, names, flags, count);
  gen_free_fn(buffer);
  gen_vp_fclose(file);
}

void applyBoolOptionArg(const char *word, const char *const *names, uint8_t *flags, int count) {
  if (!word || word[0] != '-' || (word[1] != 'X' && word[1] != 'Z'))
    return;
  int index;
  if (findBoolOption(word + 2, names, count, &index))
    flags[index] = word[1] == 'X' ? 1 : 0;
}

void readSwitchFiles(const char *const *names, uint8_t *flags, int count, int argc, char *const *argv) {
  if (!names || !flags)
    return;
  if (const char *program = gen_progname()) {
    char *file = gen_path_replace_ext(program, ".xsw");
    const char *dirs[] = {gen_getinstallprogdir(), gen_getsitedefaultconfigdir(GEN_INSTALL_TALVO),
                          gen_getinstallconfigdir(GEN_INSTALL_TALVO), gen_getuserconfigdir(false, nullptr)};
    for (const char *dir : dirs) {
      if (!dir)
        continue;
      char *path = gen_path_join(dir, file);
      readSwitchFile(path, names, flags, count);
      gen_free_fn(path);
    }
    gen_free_fn(file);
  }
  for (int i = 0; i < argc && argv; ++i)
    applyBoolOptionArg(argv[i], names, flags, count);
}
