// Lock files between processes: records, waits, stale locks, hard errors and exit release.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdarg.h>
#include <sys/file.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gen_capture.h"
#include "gen_file_tree.h"
#include "gen_test_support.h"
#include "general/gen_core.h"
#include "general/gen_format.h"
#include "general/gen_lock.h"
#include "general/gen_msg.h"

namespace {

// Walks from the highest byte down, shifting what it has by eight: bytes 2A 01 00 00 give 0x12A,
// or 298. The cast to unsigned char matters where char is signed, since a byte of 0x80 or more
// would otherwise fill the upper bits with ones. The caller must ensure four bytes from at.
uint32_t le32(const std::string &bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i)
    v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Builds a lock file's content: the pid and then the text length, four bytes each with the lowest
// first, then the text and its NUL. The length counts the NUL, so "Disk1f" is stored with length 7
// and the whole record has 15 bytes.
std::string record(uint32_t pid, const std::string &disk) {
  std::string bytes(8, '\0');
  uint32_t n = static_cast<uint32_t>(disk.size() + 1);
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<char>(pid >> (8 * i));
    bytes[4 + i] = static_cast<char>(n >> (8 * i));
  }
  return bytes + disk + std::string(1, '\0');
}

std::string own_disk_text() {
  char text[32];
  // The number is in lower-case hex without leading zeros, so 0x1F gives "Disk1f". At most 4 + 16
  // characters and the NUL are needed, which fits the buffer.
  snprintf(text, sizeof text, "Disk%llx", static_cast<unsigned long long>(gen_get_disk_id()));
  return text;
}

// Dated from time(), the clock the lock's age is read with (the finer gettimeofday can be a
// second ahead of it just after a second begins); the time it was dated from.
time_t make_old(const std::string &path, int seconds) {
  time_t now = time(nullptr);
  struct timeval times[2] = {};
  times[0].tv_sec = now - seconds;
  // Access and modification time are both set, with zero microseconds, so the age is a whole
  // number of seconds.
  times[1] = times[0];
  utimes(path.c_str(), times);
  return now;
}

// A process that has ended and been reaped: its pid is free.
int dead_pid() {
  // The child leaves by _exit, so it doesn't run exit handlers inherited from the test process.
  pid_t pid = fork();
  if (pid == 0)
    _exit(0);
  // Without the wait the child would remain a zombie, and its pid would still look alive to a
  // signal probe.
  waitpid(pid, nullptr, 0);
  return pid;
}

// Runs a shell command line of the test's own making; its exit status.
int shell(const std::string &line) { return system(line.c_str()); }

// Tests lock by the name port.txt, which none of them creates, and inspect the port.lock that
// stands for it.
class LockFiles : public FileTreeTest {
protected:
  std::string port_txt() const { return tree_.path("port.txt"); }
  std::string port_lock() const { return tree_.path("port.lock"); }
};

TEST_F(LockFiles, NamesOfLockFiles) {
  struct Case {
    const char *path, *lock;
  } cases[] = {{"port.txt", "port.lock"}, {"dir/svc", "dir/svc.lock"},           {"a.b/c", "a.b/c.lock"},
               {"dir/", "dir_.lock"},     {"C:\\dir\\", "C:\\dir_.lock"},        {"x:", "x_.lock"},
               {"p.lock", "p.lock"},      {"port.lock._rlock", "port.lock.lock"}};
  for (const Case &c : cases)
    EXPECT_EQ(take(gen_lockfile_name(c.path)), c.lock) << c.path;
  EXPECT_EQ(gen_lockfile_name(""), nullptr);
}

