// Object members: lookup by exact name, add, set, remove, and the typed adds and gets.
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_string.h"
#include "target/json_internal.h"

namespace {

bool is_object(const json_value *node) { return node && node->type == JSON_OBJECT; }

bool add_node(json_value *object, const char *name, json_value *node) {
  if (json_object_add(object, name, node))
    return true;
  json_free(node);
  return false;
}

// The member's node when it exists and has the wanted type.
const json_value *typed_member(const json_value *object, const char *name, json_type wanted) {
  const json_member *member = json_member_named(object, name);
  return member && member->value->type == wanted ? member->value : nullptr;
}

template <typename T> bool get_int(const json_value *object, const char *name, T *out) {
  const json_value *node = out ? typed_member(object, name, JSON_INTEGER) : nullptr;
  if (!node)
    return false;
  *out = static_cast<T>(node->u.integer);
  return true;
}

}  // namespace

int32_t json_object_find(const json_value *object, const char *name) {
  if (!is_object(object) || !name)
    return -1;
  const json_object_data &data = object->u.object;
  for (uint32_t i = 0; i < data.count; i++)
    if (strcmp(data.members[i]->name, name) == 0)
      return static_cast<int32_t>(i);
  return -1;
}

json_member *json_member_named(const json_value *object, const char *name) {
  int32_t index = json_object_find(object, name);
  return index < 0 ? nullptr : object->u.object.members[index];
}

bool json_object_add(json_value *object, const char *name, json_value *value) {
  if (!is_object(object) || !name || !value)
    return false;
  json_object_data &data = object->u.object;
  if (!json_reserve_slot(&data.members, data.count, &data.capacity))
    return false;
  json_member *member = static_cast<json_member *>(gen_calloc_fn(1, sizeof(json_member)));
  member->name = gen_strdup(name);
  member->value = value;
  data.members[data.count++] = member;
  return true;
}

bool json_object_set(json_value *object, const char *name, json_value *value) {
  if (!is_object(object) || !name || !value)
    return false;
  json_member *member = json_member_named(object, name);
  if (!member)
    return json_object_add(object, name, value);
  if (member->value != value) {  // setting the value already there must not free it
    json_free(member->value);
    member->value = value;
  }
  return true;
}

bool json_object_remove(json_value *object, const char *name, json_value **out) {
  int32_t index = json_object_find(object, name);
  if (index < 0)
    return false;
  json_object_data &data = object->u.object;
  json_member *member = data.members[index];
  if (out)
    *out = member->value;
  else
    json_free(member->value);
  gen_free_fn(member->name);
  gen_free_fn(member);
  uint32_t after = data.count - static_cast<uint32_t>(index) - 1;
  memmove(&data.members[index], &data.members[index + 1], after * sizeof(json_member *));
  data.members[--data.count] = nullptr;
  return true;
}

bool json_object_get(json_value *object, const char *name, json_value **out) {
  json_member *member = out ? json_member_named(object, name) : nullptr;
  if (!member)
    return false;
  *out = member->value;
  return true;
}

bool json_object_add_i64(json_value *object, const char *name, int64_t value) {
  return add_node(object, name, json_new_int(value));
}
bool json_object_add_u64(json_value *object, const char *name, uint64_t value) {
  return add_node(object, name, json_new_int(static_cast<int64_t>(value)));
}
bool json_object_add_u32(json_value *object, const char *name, uint32_t value) {
  return add_node(object, name, json_new_int(value));
}
bool json_object_add_i32(json_value *object, const char *name, int32_t value) {
  return add_node(object, name, json_new_int(value));
}
bool json_object_add_u16(json_value *object, const char *name, uint16_t value) {
  return add_node(object, name, json_new_int(value));
}
bool json_object_add_u8(json_value *object, const char *name, uint8_t value) {
  return add_node(object, name, json_new_int(value));
}
bool json_object_add_bool(json_value *object, const char *name, uint8_t value) {
  return add_node(object, name, json_new_bool(value));
}
bool json_object_add_string(json_value *object, const char *name, const char *value) {
  return add_node(object, name, json_new_string(value));
}
bool json_object_add_null(json_value *object, const char *name) {
  return add_node(object, name, json_new_null());
}

bool json_object_get_i64(const json_value *object, const char *name, int64_t *out) {
  return get_int(object, name, out);
}
bool json_object_get_u64(const json_value *object, const char *name, uint64_t *out) {
  return get_int(object, name, out);
}
bool json_object_get_u32(const json_value *object, const char *name, uint32_t *out) {
  return get_int(object, name, out);
}
bool json_object_get_i32(const json_value *object, const char *name, int32_t *out) {
  return get_int(object, name, out);
}
bool json_object_get_u16(const json_value *object, const char *name, uint16_t *out) {
  return get_int(object, name, out);
}
bool json_object_get_i16(const json_value *object, const char *name, int16_t *out) {
  return get_int(object, name, out);
}
bool json_object_get_u8(const json_value *object, const char *name, uint8_t *out) {
  return get_int(object, name, out);
}
bool json_object_get_i8(const json_value *object, const char *name, int8_t *out) {
  return get_int(object, name, out);
}

bool json_object_get_bool(const json_value *object, const char *name, uint8_t *out) {
  const json_value *node = out ? typed_member(object, name, JSON_BOOLEAN) : nullptr;
  if (!node)
    return false;
  *out = node->u.boolean != 0;
  return true;
}

bool json_object_get_string(const json_value *object, const char *name, const char **out) {
  const json_value *node = out ? typed_member(object, name, JSON_STRING) : nullptr;
  if (!node)
    return false;
  *out = node->u.string;
  return true;
}
