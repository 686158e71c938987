// The option-line reader, the argument words and findBoolOption over a fuzz-chosen option table:
// flags stay 0 or 1, a found option is one the text names, and a file of the lines reads as the
// lines applied one by one.
#include <stdlib.h>

#include <string>
#include <vector>

#include "cpuservice/cpusvc_options.h"
#include "fuzz_support.h"
#include "general/gen_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  int count = input.ConsumeIntegralInRange<int>(0, 6);
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i)
    texts.push_back(input.ConsumeRandomLengthString(24));
  // The pointers refer into texts, which is complete by now; adding a string later could move the
  // others and leave these dangling.
  std::vector<const char *> names;
  for (int i = 0; i < count; ++i)
    names.push_back(input.ConsumeBool() ? nullptr : texts[static_cast<size_t>(i)].c_str());
  std::string lines = input.ConsumeRemainingBytesAsString();
  // The lines are passed on as C strings, so bytes after a NUL would reach the file but not the
  // line-by-line calls, and the final comparison would fail.
  lines = lines.substr(0, lines.find('\0'));

  // One element more than the table has options: it must still be 0 at the end, which shows that
  // nothing wrote at index count.
  std::vector<uint8_t> flags(static_cast<size_t>(count) + 1, 0), byLine(flags);
  size_t start = 0;
  // The bound includes size(), so an empty text, or one that ends in a line break, still gives a
  // last empty line.
  while (start <= lines.size()) {
    size_t end = lines.find_first_of("\r\n", start);
    std::string line = lines.substr(start, end == std::string::npos ? std::string::npos : end - start);
    applyBoolOptionLine(line.c_str(), names.data(), byLine.data(), count);
    applyBoolOptionArg(line.c_str(), names.data(), flags.data(), count);
    int index = -1;
    if (findBoolOption(line.c_str(), names.data(), count, &index)) {
      FUZZ_CHECK(index >= 0 && index < count, "index %d of %d", index, count);
      const char *name = names[static_cast<size_t>(index)];
      char *end_of_number = nullptr;
      // A line that is wholly a number, or empty, leaves end_of_number at the NUL and skips the
      // name check: "3" may find any index in range, while "3x" must equal the option's name.
      strtoul(line.c_str(), &end_of_number, 10);
      if (*end_of_number)
        FUZZ_CHECK(name && gen_strequal(name, line.c_str()), "option %d found by a text that is not its name",
                   index);
    }
    if (end == std::string::npos)
      break;
    // A "\r\n" pair counts as one break: in "a\r\nb" end is 1 and the next line starts at 3.
    start = end + (lines.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  for (int i = 0; i <= count; ++i)
    FUZZ_CHECK(flags[static_cast<size_t>(i)] <= 1 && byLine[static_cast<size_t>(i)] <= 1,
               "flag %d not 0 or 1", i);
  FUZZ_CHECK(flags[static_cast<size_t>(count)] == 0 && byLine[static_cast<size_t>(count)] == 0,
             "a flag past the table changed");

  std::string path = fuzz_write_file("options.xsw", lines.data(), lines.size());
  std::vector<uint8_t> byFile(static_cast<size_t>(count) + 1, 0);
  readSwitchFile(path.c_str(), names.data(), byFile.data(), count);
  FUZZ_CHECK(byFile == byLine, "the file reads otherwise than its lines");
  return 0;
}
