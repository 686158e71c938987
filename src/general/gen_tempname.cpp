/*
 * Makes up names for temporary files and directories and, on request, creates them. Two schemes,
 * one driven by a process-wide counter and one stepping two trailing characters, produce
 * candidates and pass each to a try function, whose answer says whether to keep the name, move to
 * the next or give up. Functions that return only a name use a try that just looks, while the
 * creating ones use an exclusive open or a mkdir. A third way fills in a caller's template with
 * random characters. The chosen temporary directory is cached between calls.
 */
#include "general/gen_tempname.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "general/gen_core.h"
#include "general/gen_dir.h"
#include "general/gen_env.h"
#include "general/gen_file.h"
#include "general/gen_fileops.h"
#include "general/gen_path.h"
#include "general/gen_string.h"
#include "general/gen_viewpath.h"

// The functions here ask for the temporary directory through this pointer, so replacing it moves
// their names elsewhere.
gen_tempdir_fn_t gen_tempdir_fn = gen_tempdir;

namespace {

// 32 digits, so each stands for five bits.
const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
// Only "zb_" is copied into names; the rest reserves room. Seven digits hold the process id and up
// to four the counter, which with the '.' makes 15 characters of the template's 18.
const char kTemplate[] = "zb_XXXXXXXxxxx.yyy";
// A "BUILDER_TEMPORARY_NAME" value is cut so that value + '.' is no longer than the template, which
// keeps every name within gen_temp_name_room.
const size_t kBuilderNameMax = sizeof(kTemplate) - 2;
// Twenty bits, the most that four digits can show.
const uint32_t kCounterMax = 0xfffff;
const int kSeqNames = 36 * 36;
const int kExclusiveAttempts = 3;

// The last value used. It is raised before a "zb_" name is tried, so successive calls in one
// process do not offer the same name again.
uint32_t g_counter;
uint32_t g_test_pid;
char *g_tempdir;

void random_fill(char six[6]);
void (*g_fill)(char six[6]) = random_fill;

uint32_t process_id() { return g_test_pid ? g_test_pid : static_cast<uint32_t>(getpid()); }

// The base text already ends in '.', so "o" and ".o" give the same name. Only one leading dot is
// dropped.
const char *skip_dot(const char *suffix) {
  if (!suffix)
    return "";
  return *suffix == '.' ? suffix + 1 : suffix;
}

bool is_directory(const char *path) { return gen_file_type(path) == 1; }

std::string joined(const char *dir, const char *name) {
  char *path = gen_path_join(dir, name);
  std::string result(path ? path : "");
  gen_free_fn(path);
  return result;
}

size_t last_component(const std::string &path) {
  size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? 0 : sep + 1;
}

// A name is taken when it exists in the view or as a directory entry of any kind (a dangling link
// included).
bool name_taken(const std::string &path) {
  struct stat st;
  // lstat on a free name sets errno; restoring it keeps the probe invisible to callers that report
  // errno.
  int saved = errno;
  bool taken = gen_exists(path.c_str()) || lstat(path.c_str(), &st) == 0;
  errno = saved;
  return taken;
}

int open_exclusive(const char *path) {
  // O_CREAT with O_EXCL fails if the name exists, even as a symbolic link, so success means this
  // call made the file. Only the owner can read or write it.
  return gen_open_plain(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

void random_fill(char six[6]) {
  uint64_t bits = 0;
  // GRND_NONBLOCK returns at once when the random source is not ready; clock and process id are
  // then mixed instead. mix changes on each such call, so two calls within one clock tick still
  // differ.
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    static uint64_t mix;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    mix += 0x9E3779B97F4A7C15ull;
    bits = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 20) ^
           (static_cast<uint64_t>(getpid()) << 40) ^ mix;
  }
  // Uses the low 30 bits, five per character and lowest first: bits = 33 gives "110000".
  for (int i = 0; i < 6; ++i, bits >>= 5)
    six[i] = kDigits[bits & 31];
}

// The new file fd (named path) as a stream opened with mode ("w+" for null); when that fails the
// file is closed and removed, with errno kept.
FILE *stream_or_remove(int fd, const char *mode, const char *path) {
  FILE *stream = fdopen(fd, mode ? mode : "w+");
  if (!stream) {
    int error = errno;
    close(fd);
    gen_unlink_raw(path);
    errno = error;
  }
  return stream;
}

// ---- The "zb_" scheme ----

// One base name: the text up to and including the '.' before the suffix; the counter digits are
// written from `stem` on.
struct Base {
  // For process id 100 in "/tmp" the text up to stem is "/tmp/zb_0000034", so stem is 15; counter
  // 33 then makes it "/tmp/zb_000003411.".
  std::string text;
  size_t stem = 0;
};

struct Names {
  Base base[2];
  bool builder = false;
};

// The answer of a try function: kTaken means the caller now has the name, kExists that somebody
// else does and the next candidate is due, kFailed that trying further is pointless.
enum Outcome { kTaken, kExists, kFailed };

// One requested name: base selects the directory, and done keeps a finished slot from being tried
// again when the search restarts.
struct Slot {
  const char *suffix;
  int base;
  bool wanted;
  bool done;
  std::string name;
};

void init_names(Names &names, const char *dir, const char *dir2) {
  if (const char *value = gen_getenv_nonempty("BUILDER_TEMPORARY_NAME")) {
    std::string leaf(value, std::min(strlen(value), kBuilderNameMax));
    names.builder = true;
    for (int i = 0; i < 2; ++i) {
      Base &b = names.base[i];
      // Without a second directory both bases are the same, so names on one counter differ by
      // suffix alone.
      if (i == 1 && !dir2) {
        b = names.base[0];
        break;
      }
      b.text = joined(i ? dir2 : dir, leaf.c_str());
      if (b.text.empty() || b.text.back() != '.')
        b.text += '.';
      // The counter starts at the leaf itself here, so when "foo." is in use the next candidate
      // replaces it entirely, as in "1.".
      b.stem = last_component(b.text);
    }
    return;
  }
  uint32_t pid = process_id();
  for (int i = 0; i < 2; ++i) {
    Base &b = names.base[i];
    if (i == 1 && !dir2) {
      b = names.base[0];
      break;
    }
    b.text = joined(i ? dir2 : dir, kTemplate);
    b.stem = last_component(b.text) + 3;
    b.text.resize(b.stem);
    // Seven digits cover the 32-bit id; the first carries just the top two bits.
    for (int shift = 30; shift >= 0; shift -= 5)
      b.text += kDigits[(pid >> shift) & 31];
    // The text has no '.' yet. search raises the counter before its first try, and that completes
    // it.
    b.stem = b.text.size();
  }
}

// Drops leading zeros but keeps one digit for 0, so 33 gives "11" and 0 gives "0". Both bases get
// the same digits, and cutting back to stem first removes those of the previous round.
void write_counter(Names &names) {
  std::string digits;
  for (int shift = 15; shift >= 0; shift -= 5) {
    uint32_t digit = (g_counter >> shift) & 31;
    if (digit || !digits.empty() || shift == 0)
      digits += kDigits[digit];
  }
  for (Base &b : names.base) {
    b.text.resize(b.stem);
    b.text += digits;
    b.text += '.';
  }
}

bool raise_counter(Names &names) {
  // Stops at the limit and does not wrap, which bounds the search and keeps the digits within
  // four.
  if (g_counter >= kCounterMax)
    return false;
  ++g_counter;
  write_counter(names);
  return true;
}

// Fills every wanted slot in order; whenever a candidate is taken the counter is raised and the
// unfinished slots are tried again from the first (with `together`, every slot: the names then share
// one counter). False when the counter is exhausted or a try failed outright.
template <typename Try>
bool search(Names &names, Slot *slots, int count, Try try_name, bool together = false) {
  // A name from the environment is tried first without a counter; the other scheme has no complete
  // text until the counter is written.
  if (!names.builder && !raise_counter(names))
    return false;
  for (int i = 0; i < count;) {
    Slot &slot = slots[i];
    if (!slot.wanted || slot.done) {
      ++i;
      continue;
    }
    std::string candidate = names.base[slot.base].text + slot.suffix;
    Outcome outcome = try_name(candidate);
    if (outcome == kTaken) {
      slot.done = true;
      slot.name = candidate;
      ++i;
    } else if (outcome == kFailed || !raise_counter(names)) {
      return false;
    } else {
      // If the first name is free at counter 5 but the second exists, both are tried again at 6.
      // Without this the first would keep 5.
      if (together)
        for (int j = 0; j < count; ++j)
          slots[j].done = false;
      i = 0;
    }
  }
  return true;
}

// Only looks and creates nothing, so the answer holds just for the moment of the check.
Outcome probe_name(const std::string &candidate) { return name_taken(candidate) ? kExists : kTaken; }

// The buffer must have the size gen_temp_name_room gives for the same directory and suffix.
void copy_out(char *buffer, const std::string &name) { memcpy(buffer, name.c_str(), name.size() + 1); }

// Names in dir (and dir2 for the second). A pair asks for the second name without a buffer and
// keeps both names on one counter.
char *make_names(const char *dir, const char *dir2, char *buf1, const char *suffix1, bool pair, char *buf2,
                 const char *suffix2, char *buf3, const char *suffix3) {
  Names names;
  init_names(names, dir, dir2);
  Slot slots[3] = {{skip_dot(suffix1), 0, true, false, {}},
                   {skip_dot(suffix2), 1, pair || buf2, false, {}},
                   {skip_dot(suffix3), 0, buf3 != nullptr, false, {}}};
  if (!search(names, slots, 3, probe_name, pair))
    return nullptr;
  if (buf2)
    copy_out(buf2, slots[1].name);
  if (buf3)
    copy_out(buf3, slots[2].name);
  // Without a buffer the caller gets a heap copy to free; otherwise the result is buf1 itself.
  if (!buf1)
    return gen_strdup(slots[0].name.c_str());
  copy_out(buf1, slots[0].name);
  return buf1;
}

// Directory of near_path ("." for a plain name), or the temporary directory for null.
std::string dir_near(const char *near_path) {
  if (!near_path)
    return gen_tempdir_fn(nullptr);
  char *dir = gen_dirname(near_path);
  std::string result(dir ? dir : ".");
  gen_free_fn(dir);
  return result;
}

// ---- Sequence names ----

char seq_next(char c) { return c == 'z' ? '0' : static_cast<char>(c + 1); }

// Steps the last two characters: the last runs a..z, 0..9 and carries into the one before it.
bool seq_step(std::string &name) {
  // Needs at least two characters, which the "aa" ending of the leaf provides. "az" steps to "a0"
  // and "a9" to "ba"; "99" is the last.
  char &last = name[name.size() - 1];
  char &before = name[name.size() - 2];
  if (last != '9') {
    last = seq_next(last);
    return true;
  }
  if (before == '9')
    return false;
  last = 'a';
  before = seq_next(before);
  return true;
}

template <typename Try> char *seq_search(const char *default_dir, Try try_name) {
  char leaf[16];
  // Uses the low 16 bits of the process id in hex: 70000 is 0x11170 and starts at "zb1170aa". The
  // 1296 endings are the whole supply, and the counter plays no part.
  snprintf(leaf, sizeof leaf, "zb%04Xaa", static_cast<unsigned>(process_id() & 0xffff));
  std::string name = joined(gen_tempdir_fn(default_dir), leaf);
  for (int i = 0; i < kSeqNames; ++i) {
    Outcome outcome = try_name(name);
    if (outcome == kTaken)
      return gen_strdup(name.c_str());
    if (outcome == kFailed || !seq_step(name))
      break;
  }
  return nullptr;
}

}  // namespace

