// Target addresses from text: scanning in every address mode, and formatting then scanning
// gives back the address.
#include <string.h>

#include <string>

#include "fuzz_support.h"
#include "target/gadr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  int mode = in.ConsumeIntegralInRange<int>(0, 4);
  uint32_t scale = in.ConsumeIntegralInRange<uint32_t>(0, 17);
  gadr value = {in.ConsumeIntegral<uint32_t>(), in.ConsumeIntegral<uint32_t>()};
  // Going through c_str() cuts the text at its first NUL, so text.size() is also where a scanner
  // must stop.
  std::string text = in.ConsumeRemainingBytesAsString().c_str();
  int before = gadr_get_mode();
  gadr_set_mode(mode);
  const char *start = text.c_str();

  uint32_t low = 0, high = 0;
  const char *end = gadr_scan_hex(start, &low, &high);
  FUZZ_CHECK(end >= start && end <= start + text.size(), "hex scan end");
  gadr scanned;
  end = gadr_scan(start, scale, &scanned);
  // A null end is accepted as a failed scan; any other end must lie within the text.
  FUZZ_CHECK(!end || (end >= start && end <= start + text.size()), "scan end");
  char *cursor = &text[0];
  // The cap of 64 ends the loop even if the cursor stops moving.
  for (int i = 0; i < 64 && *cursor && gadr_scan_advance(&cursor, scale, &scanned); ++i)
    FUZZ_CHECK(cursor >= start && cursor <= start + text.size(), "scan advance");

  // Formatted without separator, the two words read back.
  char buffer[64];
  gadr_format_hex(&value, buffer, 0, 0);
  // Preset so that a scan that stores nothing does not pass on the results of the earlier one.
  low = high = 0xDEAD;
  gadr_scan_hex(buffer, &low, &high);
  FUZZ_CHECK(low == value.low && high == value.high, "\"%s\" read back as %#x %#x", buffer, high, low);
  (void)gadr_to_string(&value);
  (void)gadr_to_short_string(&value);
  // The mode outlives this call, so it is put back for the next input.
  gadr_set_mode(before);
  return 0;
}
