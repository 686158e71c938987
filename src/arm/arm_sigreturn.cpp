/*
 * Recognises a signal-return trampoline by comparing the code around an address with known
 * instruction sequences. Cheap tests on options, system and procedure name come first, then the
 * word at the address selects candidate rows, and the remaining words of a row are read to confirm
 * it.
 */
#include "arm/arm_sigreturn.h"

#include "arm/arm_iset.h"
#include "arm/arm_service.h"
#include "general/gen_string.h"

namespace {

constexpr uint32_t kSpaceCode = 32;
constexpr uint32_t kOsMinorLinux = 1;

struct SigreturnPattern {
  uint32_t count;
  uint32_t words[3];  // halfwords in a Thumb row
  bool thumb;
  uint32_t kind;
};

// MOV r7, #119 or #173 (the system call numbers), then SVC 0.
const SigreturnPattern kPatterns[] = {
    {2, {0xe3a07077, 0xef000000, 0}, false, ARM_SIGRETURN},
    {2, {0xe3a070ad, 0xef000000, 0}, false, ARM_RT_SIGRETURN},
    {3, {0xf04f, 0x0777, 0xdf00}, true, ARM_SIGRETURN},
    {3, {0xf04f, 0x07ad, 0xdf00}, true, ARM_RT_SIGRETURN},
};

bool read_unit(ARMService_Server *server, uint32_t address, bool thumb, uint32_t *value) {
  if (thumb) {
    uint16_t half = 0;
    if (server->GetUint16(gadr_from_u32(address), kSpaceCode, &half) != 1)
      return false;
    *value = half;
    return true;
  }
  return server->GetUint32(gadr_from_u32(address), kSpaceCode, value) == 1;
}

bool named_restorer(const char *name) {
  return gen_strprefix(name, "__default_sa_restorer") || gen_strprefix(name, "__default_rt_sa_restorer");
}

}  // namespace

int arm_match_sigreturn(ARMService_Server *server, uint32_t address, const ProcInfoRecord *proc,
                        bool firstOnly, uint32_t *kind) {
  if (kind)
    *kind = ARM_SIGRETURN_NONE;
  if (armDisableLinuxStackWalking || server->rmtOsMinorType != kOsMinorLinux)
    return 0;
  // A known procedure must carry a restorer's name; code without procedure information is judged
  // by its instructions alone.
  if (proc && proc->procHandle != 0 && !named_restorer(proc->procMangledName))
    return 0;
  if (server->HasReadAccess(gadr_from_u32(address), kSpaceCode, 1, 1) != 1)
    return -100;
  bool thumb = arm_is_thumb_at(address);
  uint32_t size = thumb ? 2 : 4;
  uint32_t value = 0;
  if (!read_unit(server, address, thumb, &value))
    return -100;
  for (const SigreturnPattern &row : kPatterns) {
    if (row.thumb != thumb)
      continue;
    // With firstOnly the address must be the sequence's first unit; otherwise it may lie on a
    // later one.
    uint32_t positions = firstOnly ? 1 : row.count;
    uint32_t i = 0;
    while (i < positions && row.words[i] != value)
      ++i;
    if (i == positions)
      continue;
    // Steps back to the sequence's start: Thumb halfword 0x0777 at 0x8002 is unit 1, so the start
    // is 0x8000.
    uint32_t start = address - i * size;
    bool same = true;
    for (uint32_t j = 0; j < row.count && same; ++j) {
      if (j == i)
        continue;
      uint32_t other = 0;
      if (!read_unit(server, start + j * size, thumb, &other))
        return -100;
      same = other == row.words[j];
    }
    // A mismatch moves on to the next row. Both ARM rows share 0xef000000, so an address on that
    // word needs the preceding MOV to tell them apart.
    if (same) {
      if (kind)
        *kind = row.kind;
      return 1;
    }
  }
  return 0;
}
