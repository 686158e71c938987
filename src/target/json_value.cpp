// Node construction, release and the untyped array append.
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_string.h"
#include "target/json_internal.h"

namespace {

// Creates and frees the nodes of the value tree and grows the slot blocks of its containers.
// Containers start with this many slots and double when full. Items are reached through pointers,
// so moving a slot block leaves the nodes themselves in place. Freeing works from the leaves up,
// with json_free and the two container helpers calling each other.
const uint32_t kFirstCapacity = 4;

template <typename T> T *new_slots(uint32_t capacity) {
  return static_cast<T *>(gen_realloc_array(nullptr, capacity, sizeof(T)));
}

// Each member is its own heap block, so its value and name must go before the member, and the
// pointer block last.
void free_members(json_object_data &object) {
  for (uint32_t i = 0; i < object.count; i++) {
    json_member *member = object.members[i];
    json_free(member->value);
    gen_free_fn(member->name);
    gen_free_fn(member);
  }
  gen_free_fn(object.members);
}

void free_items(json_array_data &array) {
  for (uint32_t i = 0; i < array.count; i++)
    json_free(array.items[i]);
  gen_free_fn(array.items);
}

}  // namespace

// Ensures room for one entry at index count; the caller raises the count itself. With 4 of 4 slots
// used, capacity becomes 8. The doubling is done in 64 bits because 2^31 slots would double to
// 2^32, which a uint32_t wraps to 0.
bool json_reserve_slot_raw(void **block, unsigned slot_size, uint32_t count, uint32_t *capacity) {
  if (*block && count < *capacity)
    return true;
  uint64_t grown = *block ? static_cast<uint64_t>(*capacity) * 2 : kFirstCapacity;
  if (grown > UINT32_MAX) {
    gen_out_of_memory(SIZE_MAX);
    return false;
  }
  *block = gen_realloc_array(*block, static_cast<size_t>(grown), slot_size);
  *capacity = static_cast<uint32_t>(grown);
  return true;
}

json_value *json_new_node(json_type type) {
  json_value *node = static_cast<json_value *>(gen_calloc_fn(1, sizeof(json_value)));
  node->type = type;
  return node;
}

json_value *json_new_null() { return json_new_node(JSON_NULL); }

json_value *json_new_bool(unsigned char value) {
  json_value *node = json_new_node(JSON_BOOLEAN);
  node->u.boolean = value;
  return node;
}

json_value *json_new_int(int64_t value) {
  json_value *node = json_new_node(JSON_INTEGER);
  node->u.integer = value;
  return node;
}

json_value *json_new_string(const char *text) { return json_new_string_owned(gen_strdup(text)); }

json_value *json_new_string_owned(char *text) {
  json_value *node = json_new_node(JSON_STRING);
  node->u.string = text;
  return node;
}

// The count is not set here: it relies on the zeroed node from json_new_node. The same holds for
// json_new_object.
json_value *json_new_array() {
  json_value *node = json_new_node(JSON_ARRAY);
  node->u.array.items = new_slots<json_value *>(kFirstCapacity);
  node->u.array.capacity = kFirstCapacity;
  return node;
}

json_value *json_new_object() {
  json_value *node = json_new_node(JSON_OBJECT);
  node->u.object.members = new_slots<json_member *>(kFirstCapacity);
  node->u.object.capacity = kFirstCapacity;
  return node;
}

// Recurses once per nesting level, so stack use follows the depth of the tree. Null, Boolean and
// integer nodes own nothing beyond themselves.
void json_free(json_value *node) {
  if (!node)
    return;
  switch (node->type) {
    case JSON_STRING:
      gen_free_fn(node->u.string);
      break;
    case JSON_OBJECT:
      free_members(node->u.object);
      break;
    case JSON_ARRAY:
      free_items(node->u.array);
      break;
    default:
      break;
  }
  gen_free_fn(node);
}

void json_array_push(json_value *array, json_value *node) {
  json_array_data &data = array->u.array;
  if (!json_reserve_slot(&data.items, data.count, &data.capacity)) {
    json_free(node);  // the array is full for good: the node has no place to go
    return;
  }
  data.items[data.count++] = node;
}

// All checks come before the push, so a false return leaves the node untouched and still the
// caller's.
bool json_array_append(json_value *array, json_value *node) {
  if (!array || !node || array->type != JSON_ARRAY)
    return false;
  json_array_push(array, node);
  return true;
}
