// The CPU description, the processor mapping with the architecture class, the executable's EABI
// and BE8 flags, the options, the capability attribute and the assembler modes of the ARM service,
// against a scripted debugger.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arm/arm_cpu_setup.h"
#include "arm_script_inproc.h"
#include "stp/stp_binary.h"
#include "support/temp_dir.h"
#include "target/cpumapping.h"

namespace {

// The defaults describe processor 0 on a little-endian target, so a test sets just the fields it
// is about.
struct CpuInfoAnswer {
  uint32_t cpuType = 0, cpuMinorType = 0, cpuMinorSeries = 0, cpuCoProcType = 0;
  uint8_t cpuEndian = 0;
};

// The record is captured by value: changing the caller's copy later has no effect until
// answerCpuInfo is called again.
void answerCpuInfo(ArmScriptPair &p, const CpuInfoAnswer &a) {
  p.pair.debugger->answers["GetCpuInfo"] = [a](DebuggerSide &d, STPMessage &, STPMessage *reply) {
    uint32_t s = reply->beginStruct(d.tag("output"));
    reply->putU4(d.tag("cpuType"), a.cpuType);
    reply->putU4(d.tag("cpuMinorType"), a.cpuMinorType);
    reply->putU4(d.tag("cpuMinorSeries"), a.cpuMinorSeries);
    reply->putU4(d.tag("cpuCoProcType"), a.cpuCoProcType);
    reply->putU1(d.tag("cpuEndian"), a.cpuEndian);
    reply->endStruct(s);
  };
}

// GetSectionInfoList answers one record naming path, or ret 0 for an empty path.
void answerExecutable(ArmScriptPair &p, const std::string &path) {
  // The path is copied into the answer, so the caller's string may go away before the debugger is
  // asked.
  p.pair.debugger->answers["GetSectionInfoList"] = [path](DebuggerSide &d, STPMessage &, STPMessage *reply) {
    uint32_t s = reply->beginStruct(d.tag("sections"));
    reply->putU4(d.tag("numRecords"), path.empty() ? 0 : 1);
    // The count precedes the elements and has to match what follows: one record for a path, none
    // for an empty path.
    reply->putU4(STP_FIELD_ELEMENT_COUNT, path.empty() ? 0 : 1);
    if (!path.empty()) {
      uint32_t e = reply->beginStruct(STP_FIELD_ELEMENT);
      reply->putString(d.tag("execName"), path.c_str());
      reply->endStruct(e);
    }
    reply->endStruct(s);
    reply->putU4(d.tag("ret"), path.empty() ? 0 : 1);
  };
}

// A file holding an ELF identification and header flags as given, under the test's directory.
class ElfFiles {
public:
  ElfFiles() : dir_(make_test_temp_dir("arm_cpu_setup_")) {}
  // rmdir removes only an empty directory, so the files go first. A file that a test creates here
  // without write() is not in files_, and the test has to unlink it itself.
  ~ElfFiles() {
    for (const std::string &f : files_)
      unlink(f.c_str());
    rmdir(dir_.c_str());
  }
  const std::string &dir() const { return dir_; }
  // Builds the 52 bytes of a 32-bit ELF header with everything zero except the magic, the class at
  // byte 4, the data order at byte 5 and e_flags at bytes 36 to 39. The default magic is split
  // into two literals because the hex escape would otherwise swallow the E and F that follow it.
  std::string header(uint8_t elfClass, uint8_t data, uint32_t flags,
                     const char *magic = "\x7f"
                                         "ELF") {
    std::vector<uint8_t> bytes(52, 0);
    memcpy(bytes.data(), magic, 4);
    bytes[4] = elfClass;
    bytes[5] = data;
    // Stores e_flags in the order that data announces: 0x05800200 becomes 05 80 02 00 for data 2,
    // and 00 02 80 05 for any other value.
    for (int i = 0; i < 4; ++i)
      bytes[36 + i] = static_cast<uint8_t>(flags >> (8 * (data == 2 ? 3 - i : i)));
    return write(bytes);
  }
  std::string write(const std::vector<uint8_t> &bytes) {
    // files_ only grows, so its size gives each file a new name: f0, f1 and so on.
    std::string path = dir_ + "/f" + std::to_string(files_.size());
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    files_.push_back(path);
    return path;
  }

private:
  std::string dir_;
  // Paths made by write(), serving both as the source of the next name and as the list the
  // destructor unlinks.
  std::vector<std::string> files_;
};

struct SetCpuInfoAnswer {
  int ret;
  uint32_t cpuType, cpuMinorType, cpuMinorSeries, cpuCoProcType;
};

// The four inputs are zero, so values seen in the answer come from the scripted GetCpuInfo. The
// record starts zeroed, which gives the output references a defined value before the call.
SetCpuInfoAnswer setCpuInfo(ArmScriptPair &p) {
  SetCpuInfoAnswer a{};
  a.ret = p.server->SetCpuInfo(0, 0, 0, 0, a.cpuType, a.cpuMinorType, a.cpuMinorSeries, a.cpuCoProcType);
  return a;
}

// The first processor number of an architecture class whose builtin mapping is itself, so
// that the class does not depend on the processor tables.
int32_t firstUnmappedOfClass(uint32_t archClass) {
  // 132 is the last number with a class; the ArmArchClass test below checks that 133 gives 0.
  for (int32_t n = 0; n <= 132; ++n)
    if (arm_arch_class(n) == archClass && cpumapping_builtin_proc_num(1, n) == n)
      return n;
  // No such processor. Callers that use the result as a processor number can test for it with
  // ASSERT_GE(n, 0).
  return -1;
}

}  // namespace

