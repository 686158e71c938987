// The ARM service's own call-backs for the "arm" CpuInfo library, which InitCpu installs in place
// of the front end's label and sub-CPU call-backs (dis_cpuinfo.h): the instruction set comes from
// the service's own decision, and labels carry no address. Entered while no request is being
// handled (no current server) they answer null or 0 and call nothing.
#pragma once
#include <stdint.h>

// 1 when the code at the address is Thumb; a given proc_start receives the invalid address.
int arm_cpuinfo_subcpu_cb(uint32_t lo, uint32_t hi, uint64_t *proc_start);
// The nearest symbol's text, without its address (uSbFNearest with fNoAddr 0); the high word
// counts only where addresses have one.
const char *arm_cpuinfo_label_cb(uint32_t lo, uint32_t hi);
// Installs both through the library's query (codes 8 and 3); nothing when it cannot be opened.
void arm_install_cpuinfo_callbacks(void);
