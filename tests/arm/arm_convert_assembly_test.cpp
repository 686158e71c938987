// ConvertAssembly of the ARM service through the external assembler (tests/assembler/asarm over
// GNU as): the instruction set of the address, the "-thumb" option, the retry in Thumb state without
// an address, and the byte order of BE32 and BE8 targets.
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arm_script_inproc.h"
#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_installdir.h"
#include "general/gen_string.h"

namespace {

// Marks a request without an address: assemble() then leaves in.adr as its constructor made it,
// and the result is expected back without any write to the target.
constexpr uint32_t kNoAddress = 0xffffffff;
// Starts of the two 0x100-byte procedures that AsmPair scripts, so the address passed to
// assemble() selects the instruction set.
constexpr uint32_t kArm = 0x8000, kThumb = 0x9000;

// The assembler directory in front of PATH while it lives.
class AssemblerOnPath {
public:
  AssemblerOnPath() {
    const char *path = getenv("PATH");
    // Copied into a string before setenv runs, because changing PATH may invalidate the pointer
    // getenv returned.
    saved_ = path ? path : "";
    setenv("PATH", (std::string(ASARM_DIR) + ":" + saved_).c_str(), 1);
    // The resets come after PATH has changed, so a lookup cached under the old value cannot hide
    // the assembler directory.
    gen_dirs_reset_caches();
    gen_installdir_test_reset();
  }
  // Restores in the same order, PATH first and caches second, so later tests do not keep paths
  // found through the assembler directory.
  ~AssemblerOnPath() {
    setenv("PATH", saved_.c_str(), 1);
    gen_dirs_reset_caches();
    gen_installdir_test_reset();
  }

private:
  std::string saved_;
};

// Copies of one call's results, which stay readable after assemble() has freed the service's
// buffers.
struct Assembled {
  int ret;
  std::vector<uint8_t> bytes;
  std::string report;  // "(null)" for none
  uint8_t bigEndian;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> written;
};

// The PutValueBlock answer captures this, so an AsmPair has to stay where it was built while its
// server is in use.
struct AsmPair : ArmScriptPair {
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> written;
  AsmPair() {
    script.proc(kArm, kArm + 0x100, std::string("a32"), 0);
    script.proc(kThumb, kThumb + 0x100, std::string("t32"), 1);
    script.code(kArm, {0xe1a00000}, false);               // nop
    // The nop takes 2 bytes, so the 4-byte mov.w starts at kThumb + 2, the address used by the
    // test case that assembles a 4-byte instruction.
    script.code(kThumb, {0xbf00, 0xf04f, 0x0001}, true);  // nop; mov.w r0, #1
    // Plays the debugger's memory write: it records the address and the bytes, then answers 1 so
    // that the service sees success.
    pair.debugger->answers["PutValueBlock"] = [this](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
      STPReadRange saved;
      uint32_t adr = d.getAddress(m, "adr").low;
      // The block is a field of the nested "values" record, so that record is entered before the
      // array is read and left afterwards.
      m.enterStruct(&saved, d.peer("values"));
      uint32_t n = 0;
      uint8_t *block = static_cast<uint8_t *>(m.getCountedArray(d.peer("block"), 1, &n));
      written.emplace_back(adr, std::vector<uint8_t>(block, block + n));
      gen_free_fn(block);
      m.leaveStruct(&saved);
      reply->putU4(d.tag("ret"), 1);
    };
  }
  // Runs one request, copies the outputs and then frees them. The order matters, as the vectors
  // and strings in the result are built from those buffers.
  Assembled assemble(const char *text, uint32_t adr, const char *options = nullptr, bool showCmd = false) {
    ConvertAssemblyInput in;
    in.assem = gen_strdup(text);
    in.options = options ? gen_strdup(options) : nullptr;
    if (adr != kNoAddress)
      in.adr = gadr_from_u32(adr);
    in.fShowCmd = showCmd;
    ConvertAssemblyOutput out;
    // Drops the writes of earlier calls, since one AsmPair may serve several requests.
    written.clear();
    Assembled a;
    a.ret = server->ConvertAssembly(in, out);
    // A null buffer counts as length 0, whatever out.length holds, and gives an empty vector.
    a.bytes.assign(out.bytes, out.bytes + (out.bytes ? out.length : 0));
    a.report = out.report ? out.report : "(null)";
    a.bigEndian = out.fDefaultOutputIsBigEndian;
    a.written = written;
    EXPECT_STREQ(in.assem, text);  // the request's own text is back
    // EXPECT_STREQ takes two null pointers as equal, so this also holds for a call without
    // options.
    EXPECT_STREQ(in.options, options);
    gen_free_fn(out.report);
    gen_free_fn(out.bytes);
    gen_free_fn(in.assem);  // the input record does not free its texts
    gen_free_fn(in.options);
    return a;
  }
};

bool haveAssembler() { return access("/usr/bin/arm-none-eabi-as", X_OK) == 0; }

using Bytes = std::vector<uint8_t>;

}  // namespace

