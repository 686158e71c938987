/*
 * Lists an ELF file's code by letting the service disassemble it while this side plays the
 * debugger. runDisasm loads the file, opens a session that offers a reduced set of requests,
 * installs FileDebugger as their handler, and sends the setup requests before listing any section.
 * While it handles PrintInstruction the service can ask for memory, the instruction set or the
 * nearest symbol, and the answers come from the section listSection last selected. Bytes marked as
 * data are printed directly, without asking the service.
 */
#include "armsvc_disasm.h"

#include <algorithm>
#include <map>
#include <set>

#include "armsvc_image.h"
#include "armsvc_session.h"
#include "host/cpuservice_host.h"

namespace armsvc {

namespace {

using debughost::CpuBodyReader;
using debughost::CpuBodyWriter;
using debughost::HostAnswer;
using debughost::HostConnection;
using debughost::Packet;

// ELF symbol types, as loadImage takes them from the low four bits of st_info.
constexpr uint8_t kSttFunc = 2, kSttSection = 3, kSttFile = 4;
// Field ids of a list's count and of its elements, given as numbers where the other fields are
// looked up by name.
constexpr int kElementCount = 22, kElement = 23;

// The calls this host answers; the service finds every other one not offered.
const char *const kOffered[] = {"GetCpuInfo",   "GetSectionInfoList", "SubCpuFAdr_Ind", "AsmGetUint8",
                                "AsmGetUint16", "AsmGetUint32",       "GetUint8",       "GetUint16",
                                "GetUint32",    "HasReadAccess",      "SbFNearest",     "uSbFNearest"};

// Starts from the full host group and erases each received message not in kOffered. A name added
// there also needs a branch in answerCall, or its request gets an empty body back.
debughost::HostGroup offeredGroup() {
  debughost::HostGroup group = debughost::cpuServiceHostGroup();
  std::set<std::string> offered(std::begin(kOffered), std::end(kOffered));
  group.receives.erase(
      std::remove_if(group.receives.begin(), group.receives.end(),
                     [&](const debughost::PeerMessage &m) { return !offered.count(m.name); }),
      group.receives.end());
  return group;
}

// Where a label's symbol points: a function's value without its Thumb bit.
uint32_t labelStart(const ImageSymbol &s) { return s.type == kSttFunc ? s.value & ~1u : s.value; }

// The debugger's side of one listing: the file, the section being listed, and the answers.
class FileDebugger {
public:
  // Keeps references to the image, options and connection, so they must outlive this object; the
  // group is read only here, to map request ids to names.
  FileDebugger(const Image &image, const DisasmOptions &options, HostConnection &host,
               const debughost::HostGroup &group)
      : image_(image), options_(options), host_(host) {
    for (const debughost::PeerMessage &m : group.receives)
      names_[m.id] = m.name;
  }
  // listSection sets both fields before it sends a request. While the pointer is null, as during
  // setup, memory reads and access checks answer 0.
  const ImageSection *section = nullptr;
  uint32_t sectionIndex = 0;

  HostAnswer answer(const Packet &request) {
    HostAnswer a;
    CpuBodyWriter w;
    CpuBodyReader in(request.body);
    auto name = names_.find(static_cast<uint32_t>(request.header.id));
    // An unknown id is still answered, with an empty body.
    if (name != names_.end())
      answerCall(name->second, in, w);
    a.body = w.bytes();
    return a;
  }

