// Small helpers shared by the general-library tests.
#pragma once
#include <string>

#include "general/gen_core.h"

// The text of a string the library handed over ("(null)" for null), which is freed.
inline std::string take(char *s) {
  if (!s)
    return "(null)";
  std::string text(s);
  gen_free_fn(s);
  return text;
}

// A string for trace messages: quoted, or null.
inline std::string show(const char *s) { return s ? "\"" + std::string(s) + "\"" : "null"; }
