// Writing JSON trees as text, appended to a string builder.
//
// The texts are ASCII: bytes 0x00-0x1F and 0x7F-0xFF of strings are written as "\u00xx" (or the
// short escapes \b \t \n \f \r), so json_parse_text reads every written tree back unchanged.
// A null node is written as null; a node of an unknown type also.
#pragma once
#include "target/json_value.h"
#include "util/ut_stringbuilder.h"

// The text in double quotes through the escape table; a null text is written as "(null)".
void json_write_quoted(UTStringBuilder &builder, const char *text);
// Compact form: "{ " members ", " ... " }", each member as name " : " value; "[ " items " ]".
void json_write(UTStringBuilder &builder, const json_value *node);
// With line breaks: `indent` blanks per level (0 gives the compact layout), `level` the nesting
// level of node (0 at the root).
void json_write_indented(UTStringBuilder &builder, const json_value *node, int indent, int level);
