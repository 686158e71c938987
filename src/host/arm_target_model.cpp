#include "host/arm_target_model.h"

#include "host/cpuservice_host.h"

#include <string.h>

#include <algorithm>
#include <iterator>

namespace {

constexpr uint32_t kInvalid = 0xffffffffu;

using Handler = void (*)(ArmTargetModel &, ModelIn &, ModelOut &);

void answerRead(ArmTargetModel &s, ModelIn &in, ModelOut &out, uint32_t bytes) {
  uint32_t value = 0;
  bool ok = s.read(in.address(CPU_FIELD(adr)), bytes, &value);
  if (bytes == 1)
    out.u1(CPU_FIELD(word), static_cast<uint8_t>(value));
  else if (bytes == 2)
    out.u2(CPU_FIELD(word), static_cast<uint16_t>(value));
  else
    out.u4(CPU_FIELD(word), value);
  out.u4(CPU_FIELD(ret), ok ? 1 : 0);
}

// A found section's record and success.
void answerSection(ModelOut &out, const std::pair<const std::string, std::pair<uint32_t, uint32_t>> &sec) {
  out.beginStruct(CPU_FIELD(record));
  out.address(CPU_FIELD(begin), sec.second.first);
  out.address(CPU_FIELD(end), sec.second.second);
  out.text(CPU_FIELD(sectionName), sec.first.c_str());
  out.endStruct();
  out.u4(CPU_FIELD(ret), 1);
}

const std::pair<const char *, Handler> kHandlers[] = {
      {"AsmGetUint8", [](ArmTargetModel &s, ModelIn &in, ModelOut &out) { answerRead(s, in, out, 1); }},
      {"AsmGetUint16", [](ArmTargetModel &s, ModelIn &in, ModelOut &out) { answerRead(s, in, out, 2); }},
      {"AsmGetUint32", [](ArmTargetModel &s, ModelIn &in, ModelOut &out) { answerRead(s, in, out, 4); }},
      {"GetUint8", [](ArmTargetModel &s, ModelIn &in, ModelOut &out) { answerRead(s, in, out, 1); }},
      {"GetUint16", [](ArmTargetModel &s, ModelIn &in, ModelOut &out) { answerRead(s, in, out, 2); }},
      {"GetUint32", [](ArmTargetModel &s, ModelIn &in, ModelOut &out) { answerRead(s, in, out, 4); }},
      {"HasReadAccess",
       [](ArmTargetModel &s, ModelIn &in, ModelOut &out) {
         uint32_t bytes = in.u4(CPU_FIELD(count)) * in.u4(CPU_FIELD(cbSize));
         out.u4(CPU_FIELD(ret), s.readable(in.address(CPU_FIELD(adr)), bytes ? bytes : 1) ? 1 : 0);
       }},
      {"SetQuietAccess",
       [](ArmTargetModel &s, ModelIn &in, ModelOut &out) {
         out.u1(CPU_FIELD(ret), s.quiet ? 1 : 0);
         s.quiet = in.u1(CPU_FIELD(quiet)) != 0;
       }},
      {"GetReg_Ind",
       [](ArmTargetModel &s, ModelIn &in, ModelOut &out) {
         auto level = s.registers.find(in.u4(CPU_FIELD(savedStateLevel)));
         uint32_t ok = 0, value = 0;
         if (level != s.registers.end()) {
           auto r = level->second.find(static_cast<uint16_t>(in.u2(CPU_FIELD(reg))));
           if (r != level->second.end()) {
             ok = 1;
             value = r->second;
           }
         }
         out.u4(CPU_FIELD(val), value);
         out.u4(CPU_FIELD(ret), ok);
       }},
      {"PutReg_Ind",
       [](ArmTargetModel &s, ModelIn &in, ModelOut &out) {
         s.registers[0][static_cast<uint16_t>(in.u2(CPU_FIELD(reg)))] = in.u4(CPU_FIELD(val));
         out.u4(CPU_FIELD(ret), 1);
       }},
      {"GetDebugFlag",
       [](ArmTargetModel &s, ModelIn &in, ModelOut &out) {
         auto f = s.flags.find(in.u4(CPU_FIELD(flag)));
         out.u1(CPU_FIELD(ret), f != s.flags.end() && f->second ? 1 : 0);
       }},
      {"SubCpuFAdr_Ind",
       [](ArmTargetModel &s, ModelIn &in, ModelOut &out) {
         uint32_t subCpu = 0;
         if (s.subCpuAt(in.address(CPU_FIELD(adr)), &subCpu)) {
           out.u4(CPU_FIELD(pSubCpu), subCpu);
           out.u4(CPU_FIELD(ret), 1);
         }
       }},
      {"GetProcInfo", [](ArmTargetModel &s, ModelIn &in,
                         ModelOut &out) { s.putProcInfo(out, CPU_FIELD(ret), s.procAt(in.address(CPU_FIELD(adr)))); }},
      {"GetProcInfoFromMangledName",
       [](ArmTargetModel &s, ModelIn &in, ModelOut &out) {
         auto name = in.text(CPU_FIELD(name));
         s.putProcInfo(out, CPU_FIELD(record), name ? s.procNamed(*name) : nullptr);
       }},
      {"GetSectionInfo",
       [](ArmTargetModel &s, ModelIn &in, ModelOut &out) {
         auto name = in.text(CPU_FIELD(sectionName));
         auto sec = name ? s.sections.find(*name) : s.sections.end();
         if (sec == s.sections.end())
           out.u4(CPU_FIELD(ret), 0);
         else
           answerSection(out, *sec);
       }},
      {"TranslateAddress",
       [](ArmTargetModel &, ModelIn &in, ModelOut &out) { out.address(CPU_FIELD(ret), in.address(CPU_FIELD(adr))); }},
      {"AdrFGlobal",
       [](ArmTargetModel &s, ModelIn &in, ModelOut &out) {
         auto name = in.text(CPU_FIELD(name));
         auto g = name ? s.globals.find(*name) : s.globals.end();
         out.address(CPU_FIELD(ret), g == s.globals.end() ? 0 : g->second);
       }},
      {"BeginOfEpilogueFromAdr",
       [](ArmTargetModel &s, ModelIn &in, ModelOut &out) {
         auto e = s.epilogues.find(in.address(CPU_FIELD(adr)));
         out.address(CPU_FIELD(begin), e == s.epilogues.end() ? kInvalid : e->second,
                     e == s.epilogues.end() ? kInvalid : 0);
         out.u4(CPU_FIELD(ret), e == s.epilogues.end() ? 0 : 1);
       }},
      {"GetSlopToPrevInst",
       [](ArmTargetModel &s, ModelIn &in, ModelOut &out) {
         auto e = s.slopToPrev.find(in.address(CPU_FIELD(adr)));
         out.u4(CPU_FIELD(ret), e == s.slopToPrev.end() ? 4 : e->second);
       }},
      {"GetVCntx",
       [](ArmTargetModel &s, ModelIn &, ModelOut &out) {
         out.beginStruct(CPU_FIELD(acntx));
         const std::pair<const char *, std::optional<uint32_t>> fields[] = {
             {CPU_FIELD(pc), s.pc},        {CPU_FIELD(sp), s.sp},         {CPU_FIELD(fp), std::nullopt},
             {CPU_FIELD(ap), std::nullopt}, {CPU_FIELD(npc), std::nullopt}, {CPU_FIELD(csp), std::nullopt},
             {CPU_FIELD(csa), std::nullopt}};
         for (const auto &f : fields)
           out.address(f.first, f.second ? *f.second : kInvalid, f.second ? 0 : kInvalid);
         out.endStruct();
       }},
      {"GetSpecialAdrs",
       [](ArmTargetModel &s, ModelIn &, ModelOut &out) {
         const char *const names[6] = {CPU_FIELD(adrStartLow), CPU_FIELD(adrStartHigh), CPU_FIELD(adrBreak),
                                       CPU_FIELD(adrBreak2),   CPU_FIELD(adrCall),      CPU_FIELD(adrCall2)};
         out.beginStruct(CPU_FIELD(specials));
         for (int i = 0; i < 6; ++i)
           out.address(names[i], s.specials[i]);
         out.endStruct();
       }},
      {"GetCpuInfo",
       [](ArmTargetModel &s, ModelIn &, ModelOut &out) {
         out.beginStruct(CPU_FIELD(output));
         out.u4(CPU_FIELD(cpuMinorSeries), s.cpuMinorSeries);
         out.u4(CPU_FIELD(cpuCoProcType), s.cpuCoProcType);
         out.u1(CPU_FIELD(cpuEndian), s.cpuEndian);
         out.u4(CPU_FIELD(rmtOsMinorType), s.rmtOsMinorType);
         out.endStruct();
       }},
      {"MultiSetCntx", [](ArmTargetModel &, ModelIn &, ModelOut &out) { out.u4(CPU_FIELD(ret), 1); }},
      {"IsFramePointerValid", [](ArmTargetModel &, ModelIn &, ModelOut &out) { out.u1(CPU_FIELD(ret), 1); }},
      {"GetSectionInfoFAdr",
       [](ArmTargetModel &s, ModelIn &in, ModelOut &out) {
         uint32_t adr = in.address(CPU_FIELD(adr));
         for (const auto &sec : s.sections)
           if (sec.second.first <= adr && adr < sec.second.second) {
             answerSection(out, sec);
             return;
           }
         out.u4(CPU_FIELD(ret), 0);
       }},
      {"GetNumGenericSavedStates",
       [](ArmTargetModel &s, ModelIn &, ModelOut &out) { out.u4(CPU_FIELD(ret), s.genericSavedStates); }},
      {"PushGenericSavedState",
       [](ArmTargetModel &s, ModelIn &in, ModelOut &out) {
         uint32_t level = ++s.genericSavedStates;
         for (const auto &e : in.child(CPU_FIELD(regs))->elements()) {
           // A counted array: its count word, then the bytes of the value.
           std::vector<uint8_t> b = e->child(CPU_FIELD(regValue))->bytes(CPU_FIELD(block));
           uint32_t v = 0;
           for (size_t i = 4; i < b.size() && i < 8; ++i)
             v |= uint32_t(b[i]) << (8 * (i - 4));
           s.registers[level][static_cast<uint16_t>(e->u4(CPU_FIELD(regNum)))] = v;
         }
         out.u4(CPU_FIELD(ret), 1);
       }},
      {"DoReg",
       [](ArmTargetModel &s, ModelIn &in, ModelOut &out) {
         uint32_t v = 0;
         bool ok = s.doReg && s.doReg(in.u4(CPU_FIELD(regnum)), *in.child(CPU_FIELD(cntx)), &v);
         out.u4(CPU_FIELD(val), v);
         out.u4(CPU_FIELD(ret), ok ? 1 : 0);
       }},
};

// The calls that carry an address field, and those that name a register, for the log.
const char *const kLoggedAddress[] = {
    "AsmGetUint8", "AsmGetUint16",     "AsmGetUint32",           "GetUint8",
    "GetUint16",   "GetUint32",        "HasReadAccess",          "SubCpuFAdr_Ind",
    "GetProcInfo", "TranslateAddress", "BeginOfEpilogueFromAdr", "GetSlopToPrevInst"};
const char *const kLoggedRegister[] = {"GetReg_Ind", "PutReg_Ind"};

}  // namespace

