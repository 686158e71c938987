#include "arm/arm_names.h"

static const char *const statusRegs[4] = {"CPSR_flg", "CPSR", "SPSR_flg", "SPSR"};

static const char *const msrFields[32] = {
    "CPSR_none", "CPSR_c",  "CPSR_x",  "CPSR_cx",  "CPSR_s",  "CPSR_cs",  "CPSR_xs",  "CPSR_cxs",
    "CPSR_f",    "CPSR_cf", "CPSR_xf", "CPSR_cxf", "CPSR_sf", "CPSR_csf", "CPSR_xsf", "CPSR_cxsf",
    "SPSR_none", "SPSR_c",  "SPSR_x",  "SPSR_cx",  "SPSR_s",  "SPSR_cs",  "SPSR_xs",  "SPSR_cxs",
    "SPSR_f",    "SPSR_cf", "SPSR_xf", "SPSR_cxf", "SPSR_sf", "SPSR_csf", "SPSR_xsf", "SPSR_cxsf"};

static const char *const modes[16] = {"User",    "FIQ",     "IRQ",     "Supervisor", "illegal", "illegal",
                                      "Monitor", "Abort",   "illegal", "illegal",    "illegal", "Undefined",
                                      "illegal", "illegal", "illegal", "System"};

static const char *const coprocRegs[16] = {"C0", "C1", "C2",  "C3",  "C4",  "C5",  "C6",  "C7",
                                           "C8", "C9", "C10", "C11", "C12", "C13", "C14", "C15"};

static const char *const barriers[16] = {"0", "OSHLD", "OSHST", "OSH", "4",  "NSHLD", "NSHST", "NSH",
                                         "8", "ISHLD", "ISHST", "ISH", "12", "LD",    "ST",    "SY"};

static const char *const bankedRegs[32] = {
    "r8_usr",  "r9_usr",  "r10_usr", "r11_usr", "r12_usr", "sp_usr", "lr_usr",  "pc_usr",
    "r8_fiq",  "r9_fiq",  "r10_fiq", "r11_fiq", "r12_fiq", "sp_fiq", "lr_fiq",  "pc_fiq",
    "lr_irq",  "sp_irq",  "lr_svc",  "sp_svc",  "lr_abt",  "sp_abt", "lr_und",  "sp_und",
    "illegal", "illegal", "illegal", "illegal", "lr_mon",  "sp_mon", "elr_hyp", "sp_hyp"};

const char *arm_status_reg_name(uint32_t index) { return statusRegs[index & 3]; }

const char *arm_msr_field_name(uint32_t index) {
  index %= 36;
  return index < 4 ? statusRegs[index] : msrFields[index - 4];
}

const char *arm_mode_name(uint32_t mode) { return mode < 16 ? "illegal" : modes[mode & 15]; }
const char *arm_coproc_reg_name(uint32_t n) { return coprocRegs[n & 15]; }
const char *arm_barrier_name(uint32_t option) { return barriers[option & 15]; }

const char *arm_banked_reg_name(uint32_t index) {
  index &= 63;
  if (index < 32)
    return bankedRegs[index];
  switch (index) {
    case 46:
      return "spsr_fiq";
    case 48:
      return "spsr_irq";
    case 50:
      return "spsr_svc";
    case 52:
      return "spsr_abt";
    case 54:
      return "spsr_und";
    case 60:
      return "spsr_mon";
    case 62:
      return "spsr_hyp";
    default:
      return "spsr_illegal";
  }
}

const char *arm_vfp_sysreg_name(uint32_t n) {
  switch (n) {
    case 0:
      return "FPSID";
    case 1:
      return "FPSCR";
    case 5:
      return "MVFR2";
    case 6:
      return "MVFR1";
    case 7:
      return "MVFR0";
    case 8:
      return "FPEXC";
    case 9:
      return "FPINST";
    case 10:
      return "FPINST2";
    default:
      return "UNKNOWN";
  }
}
