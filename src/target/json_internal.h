// Helpers shared by the JSON sources; not part of the interface.
#pragma once
#include <stdint.h>

#include "target/json_value.h"

// Makes room for one more slot in a pointer array of `count` used slots: the capacity starts at 4
// and doubles when full. The array comes from the allocation hooks. False, with nothing changed,
// only when a capacity past 32 bits was refused and a replaced exit hook returned.
bool json_reserve_slot_raw(void **block, unsigned slot_size, uint32_t count, uint32_t *capacity);
template <typename T> bool json_reserve_slot(T ***slots, uint32_t count, uint32_t *capacity) {
  void *block = *slots;
  bool ok = json_reserve_slot_raw(&block, sizeof(T *), count, capacity);
  *slots = static_cast<T **>(block);
  return ok;
}

// A new node of the given type with a zero payload.
json_value *json_new_node(json_type type);
// The first member of that name, or null (also for a null or non-object node or a null name).
json_member *json_member_named(const json_value *object, const char *name);
