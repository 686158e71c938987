// The call-backs that a CpuInfo library calls to ask the debugger about an address. They run
// inside the library's disassemble, so within a request; entered without one (no current server)
// they answer null or 0 and call nothing.
#include "arm/dis_cpuinfo.h"
#include "cpuservice/cpusvc_calls.h"
#include "cpuservice/cpusvc_server.h"

namespace {

gadr address_of(uint32_t lo, uint32_t hi) {
  gadr a;
  return *gadr_make(&a, lo, hi);
}

}  // namespace

const char *cb_label_of_adr(uint32_t lo, uint32_t hi) {
  if (!cpusvc_currentServer)
    return nullptr;
  // The high word counts only where addresses have one.
  return cpusvc_uSbFNearest(address_of(lo, gadr_get_mode() == GADR_MODE_64BIT ? hi : 0), 1, 1, 0, 1);
}

const char *cb_relocation_of_adr(uint32_t lo, uint32_t hi) {
  return cpusvc_currentServer ? cpusvc_SbFRelocation(address_of(lo, hi)) : nullptr;
}

const char *cb_reg_symbol(uint32_t pc_lo, uint32_t pc_hi, int reg) {
  return cpusvc_currentServer ? cpusvc_SbFReg(address_of(pc_lo, pc_hi), static_cast<uint32_t>(reg)) : nullptr;
}

int cb_subcpu_of_adr(uint32_t lo, uint32_t hi, uint64_t *proc_start) {
  if (!cpusvc_currentServer)
    return 0;
  gadr start;
  gadr_set_invalid(&start);
  int ret = static_cast<int>(cpusvc_SubCpuFTgAdr(address_of(lo, hi), &start));
  if (proc_start)
    *proc_start = gadr_to_u64(&start);
  return ret;
}
