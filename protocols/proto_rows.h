// One row of a generated message table: the message's name, its field descriptor (the text
// exchanged when the peer asks for the interface), its id and its row flags. Generated tables
// are static, sorted by name in ascending byte order, and hold string literals.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct ProtoMessageRow {
  const char *name;
  const char *descriptor;
  int32_t id;
  uint32_t flags;
};

// The row of that name, found by bisection over byte order; null when there is none (or for a
// null name).
const ProtoMessageRow *proto_find_row(const ProtoMessageRow *rows, size_t count, const char *name);
