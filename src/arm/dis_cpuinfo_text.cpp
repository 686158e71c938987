// Whole disassembly texts from a CpuInfo library: the texts of one instruction, and a line with
// the opcode column and a fallback when the library has no instruction or cannot be opened.
#include <string.h>

#include <algorithm>
#include <string>

#include "arm/dis_cpuinfo.h"
#include "cpuservice/cpusvc_server.h"
#include "general/gen_core.h"
#include "general/gen_format.h"

namespace {

const char kUnavailable[] = "<disassembly unavailable>";

// Opcode column and fallback texts.
char disTextBuf[200];
std::string lineBuffer;

int fallback_length(void) { return std::min(4, disMaxInstLen); }

// The n bytes at address in hexadecimal ("??" each when unreadable) and four blanks, into
// disTextBuf; in address order, or from the last byte to the first.
const char *opcode_bytes(gadr address, int n, bool addressOrder) {
  const uint8_t *bytes = nullptr;
  uint32_t length = static_cast<uint32_t>(n);
  bool readable = read_opcode(address, &bytes, &length) == nullptr;
  size_t used = 0;
  for (int i = 0; i < n; ++i) {
    int k = addressOrder ? i : n - 1 - i;
    if (readable && static_cast<uint32_t>(k) < length)
      used += gen_snprintf(disTextBuf + used, sizeof disTextBuf - used, "%02x", bytes[k]);
    else
      used += gen_snprintf(disTextBuf + used, sizeof disTextBuf - used, "??");
  }
  gen_snprintf(disTextBuf + used, sizeof disTextBuf - used, "    ");
  return disTextBuf;
}

}  // namespace

bool dis_inst_strings(cpuinfo_entry *entry, gadr address, const uint8_t **bytes, uint32_t length,
                      const char **opcstr, const char **inststr, int *instLength, uintptr_t *extra,
                      bool useLast) {
  const cpuinfo_inst *inst = dis_get_inst(entry, address, bytes, length, useLast);
  if (opcstr)
    *opcstr = inst && inst->opcstr ? inst->opcstr : "";
  if (inststr)
    *inststr = inst ? inst->inststr : kUnavailable;
  if (instLength)
    *instLength = inst ? inst->length : fallback_length();
  if (extra && inst)
    *extra = inst->extra;
  return true;
}

int dis_format_inst(const char *name, gadr address, const char **line, int *length, uintptr_t *extra,
                    bool useLast) {
  bool column = cpusvc_printOpcode != 0;
  if (!dis_open_cpuinfo(name)) {
    if (line) {
      const char *opc = column ? opcode_bytes(address, fallback_length(), true) : "";
      // opc may be disTextBuf itself: copy it out first.
      std::string prefix = opc;
      gen_snprintf(disTextBuf, sizeof disTextBuf, "%s%s (cpu_%s.so: cannot initialize shared object file)",
                   prefix.c_str(), kUnavailable, name ? name : "");
      *line = disTextBuf;
    }
    if (length)
      *length = fallback_length();
    return 1;
  }
  const cpuinfo_inst *inst = dis_get_inst(disCpuinfoEntry, address, nullptr, 0, useLast);
  const char *opc = "", *text = kUnavailable;
  int n = fallback_length();
  if (inst) {
    n = inst->length;
    opc = inst->opcstr ? inst->opcstr : "";
    text = inst->inststr;
    if (extra)
      *extra = inst->extra;
  } else if (line && column) {
    opc = opcode_bytes(address, n, disBigEndian != 0);
  }
  if (length)
    *length = n;
  if (line) {
    if (column) {
      int width = 2 * disMaxInstLen;
      char *formatted = gen_asprintf("%-*s  %s", width, opc, text);
      lineBuffer = formatted;
      gen_free_fn(formatted);
    } else {
      lineBuffer = text;
    }
    *line = lineBuffer.c_str();
  }
  return 1;
}
