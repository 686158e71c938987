// External assembly through NonOLANService_Server: the assembler found as "as" + the chip name and
// run from an argument vector in a private temporary directory, the ".text" section read back,
// the write over the target's instruction, and the report of every way this can fail. The real
// assembler is tests/assembler/asarm over GNU as; the fakes are scripts written by the tests.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpuservice/elf/elf_core.h"
#include "cpuservice/nonolan_server.h"
#include "debugger_fixture.h"
#include "general/gen_dirs.h"
#include "general/gen_env.h"
#include "general/gen_installdir.h"
#include "general/gen_string.h"
#include "general/gen_tempname.h"
#include "general/gen_viewpath.h"
#include "support/scoped_hook.h"
#include "support/temp_dir.h"
#include "support/text_match.h"

namespace {

// A service with a chip name whose PrintInstruction tells instruction lengths.
struct AsmServer : NonOLANService_Server {
  // CPUService_Server is a virtual base, so this most derived class has to construct it itself.
  explicit AsmServer(STPTransport *t) : CPUService_Server(t, 2, 1), NonOLANService_Server(t, 2, 1) {}
  // The name decides which assembler is looked for: "arm" leads to "asarm". A null chipName makes
  // the call answer 0 and leaves the outputs untouched.
  int GetChipName(uint32_t, char *&chip, uint8_t &) override {
    if (!chipName)
      return 0;
    chip = gen_strdup(chipName);
    return 1;
  }
  // Stands in for a disassembler: the length is whatever the test put in printLength, and 0 makes
  // the call fail. The instruction word and opcode are kept so that a test can check what the
  // service passed in.
  int PrintInstruction(gadr, uint32_t inst, uint32_t opcode, char *&message, uint32_t &length,
                       uint8_t &) override {
    printed.push_back(inst);
    printedOpcode = opcode;
    message = gen_strdup("insn");
    length = printLength;
    return printLength ? 1 : 0;
  }
  const char *chipName = "arm";
  uint32_t printLength = 4;
  std::vector<uint32_t> printed;
  uint32_t printedOpcode = 0;
};

// The defaults describe a request that succeeds and writes nothing to the target; a test changes
// just the fields it is about.
struct Request {
  const char *assem = "mov r0,#1";
  const char *options = nullptr;
  uint32_t adr = 0xFFFFFFFF;  // the invalid address unless set
  uint8_t force = 0, showCmd = 0, alwaysShow = 0;
};

// Holds copies, so it outlives the service's output, which assemble frees. The -1 values differ
// from the 0 and 1 that the tests expect, so a field left unset shows up.
struct Outcome {
  int result = -1;
  std::string report;  // "(null)" for none
  std::vector<uint8_t> bytes;
  int bigEndian = -1;
};

// What the debugger saw of a PutValueBlock.
struct Written {
  uint32_t adr = 0, space = 0, count = 0, size = 0;
  std::vector<uint8_t> bytes;
};

// A temporary file of the service (its private directory, then the file) as a pattern.
std::string temp_file(const std::string &dir, const char *ext) { return dir + "/zb\\w+/zb_\\w+\\." + ext; }

// The temporary directory of the service under test.
std::string g_temp;
// Reads g_temp at each call, so a test redirects the service by assigning g_temp. The pointer is
// good until the next assignment.
const char *test_tempdir(const char *) { return g_temp.c_str(); }

// Fails every open of an object file.
FILE *refuse_objects(const char *path, const char *mode) {
  // The length check keeps path + n - 2 inside the string. Other names, such as the ".arm" source,
  // open as usual, so the failure falls on the object alone.
  size_t n = strlen(path);
  return n > 2 && strcmp(path + n - 2, ".o") == 0 ? nullptr : fopen(path, mode);
}

// The script body that runs the real assembler with the arguments it was given.
const char kRealAssembler[] = "\"" ASARM_DIR "/asarm\" \"$@\"";
// Finds the object path in the arguments.
const char kFindObject[] = "obj=; prev=; for a in \"$@\"; do [ \"$prev\" = -o ] && obj=$a; prev=$a; done\n";

// Each test gets a fresh directory tree, a negotiated service and debugger, and debugger handlers
// whose answers are set through readAnswer_ and writeAnswer_. Tests go through assemble and look
// at its Outcome, and at written_ for what reached the target.
class Assembly : public ::testing::Test {
protected:
  void SetUp() override {
    root_ = make_test_temp_dir("nonolan_asm_");
    ASSERT_FALSE(root_.empty());
    bin_ = root_ + "/bin";
    // Kept apart from bin_, so the emptiness check in TearDown sees the service's leftovers and
    // not the fake assemblers.
    g_temp = root_ + "/tmp";
    ASSERT_EQ(mkdir(bin_.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(g_temp.c_str(), 0700), 0);
    // The program's directory is the first place the assembler is looked for.
    savedProgram_ = gen_program_path ? gen_program_path : "";
    // Tells a null program path from an empty one, which savedProgram_ alone cannot do.
    hadProgram_ = gen_program_path != nullptr;
    std::ofstream(bin_ + "/prog") << "";
    chmod((bin_ + "/prog").c_str(), 0700);
    gen_set_program_path((bin_ + "/prog").c_str());
    // The resets follow the path change, here and in TearDown, so that a directory worked out from
    // the earlier path is not used again.
    gen_dirs_reset_caches();
    gen_installdir_test_reset();
    const char *path = getenv("PATH");
    savedPath_ = path ? path : "";
    setPath(bin_);
    // Only the address matters: it marks a sink that belongs to the caller, and TearDown checks
    // that the service put it back after using its own.
    elf_set_error_sink(&callerSink_);
    ASSERT_TRUE(pair_.negotiate());
    // The word is the instruction that the service finds at the target address; the tests expect
    // it again in PrintInstruction. A readAnswer_ of 0 makes the address unreadable.
    pair_.debugger->answers["AsmGetUint32"] = [this](DebuggerSide &d, STPMessage &, STPMessage *reply) {
      reply->putU4(d.tag("word"), 0xE1A00000u);
      reply->putU4(d.tag("ret"), readAnswer_);
    };
    // The fields are taken in one pass and the write is recorded before the answer is given, so a
    // write refused through writeAnswer_ still shows in written_.
    pair_.debugger->answers["PutValueBlock"] = [this](DebuggerSide &d, STPMessage &m, STPMessage *reply) {
      Written w;
      w.adr = d.getAddress(m, "adr").low;
      w.space = m.getU4(d.peer("space"));
      w.count = m.getU4(d.peer("count"));
      w.size = m.getU1(d.peer("size"));
      // The block lies in a nested structure: the read range is narrowed to "values" for the array
      // and put back by leaveStruct.
      STPReadRange saved;
      m.enterStruct(&saved, d.peer("values"));
      uint32_t n = 0;
      uint8_t *block = static_cast<uint8_t *>(m.getCountedArray(d.peer("block"), 1, &n));
      if (block)
        w.bytes.assign(block, block + n);
      // The array belongs to this handler and is freed after its bytes were copied into w.
      gen_free_fn(block);
      m.leaveStruct(&saved);
      written_.push_back(w);
      reply->putU4(d.tag("ret"), writeAnswer_);
    };
  }
  void TearDown() override {
    // Nothing of ours is left in the temporary directory, and the caller's ELF sink is back.
    EXPECT_TRUE(std::filesystem::is_empty(g_temp)) << g_temp;
    EXPECT_EQ(elf_get_error_sink(), &callerSink_);
    elf_set_error_sink(nullptr);
    // The environment and program path are process-wide, so they are put back before the next
    // test; the directory tree goes last, after the check that needs it.
    setenv("PATH", savedPath_.c_str(), 1);
    gen_set_program_path(hadProgram_ ? savedProgram_.c_str() : nullptr);
    gen_dirs_reset_caches();
    gen_installdir_test_reset();
    std::filesystem::remove_all(root_);
  }
  // The given directory comes first, so a fake there hides the real asarm in ASARM_DIR; with no
  // fake, the search falls through to the real one.
  void setPath(const std::string &first) {
    setenv("PATH", (first + ":" ASARM_DIR ":" + savedPath_).c_str(), 1);
  }
  // A fake assembler "as<chip>" in dir (default: bin_) with the script body.
  void fake(const std::string &body, const std::string &dir = std::string(), const char *name = "asarm") {
    // Opening the file truncates it, so a second call replaces the earlier fake. The owner's
    // execute bit is needed because the script is run as a program.
    std::string path = (dir.empty() ? bin_ : dir) + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0700);
  }
  // Runs one ConvertAssembly and copies all results out before proto_free releases them. The input
  // strings are duplicated because proto_free releases the input too, and literals must not be
  // freed.
  Outcome assemble(const Request &r) {
    ConvertAssemblyInput input;
    input.assem = r.assem ? gen_strdup(r.assem) : nullptr;
    input.options = r.options ? gen_strdup(r.options) : nullptr;
    // 0xFFFFFFFF means "not set" and keeps the address that ConvertAssemblyInput starts with.
    input.adr = r.adr == 0xFFFFFFFF ? input.adr : gadr_from_u32(r.adr);
    input.fForce = r.force;
    input.fShowCmd = r.showCmd;
    input.fAlwaysShowOutput = r.alwaysShow;
    ConvertAssemblyOutput output;
    proto_init(output);
    // The hook lasts until this function returns, so just this call sees the test's temporary
    // directory.
    ScopedHook tempdir(gen_tempdir_fn, test_tempdir);
    Outcome o;
    o.result = pair_.server->ConvertAssembly(input, output);
    o.report = output.report ? output.report : "(null)";
    o.bytes.assign(output.bytes, output.bytes + output.length);
    o.bigEndian = output.fDefaultOutputIsBigEndian;
    // Checked for each request: bytes is null exactly when length is 0.
    EXPECT_EQ(output.bytes == nullptr, output.length == 0);
    proto_free(output);
    proto_free(input);
    return o;
  }
  ServicePair<AsmServer> pair_;
  std::string root_, bin_, savedPath_, savedProgram_;
  bool hadProgram_ = false;
  int callerSink_ = 0;
  uint32_t readAnswer_ = 1, writeAnswer_ = 1;
  std::vector<Written> written_;
};

}  // namespace

