// A debugger hosting a copy of the shipped library with the stand-in "arm" CpuInfo library beside
// it (or without one): PrintInstruction prints the library's text, whose call-backs reach the
// debugger, and InitCpu's call-backs take over; without a library a long run of requests costs
// one message and one attempt to open it. Each scenario loads a fresh copy, so that the library
// state of one cannot leak into another.
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpuinfo/cpuinfo_fixture.h"
#include "host/arm_target_host.h"

extern char **environ;

using namespace debughost;

namespace {

// A new entry of the libraries loaded by the process; they stay loaded, as a debugger's would.
ServiceLibrary *loaded() {
  static std::vector<std::unique_ptr<ServiceLibrary>> libraries;
  libraries.emplace_back(new ServiceLibrary());
  return libraries.back().get();
}

// A copy of the service library, with the stand-in beside it when asked, loaded for the process.
struct LibraryCopy {
  std::unique_ptr<LibraryDir> dir{new LibraryDir};
  ServiceLibrary *library = loaded();
  explicit LibraryCopy(bool withCpuInfo) {
    std::string path = dir->copy(ARM_SERVICE_LIBRARY, "libarmservice.so");
    if (withCpuInfo)
      dir->put("v7");
    if (library->load(path))
      library->registerSwitches("testhost", {});
  }
};

// The copy's ARM service served from a target model, with the symbol and sub-CPU calls that the
// library's call-backs make answered here and logged.
struct HostedCopy {
  LibraryCopy copy;
  HostGroup group = cpuServiceHostGroup();
  ArmTargetModel model;
  HostConnection host{copy.library, group};
  std::vector<std::string> calls;  // every call of the service
  std::vector<uint32_t> fNoAddr;   // of each uSbFNearest

  explicit HostedCopy(bool withCpuInfo) : copy(withCpuInfo) {
    EXPECT_EQ(host.create("ARMService_so"), 1);
    host.announce();
    EXPECT_TRUE(host.negotiate());
    arm_target_serve(host, group, model);
    std::map<int32_t, std::string> names;
    for (const PeerMessage &m : group.receives)
      names[static_cast<int32_t>(m.id)] = m.name;
    auto fromModel = host.onRequest;
    host.onRequest = [this, names, fromModel](const Packet &call) {
      auto it = names.find(call.header.id);
      std::string name = it == names.end() ? "?" : it->second;
      calls.push_back(name);
      CpuBodyReader in(call.body);
      CpuBodyWriter out;
      if (name == "uSbFNearest") {
        uint32_t low = 0, high = 0;
        in.getAddress(host.serviceField("adr"), &low, &high);
        fNoAddr.push_back(in.getU(host.serviceField("fNoAddr")));
        char text[32];
        snprintf(text, sizeof text, "near_%x", low);
        out.putString(host.hostField("ret"), text);
      } else if (name == "SubCpuFTgAdr") {
        out.putAddress(host.hostField("pProcBegin_out"), 0x8000);
        out.putU4(host.hostField("ret"), 1);
      } else {
        return fromModel(call);
      }
      return HostAnswer{HostAnswer::NOW, out.bytes()};
    };
    model.subCpuRanges.push_back({0x8000, 0x9000, 0});
  }

  std::string print(uint32_t adr, uint32_t word) {
    CpuBodyWriter body;
    body.putAddress(host.hostField("adr"), adr);
    body.putU4(host.hostField("inst"), word);
    body.putU4(host.hostField("opcode"), 0);
    bool answered = false;
    CpuBodyReader reply = askService(host, "PrintInstruction", body, &answered);
    EXPECT_TRUE(answered);
    EXPECT_EQ(reply.getU(host.serviceField("result")), 1u);
    return reply.getString(host.serviceField("message"));
  }
  size_t count(const std::string &name) const {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), name));
  }
};

std::string column(const char *mnemonic) {
  return std::string(mnemonic) + std::string(15 - strlen(mnemonic), ' ');
}

}  // namespace

TEST(ArmCpuInfoHost, PrintInstructionTakesTheLibraryTextAndInitCpuInstallsItsCallBacks) {
  HostedCopy h(true);
  ASSERT_TRUE(h.copy.library->initializeService) << h.copy.library->error;
  EXPECT_EQ(h.print(0x8000, 0xe3a00001), column("WORD") + " 0x0100A0E3 <near_8000> SUB=1");
  EXPECT_EQ(h.fNoAddr, std::vector<uint32_t>{1});
  EXPECT_EQ(h.count("SubCpuFTgAdr"), 1u);

  size_t asked = h.count("SubCpuFAdr_Ind");
  bool answered = false;
  askService(h.host, "InitCpu", CpuBodyWriter(), &answered);
  ASSERT_TRUE(answered);
  EXPECT_EQ(h.print(0x8004, 0xe1a00000), column("WORD") + " 0x0000A0E1 <near_8004> SUB=0");
  EXPECT_EQ(h.fNoAddr, (std::vector<uint32_t>{1, 0}));
  EXPECT_EQ(h.count("SubCpuFTgAdr"), 1u);
  EXPECT_GT(h.count("SubCpuFAdr_Ind"), asked);
}

// Run in a child process under LD_DEBUG=files by the next scenario, which counts the attempts.
TEST(ArmCpuInfoHost, DISABLED_ManyRequestsWithoutALibrary) {
  HostedCopy h(false);
  ASSERT_TRUE(h.copy.library->initializeService) << h.copy.library->error;
  printf("library dir %s\n", h.copy.dir->dir.c_str());
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(h.print(0x8000 + 4 * i, 0xe3a00001), column("MOV") + "0x" + "e3a00001") << i;
}

TEST(ArmCpuInfoHost, WithoutALibraryOneMessageAndOneOpenForAThousandRequests) {
  LibraryDir logs;
  std::string out = logs.dir + "/out", err = logs.dir + "/err";
  std::string filter = "--gtest_filter=ArmCpuInfoHost.DISABLED_ManyRequestsWithoutALibrary";
  char exe[] = "/proc/self/exe";
  std::vector<char *> argv = {exe, const_cast<char *>(filter.c_str()),
                              const_cast<char *>("--gtest_also_run_disabled_tests"), nullptr};
  std::vector<std::string> env = {"LD_DEBUG=files"};
  for (char **e = environ; *e; ++e)
    if (strncmp(*e, "LD_DEBUG", 8) != 0 && strncmp(*e, "GTEST_", 6) != 0)
      env.push_back(*e);
  std::vector<char *> envp;
  for (std::string &e : env)
    envp.push_back(&e[0]);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, exe, &actions, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::ifstream outFile(out), errFile(err);
  std::stringstream outText, errText;
  outText << outFile.rdbuf();
  errText << errFile.rdbuf();
  unlink(out.c_str());
  unlink(err.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << outText.str() << errText.str();
  std::string marker = "library dir ";
  size_t at = outText.str().find(marker);
  ASSERT_NE(at, std::string::npos) << outText.str();
  std::string dir = outText.str().substr(at + marker.size());
  dir = dir.substr(0, dir.find('\n'));
  std::string library = dir + "/cpu_arm.so";
  int messages = 0, opens = 0;
  std::string line;
  while (std::getline(errText, line)) {
    if (line.find("Error loading CpuInfo library \"" + library + "\"") != std::string::npos)
      ++messages;
    if (line.find("file=" + library + " ") != std::string::npos)
      ++opens;
  }
  EXPECT_EQ(messages, 1);
  EXPECT_EQ(opens, 1);
}