struct ArmTargetModel::CallKind {
  const char *name;
  Handler handler;
  bool logsAddress, logsRegister;
};

namespace {

using CallKind = ArmTargetModel::CallKind;

bool listed(const char *name, const char *const *names, size_t count) {
  return std::any_of(names, names + count, [name](const char *n) { return strcmp(n, name) == 0; });
}

// The calls the model knows, in byte order of their names, for callKind's bisection.
const std::vector<CallKind> &call_rows() {
  static const std::vector<CallKind> rows = [] {
    std::vector<CallKind> out;
    for (const auto &h : kHandlers)
      out.push_back({h.first, h.second, listed(h.first, kLoggedAddress, std::size(kLoggedAddress)),
                     listed(h.first, kLoggedRegister, std::size(kLoggedRegister))});
    std::sort(out.begin(), out.end(),
              [](const CallKind &a, const CallKind &b) { return strcmp(a.name, b.name) < 0; });
    return out;
  }();
  return rows;
}

}  // namespace

void ArmTargetModel::put16(uint32_t adr, uint16_t v) {
  put8(adr + (bigEndian ? 1 : 0), static_cast<uint8_t>(v));
  put8(adr + (bigEndian ? 0 : 1), static_cast<uint8_t>(v >> 8));
}

void ArmTargetModel::put32(uint32_t adr, uint32_t v) {
  for (uint32_t i = 0; i < 4; ++i)
    put8(adr + (bigEndian ? 3 - i : i), static_cast<uint8_t>(v >> (8 * i)));
}

