/*
 * Drives a select-like wait on pipes and a loopback socket. A set is reset, filled with
 * descriptors and a mask of readiness kinds, passed to gen_select_wait, and then asked through
 * gen_select_isset which of the requested kinds were ready. The wait returns how many were ready,
 * 0 on time-out, or -1 with errno set. The lists survive a wait, so the same set can wait again,
 * and a reset empties them but keeps their capacity.
 */
#include "general/gen_select.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace {

// A set that is released at the end of the test.
struct Set {
  // The fields are zeroed before gen_select_reset runs, because that call serves both as first
  // set-up and as the way to empty a used set.
  gen_select_set set{};
  Set() { gen_select_reset(&set); }
  ~Set() { gen_select_free(&set); }
};

// Owns both ends, so it must not be copied: each copy would close the same numbers. An end that
// was never opened stays -1 and is skipped.
struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe2(fd, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0)
        close(f);
  }
  int read_end() const { return fd[0]; }
  int write_end() const { return fd[1]; }
};

// Turns the wait into a poll. Tests pass the address of a local copy, which leaves this value
// untouched.
const struct timeval no_wait = {0, 0};

TEST(GenSelect, HashPlacesDescriptors) {
  // The low four bits choose one of 16 buckets: 0xffdaeb75 ends in 5, so descriptor 100 goes to
  // bucket 5.
  EXPECT_EQ(gen_select_hash(100), 0xffdaeb75u);
  EXPECT_EQ(gen_select_hash(100) & 15, 5u);
  EXPECT_EQ(gen_select_hash(1), 0x62baf5a0u);
  EXPECT_EQ(gen_select_hash(1) & 15, 0u);
}

TEST(GenSelect, ListsGrowByDoublingAndAreReused) {
  Set s;
  EXPECT_EQ(s.set.read.capacity, 64u);
  for (int i = 0; i < 100; ++i)
    gen_select_add(i, &s.set, GEN_SELECT_READ);
  EXPECT_EQ(s.set.read.count, 100u);
  EXPECT_EQ(s.set.read.capacity, 128u);
  EXPECT_EQ(s.set.write.count, 0u);
  // One more than the highest number, like the first argument of select: 0 to 99 give 100. The
  // numbers need not be open, since this test never waits.
  EXPECT_EQ(s.set.socket_count, 100);
  gen_select_reset(&s.set);
  EXPECT_EQ(s.set.read.count, 0u);
  EXPECT_EQ(s.set.read.capacity, 128u);
  EXPECT_EQ(s.set.socket_count, 0);
}

TEST(GenSelect, ReadinessKindsAreReportedPerDescriptor) {
  Pipe p;
  Set s;
  gen_select_add(p.read_end(), &s.set, GEN_SELECT_READ | GEN_SELECT_WRITE);
  gen_select_add(p.write_end(), &s.set, GEN_SELECT_READ | GEN_SELECT_WRITE);
  struct timeval t = no_wait;
  // An empty pipe cannot be read but has room for writing, so only the write end is ready. Mask 3
  // asks for reading and writing and gets back 2, the write bit.
  EXPECT_EQ(gen_select_wait(&s.set, &t), 1);
  EXPECT_EQ(gen_select_isset(p.write_end(), &s.set, 3), 2u);
  EXPECT_EQ(gen_select_isset(p.write_end(), &s.set, GEN_SELECT_READ), 0u);
  EXPECT_EQ(gen_select_isset(p.read_end(), &s.set, 7), 0u);

  ASSERT_EQ(write(p.write_end(), "x", 1), 1);
  gen_select_reset(&s.set);
  gen_select_add(p.read_end(), &s.set, GEN_SELECT_READ);
  gen_select_add(p.read_end(), &s.set, GEN_SELECT_READ);  // listed twice, counted once
  gen_select_add(p.write_end(), &s.set, GEN_SELECT_WRITE);
  EXPECT_EQ(gen_select_wait(&s.set, &t), 2);
  EXPECT_EQ(gen_select_isset(p.read_end(), &s.set, 7), 1u);
  EXPECT_EQ(gen_select_isset(p.write_end(), &s.set, 7), 2u);
}

TEST(GenSelect, TimeOutLeavesNothingSet) {
  Pipe p;
  ASSERT_EQ(write(p.write_end(), "x", 1), 1);
  Set s;
  gen_select_add(p.read_end(), &s.set, GEN_SELECT_READ);
  struct timeval t = no_wait;
  ASSERT_EQ(gen_select_wait(&s.set, &t), 1);
  char c;
  // Taking the only byte empties the pipe, so the next wait has to run out its 20 ms.
  ASSERT_EQ(read(p.read_end(), &c, 1), 1);
  // The same lists wait again; the earlier answer must not survive.
  t = {0, 20000};
  EXPECT_EQ(gen_select_wait(&s.set, &t), 0);
  EXPECT_EQ(gen_select_isset(p.read_end(), &s.set, 7), 0u);
}

