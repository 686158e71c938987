// A debugger hosting the test build's NonOLAN service: its options read at every ExchangeAttrs,
// and ConvertAssembly through the external assembler with the debugger answering the CPU
// information, the instruction word and the write, across the library boundary.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/cpuservice_host.h"
#include "host_group_fixture.h"
#include "support/temp_dir.h"
#include "support/text_match.h"
#include "test_library.h"

using namespace debughost;

namespace {

// The directories the loaded library sees for the whole process: its temporary directory (TMP,
// with a blank in its name) and its user configuration directory (ZEB_VAL_CFG_DIR), both cached
// by the library at first use, and a directory of fake assemblers in front of PATH.
struct Places {
  std::string root, bin, temp, user, path;
  Places() {
    root = make_test_temp_dir("nonolan_host_");
    bin = root + "/bin";
    temp = root + "/tmp dir";
    user = root + "/user";
    for (const std::string &d : {bin, temp, user})
      mkdir(d.c_str(), 0700);
    setenv("TMP", temp.c_str(), 1);
    setenv("ZEB_VAL_CFG_DIR", user.c_str(), 1);
    const char *p = getenv("PATH");
    path = bin + ":" ASARM_DIR ":" + (p ? p : "");
    setenv("PATH", path.c_str(), 1);
  }
  ~Places() { std::filesystem::remove_all(root); }
};

Places &places() {
  static Places p;
  return p;
}

ServiceLibrary &library() {
  static ServiceLibrary *lib = (places(), loadTestLibrary(TEST_CPUSVC_LIBRARY));
  return *lib;
}

struct Write {
  uint32_t adr = 0, space = 0, count = 0, size = 0;
  std::vector<uint8_t> bytes;
};

struct Reply {
  uint32_t ret = 99;
  std::string report;
  bool reportIsNull = false;
  std::vector<uint8_t> bytes;
  uint32_t bigEndian = 99;
};

class NonOLANHost : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(library().initializeService) << library().error;
    std::filesystem::remove(places().bin + "/asarm");
    ASSERT_EQ(host_.create("NonOLANTest_so"), 1);
    host_.announce();
    ASSERT_TRUE(host_.negotiate());
    host_.onRequest = [this](const Packet &call) { return answer(call); };
  }
  void TearDown() override {
    // Nothing of the service's is left in its temporary directory, and it still answers.
    EXPECT_TRUE(std::filesystem::is_empty(places().temp));
    bool answered = false;
    askService(host_, "GetFunctionTable", CpuBodyWriter(), &answered);
    EXPECT_TRUE(answered);
    std::filesystem::remove(places().user + "/libarmservice_cpusvc_test.xsw");
  }

  std::string callName(const Packet &call) const {
    for (const PeerMessage &m : group_.receives)
      if (static_cast<int64_t>(m.id) == static_cast<int64_t>(call.header.id))
        return m.name;
    return std::string();
  }
  HostAnswer answer(const Packet &call) {
    std::string name = callName(call);
    CpuBodyWriter body;
    if (name == "GetCpuInfo") {
      body.beginStruct(host_.hostField("output"));
      body.putU1(host_.hostField("cpuEndian"), cpuEndian_);
      body.endStruct();
    } else if (name == "AsmGetUint32") {
      body.putU4(host_.hostField("word"), 0xE1A00000u);
      body.putU4(host_.hostField("ret"), 1);
    } else if (name == "PutValueBlock") {
      CpuBodyReader in(call.body);
      Write w;
      uint32_t high = 0;
      in.getAddress(host_.serviceField("adr"), &w.adr, &high);
      w.space = in.getU(host_.serviceField("space"));
      w.count = in.getU(host_.serviceField("count"));
      w.size = in.getU(host_.serviceField("size"));
      std::vector<uint8_t> counted =
          in.getStruct(host_.serviceField("values")).getArrayBytes(host_.serviceField("block"));
      if (counted.size() >= 4)
        w.bytes.assign(counted.begin() + 4, counted.end());  // after the element count
      writes_.push_back(w);
      body.putU4(host_.hostField("ret"), 1);
    }
    return HostAnswer{HostAnswer::NOW, body.bytes()};
  }
  void initialize(uint8_t cpuEndian) {
    cpuEndian_ = cpuEndian;
    CpuBodyWriter body;
    body.beginStruct(host_.hostField("cpu"));
    body.endStruct();
    ASSERT_EQ(askService(host_, "Initialize", body).getU(host_.serviceField("success")), 1u);
  }
  Reply convert(const char *assem, const char *options, uint32_t adr, uint8_t showCmd = 0) {
    CpuBodyWriter body;
    body.beginStruct(host_.hostField("input"));
    body.putString(host_.hostField("assem"), assem);
    if (options)
      body.putString(host_.hostField("options"), options);
    body.putAddress(host_.hostField("adr"), adr, adr == 0xFFFFFFFF ? 0xFFFFFFFF : 0);
    body.putU1(host_.hostField("fShowCmd"), showCmd);
    body.endStruct();
    CpuBodyReader reply = askService(host_, "ConvertAssembly", body);
    CpuBodyReader out = reply.getStruct(host_.serviceField("output"));
    Reply r;
    r.ret = reply.getU(host_.serviceField("ret"));
    r.report = out.getString(host_.serviceField("report"), &r.reportIsNull);
    std::vector<uint8_t> counted = out.getArrayBytes(host_.serviceField("bytes"));
    if (counted.size() >= 4)
      r.bytes.assign(counted.begin() + 4, counted.end());
    r.bigEndian = out.getU(host_.serviceField("fDefaultOutputIsBigEndian"));
    return r;
  }
  void fake(const std::string &body) {
    std::string path = places().bin + "/asarm";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0700);
  }
  // ExchangeAttrs with CPU_SERVICE_ARGS (none when null), then the option bits FAtCall answers.
  uint32_t exchange(const char *args) {
    CpuBodyWriter body;
    body.beginStruct(host_.hostField("input"));
    body.beginStruct(host_.hostField("debuggerAttrs"));
    body.putU4(host_.hostField("numItems"), args ? 1 : 0);
    if (args) {
      body.putU4(22, 1);
      body.beginStruct(23);
      body.putString(host_.hostField("key"), "CPU_SERVICE_ARGS");
      body.putString(host_.hostField("value"), args);
      body.endStruct();
    }
    body.endStruct();
    body.endStruct();
    askService(host_, "ExchangeAttrs", body);
    CpuBodyWriter at;
    at.putAddress(host_.hostField("adr"), 0x100);
    return askService(host_, "FAtCall", at).getU(host_.serviceField("result"));
  }

  HostGroup group_ = skewedHostGroup();
  HostConnection host_{&library(), group_};
  uint8_t cpuEndian_ = 0;
  std::vector<Write> writes_;
};

}  // namespace

