// Helpers of the JSON tests: a canonical form of trees, parsing and writing to std::string, and
// python3's json module as an independent reader.
#pragma once
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "target/json_parse.h"
#include "target/json_write.h"

struct JsonFree {
  void operator()(json_value *node) const { json_free(node); }
};
using JsonPtr = std::unique_ptr<json_value, JsonFree>;

// null, true, false, decimal integers, strings in double quotes with bytes outside 0x20-0x7E and
// the quote and backslash as \xHH, [a,b] and {"k":v}. The same form as json_oracle.py prints.
inline std::string json_canon_string(const char *text) {
  if (!text)
    return "(null string)";
  std::string out = "\"";
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
    if (*p < 0x20 || *p > 0x7E || *p == '"' || *p == '\\') {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", *p);
      out += hex;
    } else {
      out += static_cast<char>(*p);
    }
  }
  return out + "\"";
}

inline std::string json_canon(const json_value *node) {
  if (!node)
    return "(no tree)";
  switch (node->type) {
    case JSON_NULL:
      return "null";
    case JSON_BOOLEAN:
      return node->u.boolean ? "true" : "false";
    case JSON_INTEGER:
      return std::to_string(node->u.integer);
    case JSON_STRING:
      return json_canon_string(node->u.string);
    case JSON_ARRAY: {
      std::string out = "[";
      for (uint32_t i = 0; i < node->u.array.count; i++)
        out += (i ? "," : "") + json_canon(node->u.array.items[i]);
      return out + "]";
    }
    case JSON_OBJECT: {
      std::string out = "{";
      for (uint32_t i = 0; i < node->u.object.count; i++)
        out += (i ? "," : "") + json_canon_string(node->u.object.members[i]->name) + ":" +
               json_canon(node->u.object.members[i]->value);
      return out + "}";
    }
    default:
      return "(bad type)";
  }
}

// The outcome of one parse: the canonical tree, or the error lines.
struct JsonOutcome {
  bool ok;
  std::string value;  // canonical tree, or the error text
};

inline JsonOutcome json_outcome(const std::string &text) {
  UTString error("stale");
  JsonPtr root(json_parse_text(text.c_str(), error));
  if (root) {
    EXPECT_TRUE(error.isNull()) << text;
    return {true, json_canon(root.get())};
  }
  EXPECT_FALSE(error.isNull()) << text;
  return {false, error.c_str()};
}

inline std::string json_written(const json_value *node, int indent = -1) {
  UTStringBuilder builder;
  if (indent < 0)
    json_write(builder, node);
  else
    json_write_indented(builder, node, indent, 0);
  return builder.c_str();
}

// Runs json_oracle.py over the texts; one line per text: its canonical value, or "error".
inline std::vector<std::string> python_json_read(const std::vector<std::string> &texts) {
  const char *tmp = getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/json_cases_XXXXXX";
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  EXPECT_GE(fd, 0);
  FILE *cases = fdopen(fd, "w");
  for (const std::string &text : texts) {
    for (unsigned char c : text)
      fprintf(cases, "%02x", c);
    fputc('\n', cases);
  }
  fclose(cases);
  std::string script = __FILE__;
  script = script.substr(0, script.rfind('/') + 1) + "json_oracle.py";
  std::string command = "python3 '" + script + "' '" + name.data() + "'";
  std::vector<std::string> lines;
  FILE *out = popen(command.c_str(), "r");
  if (out) {
    std::string line;
    for (int c; (c = fgetc(out)) != EOF;) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += static_cast<char>(c);
      }
    }
    EXPECT_EQ(pclose(out), 0);
  }
  unlink(name.data());
  EXPECT_EQ(lines.size(), texts.size()) << "python3 did not read every case";
  lines.resize(texts.size(), "(python gave nothing)");
  return lines;
}
