// json_parse_text on any text: a parse either fails with "Error: " lines or gives a tree that both
// writers turn into texts that parse back to the same tree.
#include <string.h>

#include "fuzz_support.h"
#include "target/json_parse.h"
#include "target/json_write.h"

namespace {

std::string written(const json_value *node, int indent) {
  UTStringBuilder builder;
  if (indent < 0)
    json_write(builder, node);
  else
    json_write_indented(builder, node, indent, 0);
  return builder.c_str();
}

// Parses a text the writer made: it must succeed.
json_value *parse_back(const std::string &text) {
  UTString error;
  json_value *again = json_parse_text(text.c_str(), error);
  if (!again || !error.isNull())
    abort();
  return again;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text = fuzz_text(data, size);
  UTString error;
  json_value *root = json_parse_text(text.c_str(), error);
  if (!root) {
    if (error.isNull() || strncmp(error.c_str(), "Error: ", 7) != 0)
      abort();
    return 0;
  }
  if (!error.isNull())
    abort();
  std::string compact = written(root, -1);
  for (int indent : {-1, 0, 3}) {
    json_value *again = parse_back(written(root, indent));
    if (written(again, -1) != compact)
      abort();
    json_free(again);
  }
  json_free(root);
  return 0;
}