// Expected bytes are in memory order: the A32 word e3a00001 becomes 01 00 a0 e3, and the Thumb
// pair f04f 0001 becomes 4f f0 01 00. CBZ exists only in Thumb, so it fails at an A32 address but
// succeeds through the retry when no address is given.
TEST(ArmConvertAssembly, AssemblesInTheInstructionSetOfTheAddress) {
  if (!haveAssembler())
    GTEST_SKIP() << "arm-none-eabi-as is missing";
  AssemblerOnPath path;
  struct Case {
    const char *what;
    const char *text;
    uint32_t adr;
    int ret;
    Bytes bytes;
  } cases[] = {
      {"A32 at an A32 address", "mov r0, #1", kArm, 1, {0x01, 0x00, 0xa0, 0xe3}},
      {"Thumb at a Thumb address", "movs r0, #1", kThumb, 1, {0x01, 0x20}},
      {"a 4-byte Thumb instruction", "mov.w r0, #1", kThumb + 2, 1, {0x4f, 0xf0, 0x01, 0x00}},
      {"no Thumb retry at an A32 address", "cbz r0, .+4", kArm, 0, {}},
      {"Thumb-only text without an address", "cbz r0, .+4", kNoAddress, 1, {0x00, 0xb1}},
      {"A32 text without an address", "mov r0, #1", kNoAddress, 1, {0x01, 0x00, 0xa0, 0xe3}},
  };
  for (const Case &c : cases) {
    // A fresh pair for each case keeps server state from one case out of the next.
    AsmPair p;
    Assembled a = p.assemble(c.text, c.adr);
    EXPECT_EQ(a.ret, c.ret) << c.what << ": " << a.report;
    EXPECT_EQ(a.bytes, c.bytes) << c.what;
    // A success with an address must write exactly one block there; a failure or a request without
    // an address must write nothing.
    if (c.ret && c.adr != kNoAddress) {
      ASSERT_EQ(a.written.size(), 1u) << c.what;
      EXPECT_EQ(a.written[0].first, c.adr) << c.what;
      EXPECT_EQ(a.written[0].second, c.bytes) << c.what;
    } else {
      EXPECT_TRUE(a.written.empty()) << c.what;
    }
  }
}

TEST(ArmConvertAssembly, ThumbOptionAndTheReportOfTheKeptAttempt) {
  if (!haveAssembler())
    GTEST_SKIP() << "arm-none-eabi-as is missing";
  AssemblerOnPath path;
  AsmPair p;
  // "-thumb" goes, ".thumb" comes first: assembled once, as Thumb, even at an A32 address.
  Assembled t = p.assemble("movs r0, #1", kNoAddress, "-thumb -g", true);
  EXPECT_EQ(t.ret, 1);
  EXPECT_EQ(t.bytes, (Bytes{0x01, 0x20}));
  // Taking "-thumb" out of "-thumb -g" leaves " -g", hence the two spaces after -b0. The command
  // line is in the report because showCmd is true.
  EXPECT_NE(t.report.find(" -b0  -g -o "), std::string::npos) << t.report;
  EXPECT_EQ(t.report.find("-thumb"), std::string::npos) << t.report;

  // Both attempts fail: the report is the first one's, naming the text as given.
  Assembled bad = p.assemble("no_such_instruction r0", kNoAddress);
  EXPECT_EQ(bad.ret, 0);
  EXPECT_TRUE(bad.bytes.empty());
  EXPECT_NE(bad.report.find("no_such_instruction"), std::string::npos) << bad.report;
  EXPECT_EQ(bad.report.find(".thumb"), std::string::npos) << bad.report;

  // A Thumb retry that succeeds leaves no report of the failed first attempt.
  Assembled retried = p.assemble("cbz r0, .+4", kNoAddress);
  EXPECT_EQ(retried.ret, 1);
  EXPECT_EQ(retried.report, "(null)");
}

TEST(ArmConvertAssembly, BigEndianCodeOnlyWhenTheImageIsNotBe8) {
  if (!haveAssembler())
    GTEST_SKIP() << "arm-none-eabi-as is missing";
  AssemblerOnPath path;
  struct Case {
    const char *what;
    uint8_t cpuEndian;
    bool be8;
    const char *text;
    uint32_t adr;
    uint8_t bigEndian;
    Bytes bytes;
  } cases[] = {
      {"little-endian", 0, false, "mov r0, #1", kNoAddress, 0, {0x01, 0x00, 0xa0, 0xe3}},
      {"BE32", 1, false, "mov r0, #1", kNoAddress, 1, {0xe3, 0xa0, 0x00, 0x01}},
      {"BE32 Thumb", 1, false, "movs r0, #1", kThumb, 1, {0x20, 0x01}},
      {"BE8 code is little-endian", 1, true, "mov r0, #1", kNoAddress, 0, {0x01, 0x00, 0xa0, 0xe3}},
      {"BE8 Thumb", 1, true, "movs r0, #1", kThumb, 0, {0x01, 0x20}},
  };
  for (const Case &c : cases) {
    AsmPair p;
    p.server->cpuEndian = c.cpuEndian;
    p.server->fBe8Code = c.be8;
    // Instructions lie in memory big-endian only for BE32; a BE8 target has big-endian data but
    // little-endian code.
    p.script.bigEndian = c.cpuEndian && !c.be8;
    // The AsmPair constructor stored its code before bigEndian was set, so the memory is emptied
    // and the code stored again in the order of this case. Thumb code is enough, because the cases
    // that pass an address use kThumb.
    p.script.memory.clear();
    p.script.code(kThumb, {0xbf00}, true);
    Assembled a = p.assemble(c.text, c.adr, nullptr, true);
    EXPECT_EQ(a.ret, 1) << c.what << ": " << a.report;
    EXPECT_EQ(a.bigEndian, c.bigEndian) << c.what;
    // The assembler's own switch must agree with the reported order; showCmd is true here so that
    // the report holds it.
    EXPECT_NE(a.report.find(c.bigEndian ? " -b1 " : " -b0 "), std::string::npos)
        << c.what << ": " << a.report;
    EXPECT_EQ(a.bytes, c.bytes) << c.what;
  }
}
