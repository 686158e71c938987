/*
 * Checks how temporary names are chosen and how files, streams and directories are created under
 * them. The fixture pins what a name is built from (directory, process id, counter, environment),
 * so the tests can compare whole paths. A typical test plants a file or link at the name due next
 * and expects the library to move past it. The counter is process-wide state, so the fixture
 * resets it around the test body. The name-only calls reserve nothing, while the create calls for
 * files hand back an open descriptor or stream.
 */
#include "general/gen_tempname.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "gen_file_tree.h"
#include "gen_test_support.h"
#include "general/gen_core.h"
#include "general/gen_viewpath.h"

namespace {

// An ASSERT in a helper returns from the helper alone: after a failed open nothing is written to
// the null stream, but the calling test runs on with the failure recorded.
void plant_file(const std::string &path, const char *content = "planted") {
  FILE *f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr) << path;
  fputs(content, f);
  fclose(f);
}

// Reads at most 256 bytes, ample for the short texts used here. A file that cannot be opened gives
// a marker, which keeps it distinct from an empty file.
std::string read_file(const std::string &path) {
  FILE *f = fopen(path.c_str(), "r");
  if (!f)
    return "(missing)";
  char buffer[256];
  size_t n = fread(buffer, 1, sizeof buffer, f);
  fclose(f);
  return std::string(buffer, n);
}