// ---- Temporary directory ----

const char *gen_tempdir(const char *default_dir) {
  // The cache serves only calls without a default. Passing one repeats the search, in which the
  // environment still comes first, and replaces the cached string, so pointers returned earlier
  // become invalid.
  if (g_tempdir && !default_dir)
    return g_tempdir;
  const char *candidates[] = {gen_getenv_nonempty("TMP"), gen_getenv_nonempty("TEMP"),
                              gen_getenv_nonempty("TMPDIR"), default_dir, "/tmp"};
  const char *chosen = ".";
  for (const char *dir : candidates) {
    if (dir && *dir && gen_vp_access_nowrite(dir, R_OK) == 0 && is_directory(dir)) {
      chosen = dir;
      break;
    }
  }
  // Copied before the old string is freed, because default_dir may be that very string.
  char *copy = gen_strdup(chosen);
  gen_free_fn(g_tempdir);
  g_tempdir = copy;
  return g_tempdir;
}

// ---- Names ----

size_t gen_temp_name_room(const char *dir, const char *suffix) {
  // Separator, template, suffix and terminator: "/tmp" with ".o" needs 4 + 1 + 18 + 1 + 1 = 25.
  return (dir ? strlen(dir) : 0) + 1 + strlen(kTemplate) + strlen(skip_dot(suffix)) + 1;
}

