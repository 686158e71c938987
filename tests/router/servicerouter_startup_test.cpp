// Start-up of the router client against the fake router: every way of finding a router, with the
// exact messages in order, what the router was told, and the refusal of a program that did not
// enable the client.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fake_router_fixture.h"
#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_lock.h"
#include "protocols/servicerouter_mirror_group.h"
#include "router/servicerouter_proxy.h"
#include "router/servicerouter_zonefile.h"
#include "router_client_fixture.h"
#include "support/scoped_hook.h"

namespace {

using Lines = std::vector<std::string>;

// Drives the proxy's startup() as a plug-in would: start() turns a word list into argv, lets the
// proxy parse it, starts it, and returns the result, the messages and the router's RECV lines as
// one Outcome. Tests that use a FakeRouter make it first, so that its port or zone file exists
// when the plug-in looks for it. The failure tests pass null for the router and check the result
// and the messages. Several of them spoil one property of the zone file, its directory or its
// lock, so that a refusal can be traced to that property.
const char kNoZone[] = "error: Non-IDE app attemp to call zoneNameToFileName";
const char kLaunch[] = "error: A non-IDE application attempts to launch svc_router";
// The name "plugin" is the word that start() puts in front of the options as argv[0].
const char kNegotiate[] = "RECV: CTL_MID_NEGOTIATE from service ServiceRouter. localRN: 0x1, remoteRN: 0x2: "
                          "name: \"plugin\", vstamp: \"1\", "
                          "flags: 0";

Lines repeated(int n, const char *line) { return Lines(static_cast<size_t>(n), line); }
Lines operator+(Lines a, const Lines &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Outcome {
  // Stays false with empty lists if nothing is recorded, so a silent refusal is the pair false and
  // no messages.
  bool started = false;
  Lines messages;
  Lines router;  // the fake router's RECV lines
};

// One proxy, started with the options, then disconnected and released.
Outcome start(std::vector<std::string> words, FakeRouter *router, bool mayLaunch = true) {
  Outcome out;
  ServiceRouter_Proxy *proxy = new ServiceRouter_Proxy();
  // argv[0] is the program name, so the tests' words begin at argv[1].
  words.insert(words.begin(), "plugin");
  Argv args(words);
  proxy->parseOptions(&args.argc, args.argv());
  if (!mayLaunch)
    proxy->setMayLaunchRouter(false);
  // Messages from option parsing are dropped here; what remains in the Outcome comes from
  // startup() alone.
  captured_messages().clear();
  out.started = proxy->startup(nullptr);
  // Copied before disconnect() and release(), so nothing they may report gets into the compared
  // list.
  out.messages = captured_messages();
  if (out.started)
    proxy->disconnect(nullptr);
  proxy->release();
  // finish() comes after the disconnect, otherwise the log could lack the
  // RequestServiceRouterDisconnect line that the tests expect last.
  if (router)
    out.router = lines_with(router->finish(), "RECV: ");
  return out;
}

// A zone file written by hand, as a router of another kind would leave it.
void write_zone_file(const std::string &path, int port, int pid) {
  // The result is ignored because the directory may already exist. Mode 0700 matters: a directory
  // that others may write makes the start-up fail at the lock, before the file's content counts.
  mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
  FILE *f = fopen(path.c_str(), "w");
  // A fatal assertion returns from this helper only; the calling test goes on, with the failure
  // recorded.
  ASSERT_TRUE(f);
  fprintf(f, "Port = %d;\nPid = %d;\n", port, pid);
  fclose(f);
}

class Startup : public RouterClientTest {};

TEST_F(Startup, LaunchedByRouterConnectsToItsPortAndTellsItOnlyWhatItAsksFor) {
  FakeRouter router(RouterScript{});
  // The port goes in on the command line, so no zone file is needed to find the router.
  Outcome out = start({"-connect_servicerouter", std::to_string(router.port())}, &router);
  EXPECT_TRUE(out.started);
  EXPECT_EQ(out.messages, Lines{});
  // Launched by the router: no working directory; not persistent: said so.
  EXPECT_EQ(out.router, (Lines{kNegotiate, "RECV: PersistentService: persistent:0x0",
                               "RECV: RequestServiceRouterDisconnect: "}));
}

TEST_F(Startup, WaysThatFindNoRouterEndInTheirMessages) {
  // The message lists are compared whole, so they also fix how often a message appears: without a
  // zone name the refusal to name a file comes four times before the launch is tried. With
  // launching forbidden, failure is silent.
  struct Case {
    const char *what;
    std::vector<std::string> words;
    bool mayLaunch;
    Lines messages;
  } cases[] = {
      {"launched by a router whose port is not known",
       {"-sr_connect_servicerouter_host", "h"},
       true,
       {"error: Unable to connect to ServiceRouter who launched us."}},
      {"no zone file, launching allowed",
       {"-sr_zone", "z"},
       true,
       {kLaunch, "warning: Unable to launch service router."}},
      {"no zone file, no zone name",
       {},
       true,
       repeated(4, kNoZone) + Lines{kLaunch, "warning: Unable to launch service router."}},
      {"no zone file, launching not allowed", {"-sr_zone", "z"}, false, {}},
      {"a new router, launching not allowed", {"-sr_new"}, false, {}},
      {"a private router",
       {"-sr_private"},
       true,
       {kLaunch, "warning: Unable to launch private service router."}},
      {"a new router",
       {"-sr_new", "-sr_zone", "z"},
       true,
       {kLaunch, "warning: Unable to launch service router."}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Outcome out = start(c.words, nullptr, c.mayLaunch);
    EXPECT_FALSE(out.started);
    EXPECT_EQ(out.messages, c.messages);
  }
}

TEST_F(Startup, TheZoneFileOfALiveRouterLeadsToIt) {
  for (const char *zone : {"z", ""}) {
    SCOPED_TRACE(zone);
    RouterScript script;
    script.writeZoneFile = true;
    script.zone = zone;
    FakeRouter router(script);
    Outcome out = start({"-sr_zone", zone}, &router);
    // The same exchange as for a launched plug-in, except that here the router is also told the
    // working directory, right after the negotiation.
    EXPECT_TRUE(out.started);
    EXPECT_EQ(out.messages, Lines{});
    EXPECT_EQ(out.router,
              (Lines{kNegotiate, "RECV: SetWorkingDir: working_dir:\"" + std::string(gen_getcwd()) + "\"",
                     "RECV: PersistentService: persistent:0x0", "RECV: RequestServiceRouterDisconnect: "}));
  }
}

TEST_F(Startup, TheZoneFilesLockIsFreeWhileTheNegotiationWaits) {
  RouterScript script;
  script.writeZoneFile = true;
  script.zone = "z";
  // While the plug-in waits for its id, the router tries the lock without waiting, then gives the id.
  script.sendPluginId = false;
  // Runs at the moment when the proxy is still inside startup(), waiting for its id. A wait of 0
  // makes the attempt return at once, so a lock still held is reported as held instead of stalling
  // both sides.
  script.afterPluginId = [](FakeRouter_Impl *group, uint32_t id) {
    char *path = serviceRouterFileName("z");
    gen_lock *lock = nullptr;
    bool free = gen_lockfile(path, &lock, 0, 60, nullptr);
    if (free)
      gen_unlockfile(lock);
    gen_free_fn(path);
    // The result is written to the router's log with the RECV prefix, because start() keeps only
    // lines that contain it.
    group->receiveLog->logStart(group);
    group->receiveLog->append(free ? "RECV: lock free\n" : "RECV: lock held\n");
    group->receiveLog->logEnd(group);
    // The script withheld the id, so it has to be sent here; without it the start-up would have no
    // answer to its wait.
    group->send_PluginId(id, true, nullptr, nullptr);
  };
  FakeRouter router(script);
  Outcome out = start({"-sr_zone", "z"}, &router);
  EXPECT_TRUE(out.started);
  EXPECT_EQ(lines_with(out.router, "RECV: lock"), Lines{"RECV: lock free"});
}

TEST_F(Startup, AZoneFileThatNamesNoLiveRouterOfThisUserIsIgnored) {
  // The port belongs to a running router, so a refusal must come from the pid in the file and not
  // from a failed connection.
  FakeRouter router(RouterScript{});
  struct Case {
    const char *what;
    // The value -2 is a marker, replaced below by the pid of a forked child. Without root rights
    // pid 1 serves, as it belongs to root.
    int pid;
  } cases[] = {{"a dead router", dead_pid()}, {"a process of another user", getuid() == 0 ? -2 : 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    int pid = c.pid;
    pid_t foreign = -1;
    if (pid == -2) {
      // Running as root: a process of user nobody.
      foreign = fork();
      // The child gives up root and then sleeps, which keeps a live pid of another user. It leaves
      // through _exit so that it doesn't run the test program's own exit handlers.
      if (foreign == 0) {
        if (setuid(65534) == 0)
          pause();
        _exit(0);
      }
      pid = foreign;
      // Gives the child 20 ms to change its user. Until then it still runs as root, like this
      // test, and would count as a process of the same user.
      usleep(20000);
    }
    write_zone_file(zoneFile("z"), router.port(), pid);
    Outcome out = start({"-sr_zone", "z"}, nullptr);
    EXPECT_FALSE(out.started);
    EXPECT_EQ(out.messages, (Lines{kLaunch, "warning: Unable to launch service router."}));
    // The guard matters: foreign stays -1 when no child was made, and kill with -1 would signal
    // every process this user may signal.
    if (foreign > 0) {
      kill(foreign, SIGKILL);
      waitpid(foreign, nullptr, 0);
    }
  }
}

TEST_F(Startup, AZoneFileOrDirectoryAnotherUserCouldWriteIsIgnored) {
  const Lines ignored = {kLaunch, "warning: Unable to launch service router."};
  struct Case {
    const char *what;
    bool asRoot;
    // Changes one property of a zone file that is otherwise valid and names a live router. The
    // link case moves the real file aside and links to it, so content and owner stay as they were.
    void (*spoil)(const std::string &dir, const std::string &file);
    Lines messages;
  } cases[] = {
      {"a file others may write", false,
       [](const std::string &, const std::string &f) { chmod(f.c_str(), 0666); }, ignored},
      // The lock files live in the directory too: nothing is done in it.
      {"a directory others may write",
       false,
       [](const std::string &d, const std::string &) { chmod(d.c_str(), 0777); },
       {"error: Unable to lock service router file."}},
      {"a file of another user", true,
       [](const std::string &, const std::string &f) { ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0); },
       ignored},
      {"a link to a file", false,
       [](const std::string &, const std::string &f) {
         std::string real = f + ".real";
         rename(f.c_str(), real.c_str());
         ASSERT_EQ(symlink(real.c_str(), f.c_str()), 0);
       },
       ignored},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Giving a file to another user takes root rights, so the case is passed over for ordinary
    // users.
    if (c.asRoot && getuid() != 0)
      continue;
    RouterScript script;
    script.writeZoneFile = true;
    script.zone = "z";
    script.lifetimeMs = 2000;
    FakeRouter router(script);
    // Must follow the making of the router, since chmod, chown and rename need the file it has
    // written.
    c.spoil(zoneDir(), zoneFile("z"));
    Outcome out = start({"-sr_zone", "z"}, nullptr);
    EXPECT_FALSE(out.started);
    EXPECT_EQ(out.messages, c.messages);
    // Undoes the 0777 case; otherwise the later cases would fail on the directory and never reach
    // their own check.
    chmod(zoneDir().c_str(), 0700);
  }
}

TEST_F(Startup, ALockHeldElsewhereFailsTheStartUp) {
  // With no waiting time the start-up gives up at once on a lock that is taken.
  ScopedHook<int> wait(serviceRouterLockWaitSeconds, 0);
  mkdir(zoneDir().c_str(), 0700);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    gen_lock *lock = nullptr;
    // The lock is taken in another process, as a second plug-in or a router would hold it. The
    // byte tells the parent whether that worked, and pause() then keeps the lock until the kill.
    bool taken = gen_acquire_lockfile(zoneFile("z").c_str(), &lock, 0, 60);
    char byte = taken ? 1 : 0;
    ssize_t n = write(ready[1], &byte, 1);
    (void)n;
    pause();
    _exit(0);
  }
  char byte = 0;
  // Blocks until the child has reported, so the start-up can't run before the lock is held.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 1);
  Outcome out = start({"-sr_zone", "z"}, nullptr);
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_FALSE(out.started);
  EXPECT_EQ(out.messages, Lines{"error: Unable to lock service router file."});
}

TEST_F(Startup, AProgramThatDidNotEnableTheClientNeverConnects) {
  FakeRouter router(RouterScript{});
  enableServiceRouterClient(false);
  // The port is that of a live router, so the failure comes from the disabled client and not from
  // a missing router.
  Outcome out = start({"-connect_servicerouter", std::to_string(router.port())}, nullptr);
  EXPECT_FALSE(out.started);
  EXPECT_EQ(out.messages, Lines{"error: service router client not enabled in this program"});
}

}  // namespace
