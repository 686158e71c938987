// The assembler-mode table and its three requests.
#include <string.h>

#include "cpuservice/cpusvc_server.h"
#include "general/gen_core.h"
#include "general/gen_string.h"

void CPUService_Server::UseAsmModeFunctions() {
  usesAsmModes = 1;
  for (int id = 77; id <= 79; ++id)
    SetImplemented(id);
}

bool CPUService_Server::SetAsmModeEntry(int index, const char *c_name, const char *display_name) {
  if (index < 0 || index >= ASM_MODE_COUNT)
    return false;
  AsmModeEntry &entry = m_asmModes[index];
  entry.value = 0;
  gen_free_fn(entry.c_name);
  gen_free_fn(entry.display_name);
  entry.c_name = c_name ? gen_strdup(c_name) : nullptr;
  entry.display_name = display_name ? gen_strdup(display_name) : nullptr;
  return true;
}

uint32_t CPUService_Server::AsmModeValue(int index) const {
  GEN_ASSERT(index >= 0 && index < ASM_MODE_COUNT);
  return m_asmModes[index].value;
}

void CPUService_Server::ClearAsmModes() {
  for (AsmModeEntry &entry : m_asmModes) {
    entry.value = 0;
    gen_free_and_null(&entry.c_name);
    gen_free_and_null(&entry.display_name);
  }
}

void CPUService_Server::msg_ResetAsmMode(uint32_t &ret) {
  cpusvc_currentServer = this;
  for (AsmModeEntry &entry : m_asmModes)
    entry.value = 0;
  AsmModeChanged();
  ret = 1;
}

void CPUService_Server::msg_QueryAsmMode(AsmModeList &modes, uint32_t &ret) {
  cpusvc_currentServer = this;
  uint32_t n = 0;
  for (const AsmModeEntry &entry : m_asmModes)
    n += entry.c_name ? 1 : 0;
  modes.count = n;
  modes.data = n ? gen_new_array<AsmMode>(n) : nullptr;
  uint32_t i = 0;
  for (const AsmModeEntry &entry : m_asmModes) {
    if (!entry.c_name)
      continue;
    modes.data[i].c_name = gen_strdup(entry.c_name);
    modes.data[i].display_name = entry.display_name ? gen_strdup(entry.display_name) : nullptr;
    modes.data[i].value = entry.value;
    ++i;
  }
  ret = 1;
}

// A null name counts as the empty one on both sides, so an empty name sets the first entry not
// in use (which QueryAsmMode does not list); debuggers may rely on that answer of 1.
void CPUService_Server::msg_SetAsmMode(const char *c_name, uint32_t value, uint32_t &ret) {
  cpusvc_currentServer = this;
  ret = 0;
  for (AsmModeEntry &entry : m_asmModes) {
    if (strcmp(entry.c_name ? entry.c_name : "", c_name ? c_name : "") == 0) {
      entry.value = value;
      AsmModeChanged();
      ret = 1;
      return;
    }
  }
}