void ArmTargetModel::code(uint32_t adr, const std::vector<uint32_t> &words, bool thumb) {
  for (uint32_t w : words) {
    if (thumb) {
      put16(adr, static_cast<uint16_t>(w));
      adr += 2;
    } else {
      put32(adr, w);
      adr += 4;
    }
  }
}

uint32_t ArmTargetModel::proc(uint32_t adr, uint32_t end, std::optional<std::string> name, uint32_t subCpu) {
  ModelProc p;
  p.handle = nextHandle++;
  p.adr = adr;
  p.end = end;
  p.name = std::move(name);
  p.subCpu = subCpu;
  procs.push_back(p);
  return p.handle;
}

namespace {
// The bytes from adr on to the end of the run holding adr; 0 when no run does.
uint32_t run_bytes_from(const std::map<uint32_t, std::vector<uint8_t>> &runs, uint32_t adr,
                        const uint8_t **at) {
  auto run = runs.upper_bound(adr);
  if (run == runs.begin())
    return 0;
  --run;
  size_t offset = adr - run->first;
  if (offset >= run->second.size())
    return 0;
  *at = run->second.data() + offset;
  return static_cast<uint32_t>(run->second.size() - offset);
}
}  // namespace

bool ArmTargetModel::byteAt(uint32_t adr, uint8_t *value) const {
  auto b = memory.find(adr);
  if (b != memory.end()) {
    *value = b->second;
    return true;
  }
  const uint8_t *at = nullptr;
  if (!run_bytes_from(memoryRuns, adr, &at))
    return false;
  *value = *at;
  return true;
}

