/*
 * Turns exits requested through the general library into aborts, which libFuzzer reports as
 * crashes, and prints only its fatal and disaster messages. LLVMFuzzerInitialize installs these
 * hooks before the first input. fuzz_write_file puts its files in the scratch directory, which the
 * first use creates and registers for removal.
 */
#include "fuzz_support.h"

#include <ftw.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "general/gen_core.h"
#include "general/gen_msg.h"

namespace {

void abort_on_exit(int code) {
  fprintf(stderr, "fuzz: the process was stopped with exit code %d\n", code);
  abort();
}

int fatal_messages_only(int kind, const char *format, va_list args) {
  // An errno variant is its base kind plus GEN_MSG_ERRNO; without the subtraction a fatal one
  // would be dropped.
  int base = kind >= GEN_MSG_ERRNO ? kind - GEN_MSG_ERRNO : kind;
  if (base != GEN_MSG_FATAL && base != GEN_MSG_DISASTER)
    return 0;
  fputs("fuzz: fatal message: ", stderr);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
  return 0;
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *) { return remove(path); }

// FTW_DEPTH visits contents before their directory, since remove needs it empty; FTW_PHYS does not
// follow symbolic links.
void remove_scratch_dir() { nftw(fuzz_scratch_dir().c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

}  // namespace

// libFuzzer calls this once before the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_install_hooks();
  return 0;
}

void fuzz_install_hooks(void) {
  gen_exit_fn = abort_on_exit;
  gen_message_fn = fatal_messages_only;
  gen_raw_message_fn = fatal_messages_only;
}

const std::string &fuzz_scratch_dir(void) {
  static const std::string dir = [] {
    const char *root = getenv("TMPDIR");
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/fuzzXXXXXX";
    if (!mkdtemp(&pattern[0]))
      abort_on_exit(2);
    return pattern;
  }();
  // Registered once dir is constructed, so at exit the handler runs before dir's destructor and
  // still reads a valid path.
  static const bool cleaned = atexit(remove_scratch_dir) == 0;
  (void)cleaned;
  return dir;
}

std::string fuzz_write_file(const std::string &name, const void *bytes, size_t size) {
  std::string path = fuzz_scratch_dir() + "/" + name;
  FILE *file = fopen(path.c_str(), "wb");
  if (!file)
    abort_on_exit(2);
  if (size)
    fwrite(bytes, 1, size, file);
  fclose(file);
  return path;
}

void fuzz_fail(const char *file, int line, const char *condition, const char *format, ...) {
  fprintf(stderr, "fuzz: %s:%d: check failed: %s: ", file, line, condition);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
  abort();
}