TEST(GenSelect, EmptySetSleeps) {
  Set s;
  struct timespec before, after;
  clock_gettime(CLOCK_MONOTONIC, &before);
  struct timeval t = {0, 60000};
  EXPECT_EQ(gen_select_wait(&s.set, &t), 0);
  clock_gettime(CLOCK_MONOTONIC, &after);
  // The nanosecond part may be negative and is made up by the seconds: from 1.98 s to 2.04 s is
  // 1000 - 940 = 60 ms.
  long elapsed_ms = (after.tv_sec - before.tv_sec) * 1000 + (after.tv_nsec - before.tv_nsec) / 1000000;
  EXPECT_GE(elapsed_ms, 60);
}

// As with select, a single closed descriptor fails the whole call rather than being reported as
// ready.
TEST(GenSelect, ClosedDescriptorFailsTheWait) {
  int fd[2];
  ASSERT_EQ(pipe(fd), 0);
  close(fd[0]);
  close(fd[1]);
  Set s;
  gen_select_add(fd[0], &s.set, GEN_SELECT_READ);
  struct timeval t = no_wait;
  errno = 0;
  EXPECT_EQ(gen_select_wait(&s.set, &t), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(gen_select_isset(fd[0], &s.set, 7), 0u);
}

// Finds a free descriptor number at or above 1024, raising the soft limit when needed.
int high_descriptor() {
  // The limit is one above the highest usable number, so descriptor 1500 needs 1501.
  const rlim_t wanted = 1500 + 1;
  struct rlimit lim;
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0)
    return -1;
  if (lim.rlim_cur < wanted) {
    if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < wanted)
      return -1;
    lim.rlim_cur = wanted;
    if (setrlimit(RLIMIT_NOFILE, &lim) != 0)
      return -1;
  }
  // F_GETFD fails for a number that is not open, so -1 here means that 1500 is free.
  return fcntl(1500, F_GETFD) == -1 ? 1500 : -1;
}

TEST(GenSelect, ManyDescriptorsIncludingOneAbove1024) {
  int high = high_descriptor();
  if (high < 0)
    GTEST_SKIP() << "cannot use a descriptor numbered 1500";
  std::vector<Pipe> pipes(40);
  // Number 1500 lies beyond the 1024 that an fd_set holds. The duplicate takes the place of the
  // first read end, whose old number is closed, so the Pipe later closes 1500.
  ASSERT_EQ(dup2(pipes[0].read_end(), high), high);
  close(pipes[0].fd[0]);
  pipes[0].fd[0] = high;

  // Every third pipe holds data.
  for (size_t i = 0; i < pipes.size(); i += 3)
    ASSERT_EQ(write(pipes[i].write_end(), "x", 1), 1);
  Set s;
  for (const Pipe &p : pipes) {
    gen_select_add(p.read_end(), &s.set, GEN_SELECT_READ);
    gen_select_add(p.write_end(), &s.set, GEN_SELECT_READ | GEN_SELECT_WRITE);
  }
  EXPECT_EQ(s.set.read.count, 80u);
  EXPECT_EQ(s.set.socket_count, high + 1);
  struct timeval t = no_wait;
  // Rounds up: indexes 0, 3, ... 39 are (40 + 2) / 3 = 14 pipes. With 40 writable ends the wait
  // returns 54.
  int with_data = static_cast<int>((pipes.size() + 2) / 3);
  EXPECT_EQ(gen_select_wait(&s.set, &t), with_data + static_cast<int>(pipes.size()));
  for (size_t i = 0; i < pipes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gen_select_isset(pipes[i].read_end(), &s.set, 7), i % 3 == 0 ? 1u : 0u);
    EXPECT_EQ(gen_select_isset(pipes[i].write_end(), &s.set, 7), 2u);
  }
  EXPECT_EQ(gen_select_isset(high, &s.set, GEN_SELECT_READ), 1u);
  EXPECT_GE(s.set.ready->bucket_count, 64u);  // grew from 16 for the ready entries
}

TEST(GenSelect, UrgentDataIsAnException) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  struct sockaddr_in addr {};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  // The port was left 0, so bind picked a free one; it is read back into addr for connect.
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len), 0);
  int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  int server = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(server, 0);
  ASSERT_EQ(send(client, "!", 1, MSG_OOB | MSG_NOSIGNAL), 1);

  Set s;
  gen_select_add(server, &s.set, GEN_SELECT_EXCEPT);
  // Leaves time for the urgent byte to arrive.
  struct timeval t = {2, 0};
  EXPECT_EQ(gen_select_wait(&s.set, &t), 1);
  EXPECT_EQ(gen_select_isset(server, &s.set, 7), static_cast<unsigned>(GEN_SELECT_EXCEPT));
  close(server);
  close(client);
  close(listener);
}

}  // namespace