TEST_F(Assembly, MachineCodeInTheTargetsByteOrder) {
  struct Case {
    const char *assem;
    uint8_t cpuEndian;
    const char *bytes;
  };
  // The first instruction is the word 0xE3A00001: low byte first it reads 01 00 a0 e3, high byte
  // first e3 a0 00 01. The Thumb one is the single halfword 0x2001, so big-endian gives 20 01. Two
  // instructions simply follow each other.
  const Case cases[] = {
      {"mov r0,#1", 0, "01 00 a0 e3"},
      {"mov r0,#1", 1, "e3 a0 00 01"},
      {".thumb\nmovs r0,#1", 1, "20 01"},
      {"mov r0,#1\nmov r1,#2", 0, "01 00 a0 e3 02 10 a0 e3"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.assem);
    pair_.server->cpuEndian = c.cpuEndian;
    Request r;
    r.assem = c.assem;
    r.alwaysShow = 1;  // a quiet assembler adds nothing even so
    Outcome o = assemble(r);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.report, "(null)");
    EXPECT_EQ(hex_bytes(o.bytes), c.bytes);
    EXPECT_EQ(o.bigEndian, c.cpuEndian);
  }
  EXPECT_TRUE(written_.empty());  // no address, no write
}

TEST_F(Assembly, TheFirstTextSectionCounts) {
  // Renaming .data after the real assembler has run leaves an object with two sections called
  // .text. The bytes of 0x11223344 must not show up in the result.
  fake(std::string(kFindObject) + kRealAssembler +
       "\narm-none-eabi-objcopy --rename-section .data=.text \"$obj\"");
  Request r;
  r.assem = "mov r0,#1\n.data\n.word 0x11223344";
  Outcome o = assemble(r);
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(hex_bytes(o.bytes), "01 00 a0 e3");
}

