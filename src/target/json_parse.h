// Parsing JSON text into a value tree.
//
// The language: one value from the start of the text; whatever follows it is ignored. Numbers are
// integers only, -9223372036854775808 to 18446744073709551615 (above INT64_MAX kept as the 64-bit
// pattern); true, false and null are taken as prefixes; strings hold any byte but NUL, with the
// escapes \n \f \b \r \t, \u and four hexadecimal digits (the low 8 bits of their value; a decoded
// 0 adds nothing), and any other escaped byte standing for itself. Blanks are space, tab, CR, LF.
// Arrays and objects nest at most json_max_depth levels.
#pragma once
#include "target/json_value.h"
#include "util/ut_string.h"

// Deepest nesting of arrays and objects that a text may have.
const int json_max_depth = 256;

// Returns the root (owned by the caller) and sets error to the null string, or returns null with
// the partial tree freed and error holding the messages, each "Error: " and one text, joined by LF.
// A null text reads as the empty text.
json_value *json_parse_text(const char *text, UTString &error);
