// Files read at start-up: the ".zsw" switch file beside the module, line by line, and "@@"
// argument files, which an argument expands into their lines.
#include <string.h>

#include <string>

#include "fuzz_support.h"
#include "general/gen_core.h"
#include "general/gen_init.h"
#include "general/gen_switch.h"

namespace {

void switch_file(const std::string &bytes) {
  static const std::string module = fuzz_scratch_dir() + "/module.so";
  fuzz_write_file("module.zsw", bytes.data(), bytes.size());
  ZSwitch_TestReset();
  ZSwitch_TestSetModuleFileName(module.c_str());
  ZSwitch_ReadFile();
  ZSwitch_TestReset();  // frees the settings still pending
}

// The vector prog, @@file, -x, @@file: the file is read twice unless it asks to be removed.
void atat_file(const std::string &bytes) {
  std::string path = fuzz_write_file("args", bytes.data(), bytes.size());
  std::string atat = "@@" + path;
  char prog[] = "prog", x[] = "-x";
  char *argv[] = {prog, &atat[0], x, &atat[0], nullptr};
  int count = 0;
  char **result = gen_expand_atat_args(argv, 4, &count);
  FUZZ_CHECK(count >= 1 && result[count] == nullptr && result[0] == prog, "expanded vector of %d", count);
  if (result == argv)
    return;
  for (int i = 0; i < count; ++i) {
    (void)strlen(result[i]);
    bool theirs = result[i] == prog || result[i] == x || result[i] == argv[1];
    if (!theirs)
      gen_free_fn(result[i]);
  }
  gen_free_fn(result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);
  if (data[0] & 1)
    atat_file(bytes);
  else
    switch_file(bytes);
  return 0;
}
