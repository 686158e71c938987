// What every fuzz target shares: the hooks that turn any stop of the process into a finding, a
// reader of the fuzz input as a sequence of choices, and a private scratch directory.
//
// The hooks are installed once per process by fuzz_install_hooks, which the shared
// LLVMFuzzerInitialize of fuzz_support.cpp calls for every target: the exit hook prints the exit code and
// aborts, so a stop shows with its stack; fatal and disaster messages are printed before it; other messages
// are dropped, since readers report bad input as errors and warnings by design.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

#include <fuzzer/FuzzedDataProvider.h>

void fuzz_install_hooks(void);

// A directory of this process under $TMPDIR (default /tmp), made on first use; removed at exit.
const std::string &fuzz_scratch_dir(void);

// Writes the bytes to a file of the scratch directory and returns its path.
std::string fuzz_write_file(const std::string &name, const void *bytes, size_t size);

// Fails the run with the message when the condition does not hold (a broken round trip).
#define FUZZ_CHECK(condition, ...)                                                                           \
  do {                                                                                                       \
    if (!(condition))                                                                                        \
      fuzz_fail(__FILE__, __LINE__, #condition, __VA_ARGS__);                                                \
  } while (0)
[[noreturn]] void fuzz_fail(const char *file, int line, const char *condition, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

// The input up to its first NUL, as the NUL-terminated text the readers take.
inline std::string fuzz_text(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  return text.substr(0, text.find('\0'));
}