TEST_F(Assembly, WithoutAChipNameNothingRuns) {
  // The marker file is the witness: it would exist if the fake had been started.
  fake("touch \"" + root_ + "/ran\"");
  pair_.server->chipName = nullptr;
  pair_.server->cpuEndian = 1;
  Outcome o = assemble(Request());
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.report, "(null)");
  EXPECT_TRUE(o.bytes.empty());
  // Stays 0 although cpuEndian is 1: without a chip name the output is not filled in.
  EXPECT_EQ(o.bigEndian, 0);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/ran"));
}

TEST_F(Assembly, CommandLineShown) {
  struct Case {
    const char *what;
    const char *options;
    bool blanks;          // in the temporary directory and the assembler's directory
    const char *pattern;  // of the report; @A: the assembler's directory, @O and @S: object and source
  };
  // With no options their place stays empty, hence two blanks after -b0; given options keep their
  // inner blanks. Quotes appear around the object and source paths when these hold a blank.
  const Case cases[] = {
      {"no options", nullptr, false, "Command: @A/asarm -b0  -o @O @S"},
      {"options", "-g  -W", false, "Command: @A/asarm -b0 -g  -W -o @O @S"},
      {"blanks in paths", nullptr, true, "Command: @A/asarm -b0  -o \"@O\" \"@S\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = root_ + (c.blanks ? "/as dir" : "/as");
    std::string temp = root_ + (c.blanks ? "/tmp dir" : "/tmp2");
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    ASSERT_TRUE(std::filesystem::create_directory(temp));
    fake(kRealAssembler, dir);
    // bin_ is searched first but holds no assembler in this test, so the fake in dir is the one
    // found.
    setPath(dir);
    std::string saved = g_temp;
    g_temp = temp;
    Request r;
    r.options = c.options;
    r.showCmd = 1;
    Outcome o = assemble(r);
    // Restored at once, so that TearDown checks the fixture's own directory; this case's directory
    // is checked on the next line.
    g_temp = saved;
    EXPECT_TRUE(std::filesystem::is_empty(temp));
    std::string pattern = c.pattern;
    pattern.replace(pattern.find("@A"), 2, dir);
    pattern.replace(pattern.find("@O"), 2, temp_file(temp, "o"));
    pattern.replace(pattern.find("@S"), 2, temp_file(temp, "arm"));
    EXPECT_TRUE(matches_pattern(o.report, pattern)) << o.report << "\n" << pattern;
    // A report does not mean failure: the command line is shown and the code is still delivered.
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(hex_bytes(o.bytes), "01 00 a0 e3");
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(temp);
  }
}

// The Python step walks the object's 40-byte section headers, finds the one named .text and moves
// its file offset to the file length plus 100. The size stays 4, which is why the report speaks of
// 4 bytes.
TEST_F(Assembly, EveryFailureIsReported) {
  // Rewrites the .text section's file offset past the end of the little-endian object.
  const std::string textPastTheEnd = std::string(kFindObject) + kRealAssembler + "\n" +
                                     "python3 - \"$obj\" <<'EOF'\n"
                                     "import struct, sys\n"
                                     "b = bytearray(open(sys.argv[1], 'rb').read())\n"
                                     "shoff, = struct.unpack_from('<I', b, 32)\n"
                                     "n, strndx = struct.unpack_from('<HH', b, 48)\n"
                                     "names = struct.unpack_from('<I', b, shoff + 40 * strndx + 16)[0]\n"
                                     "for i in range(n):\n"
                                     "    name, = struct.unpack_from('<I', b, shoff + 40 * i)\n"
                                     "    if b[names + name:names + name + 6] == b'.text\\0':\n"
                                     "        struct.pack_into('<I', b, shoff + 40 * i + 16, len(b) + 100)\n"
                                     "open(sys.argv[1], 'wb').write(b)\n"
                                     "EOF";
  struct Case {
    const char *what;
    std::string script;  // of the fake assembler; empty: the real one
    const char *assem;
    const char *report;  // a regular expression; O stands for the object path
  };
  // Any output from the assembler counts as failure, even beside a good object, and standard error
  // comes before standard output in the report. In the last case 75 nops of 4 bytes make 300, over
  // the limit of 255.
  const Case cases[] = {
      {"a warning beside good code", std::string(kRealAssembler) + "\necho 'careful' >&2\necho 'note'\n",
       "mov r0,#1", "Error: \"mov r0,#1\" failed to assemble correctly.\nOutput:\ncareful\nnote"},
      {"assembler errors", "", "bogus r0",
       "Error: \"bogus r0\" failed to assemble correctly.\nOutput:\n[^\n]*Assembler messages:\n[^\n]*Error: "
       "bad "
       "instruction `bogus r0'"},
      {"no object written", "exit 0", "mov r0,#1", "Error: \"mov r0,#1\" failed to assemble correctly."},
      {"an empty object", std::string(kFindObject) + ": > \"$obj\"", "mov r0,#1",
       "Error: Assembly of \"mov r0,#1\" resulted in an empty assembler output file."},
      {"not an ELF object", std::string(kFindObject) + "echo text > \"$obj\"", "mov r0,#1",
       "Error: Output file \"O\" is not an ELF object."},
      {"no .text",
       std::string(kFindObject) + kRealAssembler +
           "\narm-none-eabi-objcopy --rename-section .text=.code \"$obj\"",
       "mov r0,#1", "Error: Failed to find .text section in \"O\"."},
      {"an empty .text", "", ".data\n.word 1",
       "Error: Assembly of \".data\n.word 1\" resulted in an empty text section."},
      {"a null text is empty", "", nullptr, "Error: Assembly of \"\" resulted in an empty text section."},
      {".text past the end of the file", textPastTheEnd, "mov r0,#1",
       "Error: Failed to read 4 bytes from .text section of file \"O\"."},
      {"300 bytes of code", "", ".rept 75\nnop\n.endr",
       "Error: Generated machine code of 300 bytes does not fit \\(at most 255\\)."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the fake of the previous case; with an empty script the search then reaches the real
    // assembler.
    std::filesystem::remove(bin_ + "/asarm");
    if (!c.script.empty())
      fake(c.script);
    Request r;
    r.assem = c.assem;
    Outcome o = assemble(r);
    std::string pattern = c.report;
    // Searched with its quotes, so that the O of "Output" is not taken for the placeholder.
    size_t at = pattern.find("\"O\"");
    if (at != std::string::npos)
      pattern.replace(at, 3, "\"" + temp_file(g_temp, "o") + "\"");
    EXPECT_TRUE(matches_pattern(o.report, pattern)) << o.report;
    EXPECT_EQ(o.result, 0);
    EXPECT_TRUE(o.bytes.empty());
  }
  EXPECT_TRUE(written_.empty());
}

TEST_F(Assembly, FailuresBeforeTheAssemblerRuns) {
  {
    // Neither bin_ nor PATH is expected to hold an "asnochip". The name is put back afterwards
    // because the next blocks need to find asarm.
    pair_.server->chipName = "nochip";
    Outcome o = assemble(Request());
    EXPECT_EQ(o.report, "Error: Could not locate asnochip.");
    EXPECT_EQ(o.result, 0);
    pair_.server->chipName = "arm";
  }
  {
    // A temporary directory that cannot hold a directory: a file stands in its place.
    std::string saved = g_temp;
    g_temp = root_ + "/plain";
    std::ofstream(g_temp) << "";
    Outcome o = assemble(Request());
    g_temp = saved;
    EXPECT_EQ(o.report, "Error: Failed to create temp file \"" + root_ + "/plain\".");
    EXPECT_EQ(o.result, 0);
  }
  {
    // The service's private directory can still be made here; TearDown then checks that it was
    // removed despite the failure.
    ScopedHook opens(gen_fopen_fn, refuse_objects);
    Outcome o = assemble(Request());
    EXPECT_TRUE(matches_pattern(o.report,
                                ("Error: Failed to open output file \"" + temp_file(g_temp, "o") + "\"\\.")))
        << o.report;
    EXPECT_EQ(o.result, 0);
  }
}

TEST_F(Assembly, ArgumentsArriveAsWordsWithoutAShell) {
  fake("python3 -c 'import json, sys; print(json.dumps(sys.argv[1:]))' \"$@\"\ntouch \"" + root_ + "/ran\"");
  pair_.server->cpuEndian = 1;
  Request r;
  // Quotes group and join words, so -I"c d" arrives as -Ic d, while the semicolon and $(id) stay
  // plain text. The fake prints its arguments and writes no object, so the list comes back in the
  // failure report.
  r.options = "-g; touch x \"$(id)\" \"a b\" -I\"c d\"";
  Outcome o = assemble(r);
  std::string pattern =
      "Error: \"mov r0,#1\" failed to assemble correctly.\nOutput:\n"
      "\\[\"-b1\", \"-g;\", \"touch\", \"x\", \"\\$\\(id\\)\", \"a b\", \"-Ic d\", \"-o\", \"" +
      temp_file(g_temp, "o") + "\", \"" + temp_file(g_temp, "arm") + "\"\\]";
  EXPECT_TRUE(matches_pattern(o.report, pattern)) << o.report;
  EXPECT_TRUE(std::filesystem::exists(root_ + "/ran"));
  // A shell would have run "touch x" after the semicolon and left this file in the current
  // directory.
  EXPECT_FALSE(std::filesystem::exists("x"));
}

TEST_F(Assembly, RunawayAssemblers) {
  {
    // 300 ms against a sleep of 30 s. The exec makes the sleep take the shell's place, so no child
    // is left running when the service ends the process.
    ScopedHook limit(nonolan_assembler_limit_ms, 300);
    fake("exec sleep 30");
    Request r;
    r.showCmd = 1;
    Outcome o = assemble(r);
    // The \1 requires the failure line to repeat the very command shown above it.
    EXPECT_TRUE(matches_pattern(o.report, ("Command: ([^\n]*)\nError: Shell command \"\\1\" failed\\.")))
        << o.report;
    EXPECT_EQ(o.result, 0);
  }
  {
    // 100 KiB on standard output: 64 KiB kept, the rest counted.
    fake("head -c 102400 /dev/zero | tr '\\0' 'y'");
    Outcome o = assemble(Request());
    std::string head = "Error: \"mov r0,#1\" failed to assemble correctly.\nOutput:\n";
    // Must stop the test on a mismatch: the substr below throws if the report is shorter than
    // head.
    ASSERT_EQ(o.report.compare(0, head.size(), head), 0);
    // 102400 bytes written less 65536 kept leaves the 36864 named in the last line.
    EXPECT_EQ(o.report.substr(head.size()),
              std::string(NONOLAN_ASSEMBLER_OUTPUT_KEPT, 'y') + "\n[36864 more bytes of output not kept]");
  }
}

TEST_F(Assembly, WriteOverTheInstruction) {
  struct Case {
    const char *what;
    uint32_t printLength;  // 0: PrintInstruction answers 0
    uint32_t readAnswer, writeAnswer;
    uint8_t force;
    int result;
    const char *report;
    bool writes;
  };
  // The new code is 4 bytes long, so a printLength of 2 is a mismatch that only force lets
  // through. The refused write has writes set because the request does reach the debugger, though
  // the result is 0.
  const Case cases[] = {
      {"same size", 4, 1, 1, 0, 1, "(null)", true},
      {"unreadable address", 4, 0, 1, 0, 0, "Error: 0x1000 is an invalid address.", false},
      {"no instruction length", 0, 1, 1, 0, 0, "Error: 0x1000 is an invalid address.", false},
      {"size mismatch", 2, 1, 1, 0, 0,
       "Error: Generated machine code is of a different size than instruction\nat 0x1000. Will not overwrite "
       "unless \"-force\" or \"-f\" is used.",
       false},
      {"size mismatch, forced", 2, 1, 1, 1, 1, "(null)", true},
      {"refused write", 4, 1, 0, 0, 0, "Error: unable to write new machine code to 0x1000.", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    pair_.server->printLength = c.printLength;
    readAnswer_ = c.readAnswer;
    writeAnswer_ = c.writeAnswer;
    // The service and debugger are shared by all cases, so the records of the previous one must go
    // first.
    written_.clear();
    pair_.server->printed.clear();
    // An arbitrary value, to see that this global is what PrintInstruction receives as its opcode.
    cpusvc_printOpcode = 7;
    Request r;
    r.adr = 0x1000;
    r.force = c.force;
    Outcome o = assemble(r);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.report, c.report);
    EXPECT_EQ(hex_bytes(o.bytes), "01 00 a0 e3");  // kept whatever the write gave
    if (c.readAnswer) {
      // Exactly one call, with the word that the debugger's read handler gave.
      EXPECT_EQ(pair_.server->printed, std::vector<uint32_t>{0xE1A00000u});
      EXPECT_EQ(pair_.server->printedOpcode, 7u);
    }
    // Stops here on a wrong count, so that written_[0] is not read from an empty vector.
    ASSERT_EQ(written_.size(), c.writes ? 1u : 0u);
    if (c.writes) {
      EXPECT_EQ(written_[0].adr, 0x1000u);
      EXPECT_EQ(written_[0].space, 32u);
      // Four elements of one byte each: the block carries the machine code in the order of
      // o.bytes.
      EXPECT_EQ(written_[0].count, 4u);
      EXPECT_EQ(written_[0].size, 1u);
      EXPECT_EQ(hex_bytes(written_[0].bytes), "01 00 a0 e3");
    }
  }
}