// Class 0 means no class. It is the answer for gaps inside the table, such as 8, 62 and 84, as
// well as for numbers beyond either end, so 133, -1 and INT32_MIN must not be used as an index.
TEST(ArmArchClass, TableEdgesAndOutsideNumbers) {
  struct Case {
    int32_t processor;
    uint32_t archClass;
  } cases[] = {
      {0, 1},    {1, 1},    {2, 3},   {5, 1},  {7, 4},    {8, 0},         {9, 5},   {10, 6},
      {25, 3},   {29, 3},   {31, 8},  {37, 9}, {44, 12},  {45, 11},       {48, 12}, {56, 13},
      {62, 0},   {72, 14},  {84, 0},  {88, 0}, {89, 9},   {94, 9},        {95, 14}, {127, 14},
      {128, 11}, {132, 14}, {133, 0}, {-1, 0}, {1000, 0}, {INT32_MIN, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(arm_arch_class(c.processor), c.archClass) << c.processor;
  // No processor number is of class 7 or 10.
  for (int32_t n = -5; n < 140; ++n) {
    EXPECT_NE(arm_arch_class(n), 7u) << n;
    EXPECT_NE(arm_arch_class(n), 10u) << n;
  }
}

// The truncated file has valid identification bytes but is only 8 bytes long, so reading must fail
// at e_flags and not at the magic. The directory can be opened by name yet is not a regular file.
TEST(ArmExecFlags, ReadOnlyFromRegular32BitElfFilesInTheirByteOrder) {
  ElfFiles files;
  ASSERT_FALSE(files.dir().empty());
  struct Case {
    const char *what;
    std::string path;
    bool ok;
    uint32_t flags;
  } cases[] = {
      {"little-endian hard-float", files.header(1, 1, 0x5000400), true, 0x5000400},
      {"big-endian BE8", files.header(1, 2, 0x5800200), true, 0x5800200},
      {"EI_DATA other than 2 reads little-endian", files.header(1, 0, 0x12345678), true, 0x12345678},
      {"64-bit class", files.header(2, 1, 0x5000000), false, 0},
      {"no ELF magic",
       files.header(1, 1, 0x5000000,
                    "\x7f"
                    "ELG"),
       false, 0},
      {"cut short before e_flags", files.write({0x7f, 'E', 'L', 'F', 1, 1, 1, 0}), false, 0},
      {"a directory", files.dir(), false, 0},
      {"missing file", files.dir() + "/none", false, 0},
  };
  for (const Case &c : cases) {
    // A marker that none of the files contains: on failure the function must leave the caller's
    // variable untouched, and the marker shows whether it did.
    uint32_t flags = 0xdeadbeef;
    EXPECT_EQ(arm_read_exec_flags(c.path.c_str(), &flags), c.ok) << c.what;
    EXPECT_EQ(flags, c.ok ? c.flags : 0xdeadbeef) << c.what;
  }
  uint32_t flags = 0;
  // A null path is a valid argument that reads nothing and returns false.
  EXPECT_FALSE(arm_read_exec_flags(nullptr, &flags));
  const uint8_t bytes[4] = {1, 2, 3, 4};
  EXPECT_EQ(arm_word_from_bytes(bytes, false), 0x04030201u);
  EXPECT_EQ(arm_word_from_bytes(bytes, true), 0x01020304u);
}

// The top byte of e_flags is the EABI version, and bit 0x00800000 marks a BE8 image. That bit
// counts only on a big-endian target whose class is not 3. When the debugger has set its
// cross-endian flag, that value decides instead, in both directions: 0x05000200 with the flag at 1
// is BE8, and 0x05800200 with the flag at 0 is not.
TEST(ArmSetCpuInfo, EabiAndBe8FromTheExecutable) {
  ElfFiles files;
  ASSERT_FALSE(files.dir().empty());
  int32_t classM = firstUnmappedOfClass(9), class3 = firstUnmappedOfClass(3),
          class12 = firstUnmappedOfClass(12);
  // The search returns -1 when a class has no suitable processor; stopping here keeps -1 from
  // being sent as a processor number.
  ASSERT_GE(classM, 0);
  ASSERT_GE(class3, 0);
  ASSERT_GE(class12, 0);
  struct Case {
    const char *what;
    std::string exec;
    int32_t processor;
    uint8_t bigEndian;
    uint8_t crossSet, cross;
    bool eabi, be8;
  } cases[] = {
      {"EABI 5", files.header(1, 1, 0x05000000), class12, 0, 0, 0, true, false},
      {"EABI 2 is not EABI", files.header(1, 1, 0x02000000), class12, 0, 0, 0, false, false},
      {"big-endian file, flags in its order", files.header(1, 2, 0x05800000), class12, 1, 0, 0, true, true},
      {"BE8 on class 9", files.header(1, 2, 0x05800200), classM, 1, 0, 0, true, true},
      {"class 3 does not look for BE8", files.header(1, 2, 0x05800200), class3, 1, 0, 0, true, false},
      {"little-endian target never BE8", files.header(1, 1, 0x05800000), class12, 0, 0, 0, true, false},
      {"BE32 image", files.header(1, 2, 0x05000200), class12, 1, 0, 0, true, false},
      {"the debugger's cross-endian flag wins", files.header(1, 2, 0x05000200), class12, 1, 1, 1, true, true},
      {"the debugger's flag may say no", files.header(1, 2, 0x05800200), class12, 1, 1, 0, true, false},
      {"not an ELF file", files.write(std::vector<uint8_t>(64, 0x80)), class12, 1, 0, 0, false, false},
      {"no executable", "", class12, 1, 0, 0, false, false},
      {"64-bit ELF file", files.header(2, 2, 0x05800000), class12, 1, 0, 0, false, false},
  };
  for (const Case &c : cases) {
    ArmScriptPair p;
    CpuInfoAnswer info;
    // cpuMinorType carries the processor number, from which the service derives the architecture
    // class.
    info.cpuMinorType = static_cast<uint32_t>(c.processor);
    info.cpuEndian = c.bigEndian;
    answerCpuInfo(p, info);
    answerExecutable(p, c.exec);
    p.server->cpu.fCodeCrossEndianSet = c.crossSet;
    p.server->cpu.fCodeCrossEndian = c.cross;
    // Both results start as the opposite of what is expected, so a case passes only if SetCpuInfo
    // really assigns them, including when the answer is false.
    p.server->fEabi = !c.eabi;
    p.server->fBe8Code = !c.be8;
    EXPECT_EQ(setCpuInfo(p).ret, 1) << c.what;
    EXPECT_EQ(p.server->fEabi, c.eabi) << c.what;
    EXPECT_EQ(p.server->fBe8Code, c.be8) << c.what;
  }
}

namespace {

// Runs a shell command line made of the test's own paths; false when it fails.
bool run(const std::string &command) { return system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace

// Repeats the flag checks on images written by real linkers, so the hand-made headers of the other
// tests are not the only evidence. The BE8 and BE32 images come from the same object file and
// differ in the --be8 switch.
TEST(ArmSetCpuInfo, FlagsOfLinkedImages) {
  // "command -v" is part of the shell, which system() starts, and fails when the tool is not on
  // PATH.
  if (!run("command -v clang") || !run("command -v ld.lld") || !run("command -v arm-none-eabi-ld"))
    GTEST_SKIP() << "clang, ld.lld or arm-none-eabi-ld is missing";
  ElfFiles files;
  ASSERT_FALSE(files.dir().empty());
  const std::string d = files.dir();
  // The temporary stream is closed at the end of this statement, so the source is complete on disk
  // before clang reads it. The endless _start needs no C library to link.
  std::ofstream(d + "/f.c") << "void _start(void) { for (;;) ; }\n";
  ASSERT_TRUE(run("clang --target=armv7a-none-eabihf -mfloat-abi=hard -c " + d + "/f.c -o " + d + "/hf.o"));
  ASSERT_TRUE(run("clang --target=armebv7a-none-eabi -c " + d + "/f.c -o " + d + "/be.o"));
  ASSERT_TRUE(run("ld.lld -e _start " + d + "/hf.o -o " + d + "/hf.elf"));
  ASSERT_TRUE(run("arm-none-eabi-ld -EB --be8 -e _start " + d + "/be.o -o " + d + "/be8.elf"));
  ASSERT_TRUE(run("arm-none-eabi-ld -EB -e _start " + d + "/be.o -o " + d + "/be32.elf"));
  struct Case {
    const char *file;
    // 0 stands for a file that is not ELF, here the C source: reading its flags must fail and
    // leave the variable at 0.
    uint32_t flags;
    uint8_t bigEndian;
    bool be8;
  } cases[] = {
      {"hf.elf", 0x5000400, 0, false},
      {"be8.elf", 0x5800200, 1, true},
      {"be32.elf", 0x5000200, 1, false},
      {"f.c", 0, 1, false},
  };
  for (const Case &c : cases) {
    std::string path = d + "/" + c.file;
    uint32_t flags = 0;
    EXPECT_EQ(arm_read_exec_flags(path.c_str(), &flags), c.flags != 0) << c.file;
    EXPECT_EQ(flags, c.flags) << c.file;
    ArmScriptPair p;
    CpuInfoAnswer info;
    // Processor 48 is of class 12, one of the classes for which the BE8 bit is looked at.
    info.cpuMinorType = 48;
    info.cpuEndian = c.bigEndian;
    answerCpuInfo(p, info);
    answerExecutable(p, path);
    setCpuInfo(p);
    EXPECT_EQ(p.server->fEabi, c.flags != 0) << c.file;
    // 0x400 is the hard-float bit of e_flags: it is set in 0x5000400 and clear in 0x5800200 and
    // 0x5000200.
    EXPECT_EQ(p.server->fHardFloatExec, (c.flags & 0x400) != 0) << c.file;
    EXPECT_EQ(p.server->fBe8Code, c.be8) << c.file;
  }
  // The compiler and linkers made these files, so files_ does not know them. They have to go
  // before the ElfFiles destructor tries to remove the directory.
  for (const char *f : {"f.c", "hf.o", "be.o", "hf.elf", "be8.elf", "be32.elf"})
    unlink((d + "/" + f).c_str());
}

TEST(ArmSetCpuInfo, MapsTheProcessorPublishesItAndKeepsItAcrossRefreshes) {
  // 48 is a builtin processor (its own mapping); the debugger's series 99 is not a class.
  const int32_t raw = 48;
  ASSERT_EQ(cpumapping_builtin_proc_num(1, raw), raw);
  const int32_t mapped = raw;
  ArmScriptPair p;
  CpuInfoAnswer info;
  info.cpuType = 3;
  info.cpuMinorType = static_cast<uint32_t>(raw);
  info.cpuMinorSeries = 99;
  info.cpuCoProcType = 5;
  answerCpuInfo(p, info);
  answerExecutable(p, "");
  // The expected values come from the same mapping functions the service has at hand, so this test
  // checks where the results end up, not what the tables contain.
  uint32_t expected = static_cast<uint32_t>(mapped);
  uint32_t archClass = arm_arch_class(static_cast<int32_t>(expected));
  uint32_t core = static_cast<uint32_t>(cpumapping_builtin_core_num(1, static_cast<int32_t>(expected)));

  EXPECT_EQ(p.server->UsesHardwareFP(), 0);  // nothing cached yet
  SetCpuInfoAnswer a = setCpuInfo(p);
  EXPECT_EQ(a.cpuType, 3u);
  EXPECT_EQ(a.cpuMinorType, info.cpuMinorType);  // the debugger's number, as sent
  EXPECT_EQ(a.cpuMinorSeries, archClass);
  EXPECT_EQ(a.cpuCoProcType, 5u);
  // Before the first SetCpuInfo the answer was 0; with coprocessor type 5 cached it becomes 1.
  EXPECT_EQ(p.server->UsesHardwareFP(), 1);
  for (int round = 0; round < 2; ++round) {  // SetCpuInfo, then a later refresh
    EXPECT_EQ(p.server->cpuMinorType, expected) << round;
    EXPECT_EQ(p.server->cpuMinorSeries, archClass) << round;
    EXPECT_EQ(p.server->cpuCore, core) << round;
    // The globals must hold the same values as the server's own fields, since both are updated
    // together.
    EXPECT_EQ(armCpuId, expected) << round;
    EXPECT_EQ(armArchClass, archClass) << round;
    EXPECT_EQ(armCoreNum, core) << round;
    EXPECT_EQ(armCoprocId, 5u) << round;
    // Refreshing at the end of round 0 lets round 1 check that the mapped number and the class
    // were not replaced by the raw answer, whose series is still 99.
    EXPECT_TRUE(p.server->GetCpuInfo());
  }
  EXPECT_EQ(p.server->fDtraceEnabled, true);  // the script knows every global, at address 0
  // Replaces the script's answer for global lookups. All ones in both halves of the address means
  // not found, whereas address 0 counted as found above.
  p.pair.debugger->answers["AdrFGlobal"] = [](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
    EXPECT_STREQ(m.getStringRef(d.peer("name")), "__dtrace_enabled");
    d.putAddress(*reply, "ret", 0xffffffff, 0xffffffff);
  };
  setCpuInfo(p);
  EXPECT_FALSE(p.server->fDtraceEnabled);
}

// Class 9 is the one that must set fMProfile; 3 and 12 are counterexamples, each on a fresh
// server.
TEST(ArmSetCpuInfo, MProfileFollowsTheClass) {
  for (uint32_t archClass : {9u, 3u, 12u}) {
    ArmScriptPair p;
    CpuInfoAnswer info;
    info.cpuMinorType = static_cast<uint32_t>(firstUnmappedOfClass(archClass));
    answerCpuInfo(p, info);
    answerExecutable(p, "");
    setCpuInfo(p);
    EXPECT_EQ(p.server->fMProfile, archClass == 9) << archClass;
  }
}

// The attribute is compared as a whole and without regard to case: "FloatSingle" gives 4-byte
// doubles, while "floatsingle2" is another word and keeps 8.
TEST(ArmInitCpu, DescribesTheProcessorAndTakesSinglePrecisionDoublesFromTheDebugger) {
  struct Case {
    const char *fputype;  // null: no attribute
    int cbDouble;
  } cases[] = {{nullptr, 8}, {"hard", 8}, {"floatsingle", 4}, {"FloatSingle", 4}, {"floatsingle2", 8}};
  for (const Case &c : cases) {
    ArmScriptPair p;
    std::string asked;
    // Captures by reference, which works because the question is asked during InitCpu, while asked
    // and c are still alive.
    p.pair.debugger->answers["GetDnmAttributeFromName"] = [&](DebuggerSide &d, STPMessage &m,
                                                              STPMessage *reply) {
      asked = m.getStringRef(d.peer("name"));
      EXPECT_EQ(m.getU4(d.peer("scope")), 1u);
      // Without an attribute the reply has no value at all, only ret 0, and the double size must
      // stay at 8.
      if (c.fputype)
        reply->putString(d.tag("value"), c.fputype);
      reply->putU4(d.tag("ret"), c.fputype ? 1 : 0);
    };
    CpuRecord cpu;
    cpu.fStackGrowsUp = 1;  // every field not described is cleared
    // Starts nonzero so that the 0 expected below proves that InitCpu wrote it.
    uint32_t clear = 7;
    p.server->InitCpu(cpu, clear);
    EXPECT_EQ(asked, "scope.fputype");
    EXPECT_EQ(cpu.cbDouble, c.cbDouble) << (c.fputype ? c.fputype : "none");
    EXPECT_EQ(clear, 0u);
    EXPECT_EQ(cpu.family, 24);
    EXPECT_EQ(cpu.memModel.vectorRegEndian, 1);
    EXPECT_EQ(cpu.memModel.bytesPerInt, 0);
    // Comparing lists checks several fields in one expectation, and a failure prints both lists in
    // the order written here.
    EXPECT_EQ((std::vector<int>{cpu.cbDataPointer, cpu.cbTextPointer, cpu.cbRegister, cpu.cb64bitReg,
                                cpu.cbAddress}),
              (std::vector<int>{4, 4, 4, 8, 0}));
    // FpRegNo and ApRegNo are both 11, which has to agree with fApIsFp being 1 below.
    EXPECT_EQ((std::vector<int>{cpu.PcRegNo, cpu.FpRegNo, cpu.SpRegNo, cpu.ApRegNo}),
              (std::vector<int>{15, 11, 13, 11}));
    EXPECT_EQ((std::vector<int>{cpu.cbChar, cpu.cbShort, cpu.cbInt, cpu.cbLong, cpu.cbLongLong, cpu.cbFloat,
                                cpu.cbLDouble}),
              (std::vector<int>{1, 2, 4, 4, 0, 4, 8}));
    EXPECT_EQ((std::vector<int>{cpu.bigEndian, cpu.alignment, cpu.fpc, cpu.stackalign}),
              (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ((std::vector<uint32_t>{cpu.instBp, cpu.cbBp, cpu.InstUnits, cpu.InstLen, cpu.instNil}),
              (std::vector<uint32_t>{0x66003e00, 4, 2, 4, 0}));
    EXPECT_EQ((std::vector<int>{cpu.fApIsFp, cpu.fClearFp, cpu.fIntegerOffsets, cpu.fResumeWithPc,
                                cpu.fSetBitHigh, cpu.fIntBasedSet, cpu.fCharIsUnsigned, cpu.fStackGrowsUp}),
              (std::vector<int>{1, 0, 0, 1, 1, 0, 1, 0}));
  }
}

TEST(ArmCpuSetup, ChipNameOptionsAttributeAndAssemblerModes) {
  ArmScriptPair p;
  // The name does not depend on the id: the lowest, an ordinary and the highest value give the
  // same text.
  for (uint32_t id : {0u, 7u, 0xffffffffu}) {
    char *name = nullptr;
    uint8_t clear = 9;
    EXPECT_EQ(p.server->GetChipName(id, name, clear), 1);
    EXPECT_STREQ(name, "arm");
    EXPECT_EQ(clear, 0);
    // Each call hands over a newly allocated name, which the caller frees.
    gen_free_fn(name);
  }

  const char **names = nullptr;
  uint8_t *flags = nullptr;
  int count = 0;
  ASSERT_TRUE(p.server->GetBoolOptions(names, flags, count));
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(names[0], "armDisableLinuxStackWalking");
  EXPECT_STREQ(names[1], "armDisableLrNextFrameInUnknownFuncs");
  EXPECT_STREQ(names[2], "armHandleArbitraryFrameBaseRegs");
  // Cleared first, so the 1 found in the third option can only come from SetBoolOptionDefaults.
  memset(flags, 0, 3);
  p.server->SetBoolOptionDefaults();
  EXPECT_EQ((std::vector<int>{armDisableLinuxStackWalking, armDisableLrNextFrameInUnknownFuncs,
                              armHandleArbitraryFrameBaseRegs}),
            (std::vector<int>{0, 0, 1}));
  // The returned array is the storage of the options themselves: writing element 0 changes
  // armDisableLinuxStackWalking without a further call.
  flags[0] = 1;
  EXPECT_EQ(armDisableLinuxStackWalking, 1);

  struct Case {
    const char *announced;  // null: not announced
    bool added;
  } cases[] = {{nullptr, false}, {"0", false}, {"1", true}, {"2", true}};
  for (const Case &c : cases) {
    // The server is shared by the cases, so the attribute announced by the previous one has to be
    // removed.
    p.server->debuggerAttrs.clear();
    if (c.announced)
      p.server->debuggerAttrs.add("NO_RET_PC_ADJUST_FOR_CLPC", c.announced);
    AttrList reply;
    p.server->AddCpuServiceAttrs(reply);
    // Stays 0 when the attribute is absent, which the second expectation relies on.
    int value = 0;
    EXPECT_EQ(reply.getInt("CALL_ADR_ADJ_CAN_LEAVE_PROC", &value), c.added)
        << (c.announced ? c.announced : "none");
    EXPECT_EQ(value, c.added ? 1 : 0);
  }

  // The modes are declared and support is switched on before the query, which then lists them.
  p.server->DeclareAsmModes();
  p.server->supportAsmModes = 1;
  uint32_t ret = 0;
  AsmModeList modes;
  p.server->msg_QueryAsmMode(modes, ret);
  // At least two, because further modes may follow; the assertion also guards the reads of data[0]
  // and data[1].
  ASSERT_GE(modes.count, 2u);
  EXPECT_STREQ(modes.data[0].c_name, "thumb");
  EXPECT_STREQ(modes.data[0].display_name, "Thumb");
  EXPECT_STREQ(modes.data[1].c_name, "reverse");
  EXPECT_STREQ(modes.data[1].display_name, "Reverse-Endian");
}
