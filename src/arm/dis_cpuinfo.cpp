#include "arm/dis_cpuinfo.h"

#include <string.h>

#include <vector>

#include "cpuservice/cpuinfo_library.h"
#include "cpuservice/cpusvc_calls.h"
#include "cpuservice/cpusvc_server.h"
#include "general/gen_msg.h"

cpuinfo_entry *disCpuinfoEntry;
int disFetchLen = 4;
int disMaxInstLen = 4;
uint64_t disAddressMask = ~0ull;
uint8_t disBigEndian;

namespace {

// Every length read must be a multiple of this many bytes.
const uint32_t kFetchUnit = 1;

const cpuinfo_inst *disLastInstList;
// A library that refused a call-back installation or gave a bad maximum length.
bool disUnusable;
std::vector<uint8_t> opcodeBuffer;

gadr masked(gadr address) {
  gadr m;
  return *gadr_make(&m, address.low & static_cast<uint32_t>(disAddressMask),
                    address.high & static_cast<uint32_t>(disAddressMask >> 32));
}

bool usable(const cpuinfo_inst *inst) {
  return inst->inststr && inst->length >= 1 && inst->length <= CPUINFO_MAX_LENGTH;
}

// The usable instruction of a list at an address, or null.
const cpuinfo_inst *find(const cpuinfo_inst *list, gadr address) {
  uint64_t wanted = gadr_to_u64(&address);
  for (const cpuinfo_inst *inst = list; inst; inst = inst->next)
    if (inst->address == wanted && usable(inst))
      return inst;
  return nullptr;
}

template <typename Fn> intptr_t as_value(Fn fn) { return reinterpret_cast<intptr_t>(fn); }

// The call-backs and the maximum length; false (reported) when the library refuses one.
bool install(cpuinfo_entry *entry) {
  struct Install {
    int code;
    intptr_t value;
  };
  const Install installs[] = {
      {cpuinfo_set_label_callback, as_value(cb_label_of_adr)},
      {cpuinfo_set_relocation_callback, as_value(cb_relocation_of_adr)},
      {cpuinfo_set_regsym_callback, as_value(cb_reg_symbol)},
      {cpuinfo_set_subcpu_callback, as_value(cb_subcpu_of_adr)},
  };
  for (const Install &i : installs) {
    if (!cpuinfo_query(entry, i.code, i.value)) {
      gen_error("CpuInfo library \"%s\" refused the call-back of query %d; it is not used", entry->path,
                i.code);
      return false;
    }
  }
  int maxLen = disMaxInstLen;
  if (!cpuinfo_query(entry, cpuinfo_get_max_dis_length, reinterpret_cast<intptr_t>(&maxLen))) {
    gen_error("CpuInfo library \"%s\" gives no maximum instruction length; it is not used", entry->path);
    return false;
  }
  if (maxLen < 1 || maxLen > CPUINFO_MAX_LENGTH) {
    gen_error("CpuInfo library \"%s\" gives a maximum instruction length of %d, not 1 to %d; it is not used",
              entry->path, maxLen, CPUINFO_MAX_LENGTH);
    return false;
  }
  disMaxInstLen = maxLen;
  return true;
}

// Makes a loaded entry the opened library once its call-backs are in.
bool open_entry(cpuinfo_entry *entry) {
  if (!install(entry)) {
    disUnusable = true;
    return false;
  }
  disCpuinfoEntry = entry;
  disFetchLen = static_cast<int>(entry->fetch_max_len);
  disAddressMask = entry->address_mask;
  return true;
}

bool read_block(gadr address, uint32_t n) {
  return cpusvc_AsmGetValueBlock(address, n, 1, 1, opcodeBuffer.data()) != 0;
}

}  // namespace

bool dis_open_cpuinfo(const char *name) {
  if (disUnusable)
    return false;
  if (disCpuinfoEntry)
    return true;
  disFetchLen = 4;
  disMaxInstLen = 4;
  cpuinfo_entry *entry = load_cpuinfo_library(name);
  return entry && open_entry(entry);
}

bool dis_open_entry_for_tests(cpuinfo_entry *entry) {
  disFetchLen = 4;
  disMaxInstLen = 4;
  return open_entry(entry);
}

const cpuinfo_inst *dis_get_inst(cpuinfo_entry *entry, gadr address, const uint8_t **bytes, uint32_t length,
                                 bool useLast) {
  if (useLast)
    if (const cpuinfo_inst *inst = find(disLastInstList, masked(address)))
      return inst;
  if (entry) {
    if (dis_open_cpuinfo(entry->name)) {
      cpuinfo_query(entry, cpuinfo_set_big_endian, disBigEndian);
      if (strcmp(entry->name, "v850") == 0 && armCoprocId != 0)
        set_talvo_coproc_id(entry, static_cast<int>(armCoprocId));
      set_talvo_cpu_id(entry, static_cast<int>(armCpuId));
    } else {
      entry = nullptr;
    }
  } else {
    entry = disCpuinfoEntry;
  }
  const uint8_t *own = nullptr;
  if (!bytes)
    bytes = &own;
  if (!*bytes && read_opcode(address, bytes, &length))
    return nullptr;
  if (!entry)
    return nullptr;
  uint8_t options[CPUINFO_OPTION_BYTES] = {};
  options[CPUINFO_OPT_WANT_OPCSTR] = options[CPUINFO_OPT_WANT_INSTSTR] = 1;
  options[CPUINFO_OPT_WANT_FLAG_A] = options[CPUINFO_OPT_WANT_FLAG_B] = 1;
  // The library sees the masked address; its answer is picked by that address too.
  gadr seen = masked(address);
  disLastInstList = entry->disassemble(seen.low, seen.high, *bytes, length, options);
  return find(disLastInstList, seen);
}

const cpuinfo_inst *dis_get_inst_default(gadr address, const uint8_t **bytes, uint32_t length, bool useLast) {
  return dis_get_inst(disCpuinfoEntry, address, bytes, length, useLast);
}

const char *read_opcode(gadr address, const uint8_t **bytes, uint32_t *length) {
  uint32_t n = *length ? *length : static_cast<uint32_t>(disFetchLen);
  if (opcodeBuffer.size() < n)
    opcodeBuffer.resize(n);
  memset(opcodeBuffer.data(), 0, n);
  gadr a = masked(address);
  if (n && !read_block(a, n)) {
    if (!read_block(a, 1)) {
      n = 0;
    } else {
      uint32_t shorter = n - kFetchUnit;
      while (shorter > kFetchUnit && !read_block(a, shorter))
        shorter -= kFetchUnit;
      n = shorter;
    }
  }
  if (n == 0)
    return "Error reading opcode: No access";
  *bytes = opcodeBuffer.data();
  *length = n;
  return nullptr;
}

bool dis_cpuinfo_query(const char *name, int code, intptr_t value) {
  return dis_open_cpuinfo(name) && cpuinfo_query(disCpuinfoEntry, code, value);
}

void dis_set_max_len(int n) { disFetchLen = n; }

void dis_reset_for_tests(void) {
  disCpuinfoEntry = nullptr;
  disFetchLen = 4;
  disMaxInstLen = 4;
  disAddressMask = ~0ull;
  disBigEndian = 0;
  disLastInstList = nullptr;
  disUnusable = false;
  std::vector<uint8_t>().swap(opcodeBuffer);
  cpuinfo_reset_for_tests();
}