TEST_F(LockFiles, RecordAndHeldFlock) {
  gen_lock *lock = nullptr;
  // Starts at a value that is neither result, so the 0 below proves that the call wrote it.
  uint8_t hard = 9;
  // The third argument is the wait in seconds, where 0 means one try and -1 no limit. The fourth
  // is the age after which a lock may be broken, with -1 for none.
  ASSERT_TRUE(gen_lockfile(port_txt().c_str(), &lock, 0, -1, &hard));
  EXPECT_EQ(hard, 0);
  EXPECT_EQ(std::string(lock->path), port_lock());
  std::string bytes = FileTree::read(port_lock());
  std::string disk = own_disk_text();
  // Fatal, because the reads below index into the record and would run past a shorter one.
  ASSERT_EQ(bytes.size(), 8 + disk.size() + 1);
  EXPECT_EQ(le32(bytes, 0), static_cast<uint32_t>(getpid()));
  EXPECT_EQ(le32(bytes, 4), disk.size() + 1);
  EXPECT_EQ(bytes.substr(8), disk + std::string(1, '\0'));
  // Besides the record, the owner holds a flock on the file: the separate flock program, told not
  // to wait, must fail to get it.
  EXPECT_NE(shell("flock -n '" + port_lock() + "' true"), 0);

  // A second lock in this process waits like any other.
  gen_lock *second = reinterpret_cast<gen_lock *>(1);
  EXPECT_FALSE(gen_lockfile(port_txt().c_str(), &second, 0, 0, &hard));
  // The pointer went in as a non-null dummy, so this shows that a failed call clears it. Losing to
  // another holder isn't a hard error.
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(hard, 0);
  EXPECT_FALSE(gen_lockfile(port_txt().c_str(), &second, 1, -1, &hard));  // about 10 tries of 100 ms
  EXPECT_EQ(hard, 0);

  EXPECT_TRUE(gen_unlockfile(lock));
  EXPECT_FALSE(FileTree::exists(port_lock()));
  EXPECT_FALSE(gen_unlockfile(nullptr));
}

TEST_F(LockFiles, ChildHoldsThenIsKilled) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    gen_lock *lock = nullptr;
    // The answer goes through the pipe only after the attempt, so the parent can't test the lock
    // before the child has it.
    char ok = gen_acquire_lockfile(port_txt().c_str(), &lock, 0, -1) ? 'y' : 'n';
    (void)!write(ready[1], &ok, 1);
    pause();
    _exit(0);
  }
  // With the parent's write end closed, a child that dies early makes the read return 0 instead of
  // blocking forever.
  close(ready[1]);
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  close(ready[0]);
  ASSERT_EQ(ok, 'y');

  gen_lock *lock = nullptr;
  uint8_t hard = 1;
  EXPECT_FALSE(gen_lockfile(port_txt().c_str(), &lock, 0, 0, &hard));
  EXPECT_EQ(hard, 0);
  EXPECT_TRUE(FileTree::exists(port_lock()));

  // SIGKILL can't be caught, so the child runs no cleanup and its lock file stays behind. It must
  // also be reaped before the next attempt, or its pid would still seem to be in use.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // The dead owner's file is broken under the guard and the lock is taken in the same pass.
  ASSERT_TRUE(gen_lockfile(port_txt().c_str(), &lock, 0, -1, &hard));
  EXPECT_EQ(le32(FileTree::read(port_lock()), 0), static_cast<uint32_t>(getpid()));
  // The guard's own file is gone again once the lock has been taken.
  EXPECT_FALSE(FileTree::exists(tree_.path("port.lock.lock")));
  EXPECT_TRUE(gen_unlockfile(lock));
}