char *gen_make_temp_name_ex(const char *dir, char *buf1, const char *suffix1, char *buf2, const char *suffix2,
                            char *buf3, const char *suffix3) {
  return make_names(dir, nullptr, buf1, suffix1, false, buf2, suffix2, buf3, suffix3);
}

char *gen_make_temp_name(const char *default_dir, char *buf1, const char *suffix1, char *buf2,
                         const char *suffix2, char *buf3, const char *suffix3) {
  return gen_make_temp_name_ex(gen_tempdir_fn(default_dir), buf1, suffix1, buf2, suffix2, buf3, suffix3);
}

char *gen_tmpnam(const char *default_dir, char *buf, const char *suffix) {
  return gen_make_temp_name(default_dir, buf, suffix, nullptr, nullptr, nullptr, nullptr);
}

char *gen_make_temp_name_in(const char *path, const char *suffix) {
  std::string dir = dir_near(path);
  return gen_make_temp_name_ex(dir.c_str(), nullptr, suffix, nullptr, nullptr, nullptr, nullptr);
}

// Returns only the first name. The second was checked under the same counter, so the caller can
// form it from dir2, the first name's leaf and suffix2.
char *gen_make_temp_name_pair(const char *default_dir, char *buf1, const char *suffix1, const char *dir2,
                              const char *suffix2) {
  return make_names(gen_tempdir_fn(default_dir), dir2, buf1, suffix1, true, nullptr, suffix2, nullptr,
                    nullptr);
}

