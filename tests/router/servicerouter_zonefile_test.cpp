// The zone file: its names, the writer and reader, the checks that keep other users out, and the
// writer's nested lock.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_lock.h"
#include "router/servicerouter_zonefile.h"
#include "router_client_fixture.h"
#include "util/ut_configfile.h"

namespace {

using Lines = std::vector<std::string>;

// Checks the zone file from both ends: ServiceRouterFile writes it as a router does, and
// readServiceRouterPort reads it as a plug-in does, giving 0 whenever the file must not be used.
// writeZone goes around the writer to leave port and pid values of the test's choice. The lock is
// tried through both the writer's and the plug-in's functions, which have to exclude each other
// across processes.
class ZoneFile : public RouterClientTest {
protected:
  // A file as a router (or another program) may leave it.
  void writeZone(const char *zone, int32_t port, int32_t pid) {
    mkdir(zoneDir().c_str(), 0700);
    ConfigFile file("Service Router", nullptr, false);
    file.addInt32("Port", port);
    file.addInt32("Pid", pid);
    ASSERT_TRUE(file.writeFile(zoneFile(zone).c_str()));
  }
};

// Takes over the text and frees it. A null result becomes "(null)", so it can be compared and told
// apart from an empty name.
std::string take(char *text) {
  std::string s = text ? text : "(null)";
  gen_free_fn(text);
  return s;
}

TEST_F(ZoneFile, NamesFollowTheZone) {
  EXPECT_EQ(take(serviceRouterFileName(nullptr)), zoneFile());
  EXPECT_EQ(take(serviceRouterFileName("")), zoneFile());
  EXPECT_EQ(take(serviceRouterFileName("lab")), zoneFile("lab"));
  EXPECT_EQ(take(zoneNameToFileName("lab", "q", "/d", true)), "lab");
  EXPECT_EQ(take(zoneNameToFileName("", nullptr, nullptr, false)), "");
  // Checked before the null name is tried, which ties the one message below to that call.
  EXPECT_EQ(captured_messages(), Lines{});
  EXPECT_EQ(take(zoneNameToFileName(nullptr, nullptr, nullptr, true)), "(null)");
  EXPECT_EQ(captured_messages(), Lines{"error: Non-IDE app attemp to call zoneNameToFileName"});
}

TEST_F(ZoneFile, WithoutARuntimeDirectoryTheFilesLiveInAPerUserTemporaryDirectory) {
  unsetenv("XDG_RUNTIME_DIR");
  std::string dir = take(serviceRouterTempDir());
  EXPECT_NE(dir.find("/svc_router-" + std::to_string(getuid())), std::string::npos) << dir;
}

TEST_F(ZoneFile, TheWrittenFileNamesThePortOfThisLiveProcess) {
  ServiceRouterFile file(4711, "z", nullptr, nullptr);
  EXPECT_TRUE(file.written());
  // The file carries this process's own pid, which is alive and of the same user, so the reader
  // accepts it.
  EXPECT_EQ(readServiceRouterPort("z", nullptr, nullptr), 4711u);
  EXPECT_EQ(readServiceRouterPort("other", nullptr, nullptr), 0u);
  struct stat st;
  ASSERT_EQ(stat(zoneDir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  file.remove();
  EXPECT_EQ(readServiceRouterPort("z", nullptr, nullptr), 0u);
  EXPECT_EQ(captured_messages(), Lines{});
}

TEST_F(ZoneFile, OnlyAPortOfALiveRouterOfThisUserIsRead) {
  int dead = dead_pid();
  struct Case {
    const char *what;
    int32_t port, pid;
    uint32_t expected;
  } cases[] = {
      {"this process", 5000, getpid(), 5000},
      {"the highest port", 65535, getpid(), 65535},
      {"an exited process", 5000, dead, 0},
      {"no process", 5000, -1, 0},
      {"port 0", 0, getpid(), 0},
      {"a port beyond 65535", 65536, getpid(), 0},
      {"a negative port", -5, getpid(), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    writeZone("z", c.port, c.pid);
    EXPECT_EQ(readServiceRouterPort("z", nullptr, nullptr), c.expected);
  }
  // For root, process 1 is a process of the same user, so the refusal can't be shown.
  if (getuid() != 0) {
    writeZone("z", 5000, 1);  // a process of root
    EXPECT_EQ(readServiceRouterPort("z", nullptr, nullptr), 0u);
  }
}

TEST_F(ZoneFile, AFileThatTriesToIncludeAnotherReadsNothingFromIt) {
  // The included file is valid by itself, with a live pid and port 6000. A reader that followed
  // the directive would return 6000 instead of 0.
  writeZone("inc", 6000, getpid());
  for (const char *directive : {"%include", "%include_many"}) {
    SCOPED_TRACE(directive);
    FILE *f = fopen(zoneFile("z").c_str(), "w");
    ASSERT_TRUE(f);
    fprintf(f, "%s \"%s\"\n", directive, zoneFile("inc").c_str());
    fclose(f);
    EXPECT_EQ(readServiceRouterPort("z", nullptr, nullptr), 0u);
  }
}

TEST_F(ZoneFile, ThePlugInsLockIsTheRoutersLockAndNests) {
  ServiceRouterFile file(4711, "z", nullptr, nullptr);
  // Starts as true so that the check below proves that lock() wrote false.
  bool hard = true;
  ASSERT_TRUE(file.lock(&hard));
  EXPECT_FALSE(hard);
  ASSERT_TRUE(file.lock(&hard));
  // Two locks minus one unlock leaves one, so the file must still be closed to others.
  EXPECT_TRUE(file.unlock());
  // Still held once: a plug-in cannot have it.
  ScopedHook<int> wait(serviceRouterLockWaitSeconds, 0);
  // A separate process stands for the plug-in. It exits with 0 if it was refused and 1 if it got
  // the lock.
  pid_t child = fork();
  if (child == 0) {
    ServiceRouterLock lock = {};
    _exit(lockServiceRouterFile(&lock, "z", nullptr, nullptr) ? 1 : 0);
  }
  // If waitpid failed, -1 would give an exit status of 255, which can't pass for the expected 0.
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(file.unlock());
  // The second unlock has brought the count to zero, so the plug-in's lock now succeeds even in
  // this process.
  ServiceRouterLock lock = {};
  EXPECT_TRUE(lockServiceRouterFile(&lock, "z", nullptr, nullptr));
  EXPECT_TRUE(lock.firstLocked);
  EXPECT_FALSE(lock.secondLocked);
  EXPECT_TRUE(unlockServiceRouterFile(&lock));
}

}  // namespace