// lstat looks at the entry itself, so a link without a target still counts as present; stat would
// follow it and fail.
bool exists_entry(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A fresh directory per test, the environment variables that steer names saved and cleared, the
// process id fixed at 1234 and the counter at 0.
class TempNames : public ::testing::Test {
protected:
  // Each value is copied into saved_ before unsetenv, because the pointer from getenv need not
  // survive a change of the environment. The process id is set after the reset, so that the reset
  // cannot undo it.
  void SetUp() override {
    dir_ = tree_.root();
    ASSERT_FALSE(dir_.empty());
    for (const char *name : kVars) {
      const char *value = getenv(name);
      saved_.emplace_back(value ? value : "");
      // Unset and empty variables are saved as the same text; had_ keeps them apart for TearDown.
      had_.push_back(value != nullptr);
      unsetenv(name);
    }
    gen_tempname_reset_for_test();
    gen_tempname_set_pid_for_test(1234);
  }
  void TearDown() override {
    // saved_ and had_ run parallel to kVars, in the same order, so one index serves all three.
    for (size_t i = 0; i < sizeof kVars / sizeof kVars[0]; ++i) {
      if (had_[i])
        setenv(kVars[i], saved_[i].c_str(), 1);
      else
        unsetenv(kVars[i]);
    }
    gen_tempname_reset_for_test();
    gen_vp_test_reset();
  }
  std::string in_dir(const std::string &leaf) const { return dir_ + "/" + leaf; }
  // Passes null for the caller's buffer and for the second and third names, so the library
  // allocates the result and take frees it. A failed call shows up as the text "(null)".
  std::string name_in(const std::string &dir, const char *suffix) {
    return take(gen_make_temp_name_ex(dir.c_str(), nullptr, suffix, nullptr, nullptr, nullptr, nullptr));
  }

  // A variable that a test sets must be listed here, or its value would leak into later tests.
  static constexpr const char *kVars[] = {"TMP", "TEMP", "TMPDIR", "BUILDER_TEMPORARY_NAME", "NVPATH"};
  FileTree tree_;
  std::string dir_;
  std::vector<std::string> saved_;
  std::vector<bool> had_;
};

// The leaf is "zb_", seven base-32 digits (0-9, a-v) of the process id, then the counter in the
// same digits without padding. 1234 = 1*1024 + 6*32 + 18 gives 1, 6, i, padded to 000016i.
TEST_F(TempNames, FirstNameOfProcessAndNextWhenTaken) {
  EXPECT_EQ(name_in(dir_, "tmp"), in_dir("zb_000016i1.tmp"));
  // Going back to 0 makes the planted name the next candidate again, so the call has to step over
  // it to 2.
  gen_tempname_set_counter_for_test(0);
  plant_file(in_dir("zb_000016i1.tmp"));
  EXPECT_EQ(name_in(dir_, "tmp"), in_dir("zb_000016i2.tmp"));
  // Each call raises the process-wide counter; the names are not reserved.
  EXPECT_EQ(name_in(dir_, "tmp"), in_dir("zb_000016i3.tmp"));
  EXPECT_EQ(gen_tempname_counter_for_test(), 3u);
}

TEST_F(TempNames, SuffixWithOrWithoutDot) {
  EXPECT_EQ(name_in(dir_, ".txt"), in_dir("zb_000016i1.txt"));
  gen_tempname_set_counter_for_test(0);
  EXPECT_EQ(name_in(dir_, "txt"), in_dir("zb_000016i1.txt"));
}

TEST_F(TempNames, ProcessIdAndCounterDigits) {
  struct Case {
    // The call raises the counter before using it, so the name shows counter_before + 1. Seven
    // digits of five bits hold 35 bits, enough for a 32-bit process id.
    uint32_t pid, counter_before;
    const char *leaf;
  } cases[] = {
      {1234, 31, "zb_000016i10.x"},         // counter 32
      {1234, 1023, "zb_000016i100.x"},      // counter 1024
      {1234, 0xffffe, "zb_000016ivvvv.x"},  // counter 0xfffff
      {0xffffffffu, 0, "zb_3vvvvvv1.x"},    // the first digit holds the top two bits
      {32, 8, "zb_00000109.x"},             // pid digits 0000010, counter 9
  };
  for (const Case &c : cases) {
    gen_tempname_set_pid_for_test(c.pid);
    gen_tempname_set_counter_for_test(c.counter_before);
    EXPECT_EQ(name_in(dir_, "x"), in_dir(c.leaf)) << c.leaf;
  }
}

TEST_F(TempNames, CounterExhaustionGivesNull) {
  // 0xfffff, written vvvv, is the last usable counter value, so this leaves one candidate, which
  // is then planted. The second call fails although no file with the suffix y exists, because the
  // counter does not wind back.
  gen_tempname_set_counter_for_test(0xffffe);
  plant_file(in_dir("zb_000016ivvvv.x"));
  EXPECT_EQ(name_in(dir_, "x"), "(null)");
  // Exhausted for the rest of the process.
  EXPECT_EQ(name_in(dir_, "y"), "(null)");
}

TEST_F(TempNames, DanglingLinkCountsAsTaken) {
  ASSERT_EQ(symlink((dir_ + "/nowhere").c_str(), in_dir("zb_000016i1.tmp").c_str()), 0);
  EXPECT_EQ(name_in(dir_, "tmp"), in_dir("zb_000016i2.tmp"));
}

TEST_F(TempNames, SeveralNamesShareTheBaseUntilOneIsTaken) {
  // Blocks the second name at counter 1. The .c name is settled by then, so .o and .d go to 2
  // together, and the next call starts at 3.
  plant_file(in_dir("zb_000016i1.o"));
  // The naming call takes no buffer size, so a buffer must have at least the room reported for its
  // directory and suffix.
  std::vector<char> buf2(gen_temp_name_room(dir_.c_str(), "o"));
  std::vector<char> buf3(gen_temp_name_room(dir_.c_str(), "d"));
  std::string first =
      take(gen_make_temp_name_ex(dir_.c_str(), nullptr, "c", buf2.data(), "o", buf3.data(), ".d"));
  // The first name was free at counter 1 and stays; the others move on together.
  EXPECT_EQ(first, in_dir("zb_000016i1.c"));
  EXPECT_EQ(std::string(buf2.data()), in_dir("zb_000016i2.o"));
  EXPECT_EQ(std::string(buf3.data()), in_dir("zb_000016i2.d"));

  // A caller buffer for the first name is filled and returned.
  std::vector<char> buf1(gen_temp_name_room(dir_.c_str(), "c"));
  EXPECT_EQ(gen_make_temp_name_ex(dir_.c_str(), buf1.data(), "c", nullptr, nullptr, nullptr, nullptr),
            buf1.data());
  EXPECT_EQ(std::string(buf1.data()), in_dir("zb_000016i3.c"));
}

TEST_F(TempNames, PairNameIsFreeInBothDirectories) {
  std::string other = in_dir("other");
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  // The .c name is free at counter 1, but its .o partner is taken in the other directory, so the
  // pair moves to 2. The call returns the first name; the second follows from the same base.
  plant_file(other + "/zb_000016i1.o");
  std::string first = take(gen_make_temp_name_pair(dir_.c_str(), nullptr, "c", other.c_str(), "o"));
  ASSERT_EQ(first, dir_ + "/zb_000016i2.c");
  EXPECT_FALSE(exists_entry(other + "/zb_000016i2.o"));
}

TEST_F(TempNames, BuilderTemporaryName) {
  setenv("BUILDER_TEMPORARY_NAME", "build", 1);
  EXPECT_EQ(name_in(dir_, "o"), in_dir("build.o"));
  EXPECT_EQ(gen_tempname_counter_for_test(), 0u) << "the first candidate takes no counter";
  plant_file(in_dir("build.o"));
  // Once build.o exists, the fallback is the bare counter, with neither the builder name nor the
  // zb_ prefix.
  EXPECT_EQ(name_in(dir_, ".o"), in_dir("1.o"));

  setenv("BUILDER_TEMPORARY_NAME", "done.", 1);
  EXPECT_EQ(name_in(dir_, "o"), in_dir("done.o")) << "no second '.'";

  // A pair checks the same base name in the second directory.
  setenv("BUILDER_TEMPORARY_NAME", "pair", 1);
  std::string other = in_dir("other");
  ASSERT_EQ(mkdir(other.c_str(), 0700), 0);
  plant_file(other + "/pair.o");
  // With the counter at 6 the fallback is 7.c: it continues the running counter.
  gen_tempname_set_counter_for_test(6);
  EXPECT_EQ(take(gen_make_temp_name_pair(dir_.c_str(), nullptr, "c", other.c_str(), "o")), in_dir("7.c"));
}

TEST_F(TempNames, LongBuilderNameFitsTheCallerBuffer) {
  setenv("BUILDER_TEMPORARY_NAME", "a_builder_name_longer_than_the_template", 1);
  size_t room = gen_temp_name_room(dir_.c_str(), "obj");
  // Sixteen guard bytes follow the reported room, and the first of them must still be '#' after
  // the call. The builder name is cut to its first 17 characters before the suffix is added.
  std::vector<char> buf(room + 16, '#');
  ASSERT_NE(gen_make_temp_name_ex(dir_.c_str(), buf.data(), "obj", nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(std::string(buf.data()), in_dir("a_builder_name_lo.obj"));
  EXPECT_LE(strlen(buf.data()) + 1, room);
  EXPECT_EQ(buf[room], '#');
}

TEST_F(TempNames, TemporaryDirectoryOrder) {
  std::string tmp = in_dir("tmp"), temp = in_dir("temp"), tmpdir = in_dir("tmpdir"), def = in_dir("def");
  for (const std::string &d : {tmp, temp, tmpdir, def})
    ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
  std::string missing = in_dir("missing"), file = in_dir("a_file");
  plant_file(file);
  // The order is TMP, TEMP, TMPDIR, the caller's default, then /tmp. A value that does not name an
  // existing directory is passed over, such as the missing TMP in the second row and the regular
  // file as TEMP in the third.
  struct Case {
    const char *tmp_value, *temp_value, *tmpdir_value, *default_dir, *want;
  } cases[] = {
      {tmp.c_str(), temp.c_str(), tmpdir.c_str(), def.c_str(), tmp.c_str()},
      {missing.c_str(), temp.c_str(), tmpdir.c_str(), def.c_str(), temp.c_str()},
      {nullptr, file.c_str(), tmpdir.c_str(), def.c_str(), tmpdir.c_str()},
      {"", nullptr, missing.c_str(), def.c_str(), def.c_str()},
      {nullptr, nullptr, nullptr, missing.c_str(), "/tmp"},
  };
  for (const Case &c : cases) {
    const char *values[] = {c.tmp_value, c.temp_value, c.tmpdir_value};
    const char *names[] = {"TMP", "TEMP", "TMPDIR"};
    for (int i = 0; i < 3; ++i) {
      if (values[i])
        setenv(names[i], values[i], 1);
      else
        unsetenv(names[i]);
    }
    EXPECT_STREQ(gen_tempdir(c.default_dir), c.want) << c.want;
  }
  // Without a default the cached answer stays; a default chooses again.
  setenv("TMP", tmp.c_str(), 1);
  // The last row left /tmp as the answer, so the new TMP goes unseen until the next call brings a
  // default.
  EXPECT_STREQ(gen_tempdir(nullptr), "/tmp");
  EXPECT_STREQ(gen_tempdir(def.c_str()), tmp.c_str());
}

const char *fixed_tempdir(const char *) { return "/fixed/dir"; }

TEST_F(TempNames, NamesAskTheHookForTheirDirectory) {
  // The first two calls draw on one counter, hence 1 and 2. A path argument replaces the hook's
  // answer by that path's directory but still takes the next count, 3.
  gen_tempdir_fn = fixed_tempdir;
  EXPECT_EQ(take(gen_tmpnam(nullptr, nullptr, "t")), "/fixed/dir/zb_000016i1.t");
  EXPECT_EQ(take(gen_make_temp_name_in(nullptr, "t")), "/fixed/dir/zb_000016i2.t");
  EXPECT_EQ(take(gen_make_temp_name_in((dir_ + "/some.file").c_str(), "t")), in_dir("zb_000016i3.t"));
  EXPECT_EQ(take(gen_seq_temp_name(nullptr)), "/fixed/dir/zb04D2aa");
}

TEST_F(TempNames, SequenceNames) {
  // A null argument means the temporary directory, so TMP steers these names into dir_. The 04D2
  // in them is 1234 as four hex digits, and two sequence characters follow.
  setenv("TMP", dir_.c_str(), 1);
  EXPECT_EQ(take(gen_seq_temp_name(nullptr)), in_dir("zb04D2aa"));
  plant_file(in_dir("zb04D2aa"));
  EXPECT_EQ(take(gen_seq_temp_name(nullptr)), in_dir("zb04D2ab"));
  // The last character runs a..z, 0..9, then carries.
  const char order[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  // Starts at b because aa is already planted; with ab to a9 taken too, the carry gives ba.
  for (const char *c = order + 1; *c; ++c)
    plant_file(in_dir(std::string("zb04D2a") + *c));
  EXPECT_EQ(take(gen_seq_temp_name(nullptr)), in_dir("zb04D2ba"));
  // Every one of the 1296 names taken: give up.
  for (const char *a = order; *a; ++a)
    for (const char *b = order; *b; ++b)
      if (*a != 'a')
        plant_file(in_dir(std::string("zb04D2") + *a + *b));
  // The loops skip a leading a, whose 36 names exist already, and plant the other 35 * 36 = 1260.
  // gen_make_temp_dir fails on the same full set.
  EXPECT_EQ(take(gen_seq_temp_name(nullptr)), "(null)");
  EXPECT_EQ(take(gen_make_temp_dir(nullptr, 0700)), "(null)");
}

TEST_F(TempNames, MakeTempDirTakesTheNextFreeName) {
  setenv("TMP", dir_.c_str(), 1);
  plant_file(in_dir("zb04D2aa"));
  std::string made = take(gen_make_temp_dir(nullptr, 0700));
  ASSERT_EQ(made, in_dir("zb04D2ab"));
  struct stat st;
  ASSERT_EQ(lstat(made.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The directory made above occupies ab, so this call lands on ac.
  EXPECT_EQ(take(gen_make_temp_dir(nullptr, 0700)), in_dir("zb04D2ac"));
}

TEST_F(TempNames, NameInALowerViewNodeIsTaken) {
  std::string node0 = in_dir("n0"), node1 = in_dir("n1");
  ASSERT_EQ(mkdir(node0.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(node1.c_str(), 0700), 0);
  // node0 stays empty, so a look at that directory alone would settle on counter 1. The files in
  // node1, the second entry of NVPATH, block 1 and 2.
  plant_file(node1 + "/zb_000016i1.tmp");
  plant_file(node1 + "/zb_000016i2.tmp");
  setenv("NVPATH", (node0 + ":" + node1).c_str(), 1);
  gen_vp_test_reset();
  gen_viewpathing(2);
  ASSERT_TRUE(gen_vp_active());
  EXPECT_EQ(name_in(node0, "tmp"), node0 + "/zb_000016i3.tmp");
  // An exclusive create in node0 would succeed at counter 1; getting 3 shows that the create call
  // consults the view as well.
  gen_tempname_set_counter_for_test(0);
  char *path = nullptr;
  int fd = gen_create_temp_file_ex(node0.c_str(), "tmp", &path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(take(path), node0 + "/zb_000016i3.tmp");
  close(fd);
}

// ---- Atomic creation ----

TEST_F(TempNames, CreateTempFileSkipsPlantedFileAndLinks) {
  std::string target = in_dir("target");
  plant_file(target, "secret");
  // Sets the mode explicitly, so that the umask has no say in it. Both mode and content are
  // compared at the end, to show that nothing was done through the link.
  chmod(target.c_str(), 0644);
  plant_file(in_dir("zb_000016i1.tmp"), "first");
  ASSERT_EQ(symlink(target.c_str(), in_dir("zb_000016i2.tmp").c_str()), 0);
  ASSERT_EQ(symlink(in_dir("absent").c_str(), in_dir("zb_000016i3.tmp").c_str()), 0);

  char *path = nullptr;
  int fd = gen_create_temp_file_ex(dir_.c_str(), ".tmp", &path);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(take(path), in_dir("zb_000016i4.tmp"));
  EXPECT_EQ(write(fd, "new", 3), 3);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
  close(fd);

  EXPECT_EQ(read_file(in_dir("zb_000016i1.tmp")), "first");
  EXPECT_EQ(read_file(target), "secret");
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_FALSE(exists_entry(in_dir("absent"))) << "a dangling link's target must not be created";
  EXPECT_EQ(read_file(in_dir("zb_000016i4.tmp")), "new");
}

TEST_F(TempNames, CreateTempFileReportsHardFailure) {
  // A junk pointer shows that failure stores null in path rather than leaving it alone.
  char *path = reinterpret_cast<char *>(1);
  errno = 0;
  EXPECT_EQ(gen_create_temp_file_ex(in_dir("no/such/dir").c_str(), "tmp", &path), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(gen_tempname_counter_for_test(), 1u) << "a missing directory is not retried name by name";

  // The counter already stands at its last value, so no candidate is left and the call reports
  // EEXIST.
  gen_tempname_set_counter_for_test(0xfffff);
  errno = 0;
  EXPECT_EQ(gen_create_temp_file_ex(dir_.c_str(), "tmp", nullptr), -1);
  EXPECT_EQ(errno, EEXIST);
}

TEST_F(TempNames, CreateTempStreamNearAPath) {
  setenv("BUILDER_TEMPORARY_NAME", "script", 1);
  plant_file(in_dir("script.cmd"));
  char *path = nullptr;
  // The file "anything" does not exist; its path just supplies the directory.
  FILE *f = gen_create_temp_stream_in((dir_ + "/anything").c_str(), "cmd", "w+", &path);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(take(path), in_dir("1.cmd"));
  fputs("echo", f);
  fclose(f);
  EXPECT_EQ(read_file(in_dir("1.cmd")), "echo");
  EXPECT_EQ(read_file(in_dir("script.cmd")), "planted");
}

int g_fill_calls;
// Call n writes six copies of the n-th letter, starting with aaaaaa, so the candidates are known
// in advance. It adds no terminator, since the template has its own.
void fill_letters(char six[6]) {
  memset(six, 'a' + g_fill_calls, 6);
  ++g_fill_calls;
}

TEST_F(TempNames, CreateExclusive) {
  g_fill_calls = 0;
  gen_tempname_set_unique_fill_for_test(fill_letters);
  std::string target = in_dir("target");
  plant_file(target, "secret");
  plant_file(in_dir("f_aaaaaa"), "first");
  ASSERT_EQ(symlink(target.c_str(), in_dir("f_bbbbbb").c_str()), 0);

  std::string templ_text = in_dir("f_XXXXXX");
  // The call writes the chosen name into its argument, so the template must be a writable copy
  // with a NUL.
  std::vector<char> templ(templ_text.begin(), templ_text.end());
  templ.push_back('\0');
  int fd = gen_create_exclusive(templ.data());
  ASSERT_GE(fd, 0);
  EXPECT_EQ(std::string(templ.data()), in_dir("f_cccccc"));
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  close(fd);
  EXPECT_EQ(read_file(target), "secret");
  EXPECT_EQ(read_file(in_dir("f_aaaaaa")), "first");

  // Three taken names: the template comes back unchanged.
  g_fill_calls = 0;
  // f_cccccc still exists from the first round, so with the letters restarted at a the three
  // attempts all collide. The template holds that name by now and has to be rebuilt.
  templ.assign(templ_text.begin(), templ_text.end());
  templ.push_back('\0');
  errno = 0;
  EXPECT_EQ(gen_create_exclusive(templ.data()), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(std::string(templ.data()), templ_text);
  EXPECT_EQ(g_fill_calls, 3);

  // Five X's are one short of the six that the filler writes.
  char bad[] = "/tmp/noXXXXX";
  EXPECT_EQ(gen_create_exclusive(bad), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(gen_create_exclusive(nullptr), -1);
}

TEST_F(TempNames, CreateExclusiveStreamWithDefaultFiller) {
  std::string templ_text = in_dir("s_XXXXXX");
  std::vector<char> templ(templ_text.begin(), templ_text.end());
  templ.push_back('\0');
  FILE *f = gen_create_exclusive_stream(templ.data(), "w");
  ASSERT_NE(f, nullptr);
  // The letters cannot be predicted here, so the test checks that the name changed at equal length
  // and then reads the file back through it.
  std::string name(templ.data());
  EXPECT_NE(name, templ_text);
  EXPECT_EQ(name.size(), templ_text.size());
  fputs("data", f);
  fclose(f);
  EXPECT_EQ(read_file(name), "data");
}

}  // namespace
