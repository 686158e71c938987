// When a replaced exit hook returns, each kind of caller of the stop functions leaves a defined
// state: its error result, nothing half-written, no use of the value that failed.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>
#include <sys/resource.h>

#include <functional>
#include <string>
#include <vector>

#include "general/gen_core.h"
#include "general/gen_fileops.h"
#include "general/gen_init.h"
#include "general/gen_msg.h"
#include "general/gen_number.h"
#include "general/gen_process.h"
#include "general/gen_string.h"
#include "general/gen_tempname.h"
#include "general/gen_text.h"
#include "support/scoped_hook.h"

namespace {

std::vector<int> exit_codes;
void recording_exit(int code) { exit_codes.push_back(code); }
int quiet_message(int, const char *, va_list) { return 0; }
const char *missing_tempdir(const char *) { return "/nonexistent/dir/for/stops"; }

struct StopCase {
  const char *what;
  int code;
  // Runs the caller; true when it left the defined state.
  std::function<bool()> run;
};

TEST(StopReturns, EachKindOfCallerLeavesADefinedState) {
  const size_t half = SIZE_MAX / 2 + 1;
  const StopCase cases[] = {
      {"refused allocation gives null", 3, [&] { return gen_checked_calloc(half, 4) == nullptr; }},
      {"refused array growth gives null", 3, [&] { return gen_realloc_array(nullptr, half, 2) == nullptr; }},
      {"number parser of null gives 0 and no end", 1,
       [] {
         char *end = reinterpret_cast<char *>(1);
         return gen_strtoll(nullptr, &end, 10) == 0 && end == nullptr;
       }},
      {"negative CPU time limit leaves the limit", 1,
       [] {
         struct rlimit before, after;
         getrlimit(RLIMIT_CPU, &before);
         gen_set_cpu_time_limit(-1);
         getrlimit(RLIMIT_CPU, &after);
         return before.rlim_cur == after.rlim_cur;
       }},
      {"missing whole file gives null", 1,
       [] { return gen_read_file("/nonexistent/file/for/stops") == nullptr; }},
      {"failed stream open gives null", 1,
       [] { return gen_safe_fopen("/nonexistent/file/for/stops", "input", "r") == nullptr; }},
      {"unknown number form gives the empty text", 1,
       [] {
         char buffer[32] = "garbage";
         return gen_str64(buffer, 5, 'q') == buffer && buffer[0] == 0;
       }},
      {"argument file without a temporary name leaves the list", 1,
       [] {
         ScopedHook<gen_tempdir_fn_t> dir(gen_tempdir_fn, missing_tempdir);
         char *list[] = {gen_strdup("-first"), gen_strdup("-second"), nullptr};
         bool kept = gen_write_atat_file(list, 4) == nullptr && strcmp(list[0], "-first") == 0 &&
                     strcmp(list[1], "-second") == 0 && list[2] == nullptr;
         gen_free_fn(list[0]);
         gen_free_fn(list[1]);
         return kept;
       }},
  };
  ScopedHook<gen_exit_fn_t> exit_hook(gen_exit_fn, recording_exit);
  ScopedHook<gen_message_fn_t> message_hook(gen_message_fn, quiet_message);
  for (const StopCase &c : cases) {
    exit_codes.clear();
    testing::internal::CaptureStderr();  // the out-of-memory line is written raw
    bool defined = c.run();
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(defined) << c.what;
    EXPECT_EQ(exit_codes, std::vector<int>{c.code}) << c.what;
  }
}

}  // namespace
