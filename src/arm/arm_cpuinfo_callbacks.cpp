#include "arm/arm_cpuinfo_callbacks.h"

#include "arm/arm_iset.h"
#include "arm/dis_cpuinfo.h"
#include "cpuservice/cpusvc_calls.h"
#include "cpuservice/cpusvc_server.h"

int arm_cpuinfo_subcpu_cb(uint32_t lo, uint32_t /*hi*/, uint64_t *proc_start) {
  if (proc_start)
    *proc_start = ~0ull;
  if (!cpusvc_currentServer)
    return 0;
  return arm_is_thumb_at(lo) ? 1 : 0;
}

const char *arm_cpuinfo_label_cb(uint32_t lo, uint32_t hi) {
  if (!cpusvc_currentServer)
    return nullptr;
  gadr address;
  gadr_make(&address, lo, gadr_get_mode() == GADR_MODE_64BIT ? hi : 0);
  return cpusvc_uSbFNearest(address, 1, 1, 0, 0);
}

void arm_install_cpuinfo_callbacks(void) {
  cpuinfo_subcpu_cb subcpu = arm_cpuinfo_subcpu_cb;
  cpuinfo_address_text_cb label = arm_cpuinfo_label_cb;
  dis_cpuinfo_query("arm", cpuinfo_set_subcpu_callback, reinterpret_cast<intptr_t>(subcpu));
  dis_cpuinfo_query("arm", cpuinfo_set_label_callback, reinterpret_cast<intptr_t>(label));
}