char *gen_seq_temp_name(const char *default_dir) { return seq_search(default_dir, probe_name); }

char *gen_make_temp_dir(const char *default_dir, int mode) {
  int error = 0;
  char *made = seq_search(default_dir, [&](const std::string &name) {
    if (name_taken(name))
      return kExists;
    if (gen_mkdir_raw(name.c_str(), mode) == 0)
      return kTaken;
    // Another process may create the name between the check and the mkdir; that just means trying
    // the next one.
    if (errno == EEXIST)
      return kExists;
    error = errno;
    return kFailed;
  });
  // No recorded error means the names ran out, which is reported as EEXIST.
  if (!made)
    errno = error ? error : EEXIST;
  return made;
}

// ---- Atomic creation ----

int gen_create_temp_file_ex(const char *dir, const char *suffix, char **path) {
  // Cleared at the start, so a failure leaves the caller a null path. On success the caller owns
  // both the string and the descriptor.
  if (path)
    *path = nullptr;
  Names names;
  init_names(names, dir, nullptr);
  Slot slot = {skip_dot(suffix), 0, true, false, {}};
  int fd = -1;
  int error = 0;
  bool found = search(names, &slot, 1, [&](const std::string &candidate) {
    // A name seen in a lower view-path node is passed over too; the exclusive open decides the rest.
    if (name_taken(candidate))
      return kExists;
    fd = open_exclusive(candidate.c_str());
    if (fd >= 0)
      return kTaken;
    if (errno == EEXIST)
      return kExists;
    error = errno;
    return kFailed;
  });
  if (!found) {
    errno = error ? error : EEXIST;
    return -1;
  }
  if (path)
    *path = gen_strdup(slot.name.c_str());
  return fd;
}

int gen_create_temp_file_in(const char *near_path, const char *suffix, char **path) {
  std::string dir = dir_near(near_path);
  return gen_create_temp_file_ex(dir.c_str(), suffix, path);
}

FILE *gen_create_temp_stream_in(const char *near_path, const char *suffix, const char *mode, char **path) {
  // The name is fetched even if the caller does not want it, since removing the file after a
  // failed fdopen needs it.
  char *name = nullptr;
  int fd = gen_create_temp_file_in(near_path, suffix, &name);
  if (path)
    *path = nullptr;
  if (fd < 0)
    return nullptr;
  FILE *stream = stream_or_remove(fd, mode, name);
  if (!stream) {
    gen_free_fn(name);
    return nullptr;
  }
  if (path)
    *path = name;
  else
    gen_free_fn(name);
  return stream;
}

// templ must be writable and end in six X's, which are replaced in place by the name created. Null
// or another ending gives EINVAL.
int gen_create_exclusive(char *templ) {
  size_t n = templ ? strlen(templ) : 0;
  if (n < 6 || strcmp(templ + n - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  char *unique = templ + n - 6;
  for (int attempt = 0; attempt < kExclusiveAttempts; ++attempt) {
    memcpy(unique, "XXXXXX", 6);
    g_fill(unique);
    int fd = open_exclusive(templ);
    if (fd >= 0)
      return fd;
    // Only a name collision is worth another random fill; other errors would recur.
    if (errno != EEXIST)
      break;
  }
  int error = errno;
  // Puts the X's back so the caller can use the same template again.
  memcpy(unique, "XXXXXX", 6);
  errno = error;
  return -1;
}

FILE *gen_create_exclusive_stream(char *templ, const char *mode) {
  int fd = gen_create_exclusive(templ);
  if (fd < 0)
    return nullptr;
  FILE *stream = stream_or_remove(fd, mode, templ);
  // Comes after stream_or_remove, which needs the real name in templ to delete the file.
  if (!stream)
    memcpy(templ + strlen(templ) - 6, "XXXXXX", 6);
  return stream;
}

// ---- Test support ----

void gen_tempname_set_pid_for_test(uint32_t pid) { g_test_pid = pid; }
// The next name uses the value after this one: 31 leads to digits "10". Values above the limit are
// lowered to it, which leaves no counter to raise.
void gen_tempname_set_counter_for_test(uint32_t counter) { g_counter = std::min(counter, kCounterMax); }
uint32_t gen_tempname_counter_for_test(void) { return g_counter; }
void gen_tempname_set_unique_fill_for_test(void (*fill)(char six[6])) { g_fill = fill ? fill : random_fill; }

void gen_tempname_reset_for_test(void) {
  gen_free_fn(g_tempdir);
  g_tempdir = nullptr;
  g_counter = 0;
  g_test_pid = 0;
  g_fill = random_fill;
  gen_tempdir_fn = gen_tempdir;
}
