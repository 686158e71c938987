// Type layouts: the tree that a request's extraTypeInfo text describes as a JSON object ("size",
// "offset", "bt", "tq", "bitsOffset", "bitsWidth", "members"), and the homogeneous-aggregate test
// that procedure-call conventions use to pass structures in floating-point registers.
//
// Base types (bt) are the debugger's codes: 12 and 13 structure and union, 10 and 11 the 4- and
// 8-byte floating types, 20 and 24 vectors. Sizes and offsets are in bytes. A tree returned here
// belongs to the caller, who frees it with FreeTypeLayout; each node owns its member list and the
// members' subtrees. The two vector-element nodes that HomogeneousAggregateCount may hand out as
// the base are static and never freed.
#pragma once
#include <stdint.h>

struct json_value;
struct TypeLayoutMember;

struct TypeLayout {
  uint32_t size = 0;
  int32_t elementSize = -1;  // TypeLayoutSize for an array, else size
  uint32_t offset = 0;       // inside the enclosing type
  int32_t bt = -1;
  uint8_t isArray = 0;  // "tq" starts with 3, the array qualifier
  uint8_t hasBitsOffset = 0;
  int64_t bitsOffset = -1;
  uint32_t bitsWidth = 0xFFFFFFFF;
  TypeLayoutMember *members = nullptr;  // in JSON order
};

struct TypeLayoutMember {
  TypeLayout *node;
  TypeLayoutMember *next;
};

// Null for a null text or one that is not valid JSON.
TypeLayout *ParseTypeLayout(const char *text);
// A node from a JSON value; members of the wrong JSON type read as missing, and a value that is
// not an object gives a node with the initial values. Null for null.
TypeLayout *TypeLayoutFromJson(json_value *value);
// The size that the node's base type implies: 1, 2, 4 or 8 for the scalar codes; for a structure
// or union the furthest member end (-1 without members); else the node's own size.
int32_t TypeLayoutSize(const TypeLayout *node);
void FreeTypeLayout(TypeLayout *node);
// 1 to 8 when the structure or union is that many leaves of one base type tiling the whole object,
// with the leaf node in *base (when given); 0 otherwise. A vector of 8 or 16 bytes counts as two
// elements of 4 or 8 bytes, which join other vectors' elements but never scalar members. Whether
// the base type may be passed in floating-point registers is the caller's decision.
int HomogeneousAggregateCount(const TypeLayout *node, const TypeLayout **base);