bool ArmTargetModel::readable(uint32_t adr, uint32_t bytes) const {
  const uint8_t *at = nullptr;
  for (uint32_t i = 0; i < bytes;) {
    uint32_t a = adr + i;  // wraps, as the addresses of the bytes do
    if (memory.count(a)) {
      ++i;
      continue;
    }
    uint32_t inRun = run_bytes_from(memoryRuns, a, &at);
    if (!inRun)
      return false;
    i += std::min(inRun, bytes - i);
  }
  return true;
}

bool ArmTargetModel::read(uint32_t adr, uint32_t bytes, uint32_t *value) const {
  uint32_t v = 0;
  for (uint32_t i = 0; i < bytes; ++i) {
    uint8_t b = 0;
    if (!byteAt(adr + (bigEndian ? bytes - 1 - i : i), &b))
      return false;
    v |= static_cast<uint32_t>(b) << (8 * i);
  }
  *value = v;
  return true;
}

bool ArmTargetModel::subCpuAt(uint32_t adr, uint32_t *subCpu) const {
  auto at = subCpuAtAddress.find(adr);
  if (at != subCpuAtAddress.end()) {
    *subCpu = at->second;
    return true;
  }
  for (const SubCpuRange &r : subCpuRanges)
    if (r.start <= adr && adr < r.end) {
      *subCpu = r.subCpu;
      return true;
    }
  const ModelProc *p = procAt(adr);
  if (p)
    *subCpu = p->subCpu;
  return p != nullptr;
}