  // The instruction set at address: the last mapping symbol at or before it in the section, else
  // the Thumb bit of the function symbol around it; false when the file does not say.
  bool mapping(uint32_t address, Mapping *m) const {
    // The whole table is scanned, so symbols need not be sorted by address; of several mapping
    // symbols at one address, >= lets the later entry win.
    const ImageSymbol *last = nullptr;
    for (const ImageSymbol &s : image_.symbols)
      if (s.section == sectionIndex && mappingOf(s.name) != Mapping::None && s.value <= address &&
          (!last || s.value >= last->value))
        last = &s;
    // A mapping symbol takes precedence over function symbols, and it may say Data, so a true
    // result does not by itself mean there is code at the address.
    if (last) {
      *m = mappingOf(last->name);
      return true;
    }
    for (const ImageSymbol &s : image_.symbols) {
      // Bit 0 is a flag and not part of the address: a value of 0x1001 with size 8 covers 0x1000
      // to 0x1007. A function of size 0 covers nothing.
      uint32_t start = s.value & ~1u;
      if (s.section == sectionIndex && s.type == kSttFunc && start <= address && address - start < s.size) {
        *m = s.value & 1 ? Mapping::Thumb : Mapping::Arm;
        return true;
      }
    }
    return false;
  }
  // Data, and addresses the file says nothing about, count as not Thumb.
  bool thumbAt(uint32_t address) const {
    Mapping m = Mapping::Arm;
    return mapping(address, &m) && m == Mapping::Thumb;
  }
  // A symbol to name: not a mapping, section or file symbol.
  static bool labels(const ImageSymbol &s) {
    return !s.name.empty() && mappingOf(s.name) == Mapping::None && s.type != kSttSection &&
           s.type != kSttFile;
  }
  // "name" or "name+0x%x" of the nearest label at or before address in the section; empty when none.
  std::string nearest(uint32_t address) const {
    // Unlike in mapping, the strict > keeps the first of several labels at one address.
    const ImageSymbol *best = nullptr;
    for (const ImageSymbol &s : image_.symbols)
      if (s.section == sectionIndex && labels(s) && labelStart(s) <= address &&
          (!best || labelStart(s) > labelStart(*best)))
        best = &s;
    if (!best)
      return "";
    uint32_t offset = address - labelStart(*best);
    // The longest text is "+0x" with eight digits, 12 bytes with the final zero.
    char text[16];
    snprintf(text, sizeof text, "+0x%x", offset);
    return offset ? best->name + text : best->name;
  }

private:
  int hf(const char *name) const { return host_.hostField(name); }
  // Addresses arrive in two halves; the target is 32-bit, so the low one is enough.
  uint32_t adrOf(const CpuBodyReader &in) const {
    uint32_t low = 0, high = 0;
    in.getAddress(host_.serviceField("adr"), &low, &high);
    return low;
  }
  void answerRead(const CpuBodyReader &in, CpuBodyWriter &w, uint32_t bytes) {
    uint32_t adr = adrOf(in);
    // The range must lie wholly inside the selected section; otherwise both the word and ret are
    // 0.
    bool ok = section && image_.contains(*section, adr, bytes);
    uint32_t value = ok ? image_.word(*section, adr, bytes) : 0;
    if (bytes == 1)
      w.putU1(hf("word"), static_cast<uint8_t>(value));
    else if (bytes == 2)
      w.putU2(hf("word"), static_cast<uint16_t>(value));
    else
      w.putU4(hf("word"), value);
    w.putU4(hf("ret"), ok);
  }
  void answerCall(const std::string &name, const CpuBodyReader &in, CpuBodyWriter &w) {
    if (name == "GetCpuInfo") {
      w.beginStruct(hf("output"));
      w.putU4(hf("cpuMinorType"), options_.cpu);
      w.putU1(hf("cpuEndian"), image_.bigEndian);
      w.endStruct();
    } else if (name == "GetSectionInfoList") {
      w.beginStruct(hf("sections"));
      w.putU4(hf("numRecords"), 1);
      // A list is a struct holding its count and then each element as a nested struct; the single
      // record here carries the path of the listed file.
      w.putU4(kElementCount, 1);
      w.beginStruct(kElement);
      w.putString(hf("execName"), options_.file.c_str());
      w.endStruct();
      w.endStruct();
      w.putU4(hf("ret"), 1);
    } else if (name == "SubCpuFAdr_Ind") {
      Mapping m = Mapping::Arm;
      bool known = mapping(adrOf(in), &m);
      w.putU4(hf("pSubCpu"), m == Mapping::Thumb);
      w.putU4(hf("ret"), known);
    } else if (name == "AsmGetUint8" || name == "GetUint8") {
      answerRead(in, w, 1);
    } else if (name == "AsmGetUint16" || name == "GetUint16") {
      answerRead(in, w, 2);
    } else if (name == "AsmGetUint32" || name == "GetUint32") {
      answerRead(in, w, 4);
    } else if (name == "HasReadAccess") {
      uint32_t bytes = in.getU(host_.serviceField("count")) * in.getU(host_.serviceField("cbSize"));
      // contains accepts zero bytes at the section's very end, so an empty request is checked as
      // one byte and that address is refused.
      w.putU4(hf("ret"), section && image_.contains(*section, adrOf(in), bytes ? bytes : 1));
    } else if (name == "SbFNearest" || name == "uSbFNearest") {
      std::string text = nearest(adrOf(in));
      // With no label at or before the address, ret is left out of the answer, not sent as an
      // empty string.
      if (!text.empty())
        w.putString(hf("ret"), text.c_str());
    }
  }