TEST_F(NonOLANHost, OptionsAtEveryExchange) {
  std::ofstream(places().user + "/libarmservice_cpusvc_test.xsw") << "testoptionzero 1\n";
  EXPECT_EQ(exchange("-X1 -Z2"), 3u);
  std::filesystem::remove(places().user + "/libarmservice_cpusvc_test.xsw");
  EXPECT_EQ(exchange(nullptr), 4u);  // the defaults alone
}

TEST_F(NonOLANHost, AssembledAndWrittenInTheTargetsOrder) {
  struct Case {
    const char *assem;
    uint8_t cpuEndian;
    const char *bytes;
  };
  const Case cases[] = {
      {"mov r0,#1", 0, "01 00 a0 e3"},
      {"mov r0,#1", 1, "e3 a0 00 01"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.assem);
    initialize(c.cpuEndian);
    writes_.clear();
    Reply r = convert(c.assem, nullptr, 0x8000);
    EXPECT_EQ(r.ret, 1u);
    EXPECT_TRUE(r.reportIsNull) << r.report;
    EXPECT_EQ(hex_bytes(r.bytes), c.bytes);
    EXPECT_EQ(r.bigEndian, c.cpuEndian);
    ASSERT_EQ(writes_.size(), 1u);
    EXPECT_EQ(writes_[0].adr, 0x8000u);
    EXPECT_EQ(writes_[0].space, 32u);
    EXPECT_EQ(writes_[0].count, 4u);
    EXPECT_EQ(writes_[0].size, 1u);
    EXPECT_EQ(hex_bytes(writes_[0].bytes), c.bytes);
  }
  // Two bytes of Thumb code over a 4-byte instruction: refused, the bytes still answered.
  writes_.clear();
  Reply r = convert(".thumb\nmovs r0,#1", nullptr, 0x8000);
  EXPECT_EQ(r.ret, 0u);
  EXPECT_EQ(hex_bytes(r.bytes), "20 01");
  EXPECT_EQ(r.report,
            "Error: Generated machine code is of a different size than instruction\nat 0x8000. Will "
            "not overwrite unless \"-force\" or \"-f\" is used.");
  EXPECT_TRUE(writes_.empty());
}

TEST_F(NonOLANHost, CommandWithQuotedTemporaryPaths) {
  initialize(0);
  Reply r = convert("mov r0,#1", "-g", 0xFFFFFFFF, 1);
  std::string temp = places().temp + "/zb\\w+/zb_\\w+\\.";
  EXPECT_TRUE(matches_pattern(
      r.report, ("Command: " ASARM_DIR "/asarm -b0 -g -o \"" + temp + "o\" \"" + temp + "arm\"")))
      << r.report;
  EXPECT_EQ(r.ret, 1u);
}

TEST_F(NonOLANHost, ArgumentsWithoutAShellAndARunawayAssembler) {
  initialize(1);
  // A shell builtin prints the words: the test build's fast clock leaves an interpreter's start-up
  // too little time on a loaded machine.
  fake("printf '[\"%s\", \"%s\", \"%s\", \"%s\"]\\n' \"$1\" \"$2\" \"$3\" \"$4\"");
  Reply r = convert("nop", "-g; touch x \"$(id)\"", 0xFFFFFFFF);
  EXPECT_EQ(r.report,
            "Error: \"nop\" failed to assemble correctly.\nOutput:\n[\"-b1\", \"-g;\", \"touch\", \"x\"]")
      << r.report;
  // The test build's clock runs fast: the 30 s limit passes in well under a second.
  fake("exec sleep 20");
  r = convert("nop", nullptr, 0xFFFFFFFF);
  EXPECT_EQ(r.ret, 0u);
  EXPECT_TRUE(matches_pattern(r.report, ("Error: Shell command \".*/asarm -b1  -o .*\" failed\\.")))
      << r.report;
}
