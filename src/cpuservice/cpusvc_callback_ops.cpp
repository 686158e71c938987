// Operations that CPU services build on the debugger call-backs.
#include <ctype.h>
#include <string.h>

#include "cpuservice/cpusvc_server.h"
#include "general/gen_number.h"

namespace {

gadr invalid_address() {
  gadr a;
  gadr_set_invalid(&a);
  return a;
}

constexpr uint32_t DBG_VERSION_WITH_PROC_BITS = 36;

}  // namespace

gadr CPUService_Server::PrevInstAdr(gadr adr) {
  ProcInfoRecord info;
  GetProcInfo(adr, info, 0);
  if (info.procHandle == 0)
    return invalid_address();
  uint32_t slop = GetSlopToPrevInst(adr);
  if (slop == 0)
    return gadr_from_u32(0);
  gadr cur = gadr_minus_i32(&adr, static_cast<int32_t>(slop));
  gadr candidate = invalid_address();
  while (gadr_lt(&cur, &adr)) {
    candidate = cur;
    int size = InstSizeFAdr(cur);
    if (size <= 0)
      return invalid_address();
    gadr_add_i32(&cur, size);
  }
  return gadr_lt(&adr, &cur) ? invalid_address() : candidate;
}

bool CPUService_Server::StackOffsetFAdr(const ProcInfoRecord *procInfo, gadr adr, uint64_t *stackOffset,
                                        uint32_t *regNum) {
  if (!procInfo || !stackOffset || !regNum || procInfo->procHandle == 0)
    return false;
  *stackOffset = ~uint64_t(0);
  *regNum = 0;
  if (gadr_lt(&adr, &procInfo->procAdr) || !gadr_lt(&adr, &procInfo->procEndAdr))
    return false;
  gadr off = gadr_minus(&adr, &procInfo->procAdr);
  const StackOffsetEntry *passed = nullptr;
  for (uint32_t i = 0; procInfo->stackOffsets && i < procInfo->numStackOffsets; ++i) {
    if (gadr_lt(&off, &procInfo->stackOffsets[i].procOffset))
      break;
    passed = &procInfo->stackOffsets[i];
  }
  if (!passed)
    return false;
  *stackOffset = passed->stackOffset;
  *regNum = passed->regNum;
  return true;
}

uint32_t CPUService_Server::SavedStateLevelOfCntx(const CntxRecord &cntx) {
  return supportGenericSavedStates && usesGenericSavedStates ? cntx.genericSavedStateLevel
                                                             : cntx.savedStateLevel;
}

bool CPUService_Server::ReturnPointerLoweredFAdr(gadr adr, bool *known) {
  bool local;
  bool &isKnown = known ? *known : local;
  isKnown = false;
  if (!supportBitsInProcInfoRecord)
    return false;
  ProcInfoRecord info;
  GetProcInfo(adr, info, 0);
  if (info.dbgVersion < DBG_VERSION_WITH_PROC_BITS)
    return false;
  isKnown = true;
  return info.fIsClassMethod && info.fReturnPointerLowered;
}

gadr CPUService_Server::SymbolStartFAdr(gadr adr, uint32_t fText, uint32_t fData, uint32_t fProcOnly) {
  gadr result = invalid_address();
  const char *name = SbFNearest(adr, fText, fData, fProcOnly);
  if (!name)
    return result;
  const char *plus = nullptr;
  for (const char *p = strstr(name, "+0x"); p; p = strstr(p + 1, "+0x"))
    plus = p;
  if (plus) {
    gadr offset;
    parseHexAdr64(&offset, plus + 1, '_');
    result = gadr_minus(&adr, &offset);
  } else if (strchr(name, '(')) {
    result = adr;
  }
  return result;
}

namespace {

// strtoul with base 16 over the first n characters of text.
uint32_t hex_prefix(const char *text, size_t n) {
  char part[32];
  if (n >= sizeof part)
    n = sizeof part - 1;
  memcpy(part, text, n);
  part[n] = 0;
  return gen_strtoul_checked(part, nullptr, 16);
}

}  // namespace

const char *parseHexAdr64(gadr *address, const char *text, char separator) {
  if (!text) {
    gadr_set_invalid(address);
    return nullptr;
  }
  char *end = nullptr;
  if (text[0] != '0' || text[1] != 'x') {
    gadr_make(address, gen_strtoul_checked(text, &end, 0), 0);
    return end;
  }
  char sep = separator ? separator : '_';
  size_t digits = 0, separators = 0;
  for (const char *p = text + 2; isxdigit(static_cast<unsigned char>(*p)) || *p == sep; ++p)
    (*p == sep ? separators : digits) += 1;
  if (digits <= 8) {
    gadr_make(address, gen_strtoul_checked(text, &end, 0), 0);
    return end;
  }
  char copy[32];
  strncpy(copy, text + 2, sizeof copy - 1);
  copy[sizeof copy - 1] = 0;
  size_t lowAt = digits - 8 + separators;
  if (lowAt > strlen(copy))
    lowAt = strlen(copy);
  uint32_t high = hex_prefix(copy, digits - 8);
  uint32_t low = gen_strtoul_checked(copy + lowAt, &end, 16);
  gadr_make(address, low, high);
  return text + 2 + (end - copy);
}

QuietAccessGuard::QuietAccessGuard(CPUService_Server *server, uint8_t quiet) : m_server(server) {
  if (m_server)
    m_previous = m_server->SetQuietAccess(quiet);
}

QuietAccessGuard::~QuietAccessGuard() {
  if (m_server)
    m_server->SetQuietAccess(m_previous ? 1 : 0);
}
