/*
 * Plays the debugger's side of a conversation from tables that a test fills in beforehand. A call
 * enters through answer, which logs it, gives the test's hook a chance to act, and then looks up a
 * handler by the call's name. The handler takes its arguments from the ScriptIn by field name and
 * writes result fields to the ScriptOut. Memory is a map of single bytes, written and read back in
 * the byte order that bigEndian selects, so that flag has to be set before any code or data is put
 * in.
 */
#include "arm_script.h"

namespace {

// Goes into both halves of an address field to mark the address as invalid.
constexpr uint32_t kInvalid = 0xffffffffu;

using Handler = void (*)(ArmScript &, ScriptIn &, ScriptOut &);

// Both fields are written even when the read fails: read leaves value alone on failure, so the
// reply then carries word 0 with ret 0. The width of the word field follows the number of bytes
// asked for.
void answerRead(ArmScript &s, ScriptIn &in, ScriptOut &out, uint32_t bytes) {
  uint32_t value = 0;
  bool ok = s.read(in.address("adr"), bytes, &value);
  if (bytes == 1)
    out.u1("word", static_cast<uint8_t>(value));
  else if (bytes == 2)
    out.u2("word", static_cast<uint16_t>(value));
  else
    out.u4("word", value);
  out.u4("ret", ok ? 1 : 0);
}

// The table is built on the first call and shared by all scripts. The lambdas capture nothing,
// which is what lets them convert to plain Handler pointers; the state they need comes in through
// the ArmScript argument.
const std::map<std::string, Handler> &handlers() {
  static const std::map<std::string, Handler> table = {
      {"AsmGetUint8", [](ArmScript &s, ScriptIn &in, ScriptOut &out) { answerRead(s, in, out, 1); }},
      {"AsmGetUint16", [](ArmScript &s, ScriptIn &in, ScriptOut &out) { answerRead(s, in, out, 2); }},
      {"AsmGetUint32", [](ArmScript &s, ScriptIn &in, ScriptOut &out) { answerRead(s, in, out, 4); }},
      {"GetUint8", [](ArmScript &s, ScriptIn &in, ScriptOut &out) { answerRead(s, in, out, 1); }},
      {"GetUint16", [](ArmScript &s, ScriptIn &in, ScriptOut &out) { answerRead(s, in, out, 2); }},
      {"GetUint32", [](ArmScript &s, ScriptIn &in, ScriptOut &out) { answerRead(s, in, out, 4); }},
      {"HasReadAccess",
       [](ArmScript &s, ScriptIn &in, ScriptOut &out) {
         // A count of 3 with a cbSize of 4 checks 12 bytes. A product of zero still checks one
         // byte, because readable accepts an empty range at any address.
         uint32_t bytes = in.u4("count") * in.u4("cbSize");
         out.u4("ret", s.readable(in.address("adr"), bytes ? bytes : 1) ? 1 : 0);
       }},
      {"SetQuietAccess",
       [](ArmScript &s, ScriptIn &in, ScriptOut &out) {
         // The previous setting has to be written before the new one is stored, or the caller
         // would get its own value back.
         out.u1("ret", s.quiet ? 1 : 0);
         s.quiet = in.u1("quiet") != 0;
       }},
      {"GetReg_Ind",
       [](ArmScript &s, ScriptIn &in, ScriptOut &out) {
         // Registers are kept per saved-state level, then per number. A level or register without
         // an entry answers val 0 and ret 0.
         auto level = s.registers.find(in.u4("savedStateLevel"));
         uint32_t ok = 0, value = 0;
         if (level != s.registers.end()) {
           auto r = level->second.find(static_cast<uint16_t>(in.u2("reg")));
           if (r != level->second.end()) {
             ok = 1;
             value = r->second;
           }
         }
         out.u4("val", value);
         out.u4("ret", ok);
       }},
      {"PutReg_Ind",
       [](ArmScript &s, ScriptIn &in, ScriptOut &out) {
         // Writes go to level 0, and a register the script did not hold is created.
         s.registers[0][static_cast<uint16_t>(in.u2("reg"))] = in.u4("val");
         out.u4("ret", 1);
       }},
      {"GetDebugFlag",
       [](ArmScript &s, ScriptIn &in, ScriptOut &out) {
         auto f = s.flags.find(in.u4("flag"));
         out.u1("ret", f != s.flags.end() && f->second ? 1 : 0);
       }},
      {"SubCpuFAdr_Ind",
       [](ArmScript &s, ScriptIn &in, ScriptOut &out) {
         uint32_t adr = in.address("adr");
         auto at = s.subCpuAt.find(adr);
         const ScriptProc *p = s.procAt(adr);
         // An exact entry in subCpuAt wins over the instruction set of the procedure around the
         // address. With neither, no field is written at all.
         if (at != s.subCpuAt.end() || p) {
           out.u4("pSubCpu", at != s.subCpuAt.end() ? at->second : p->subCpu);
           out.u4("ret", 1);
         }
       }},
      {"GetProcInfo", [](ArmScript &s, ScriptIn &in,
                         ScriptOut &out) { s.putProcInfo(out, "ret", s.procAt(in.address("adr"))); }},
      {"GetProcInfoFromMangledName",
       [](ArmScript &s, ScriptIn &in, ScriptOut &out) {
         auto name = in.text("name");
         // A null procedure still produces the record, but with nothing in it.
         s.putProcInfo(out, "record", name ? s.procNamed(*name) : nullptr);
       }},
      {"GetSectionInfo",
       [](ArmScript &s, ScriptIn &in, ScriptOut &out) {
         auto name = in.text("sectionName");
         auto sec = name ? s.sections.find(*name) : s.sections.end();
         if (sec == s.sections.end()) {
           out.u4("ret", 0);
           return;
         }
         out.beginStruct("record");
         out.address("begin", sec->second.first);
         out.address("end", sec->second.second);
         out.text("sectionName", sec->first.c_str());
         out.endStruct();
         out.u4("ret", 1);
       }},
      {"TranslateAddress",
       [](ArmScript &, ScriptIn &in, ScriptOut &out) { out.address("ret", in.address("adr")); }},
      {"AdrFGlobal",
       [](ArmScript &s, ScriptIn &in, ScriptOut &out) {
         auto name = in.text("name");
         auto g = name ? s.globals.find(*name) : s.globals.end();
         // An unknown or absent name answers address 0, not the invalid address.
         out.address("ret", g == s.globals.end() ? 0 : g->second);
       }},
      {"BeginOfEpilogueFromAdr",
       [](ArmScript &s, ScriptIn &in, ScriptOut &out) {
         auto e = s.epilogues.find(in.address("adr"));
         // The lookup is by the exact address asked, not by range, so a test enters each address
         // it will ask about. A miss answers an invalid address and ret 0.
         out.address("begin", e == s.epilogues.end() ? kInvalid : e->second,
                     e == s.epilogues.end() ? kInvalid : 0);
         out.u4("ret", e == s.epilogues.end() ? 0 : 1);
       }},
      {"GetSlopToPrevInst",
       [](ArmScript &s, ScriptIn &in, ScriptOut &out) {
         auto e = s.slopToPrev.find(in.address("adr"));
         // Without an entry the distance is 4, the size of one A32 instruction.
         out.u4("ret", e == s.slopToPrev.end() ? 4 : e->second);
       }},
      {"GetVCntx",
       [](ArmScript &s, ScriptIn &, ScriptOut &out) {
         out.beginStruct("acntx");
         for (const char *field : {"pc", "sp", "fp", "ap", "npc", "csp", "csa"}) {
           // Only pc and sp can carry a value, and only once the test has set them; the other
           // fields are invalid in both halves. Leaving pc unset is how a test says that an
           // instruction is not the one about to run.
           std::optional<uint32_t> v = std::string(field) == "pc"   ? s.pc
                                       : std::string(field) == "sp" ? s.sp
                                                                    : std::nullopt;
           out.address(field, v ? *v : kInvalid, v ? 0 : kInvalid);
         }
         out.endStruct();
       }},
      {"GetSpecialAdrs",
       [](ArmScript &s, ScriptIn &, ScriptOut &out) {
         // The order must match the indexes of specials.
         static const char *const names[6] = {"adrStartLow", "adrStartHigh", "adrBreak",
                                              "adrBreak2",   "adrCall",      "adrCall2"};
         out.beginStruct("specials");
         for (int i = 0; i < 6; ++i)
           out.address(names[i], s.specials[i]);
         out.endStruct();
       }},
      {"GetCpuInfo",
       [](ArmScript &s, ScriptIn &, ScriptOut &out) {
         out.beginStruct("output");
         out.u4("cpuMinorSeries", s.cpuMinorSeries);
         out.u4("cpuCoProcType", s.cpuCoProcType);
         out.u1("cpuEndian", s.cpuEndian);
         out.u4("rmtOsMinorType", s.rmtOsMinorType);
         out.endStruct();
       }},
      {"MultiSetCntx", [](ArmScript &, ScriptIn &, ScriptOut &out) { out.u4("ret", 1); }},
  };
  return table;
}

// The address field a call carries, for the log.
uint32_t loggedAddress(const std::string &name, ScriptIn &in) {
  // Calls outside this list are logged with address 0. The handler reads the same field again
  // later, so a ScriptIn must be able to return a field more than once.
  static const char *const withAdr[] = {
      "AsmGetUint8", "AsmGetUint16",     "AsmGetUint32",           "GetUint8",
      "GetUint16",   "GetUint32",        "HasReadAccess",          "SubCpuFAdr_Ind",
      "GetProcInfo", "TranslateAddress", "BeginOfEpilogueFromAdr", "GetSlopToPrevInst"};
  for (const char *n : withAdr)
    if (name == n)
      return in.address("adr");
  return 0;
}

}  // namespace

