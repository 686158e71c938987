// Configuration text: ConfigFile parsing of a file (every include refused by the include filter)
// and writing the tree back, which reads back as the same tree; the preprocessor's integer
// evaluator and its path substitution, which stay within their budgets; and the C-string quoting
// that the unquoting reverses.
//   byte 0: the reader; the rest: the text (up to its first NUL).
#include <stdio.h>
#include <string.h>

#include <algorithm>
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

// What the writer gives for the tree, or "" without a stream.
std::string written(ConfigFile &file) {
  std::string text;
  FILE *out = tmpfile();
  if (!out)
    return text;
  file.write(out);
  rewind(out);
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, out)) > 0;)
    text.append(chunk, n);
  fclose(out);
  return text;
}

// The file parsed with the options; whether it parsed without errors.
bool parse(ConfigFile &file, const std::string &text, uint8_t options) {
  std::string path = fuzz_write_file("input.cfg", text.data(), text.size());
  file.setRawMode(options & 1);
  file.setAllowKMSuffix(options & 2);
  file.setIntLists(options & 4);
  file.define("NAME", "value");
  file.parseFile(path.c_str());
  return !file.hadErrors();
}

ut_pp_callbacks *refusing_includes() {
  ut_pp_callbacks *callbacks = new ut_pp_callbacks();
  callbacks->includeFilterHook = refuse_include;
  return callbacks;
}

// A tree parsed without errors, written and read back, is written the same way again.
void config_file(const std::string &text, uint8_t options) {
  ConfigFile file("fuzz", refusing_includes(), true);
  bool clean = parse(file, text, options);
  std::string once = written(file);
  if (!clean)
    return;
  ConfigFile again("fuzz", refusing_includes(), true);
  FUZZ_CHECK(parse(again, once, options), "the written tree does not parse:\n%s", once.c_str());
  std::string twice = written(again);
  FUZZ_CHECK(twice == once, "the tree read back is written as\n%s\nnot as\n%s", twice.c_str(), once.c_str());
}

// Names have the value 1; a function gives its argument count. Counts what it is asked.
struct Client : ut_simple_integer_evaluator_client_interface {
  size_t asked = 0;
  const char *value_of(const char *, bool) override {
    ++asked;
    return "1";
  }
  int64_t call(const char *, int count, const char *const *, bool) override {
    ++asked;
    return count;
  }
};

// The evaluator asks about each name or call of the text at most once.
void evaluate(const std::string &text, bool skip) {
  Client client;
  ut_simple_integer_evaluator eval(&client);
  eval.evaluate(text.c_str(), skip);
  FUZZ_CHECK(client.asked <= text.size(), "%zu questions about a text of %zu bytes", client.asked,
             text.size());
}

void substitute(const std::string &text) {
  ut_macro_table predefined;
  predefined.define("DIR", "/some/dir");
  ut_pp_callbacks callbacks;
  simple_preprocessor *pp = simple_preprocessor::create('%', &predefined, &callbacks);
  pp->define("A", "${B}/a");
  pp->define("B", "${A}");
  pp->define("C", "c");
  char *substituted = pp->substitute_paths(text.c_str());
  size_t length = substituted ? strlen(substituted) : 0;
  FUZZ_CHECK(length <= std::max(text.size(), simple_preprocessor::kExpansionBudget),
             "a substitution of %zu bytes from %zu", length, text.size());
  gen_free_fn(substituted);
  delete pp;
}

void quote_round_trip(const std::string &text) {
  char *quoted = ut_quote_c_string(text.c_str());
  const char *end = nullptr;
  char *back = ut_copy_unquoted(quoted, &end);
  FUZZ_CHECK(back && strcmp(back, text.c_str()) == 0, "quoted %s reads back as %s", quoted,
             back ? back : "(null)");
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
