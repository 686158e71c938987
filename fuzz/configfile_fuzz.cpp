// Configuration text: ConfigFile parsing of a file (every include refused by the include filter)
// and writing the tree back, the preprocessor's integer evaluator, its path substitution, and
// the C-string quoting that the unquoting reverses.
//   byte 0: the reader; the rest: the text (up to its first NUL).
#include <stdio.h>
#include <string.h>

#include <string>

#include "fuzz_support.h"
#include "general/gen_core.h"
#include "util/ut_configfile.h"
#include "util/ut_pp_eval.h"
#include "util/ut_pp_lex.h"
#include "util/ut_pp_macros.h"
#include "util/ut_pp_preprocessor.h"

namespace {

bool refuse_include(void *, const char *, const char *, int) { return false; }

void config_file(const std::string &text, uint8_t options) {
  std::string path = fuzz_write_file("input.cfg", text.data(), text.size());
  ut_pp_callbacks *callbacks = new ut_pp_callbacks();
  callbacks->includeFilterHook = refuse_include;
  ConfigFile file("fuzz", callbacks, true);
  file.setRawMode(options & 1);
  file.setAllowKMSuffix(options & 2);
  file.setIntLists(options & 4);
  file.define("NAME", "value");
  file.parseFile(path.c_str());
  FILE *out = tmpfile();
  if (out) {
    file.write(out);
    fclose(out);
  }
}

// Names have the value 1; a function gives its argument count.
struct Client : ut_simple_integer_evaluator_client_interface {
  const char *value_of(const char *, bool) override { return "1"; }
  int64_t call(const char *, int count, const char *const *, bool) override { return count; }
};

void evaluate(const std::string &text, bool skip) {
  Client client;
  ut_simple_integer_evaluator eval(&client);
  eval.evaluate(text.c_str(), skip);
}

void substitute(const std::string &text) {
  ut_macro_table predefined;
  predefined.define("DIR", "/some/dir");
  ut_pp_callbacks callbacks;
  simple_preprocessor *pp = simple_preprocessor::create('%', &predefined, &callbacks);
  pp->define("A", "${B}/a");
  pp->define("B", "${A}");
  pp->define("C", "c");
  gen_free_fn(pp->substitute_paths(text.c_str()));
  delete pp;
}

void quote_round_trip(const std::string &text) {
  char *quoted = ut_quote_c_string(text.c_str());
  const char *end = nullptr;
  char *back = ut_copy_unquoted(quoted, &end);
  FUZZ_CHECK(back && strcmp(back, text.c_str()) == 0, "quoted %s reads back as %s", quoted, back ? back : "(null)");
  FUZZ_CHECK(end == quoted + strlen(quoted), "the quoted text ends early");
  gen_free_fn(back);
  gen_free_fn(ut_copy_unquoted(text.c_str(), &end));
  std::string copy = text;
  if (ut_is_quote(copy[0]))
    ut_unquote(&copy[0]);
  gen_free_fn(quoted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1)
    return 0;
  std::string text = fuzz_text(data + 1, size - 1);
  switch (data[0] % 5) {
  case 0:
    config_file(text, data[0] / 5);
    break;
  case 1:
    evaluate(text, data[0] & 0x80);
    break;
  case 2:
    substitute(text);
    break;
  case 3:
    quote_round_trip(text);
    break;
  default:
    config_file(text, 0);
    break;
  }
  return 0;
}