// In little-endian order 0x1234 at 0x100 puts 0x34 at 0x100 and 0x12 at 0x101; bigEndian swaps the
// two.
void ArmScript::put16(uint32_t adr, uint16_t v) {
  put8(adr + (bigEndian ? 1 : 0), static_cast<uint8_t>(v));
  put8(adr + (bigEndian ? 0 : 1), static_cast<uint8_t>(v >> 8));
}

void ArmScript::put32(uint32_t adr, uint32_t v) {
  for (uint32_t i = 0; i < 4; ++i)
    put8(adr + (bigEndian ? 3 - i : i), static_cast<uint8_t>(v >> (8 * i)));
}

// For Thumb each entry is one halfword, so a 32-bit instruction takes two entries, first halfword
// first, and the upper half of an entry is dropped.
void ArmScript::code(uint32_t adr, const std::vector<uint32_t> &words, bool thumb) {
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

// Returns the handle, not an index into procs. Ranges are not checked for overlap; procAt gives
// the one added first.
uint32_t ArmScript::proc(uint32_t adr, uint32_t end, std::optional<std::string> name, uint32_t subCpu) {
  ScriptProc p;
  p.handle = nextHandle++;
  p.adr = adr;
  p.end = end;
  p.name = std::move(name);
  p.subCpu = subCpu;
  procs.push_back(p);
  return p.handle;
}

bool ArmScript::readable(uint32_t adr, uint32_t bytes) const {
  for (uint32_t i = 0; i < bytes; ++i)
    if (!memory.count(adr + i))
      return false;
  return true;
}

// Checks the whole range first, since at would throw on a missing byte. Big-endian bytes 0x12 0x34
// give 0x1234: the last byte is taken unshifted and the first is shifted by 8.
bool ArmScript::read(uint32_t adr, uint32_t bytes, uint32_t *value) const {
  if (!readable(adr, bytes))
    return false;
  uint32_t v = 0;
  for (uint32_t i = 0; i < bytes; ++i)
    v |= static_cast<uint32_t>(memory.at(adr + (bigEndian ? bytes - 1 - i : i))) << (8 * i);
  *value = v;
  return true;
}

// The end is exclusive. The result points into procs, so it should not be kept across a call to
// proc.
const ScriptProc *ArmScript::procAt(uint32_t adr) const {
  for (const ScriptProc &p : procs)
    if (p.adr <= adr && adr < p.end)
      return &p;
  return nullptr;
}

const ScriptProc *ArmScript::procNamed(const std::string &name) const {
  for (const ScriptProc &p : procs)
    if (p.name && *p.name == name)
      return &p;
  return nullptr;
}

// Includes calls that have no handler, as answer logs before it looks one up.
size_t ArmScript::count(const std::string &name) const {
  size_t n = 0;
  for (const ScriptCall &c : log)
    n += c.name == name;
  return n;
}

void ArmScript::putProcInfo(ScriptOut &out, const char *field, const ScriptProc *p) {
  out.beginStruct(field);
  if (p) {
    out.u4("procHandle", p->handle);
    out.address("procAdr", p->adr);
    out.address("procEndAdr", p->end);
    if (p->name)
      out.text("procMangledName", p->name->c_str());
    // Names that are not set are left out of the record, not sent as empty strings.
    if (p->useName)
      out.text("procUseName", p->useName->c_str());
    out.u4("procSubCpu", p->subCpu);
  }
  out.endStruct();
}

bool ArmScript::answer(const std::string &name, ScriptIn &in, ScriptOut *out) {
  ScriptCall call;
  call.name = name;
  call.adr = loggedAddress(name, in);
  if (name == "GetReg_Ind" || name == "PutReg_Ind")
    call.reg = in.u2("reg");
  // This is the setting in force before the call, so SetQuietAccess is logged with the old value.
  call.quiet = quiet;
  log.push_back(call);
  // The hook runs before the handler, so changes it makes to the script show in this very answer.
  // It gets the local copy because a nested call may append to log and move its elements.
  if (onCall)
    onCall(call);
  auto h = handlers().find(name);
  if (h == handlers().end())
    return false;
  // Without a reply to fill, the handler cannot run; SetQuietAccess is the one call that still
  // takes effect then.
  if (out)
    h->second(*this, in, *out);
  else if (name == "SetQuietAccess")
    quiet = in.u1("quiet") != 0;
  return true;
}
