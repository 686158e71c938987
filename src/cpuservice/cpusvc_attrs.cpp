// ExchangeAttrs: the capability flags read from the debugger, the attributes answered, and the
// words of CPU_SERVICE_ARGS.
#include <string.h>

#include <vector>

#include "cpuservice/cpusvc_options.h"
#include "cpuservice/cpusvc_server.h"
#include "general/gen_core.h"
#include "general/gen_string.h"

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next word at *at (separators before it skipped, so a line end between words cannot stop
// the walk on an empty word); null at the end. A word that opens with a double quote runs to the
// next quote not preceded by a backslash and loses its quotes.
char *next_word(const char **at) {
  const char *p = *at;
  while (is_separator(*p))
    ++p;
  if (!*p) {
    *at = p;
    return nullptr;
  }
  const char *start = p, *end;
  if (*p == '"') {
    start = ++p;
    while (*p && !(*p == '"' && p[-1] != '\\'))
      ++p;
    end = p;
    if (*p)
      ++p;
  } else {
    while (*p && !is_separator(*p))
      ++p;
    end = p;
  }
  *at = p;
  return gen_strndup(start, static_cast<size_t>(end - start));
}

}  // namespace

int splitServiceArgs(CPUService_Server *server, int *argc, char ***argv) {
  if (!argc || !argv)
    return 0;
  *argc = 0;
  *argv = nullptr;
  const char *value = nullptr;
  if (!server->debuggerAttrs.find("CPU_SERVICE_ARGS", &value))
    return 0;
  std::vector<char *> words;
  const char *at = value ? value : "";
  while (char *word = next_word(&at))
    words.push_back(word);
  if (!words.empty()) {
    *argv = gen_new_array<char *>(words.size() + 1);  // the last entry stays null
    memcpy(*argv, words.data(), words.size() * sizeof(char *));
    *argc = static_cast<int>(words.size());
  }
  return 1;
}

void CPUService_Server::msg_ExchangeAttrs(ExchangeAttrsInput &input, ExchangeAttrsOutput &output) {
  cpusvc_currentServer = this;
  debuggerAttrs.assign(input.debuggerAttrs);
  struct Announced {
    const char *name;
    uint8_t *flag;
  };
  const Announced announced[] = {
      {"SUPPORT_ASM_MODES", &supportAsmModes},
      {"SUPPORT_GENERIC_SAVED_STATES", &supportGenericSavedStates},
      {"SUPPORT_STACK_DISCONTINUITY_REASONS", &supportStackDiscontinuityReasons},
      {"SUPPORT_WORD_REVERSAL_FOR_REG_IMAGE", &supportWordReversalForRegImage},
      {"SUPPORT_BITS_IN_PROCINFORECORD", &supportBitsInProcInfoRecord},
      {"SUPPORT_ADDRESS_SIZE_IN_COREINFOOUTPUT", &supportAddressSizeInCoreInfoOutput},
      {"SUPPORT_EXTRA_EXTRATYPEINFO", &supportExtraExtraTypeInfo},
  };
  for (const Announced &a : announced)
    debuggerAttrs.getBool(a.name, a.flag);

  AttrList &reply = output.cpuServiceAttrs;
  const struct {
    const char *name;
    bool flag;
  } answered[] = {
      {"USES_SCOPE_FPUTYPE", true},
      {"NO_TARGETID", true},
      {"KNOWS_ABOUT_ADDREXTMODE", true},
      {"KNOWS_ABOUT_VECTOR_MEM_MODEL", true},
      {"USES_ASM_MODES", usesAsmModes != 0},
      {"USES_STACK_OFFSETS_IN_PROC_INFO", usesStackOffsetsInProcInfo != 0},
      {"USES_GENERIC_SAVED_STATES", usesGenericSavedStates != 0},
      {"USES_STACK_DISCONTINUITY_REASONS", usesStackDiscontinuityReasons != 0},
      {"SUPPORT_WORD_REVERSAL_FOR_REG_IMAGE", serviceWordReversalForRegImage != 0},
      {"IGNORES_FSAFEINST_INST", ignoresFSafeInstInst != 0},
      {"HAS_TAILCALL_FIXES", hasTailcallFixes && m_implemented[FUNC_FAtTailCall]},
      {"WANTS_EXTRATYPEINFO_IN_VALFREG", wantsExtraTypeInfoInValFReg && m_implemented[FUNC_ValFReg]},
  };
  for (const auto &a : answered)
    reply.addBool(a.name, a.flag ? 1 : 0);
  AddCpuServiceAttrs(reply);
  if (supportAsmModes && usesAsmModes)
    DeclareAsmModes();

  int argc = 0;
  char **argv = nullptr;
  int haveArgs = splitServiceArgs(this, &argc, &argv);
  const char **names = nullptr;
  uint8_t *flags = nullptr;
  int count = 0;
  if (GetBoolOptions(names, flags, count)) {
    if (flags && count > 0)
      memset(flags, 0, static_cast<size_t>(count));
    SetBoolOptionDefaults();
    readSwitchFiles(names, flags, count, argc, argv);
  }
  if (haveArgs)
    ProcessServiceArgs(argc, argv);
  gen_strarray_free(&argv, &argc);
}
