// The code-image reader of `armsvc classify` on fuzz text: it accepts or names a line, never
// holds more bytes than the text describes, and what it accepts loads into a target model whose
// reads agree with the image.
#include <stdint.h>

#include <string>

#include "fuzz_support.h"
#include "host/arm_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  ArmImage image;
  std::string error;
  if (!arm_image_parse(text, &image, &error)) {
    FUZZ_CHECK(!error.empty(), "a refused image without a reason");
    return 0;
  }
  FUZZ_CHECK(image.bytes.size() <= size / 2, "%zu bytes from %zu characters", image.bytes.size(), size);
  for (const ArmImageRange &r : image.code)
    FUZZ_CHECK(r.start < r.end, "an empty code range");
  ArmTargetModel model;
  arm_image_load(image, &model);
  for (const auto &b : image.bytes) {
    uint32_t value = 0;
    FUZZ_CHECK(model.read(b.first, 1, &value) && value == b.second, "byte at %08x", b.first);
  }
  return 0;
}
