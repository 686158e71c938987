// Path functions over fuzz-chosen paths: canonical forms (the POSIX ones are fixed points), components,
// extensions, joins and relative paths.
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "general/gen_core.h"
#include "general/gen_path.h"
#include "general/gen_viewpath.h"

namespace {

// The path in a block with room for the canonical forms ("" becomes ".").
std::vector<char> block_of(const std::string &path) {
  std::vector<char> block(path.begin(), path.end());
  block.resize(path.size() + 2, '\0');
  return block;
}

void fixed_point(void (*canonical)(char *), const std::string &path, const char *what) {
  std::vector<char> once = block_of(path);
  canonical(once.data());
  std::string first = once.data();
  std::vector<char> twice = block_of(first);
  canonical(twice.data());
  FUZZ_CHECK(first == twice.data(), "%s of a canonical path changed it", what);
}

void windows_form(char *path) { gen_path_canonicalize(path, true); }
void posix_form(char *path) { gen_path_canonicalize(path, false); }

void components(const std::string &a, const std::string &b) {
  const char *pa = a.c_str(), *pb = b.c_str();
  gen_free_fn(gen_dirname(pa));
  (void)gen_basename(pa);
  (void)gen_basename_colon(pa);
  (void)gen_path_ext(pa);
  (void)gen_stem_length(pa);
  (void)gen_path_depth(pa);
  (void)gen_path_first_end(pa);
  gen_free_fn(gen_path_first_component(pa));
  gen_free_fn(gen_path_replace_ext(pa, pb));
  gen_free_fn(gen_path_add_ext(pa, pb));
  gen_free_fn(gen_basename_replace_ext(pa, pb));
  gen_free_fn(gen_path_join(pa, pb));
  gen_free_fn(gen_path_resolve(pa, pb));
  gen_free_fn(gen_path_relative(pa, pb, false, 8));
  (void)gen_path_has_ext(pa, pb);
  (void)gen_path_ends_with(pa, pb, true);
  (void)gen_path_same_stem(pa, pb);
  (void)gen_path_is_child(pa, pb);
  (void)gen_path_is_under(pa, pb);
  (void)gen_path_equal(pa, pb);
  const char *first = pa, *second = pb;
  gen_path_strip_common(&first, &second);
  FUZZ_CHECK(first >= pa && first <= pa + a.size() && second >= pb && second <= pb + b.size(),
             "common prefix stripped outside the paths");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::string a = in.ConsumeRandomLengthString(1024).c_str();
  std::string b = in.ConsumeRemainingBytesAsString().c_str();
  fixed_point(V_compath, a, "V_compath");
  if (a[0] == '/') {
    std::vector<char> block = block_of(a);
    V2_compath(block.data());
  }
  fixed_point(posix_form, a, "POSIX canonical form");
  // The Windows form is no fixed point: removing ".." may leave a drive form ("x/y/../../b:" gives
  // "b:", which a second pass reads as drive B:). It only has to stay inside its block.
  std::vector<char> windows = block_of(a);
  windows_form(windows.data());
  components(a, b);
  return 0;
}