const ModelProc *ArmTargetModel::procAt(uint32_t adr) const {
  for (const ModelProc &p : procs)
    if (p.adr <= adr && adr < p.end)
      return &p;
  return nullptr;
}

const ModelProc *ArmTargetModel::procNamed(const std::string &name) const {
  for (const ModelProc &p : procs)
    if (p.name && *p.name == name)
      return &p;
  return nullptr;
}

size_t ArmTargetModel::count(const std::string &name) const {
  size_t n = 0;
  for (const ModelCall &c : log)
    n += c.name == name;
  return n;
}

void ArmTargetModel::putProcInfo(ModelOut &out, const char *field, const ModelProc *p) {
  out.beginStruct(field);
  if (p) {
    out.u4(CPU_FIELD(procHandle), p->handle);
    out.address(CPU_FIELD(procAdr), p->adr);
    out.address(CPU_FIELD(procEndAdr), p->end);
    if (p->name)
      out.text(CPU_FIELD(procMangledName), p->name->c_str());
    if (p->useName)
      out.text(CPU_FIELD(procUseName), p->useName->c_str());
    out.u4(CPU_FIELD(procSubCpu), p->subCpu);
    out.u1(CPU_FIELD(hasDebugInfo), p->hasDebugInfo);
    out.u1(CPU_FIELD(hasFrameSize), p->hasDebugInfo);
    out.u4(CPU_FIELD(RSM), p->rsm);
    out.u4(CPU_FIELD(FSM), p->fsm);
    out.u4(CPU_FIELD(RSO), static_cast<uint32_t>(p->rso));
    out.u4(CPU_FIELD(frameSize), static_cast<uint32_t>(p->frameSize));
    out.u4(CPU_FIELD(numStackOffsets), static_cast<uint32_t>(p->stackOffsets.size()));
    out.elementCount(static_cast<uint32_t>(p->stackOffsets.size()));
    for (const auto &o : p->stackOffsets) {
      out.beginElement();
      out.address(CPU_FIELD(procOffset), o.first);
      out.u4(CPU_FIELD(regNum), o.second);
      out.endStruct();
    }
  }
  out.endStruct();
}

const ArmTargetModel::CallKind *ArmTargetModel::callKind(const std::string &name) {
  const std::vector<CallKind> &rows = call_rows();
  auto at = std::lower_bound(rows.begin(), rows.end(), name.c_str(),
                             [](const CallKind &r, const char *n) { return strcmp(r.name, n) < 0; });
  return at != rows.end() && name == at->name ? &*at : nullptr;
}

bool ArmTargetModel::answer(const std::string &name, ModelIn &in, ModelOut *out) {
  return answer(callKind(name), name, in, out);
}

bool ArmTargetModel::answer(const CallKind *kind, const std::string &name, ModelIn &in, ModelOut *out) {
  ModelCall call;
  call.name = name;
  call.adr = kind && kind->logsAddress ? in.address(CPU_FIELD(adr)) : 0;
  if (kind && kind->logsRegister)
    call.reg = in.u2(CPU_FIELD(reg));
  call.quiet = quiet;
  log.push_back(call);
  if (onCall)
    onCall(call);
  if (!kind)
    return false;
  if (out)
    kind->handler(*this, in, *out);
  else if (name == "SetQuietAccess")
    quiet = in.u1(CPU_FIELD(quiet)) != 0;
  return true;
}
