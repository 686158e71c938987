// Floating-point register images: ConvertFloat puts the words of a value between host order and
// the target's register or memory order; ConvertBeforeStore asks for no conversion.
#include <string.h>

#include <utility>

#include "arm/arm_service.h"
#include "general/gen_core.h"
#include "general/gen_string.h"

namespace {

// Types whose images start out unswapped, whatever the target's byte order.
bool starts_unswapped(int32_t bt) { return bt == 20 || bt == 24 || bt == 38; }
constexpr int32_t kExtendedBt = 24;  // four words: the second pair is exchanged too

// The part of the values buffer that holds an image.
constexpr size_t kImageBytes = 32;

void swap_words(CharBuffer &values, int first) {
  int8_t *a = values.buffer + 4 * first;
  int8_t w[4];
  memcpy(w, a, 4);
  memcpy(a, a + 4, 4);
  memcpy(a + 4, w, 4);
}

// A named FPU type decides; without one the service's own answer, where "not handled" falls
// back to the coprocessor type.
bool uses_hardware_fp(ARMService_Server &service, const char *fputype) {
  if (fputype)
    return gen_strcasecmp(fputype, "hard") == 0 || gen_strcasecmp(fputype, "hard2") == 0;
  int answer = service.UsesHardwareFP();
  return answer == -100 ? service.cpuCoProcType >= 2 : answer != 0;
}

}  // namespace

int ARMService_Server::ConvertFloat(ConvertFloatInput &input, ConvertFloatOutput &output) {
  memcpy(output.values.buffer, input.values.buffer, kImageBytes);
  if (input.cb < 8)
    return 1;
  const bool bigEndian = cpuEndian != 0;
  bool s = bigEndian, reg = input.isRegister != 0;
  if (starts_unswapped(input.bt))
    s = reg = false;
  bool hard = uses_hardware_fp(*this, input.fputype);
  // "1": the debugger keeps soft doubles high word first.
  char *doubleHl = nullptr;
  gadr noAddress;
  server()->GetDnmAttributeFromName("scope.double_hl", 1, *gadr_set_invalid(&noAddress), &doubleHl);
  bool highWordFirst = doubleHl && strcmp(doubleHl, "1") == 0;
  gen_free_fn(doubleHl);
  if (hard) {
    if (reg)
      s = false;
  } else if (rmtOsType == 1 || highWordFirst) {
    if (input.bt == kExtendedBt)
      s = bigEndian == s;  // big-endian xor s xor 1
    else if (input.bt != 20)
      s = true;
  }
  bool swap = reg ? s : bigEndian != s;
  if (swap) {
    swap_words(output.values, 0);
    if (input.bt == kExtendedBt)
      swap_words(output.values, 2);
  }
  return 1;
}

int ARMService_Server::ConvertBeforeStore(uint32_t /*bt*/, uint32_t /*cb*/, uint8_t /*isPointer*/) {
  return 0;
}
