// Files read at start-up: the ".zsw" switch file beside the module, line by line, and "@@"
// argument files, which an argument expands into their lines (held against a model of the
// rules: the order, the count, the removal marker).
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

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

// The arguments a file stands for, by the rules alone: lines end at every CR and LF, leading
// blanks go, empty lines are dropped, a line is kept up to its first NUL, and the marker line is
// dropped and asks for the file's removal.
std::vector<std::string> model_lines(const std::string &bytes, bool *remove) {
  std::vector<std::string> lines;
  *remove = false;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos)
      end = bytes.size();
    size_t start = bytes.find_first_not_of(" \t\f\v", at);
    if (start < end) {
      std::string line = bytes.substr(start, end - start);
      line = line.substr(0, line.find('\0'));
      if (line == "-remove_atatfile")
        *remove = true;
      else
        lines.push_back(line);
    }
    at = end + 1;
  }
  return lines;
}

// The vector prog, @@file, -x, @@file: the file's lines take the place of each "@@" argument, in
// order, unless the first reading removed it; then the second stays as it was.
void atat_file(const std::string &bytes) {
  std::string path = fuzz_write_file("args", bytes.data(), bytes.size());
  std::string atat = "@@" + path;
  char prog[] = "prog", x[] = "-x";
  char *argv[] = {prog, &atat[0], x, &atat[0], nullptr};
  int count = 0;
  char **result = gen_expand_atat_args(argv, 4, &count);
  FUZZ_CHECK(count >= 1 && result[count] == nullptr && result[0] == prog, "expanded vector of %d", count);

  bool remove = false;
  std::vector<std::string> lines = model_lines(bytes, &remove);
  std::vector<std::string> expected = {"prog"};
  expected.insert(expected.end(), lines.begin(), lines.end());
  expected.push_back("-x");
  if (remove)
    expected.push_back(atat);
  else
    expected.insert(expected.end(), lines.begin(), lines.end());
  std::vector<std::string> got(result, result + count);
  FUZZ_CHECK(got == expected, "%d arguments, the rules give %zu", count, expected.size());
  FUZZ_CHECK((access(path.c_str(), F_OK) != 0) == remove, "the file was %s", remove ? "kept" : "removed");

  if (result == argv)
    return;
  for (int i = 0; i < count; ++i) {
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
