// The field descriptors of message rows ("adr:{} count:%u4% | vals:{numBytes:%u4% ...} ret:%u4% ")
// as trees, a writer of bodies that follow a tree with values from the fuzz input (and, when the
// input asks, with fields left out, of the wrong type or followed by stray words), and a checker
// of a received body against a tree that walks the bytes with the debugger side's own wire code.
#pragma once
#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

class STPMessage;

struct DescField {
  enum Kind { NUMBER, REAL, TEXT, ADDRESS, RECORD, BYTES, FIXED, LIST };
  std::string name;  // empty for a list element
  Kind kind = NUMBER;
  uint32_t size = 4;              // NUMBER: 1, 2, 4 or 8; BYTES, FIXED: the element size
  uint32_t fixedCount = 0;        // FIXED: the element count
  std::vector<DescField> fields;  // RECORD: its fields; LIST: the one element
};

struct DescRow {
  std::vector<DescField> request, reply;
};

// The two halves of a row's descriptor; the constants that fixed arrays name are resolved by
// `constant` (0 when unknown).
DescRow desc_parse(const char *descriptor, const std::function<uint32_t(const std::string &)> &constant);

// How a body is written.
enum class DescStyle {
  WELL_FORMED,  // every field with its type, fuzzed values
  MISSING,      // fields left out at random
  DAMAGED,      // fields of the wrong type, claimed counts unlike the items, stray words
};

// Writes fields into the open scope of m; `tag` gives the writer's tag of a field name. The
// values of the numbers written at this level go into `written` (may be null) by name.
void desc_write(STPMessage &m, const std::vector<DescField> &fields, DescStyle style, FuzzedDataProvider &in,
                const std::function<int32_t(const std::string &)> &tag,
                std::map<std::string, uint64_t> *written);

// Checks that the body (the bytes after the header, trailing word included) holds exactly the
// fields, in order and of their types; `tag` gives the sender's tag of a field name. Returns ""
// or what differs.
std::string desc_check(const std::vector<uint8_t> &body, const std::vector<DescField> &fields,
                       const std::function<int32_t(const std::string &)> &tag);