TEST_F(LockFiles, HeldByAnotherProgramIsNeverBroken) {
  pid_t holder = fork();
  if (holder == 0) {
    // Gives the holder its own process group, so that kill(-holder) reaches both flock and the
    // sleep it starts. The sleep inherits the locked descriptor and would keep the lock if only
    // flock were killed.
    setpgid(0, 0);
    execlp("flock", "flock", port_lock().c_str(), "sleep", "60", static_cast<char *>(nullptr));
    _exit(127);
  }
  // Until the holder has its flock, a probe of ours succeeds (a loaded machine may take a while;
  // the holder is killed when the test ends).
  bool held = false;
  // Tries for up to 3000 times 10 ms, about 30 seconds. A missing file gives no descriptor and
  // counts as not held; a probe that does get the lock gives it up again at the close.
  for (int i = 0; i < 3000 && !held; ++i) {
    int fd = open(port_lock().c_str(), O_RDONLY);
    held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (fd >= 0)
      close(fd);
    if (!held)
      usleep(10000);
  }
  if (!held) {
    // Cleans up before FAIL, which returns from the test at once.
    kill(-holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    FAIL() << "flock did not take the lock";
  }
  make_old(port_lock(), 3600);
  gen_lock *lock = nullptr;
  uint8_t hard = 1;
  EXPECT_FALSE(gen_lockfile(port_txt().c_str(), &lock, 0, 0, &hard));
  EXPECT_EQ(hard, 0);
  EXPECT_TRUE(FileTree::exists(port_lock()));
  kill(-holder, SIGKILL);
  waitpid(holder, nullptr, 0);
}

TEST_F(LockFiles, StaleFilesLeftOnDisk) {
  std::string disk = own_disk_text();
  // Two rules are at work. A record with this machine's disk text is judged by whether its pid
  // lives: a dead owner is broken at age 0, without a warning. Otherwise only age counts: with a
  // limit of 60, a file aged 120 is broken and one aged 30 is kept, even though the pid recorded
  // for the other machine is alive here. A limit of -1 turns the age rule off.
  struct Case {
    const char *name;
    std::string content;
    int age;    // seconds
    int stale;  // stale_seconds
    bool broken;
    std::string warning;  // "" for none
  } cases[] = {
      {"dead owner, this machine", record(dead_pid(), disk), 0, -1, true, ""},
      {"dead owner, disk text in other case", record(dead_pid(), "DISK" + disk.substr(4)), 0, -1, true, ""},
      {"live owner elsewhere, young", record(getpid(), "Diskfeedbeef"), 30, 60, false, ""},
      {"live owner elsewhere, old", record(getpid(), "Diskfeedbeef"), 120, 60, true,
       "Breaking lock from pid " + std::to_string(getpid()) + ", on " + port_lock() +
           ". It is 120 seconds old.\n"},
      {"live owner here, old, no age limit", record(getpid(), disk), 5000, -1, false, ""},
      {"three bytes, old", "abc", 120, 60, true,
       "Breaking lock on " + port_lock() + ". It is more than 60 seconds old.\n"},
      {"three bytes, young", "abc", 10, 60, false, ""},
      {"three bytes, no age limit", "abc", 5000, -1, false, ""},
      {"no disk text", record(dead_pid(), "").substr(0, 8), 0, -1, false, ""},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    tree_.write("port.lock", c.content);
    // Must follow the write, which would set the file's time back to now.
    time_t dated = make_old(port_lock(), c.age);
    MessageCapture capture;
    gen_lock *lock = nullptr;
    uint8_t hard = 1;
    EXPECT_EQ(gen_lockfile(port_txt().c_str(), &lock, 0, c.stale, &hard), c.broken);
    EXPECT_EQ(hard, 0);
    EXPECT_FALSE(FileTree::exists(tree_.path("port.lock.lock")));
    // A second that began during the call adds one to the age the warning gives.
    std::string age = std::to_string(c.age) + " seconds old";
    // Finds nothing where there is no warning, or where the text gives the limit instead of the
    // age, and those stay as they are. Otherwise, if the clock moved on by one second, "120
    // seconds old" becomes "121 seconds old".
    size_t at = c.warning.find(age);
    if (at != std::string::npos && time(nullptr) != dated)
      c.warning.replace(at, age.size(), std::to_string(c.age + (time(nullptr) - dated)) + " seconds old");
    if (c.warning.empty())
      EXPECT_TRUE(MessageCapture::lines().empty());
    else
      EXPECT_EQ(MessageCapture::lines(), std::vector<std::string>{c.warning});
    if (lock) {
      EXPECT_TRUE(gen_unlockfile(lock));
    }
    // A lock that was kept leaves its file behind, which would otherwise still be there for the
    // next case.
    unlink(port_lock().c_str());
  }
}

TEST_F(LockFiles, GuardHeldElsewhereKeepsTheStaleFile) {
  tree_.write("port.lock", record(dead_pid(), own_disk_text()));
  gen_lock *guard = nullptr;
  // Takes the guard by the name that maps to port.lock.lock, standing in for another process that
  // is just breaking the stale file.
  ASSERT_TRUE(gen_acquire_lockfile(tree_.path("port.lock._rlock").c_str(), &guard, 0, -1));
  EXPECT_TRUE(FileTree::exists(tree_.path("port.lock.lock")));
  pid_t child = fork();
  if (child == 0) {
    gen_lock *lock = nullptr;
    // The exit status is 0 when the lock was refused, the outcome wanted here.
    _exit(gen_acquire_lockfile(port_txt().c_str(), &lock, 0, -1) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);  // not taken while another holds the guard
  EXPECT_TRUE(FileTree::exists(port_lock()));
  EXPECT_TRUE(gen_unlockfile(guard));
  gen_lock *lock = nullptr;
  // The same stale file is broken at the first try once the guard is free, so only the guard held
  // it back.
  EXPECT_TRUE(gen_acquire_lockfile(port_txt().c_str(), &lock, 0, -1));
  EXPECT_TRUE(gen_unlockfile(lock));
}

TEST_F(LockFiles, HardErrorsEvenWithEndlessWait) {
  tree_.write("plain", "x");
  for (const std::string &path : {tree_.path("missing/port.txt"), tree_.path("plain/port.txt")}) {
    SCOPED_TRACE(path);
    gen_lock *lock = nullptr;
    uint8_t hard = 0;
    // The wait is endless, so this call returns only because the error is recognised as one that
    // waiting can't cure: a missing directory, or a plain file used as one.
    EXPECT_FALSE(gen_lockfile(path.c_str(), &lock, -1, -1, &hard));
    EXPECT_EQ(hard, 1);
    EXPECT_EQ(lock, nullptr);
  }
  // Root isn't bound by the permission bits and would get the lock, so the case applies to other
  // users only.
  if (geteuid() != 0) {  // a directory we may not write in
    std::string closed = tree_.mkdir("closed", 0555);
    gen_lock *lock = nullptr;
    uint8_t hard = 0;
    EXPECT_FALSE(gen_lockfile((closed + "/port.txt").c_str(), &lock, -1, -1, &hard));
    EXPECT_EQ(hard, 1);
    chmod(closed.c_str(), 0755);
  }
}

// After fork the child has a copy of the parent's list of held locks. Its release must tell its
// own entries from the inherited ones.
TEST_F(LockFiles, ExitReleasesOnlyThisProcessLocks) {
  gen_lock *parent_lock = nullptr;
  ASSERT_TRUE(gen_acquire_lockfile(port_txt().c_str(), &parent_lock, 0, -1));
  std::string child_txt = tree_.path("child.txt");
  pid_t child = fork();
  if (child == 0) {
    gen_lock *own = nullptr;
    bool taken = gen_acquire_lockfile(child_txt.c_str(), &own, 0, -1);
    bool exists = access(tree_.path("child.lock").c_str(), F_OK) == 0;
    // Called directly because the child leaves through _exit, which runs no exit handlers.
    gen_unlock_all_file_locks();  // what exit runs
    bool gone = access(tree_.path("child.lock").c_str(), F_OK) != 0;
    _exit(taken && exists && gone ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(FileTree::exists(port_lock()));  // the parent's lock survives the child's exit
  // The file's presence isn't enough. Parent and child share the flock through the inherited
  // descriptor, so an explicit unlock in the child would have dropped it for the parent as well.
  EXPECT_NE(shell("flock -n '" + port_lock() + "' true"), 0);
  EXPECT_TRUE(gen_unlockfile(parent_lock));
}

}  // namespace
