// The software floating point parsers (80-bit and wide) on fuzz text: no read past the NUL, the
// values parsed print as terminated text, and a native double parsed reads back from its
// 17-digit text as the same bits.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <string>

#include "fuzz_support.h"
#include "target/fp80.h"
#include "target/fpwide.h"

namespace {

// A native double parsed from the text, printed with 17 significant digits, parses back to the
// same bits. (The 80-bit and wide formats print through their own arithmetic, whose texts need
// not read back as the same value; they are checked for staying in their buffers only.)
void check_round_trips(const char *text) {
  int flag = 0;
  double native = fp80_text_to_native_double(text, &flag);
  if (std::isfinite(native)) {
    char digits[64];
    snprintf(digits, sizeof digits, "%.17g", native);
    flag = 0;
    double again = fp80_text_to_native_double(digits, &flag);
    FUZZ_CHECK(memcmp(&native, &again, sizeof native) == 0, "double %s read back from %s as %.17g", text,
               digits, again);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An exact-size heap copy, so that a read past the NUL is a finding.
  std::string text = fuzz_text(data, size);
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  memcpy(copy.get(), text.c_str(), text.size() + 1);

  fpemu_value v{};
  int state = 0;
  fp80_parse(copy.get(), &v, &state);
  fp80_parse_plain(copy.get(), &v);
  int range = 0;
  state = 0;
  fpemu_value d{};
  fp80_from_decimal(&d, copy.get(), &range, &state);
  fp80_text_to_double(copy.get());
  int flag = 0;
  fp80_text_to_native_double(copy.get(), &flag);

  fpemu_value w{};
  fpwide_parse(copy.get(), &w);
  fpemu_value wd{};
  fpwide_from_decimal(&wd, copy.get());
  fpwide_text_to_native_double(copy.get(), &flag);

  // The printed texts of what was parsed, short and with every digit the printer gives: each
  // terminated inside its buffer. (No round trip: the digits come from the format's own
  // arithmetic, so the text of a value need not read back as that value.)
  char printed[128];
  const fpemu_value *values[] = {&v, &d};
  for (const fpemu_value *value : values)
    for (int precision : {int(FP_PRECISION_SHORTEST), 20}) {
      memset(printed, 'x', sizeof printed);
      fp80_to_text(value, printed, printed + sizeof printed - 1, precision);
      FUZZ_CHECK(memchr(printed, 0, sizeof printed), "80-bit text not terminated");
    }
  for (const fpemu_value *value : {&w, &wd})
    for (int precision : {int(FP_PRECISION_SHORTEST), 39}) {
      memset(printed, 'x', sizeof printed);
      fpwide_to_text(value, printed, printed + sizeof printed - 1, precision);
      FUZZ_CHECK(memchr(printed, 0, sizeof printed), "wide text not terminated");
    }
  check_round_trips(copy.get());
  return 0;
}