  const Image &image_;
  const DisasmOptions &options_;
  HostConnection &host_;
  std::map<uint32_t, std::string> names_;
};

// The end of the mapping region at address: the next mapping symbol of the section after it, or the
// section's end.
uint32_t regionEnd(const Image &image, uint32_t sectionIndex, const ImageSection &s, uint32_t address) {
  // Begins at the section's end and moves down to each nearer mapping symbol, so the order of the
  // symbols does not matter.
  uint32_t end = s.addr + static_cast<uint32_t>(s.bytes.size());
  for (const ImageSymbol &sym : image.symbols)
    if (sym.section == sectionIndex && mappingOf(sym.name) != Mapping::None && sym.value > address &&
        sym.value < end)
      end = sym.value;
  return end;
}

void printData(FILE *out, const Image &image, const ImageSection &s, uint32_t address, uint32_t bytes) {
  // Indexed by the byte count: just 1, 2 and 4 have a format, and those are the sizes listSection
  // passes.
  static const char *const formats[] = {nullptr, "%8x:\t%02x   <data>\n", "%8x:\t%04x   <data>\n", nullptr,
                                        "%8x:\t%08x   <data>\n"};
  fprintf(out, formats[bytes], address, image.word(s, address, bytes));
}

// Lists one code section; false when a request failed.
bool listSection(FILE *out, const Image &image, uint32_t index, FileDebugger &debugger,
                 HostConnection &host) {
  const ImageSection &s = image.sections[index];
  debugger.section = &s;
  debugger.sectionIndex = index;
  fprintf(out, "\nDisassembly of section %s:\n", s.name.c_str());
  bool ok = true;
  uint32_t end = s.addr + static_cast<uint32_t>(s.bytes.size());
  // Several symbols can share an address; the insert succeeds for the first alone, so one label is
  // printed per address.
  std::set<uint32_t> labelled;
  for (uint32_t address = s.addr; address < end;) {
    for (const ImageSymbol &sym : image.symbols)
      if (sym.section == index && FileDebugger::labels(sym) && labelStart(sym) == address &&
          labelled.insert(address).second)
        fprintf(out, "\n%08x <%s>:\n", address, sym.name.c_str());
    Mapping m = Mapping::Arm;
    if (debugger.mapping(address, &m) && m == Mapping::Data) {
      uint32_t left = regionEnd(image, index, s, address) - address;
      // Takes the largest unit that fits before the region ends: 7 bytes left are printed as 4,
      // then 2, then 1.
      uint32_t bytes = left >= 4 ? 4 : left >= 2 ? 2 : 1;
      printData(out, image, s, address, bytes);
      address += bytes;
      continue;
    }
    CpuBodyWriter body;
    body.putAddress(host.hostField("adr"), address);
    // Four bytes are sent whatever the instruction's size; word fills in zeros past the section's
    // end, so a last 2-byte instruction needs no special case.
    body.putU4(host.hostField("inst"), image.word(s, address, 4));
    body.putU4(host.hostField("opcode"), 1);
    bool answered = false;
    CpuBodyReader reply = debughost::askService(host, "PrintInstruction", body, &answered);
    uint32_t length = reply.getU(host.serviceField("length"));
    // A length of 0 has to count as a failure: adding it would leave the address unchanged and the
    // loop would not end.
    if (!answered || reply.getU(host.serviceField("result")) != 1 || length == 0) {
      fprintf(out, "%8x:\t<PrintInstruction failed>\n", address);
      // The listing resumes at the next possible instruction, 2 bytes on in Thumb code and 4
      // elsewhere, while ok carries the failure to the exit status.
      address += debugger.thumbAt(address) ? 2 : 4;
      ok = false;
      continue;
    }
    fprintf(out, "%8x:\t%s\n", address, reply.getString(host.serviceField("message")).c_str());
    address += length;
  }
  return ok;
}

std::vector<std::string> switchWords(const DisasmOptions &options) {
  std::vector<std::string> words{"armsvc"};
  bool tableSet = false;
  for (const std::string &w : options.switches) {
    words.push_back(w);
    // A given switch that mentions ArmUseInstructionTable, in whatever form, keeps the default
    // below from being added and overriding the user's choice.
    tableSet |= w.find("ArmUseInstructionTable") != std::string::npos;
  }
  if (!tableSet)
    words.push_back("-ZEBZArmUseInstructionTable");  // operand text, not the table form
  return words;
}

}  // namespace

int runDisasm(const DisasmOptions &options, FILE *out, FILE *err) {
  Image image;
  std::string error;
  if (!loadImage(options.file, &image, &error)) {
    fprintf(err, "armsvc: %s\n", error.c_str());
    return 2;
  }
  debughost::HostGroup group = offeredGroup();
  Session session;
  if (!session.open(options.library, options.service, group, switchWords(options))) {
    fprintf(err, "armsvc: %s\n", session.error.c_str());
    return 1;
  }
  HostConnection &host = session.host();
  FileDebugger debugger(image, options, host, group);
  // Installed before the setup requests, so that calls the service makes while handling them get
  // answers. It refers to the local debugger object, which must live until the session is closed.
  host.onRequest = [&](const Packet &p) { return debugger.answer(p); };
  for (const char *setup : {"Initialize", "InitCpu", "SetCpuInfo"}) {
    bool answered = false;
    debughost::askService(host, setup, {}, &answered);
    if (!answered) {
      fprintf(err, "armsvc: the service did not answer %s\n", setup);
      session.close();
      return 1;
    }
  }
  bool listed = true;
  // The loop index is also the section index that symbols carry. &= still calls listSection after
  // an earlier failure, so one bad section does not hide the rest.
  for (uint32_t i = 0; i < image.sections.size(); ++i)
    if (image.sections[i].code)
      listed &= listSection(out, image, i, debugger, host);
  session.close();
  return listed ? 0 : 1;
}

}  // namespace armsvc
