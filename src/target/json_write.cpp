// Compact and indented writers and the string escape table.
#include <inttypes.h>

#include "general/gen_format.h"
#include "target/json_write.h"

namespace {

// Turns a value tree into text appended to a string builder. write_node chooses the form by node
// type, and containers call it again for each entry one level deeper. Strings and member names
// both pass through json_write_quoted, which looks up every byte in a table built at compile time.
// An indent of 0 selects the one-line layout, so both public writers share the same path.
struct Escape {
  char text[7];  // empty: the byte is written as it is
};

struct EscapeTable {
  Escape entries[256];
};

constexpr EscapeTable make_escape_table() {
  EscapeTable table{};
  const char hex[] = "0123456789abcdef";
  for (int byte = 0; byte < 256; byte++) {
    char *out = table.entries[byte].text;
    const char *shortForm = nullptr;
    switch (byte) {
      case 0x08:
        shortForm = "\\b";
        break;
      case 0x09:
        shortForm = "\\t";
        break;
      case 0x0A:
        shortForm = "\\n";
        break;
      case 0x0C:
        shortForm = "\\f";
        break;
      case 0x0D:
        shortForm = "\\r";
        break;
      case '"':
        shortForm = "\\\"";
        break;
      case '\\':
        shortForm = "\\\\";
        break;
      default:
        break;
    }
    if (shortForm) {
      out[0] = shortForm[0];
      out[1] = shortForm[1];
    } else if (byte < 0x20 || byte >= 0x7F) {
      const char form[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
      // Six characters fill all but the last place of the entry, whose zero remains as the
      // terminator.
      for (int i = 0; i < 6; i++)
        out[i] = form[i];
    }
  }
  return table;
}

constexpr EscapeTable kEscapes = make_escape_table();

// The opening text and closing bracket of a container.
struct Brackets {
  const char *open;
  char close;
};

// Declared early because containers and write_node call each other.
void write_node(UTStringBuilder &builder, const json_value *node, int indent, int level);

void write_integer(UTStringBuilder &builder, int64_t value) {
  // The longest value, INT64_MIN, takes 20 characters plus the NUL.
  char digits[24];
  int n = gen_snprintf(digits, sizeof digits, "%" PRId64, value);
  builder.append(digits, n);
}

void write_blanks(UTStringBuilder &builder, int count) {
  for (int i = 0; i < count; i++)
    builder.appendChar(' ');
}

// One container: the items come from `count` calls of `item`, which writes the i-th entry.
template <typename Item> void write_container(UTStringBuilder &builder, Brackets brackets, uint32_t count,
                                              int indent, int level, Item item) {
  // Without indent, two items give "[ 1, 2 ]" and an empty array keeps both blanks, "[  ]". With
  // indent, each entry starts a new line, so the blank after a bracket or comma stays at the
  // line's end.
  builder.append(brackets.open);
  for (uint32_t i = 0; i < count; i++) {
    if (i)
      builder.append(", ");
    if (indent) {
      builder.appendChar('\n');
      write_blanks(builder, (level + 1) * indent);
    }
    item(i);
  }
  if (indent) {
    builder.appendChar('\n');
    write_blanks(builder, level * indent);
  } else {
    builder.appendChar(' ');
  }
  builder.appendChar(brackets.close);
}

void write_object(UTStringBuilder &builder, const json_object_data &object, int indent, int level) {
  write_container(builder, {"{ ", '}'}, object.count, indent, level, [&](uint32_t i) {
    json_write_quoted(builder, object.members[i]->name);
    builder.append(" : ");
    write_node(builder, object.members[i]->value, indent, level + 1);
  });
}

void write_array(UTStringBuilder &builder, const json_array_data &array, int indent, int level) {
  write_container(builder, {"[ ", ']'}, array.count, indent, level,
                  [&](uint32_t i) { write_node(builder, array.items[i], indent, level + 1); });
}

void write_node(UTStringBuilder &builder, const json_value *node, int indent, int level) {
  // A null pointer is written like a null node, and an unknown type also ends up as null.
  switch (node ? node->type : JSON_NULL) {
    case JSON_BOOLEAN:
      builder.append(node->u.boolean ? "true" : "false");
      break;
    case JSON_INTEGER:
      write_integer(builder, node->u.integer);
      break;
    case JSON_STRING:
      json_write_quoted(builder, node->u.string);
      break;
    case JSON_OBJECT:
      write_object(builder, node->u.object, indent, level);
      break;
    case JSON_ARRAY:
      write_array(builder, node->u.array, indent, level);
      break;
    default:
      builder.append("null");
      break;
  }
}

}  // namespace

void json_write_quoted(UTStringBuilder &builder, const char *text) {
  if (!text)
    text = "(null)";
  builder.appendChar('"');
  // Bytes without an escape are gathered and appended as one run. For a"b the run a is flushed at
  // the quote, the escape follows, and the final append writes b up to the NUL.
  const char *run = text;
  for (const char *p = text; *p; p++) {
    const Escape &escape = kEscapes.entries[static_cast<unsigned char>(*p)];
    if (!escape.text[0])
      continue;
    builder.append(run, static_cast<int>(p - run));
    builder.append(escape.text);
    run = p + 1;
  }
  builder.append(run);
  builder.appendChar('"');
}

void json_write(UTStringBuilder &builder, const json_value *node) { write_node(builder, node, 0, 0); }

// The level is that of the enclosing line: with indent 2 and level 1, entries get 4 blanks and the
// closing bracket 2. The opening bracket is written where the builder stands, without blanks
// before it.
void json_write_indented(UTStringBuilder &builder, const json_value *node, int indent, int level) {
  write_node(builder, node, indent, level);
}
