#include "protocols/proto_rows.h"

#include <string.h>

const ProtoMessageRow *proto_find_row(const ProtoMessageRow *rows, size_t count, const char *name) {
  if (!name)
    return nullptr;
  size_t low = 0, high = count;
  while (low < high) {
    size_t mid = low + (high - low) / 2;
    int order = strcmp(rows[mid].name, name);  // strcmp compares as unsigned bytes
    if (order == 0)
      return &rows[mid];
    if (order < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return nullptr;
}
