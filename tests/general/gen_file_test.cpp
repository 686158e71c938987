/*
 * Exercises the file layer on real files in a fresh temporary tree: status records, opens and
 * their inheritance, memory maps, copies, checked reads and writes, and path resolution. The
 * fixture's tree_ creates the input, the call under test works on it, and static FileTree calls
 * read the outcome back from disk. MapTest adds a three-page file with known letters. A test that
 * changes the umask or the working directory puts it back itself, and the file size limit is set
 * in a child process.
 */
#include "general/gen_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "gen_file_tree.h"
#include "general/gen_core.h"
#include "general/gen_viewpath.h"

namespace {

// This is 0x140000000, whose low 32 bits are 0x40000000, so a size cut to 32 bits would show as 1
// GiB. The typed 5 is needed because the shift overflows an int.
constexpr int64_t kFiveGiB = int64_t{5} << 30;

// fd must be open, because fcntl answers -1 for a bad one and that has the flag bit set too.
bool close_on_exec(int fd) { return (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0; }

using FileLayerTest = FileTreeTest;

TEST_F(FileLayerTest, StatFillsTheRecordAndZeroesItAfterAFailure) {
  std::string file = tree_.write("f", "hello", 0640);
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  gen_stat_rec status;
  ASSERT_EQ(gen_stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.size, 5u);
  EXPECT_EQ(status.size64, 5);
  EXPECT_EQ(status.mode & 07777, 0640u);
  EXPECT_TRUE(S_ISREG(status.mode));
  EXPECT_EQ(status.mtime, static_cast<int64_t>(info.st_mtime));
  EXPECT_EQ(status.ino, static_cast<uint64_t>(info.st_ino));
  EXPECT_EQ(status.dev, static_cast<uint64_t>(info.st_dev));

  int fd = open(file.c_str(), O_RDONLY);
  gen_stat_rec by_fd;
  ASSERT_EQ(gen_fstat(fd, &by_fd), 0);
  close(fd);
  EXPECT_EQ(by_fd.ino, status.ino);
  EXPECT_EQ(by_fd.size64, 5);

  // Junk in every byte first, so that the zeros checked below must come from the failed call.
  memset(&status, 0x5a, sizeof status);
  EXPECT_EQ(gen_stat(tree_.path("missing").c_str(), &status), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(status.size64, 0);
  EXPECT_EQ(status.mode, 0u);
  EXPECT_EQ(gen_file_size64(tree_.path("missing").c_str()), -1);
  EXPECT_EQ(gen_stat(nullptr, &status), -1);
}

// A sparse file of 5 GiB: every status form reports its full size (no ERANGE), the record's 32-bit
// field its low bits, and 64-bit positions reach past 4 GiB.
TEST_F(FileLayerTest, FilesOfFourGiBAndMoreAreExaminedAndPositioned) {
  std::string file = tree_.write("big", "");
  int fd = open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Extends the empty file without writing data, so the 5 GiB take next to no disk space.
  if (ftruncate(fd, kFiveGiB) != 0) {
    close(fd);
    GTEST_SKIP() << "sparse files are not supported here";
  }
  close(fd);

  gen_stat_rec status;
  ASSERT_EQ(gen_stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.size64, kFiveGiB);
  EXPECT_EQ(status.size, static_cast<uint32_t>(kFiveGiB & 0xffffffff));
  ASSERT_EQ(gen_stat_raw(file.c_str(), &status), 0);
  EXPECT_EQ(status.size64, kFiveGiB);
  ASSERT_EQ(gen_vp_stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.size64, kFiveGiB);
  EXPECT_EQ(gen_file_size64(file.c_str()), kFiveGiB);

  FILE *stream = gen_fopen(file.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  // The last byte lies in the hole and reads as 0; the read after it must hit the end.
  ASSERT_EQ(gen_fseek64(stream, kFiveGiB - 1, SEEK_SET), 0);
  EXPECT_EQ(gen_ftell64(stream), kFiveGiB - 1);
  EXPECT_EQ(fgetc(stream), 0);
  EXPECT_EQ(fgetc(stream), EOF);
  fclose(stream);

  fd = gen_open(file.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(gen_lseek64(fd, 0, SEEK_END), kFiveGiB);
  close(fd);
}

TEST_F(FileLayerTest, OpensAreCloseOnExecAndReopensKeepInheritance) {
  std::string file = tree_.path("out");
  int fd = gen_creat(file.c_str(), 0644);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(close_on_exec(fd));
  ASSERT_EQ(write(fd, "abc", 3), 3);
  close(fd);

  fd = gen_open(file.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(close_on_exec(fd));
  close(fd);
  fd = gen_open_plain(file.c_str(), O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(close_on_exec(fd));
  close(fd);

  // Text-mode and commit letters of other platforms are accepted and dropped.
  FILE *stream = gen_fopen(file.c_str(), "rtc");
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(close_on_exec(fileno(stream)));
  gen_set_inheritable(stream, true);
  EXPECT_FALSE(close_on_exec(fileno(stream)));
  gen_set_inheritable(stream, false);
  EXPECT_TRUE(close_on_exec(fileno(stream)));
  char text[4] = {};
  EXPECT_EQ(fread(text, 1, 3, stream), 3u);
  EXPECT_STREQ(text, "abc");

  // A reopened stream keeps its inheritance (standard streams stay inheritable).
  stream = gen_freopen(file.c_str(), "rb", stream);
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(close_on_exec(fileno(stream)));
  gen_set_inheritable(stream, true);
  // Opens set the flag, so finding it clear after this reopen shows that the state was carried
  // over from the old stream.
  stream = gen_freopen(file.c_str(), "r", stream);
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(close_on_exec(fileno(stream)));
  fclose(stream);
  gen_set_inheritable(nullptr, true);

  EXPECT_EQ(gen_fopen(file.c_str(), "q"), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(gen_fopen(nullptr, "r"), nullptr);
  EXPECT_EQ(gen_open(nullptr, O_RDONLY, 0), -1);
  EXPECT_EQ(gen_creat(nullptr, 0644), -1);
  EXPECT_EQ(gen_fopen_plain(tree_.path("missing").c_str(), "r"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(FileLayerTest, CreatKeepsOnlyReadAndWriteBits) {
  // With no mask, the bits missing from the file are those gen_creat dropped: 04777 leaves 0666.
  // The old mask returns before the assertion, which could leave the test early.
  mode_t old = umask(0);
  int fd = gen_creat(tree_.path("x").c_str(), 04777);
  umask(old);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(FileTree::mode(tree_.path("x")), 0666u);
}

// Supplies a file of three mapping units whose byte at position i is the letter 'a' + i % 26, so
// that mapped content can be checked by its offset.
class MapTest : public FileLayerTest {
protected:
  void SetUp() override {
    FileLayerTest::SetUp();
    page_ = gen_mmap_granularity();
    content_.resize(page_ * 3);
    for (size_t i = 0; i < content_.size(); ++i)
      content_[i] = static_cast<char>('a' + i % 26);
    file_ = tree_.write("map", content_);
  }
  size_t page_ = 0;
  std::string content_;
  std::string file_;
};

TEST_F(MapTest, WindowStartsAtTheGranularityAndTheResultAtTheOffset) {
  EXPECT_EQ(page_, static_cast<size_t>(sysconf(_SC_PAGESIZE)));
  // An offset need not be aligned: the map itself begins at page_, and the returned pointer lies
  // 100 bytes in. The size counts those bytes too, 100 + 50 = 150.
  const int64_t offset = static_cast<int64_t>(page_) + 100;
  gen_mmap *map = nullptr;
  char *p = static_cast<char *>(gen_mmap_file(file_.c_str(), 50, offset, true, false, &map));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(map->address) % page_, 0u);
  EXPECT_EQ(p, static_cast<char *>(map->address) + 100);
  EXPECT_EQ(map->size, 150u);
  EXPECT_EQ(std::string(p, 50), content_.substr(static_cast<size_t>(offset), 50));
  EXPECT_EQ(gen_munmap(map), 0);

  // Length 0 maps to the end of the file.
  p = static_cast<char *>(gen_mmap_file(file_.c_str(), 0, offset, true, false, &map));
  ASSERT_NE(p, nullptr);
  // The window starts one page in, so two of the three pages remain.
  EXPECT_EQ(map->size, content_.size() - page_);
  EXPECT_EQ(p[content_.size() - static_cast<size_t>(offset) - 1], content_.back());
  EXPECT_EQ(gen_munmap(map), 0);
}

TEST_F(MapTest, SharedWritesReachTheFileAndCopyOnWriteOnesDoNot) {
  gen_mmap *map = nullptr;
  // The two flags are read-only and copy-on-write: false, false gives a shared writable map, and
  // true, true one that can be written without changing the file.
  char *p = static_cast<char *>(gen_mmap_file(file_.c_str(), 10, 0, false, false, &map));
  ASSERT_NE(p, nullptr);
  p[0] = 'X';
  EXPECT_EQ(gen_munmap(map), 0);
  EXPECT_EQ(FileTree::read(file_)[0], 'X');

  p = static_cast<char *>(gen_mmap_file(file_.c_str(), 10, 0, true, true, &map));
  ASSERT_NE(p, nullptr);
  p[1] = 'Y';
  EXPECT_EQ(gen_munmap(map), 0);
  EXPECT_EQ(FileTree::read(file_)[1], 'b');
}

TEST_F(MapTest, MappingPastTheEndGrowsAWritableFileAndFailsReadOnly) {
  const size_t size = content_.size();
  // A non-null start value proves that the failing call clears the pointer itself.
  gen_mmap *map = reinterpret_cast<gen_mmap *>(1);
  EXPECT_EQ(gen_mmap_file(file_.c_str(), page_, static_cast<int64_t>(size), true, false, &map), nullptr);
  EXPECT_EQ(map, nullptr);
  EXPECT_EQ(errno, EINVAL);

  // The window begins exactly at the end of the file, so a writable map first has to lengthen the
  // file by a page; touching pages past the end would otherwise raise SIGBUS.
  char *p = static_cast<char *>(
      gen_mmap_file(file_.c_str(), page_, static_cast<int64_t>(size), false, false, &map));
  ASSERT_NE(p, nullptr);
  p[page_ - 1] = 'Z';
  EXPECT_EQ(gen_munmap(map), 0);
  std::string now = FileTree::read(file_);
  ASSERT_EQ(now.size(), size + page_);
  EXPECT_EQ(now.back(), 'Z');
}

TEST_F(MapTest, InvalidArgumentsGiveNullAndNoRecord) {
  gen_mmap *map = reinterpret_cast<gen_mmap *>(1);
  EXPECT_EQ(gen_mmap_handle(-1, 10, 0, true, false, &map), nullptr);
  EXPECT_EQ(map, nullptr);
  map = reinterpret_cast<gen_mmap *>(1);
  EXPECT_EQ(gen_mmap_file(tree_.path("missing").c_str(), 10, 0, true, false, &map), nullptr);
  EXPECT_EQ(map, nullptr);
  EXPECT_EQ(gen_mmap_file(file_.c_str(), 10, -1, true, false, &map), nullptr);
  EXPECT_EQ(gen_munmap(nullptr), -1);
}

TEST_F(FileLayerTest, CopyFileCopiesContentAndMode) {
  // The differing last byte shows that the copy reaches the end. The existing target takes both
  // the new content and the mode, 0600 becoming 0750.
  std::string big(20000, 'q');
  big[19999] = 'e';
  std::string from = tree_.write("from", big, 0750);
  std::string to = tree_.write("to", "old content that is longer", 0600);
  ASSERT_EQ(gen_copy_file(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(FileTree::read(to), big);
  EXPECT_EQ(FileTree::mode(to), 0750u);
}

// A read error in the middle of the copy (reading page 0 of the process memory fails with EIO) is a
// failure and leaves no partial target.
TEST_F(FileLayerTest, CopyFileFailsOnAReadErrorAndRemovesThePartialTarget) {
  std::string to = tree_.path("to");
  // Cleared so that a nonzero value afterwards comes from this call.
  errno = 0;
  EXPECT_EQ(gen_copy_file("/proc/self/mem", to.c_str()), -1);
  EXPECT_NE(errno, 0);
  EXPECT_FALSE(FileTree::exists(to));

  EXPECT_EQ(gen_copy_file(tree_.path("missing").c_str(), to.c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(FileTree::exists(to));
  EXPECT_EQ(gen_copy_file(tree_.root().c_str(), to.c_str()), -1);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(FileTree::exists(to));
}

// A write error in the middle of the copy (the file size limit of a child process) is a failure and
// leaves no partial target.
TEST_F(FileLayerTest, CopyFileFailsOnAWriteErrorAndRemovesThePartialTarget) {
  std::string from = tree_.write("from", std::string(50000, 'w'));
  std::string to = tree_.path("to");
  // Runs in a child process, since the lowered limit would otherwise stay for later tests. The
  // 50000 bytes pass the limit of 20000 midway. The exit code tells what went wrong: 1 for the
  // result, 2 for errno, 3 for a target left behind.
  EXPECT_EXIT(
      {
        signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 20000;
        setrlimit(RLIMIT_FSIZE, &limit);
        errno = 0;
        int result = gen_copy_file(from.c_str(), to.c_str());
        int code = result != -1 ? 1 : errno != EFBIG ? 2 : access(to.c_str(), F_OK) == 0 ? 3 : 0;
        _exit(code);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_FALSE(FileTree::exists(to));
}

TEST_F(FileLayerTest, CopyFileOntoItselfKeepsTheData) {
  std::string file = tree_.write("self", "precious");
  // The alias has another path but is the same file, so comparing names is not enough; opening the
  // target with truncation would empty the source before it is read.
  std::string link = tree_.symlink(file, "alias");
  EXPECT_EQ(gen_copy_file(file.c_str(), file.c_str()), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(gen_copy_file(file.c_str(), link.c_str()), -1);
  EXPECT_EQ(FileTree::read(file), "precious");
}

TEST_F(FileLayerTest, SafeReadsAndWrites64) {
  std::string file = tree_.path("data");
  FILE *stream = fopen(file.c_str(), "w+b");
  ASSERT_NE(stream, nullptr);
  const char text[] = "0123456789";
  // The result counts items, not bytes: five items of two bytes give 5.
  EXPECT_EQ(gen_safe_fwrite64("data", text, 2, 5, stream), 5);
  rewind(stream);
  char back[10] = {};
  EXPECT_EQ(gen_safe_fread64("data", back, 2, 5, stream), 5);
  EXPECT_EQ(memcmp(back, text, 10), 0);
  EXPECT_EQ(gen_safe_fread64("data", nullptr, 1, 1, stream), -1);

  testing::internal::CaptureStderr();
  // All ten bytes are read by now, so the end of the file gives 0 and a message, while the null
  // buffer above gave -1.
  EXPECT_EQ(gen_safe_fread64("data", back, 1, 1, stream), 0);
  std::string message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("Error reading from 'data'"), std::string::npos);
  fclose(stream);
}

TEST_F(FileLayerTest, RealpathBufGivesTheFullPathCut) {
  char buffer[1024];
  EXPECT_EQ(gen_realpath_buf("x", nullptr), nullptr);
  EXPECT_EQ(gen_realpath_buf(nullptr, buffer), nullptr);
  char *cwd = getcwd(nullptr, 0);
  // The relative path is resolved against the working directory, and sub/x need not exist.
  ASSERT_EQ(gen_chdir_raw(tree_.root().c_str()), 0);
  EXPECT_EQ(gen_realpath_buf("sub/x", buffer), buffer);
  EXPECT_EQ(std::string(buffer), tree_.path("sub/x"));
  // Goes back before the fixture removes the tree.
  ASSERT_EQ(gen_chdir_raw(cwd), 0);
  free(cwd);
  std::string longer = "/" + std::string(2000, 'a');
  // The call takes no length. The 2001 characters are cut to 1023 plus the terminator, which is
  // the size of the buffer here.
  gen_realpath_buf(longer.c_str(), buffer);
  EXPECT_EQ(strlen(buffer), 1023u);
}

}  // namespace
