// Shared by the gadr tests: comparing and printing addresses, mode names, captured diagnostics
// and a fixture that names the program "gadrtest" and starts each test in "32bit".
#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "general/gen_env.h"
#include "general/gen_msg.h"
#include "target/gadr.h"

inline bool operator==(const gadr &x, const gadr &y) { return x.low == y.low && x.high == y.high; }
inline std::ostream &operator<<(std::ostream &os, const gadr &a) {
  return os << std::hex << "{0x" << a.low << ", 0x" << a.high << "}" << std::dec;
}

// Indexed by mode; usable in test names.
inline const char *const mode_names[] = {"16bit", "16bit_16seg", "32bit", "64bit"};

// What a call printed on stderr and how many errors and warnings it counted.
struct Diagnostics {
  std::string text;
  unsigned errors;
  unsigned warnings;
};

template <typename F> Diagnostics diagnostics_of(F f) {
  unsigned errors = gen_error_count[GEN_MSG_ERROR], warnings = gen_error_count[GEN_MSG_WARNING];
  testing::internal::CaptureStderr();
  f();
  std::string text = testing::internal::GetCapturedStderr();
  return {text, gen_error_count[GEN_MSG_ERROR] - errors, gen_error_count[GEN_MSG_WARNING] - warnings};
}

inline std::string error_line(const char *text) { return std::string("gadrtest: error: ") + text + "\n"; }
inline std::string warning_line(const char *text) { return std::string("gadrtest: warning: ") + text + "\n"; }

class GadrFixture : public testing::Test {
protected:
  void SetUp() override {
    gen_set_program_path("/opt/bin/gadrtest");
    gadr_set_mode(GADR_MODE_32BIT);
  }
  void TearDown() override {
    gadr_set_mode(GADR_MODE_32BIT);
    gen_set_program_path(nullptr);
  }
};
