// A loadable module with a switch of its own, for the tests of library loading.
#include "general/gen_switch.h"

ZSWITCH_DEFINE(ModuleProbe, 0);

extern "C" __attribute__((visibility("default"))) int switch_module_probe(int *how_set) {
  int value = ZSwitch_IsOn(&ModuleProbe);
  const ZSwitch *live = ZSwitch_Find("ModuleProbe");
  *how_set = live ? live->how_set : -1;
  return value;
}
