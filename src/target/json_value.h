// JSON value tree: plain nodes, construction, arrays and objects.
//
// Ownership: every node is a separate heap block owned by its parent (an object member or an
// array slot) or, for the root, by the caller, who releases the whole tree with json_free.
// Functions that take a node "taking ownership" own it only when they return true; on false the
// caller still owns it. Pointers handed out by getters point into the tree and stay valid until
// the tree is freed. Strings are NUL-terminated byte strings (any byte but NUL); member names
// compare byte for byte. Nothing here reports exhaustion: allocation failure stops the process.
// Misuse (a null argument, a node of the wrong type, a missing name, a bad range) only gives false.
#pragma once
#include <stdint.h>

typedef int32_t json_type;
enum : json_type {
  JSON_NULL = 0,
  JSON_BOOLEAN = 1,
  JSON_INTEGER = 2,
  JSON_STRING = 3,
  JSON_OBJECT = 4,
  JSON_ARRAY = 5,
};

struct json_value;

struct json_member {
  char *name;         // owned copy
  json_value *value;  // owned
};

struct json_object_data {
  json_member **members;  // insertion order
  uint32_t count;
  uint32_t capacity;
};

struct json_array_data {
  json_value **items;
  uint32_t count;
  uint32_t capacity;
};

struct json_value {
  json_type type;
  union {
    uint64_t boolean;  // zero is false
    int64_t integer;
    char *string;  // owned; null only when made from a null text
    json_object_data object;
    json_array_data array;
  } u;
};

// ---- Construction (each returns a new node owned by the caller; never null) ----
json_value *json_new_null();
json_value *json_new_bool(unsigned char value);
json_value *json_new_int(int64_t value);
json_value *json_new_string(const char *text);  // copied; null gives a string node holding null
json_value *json_new_string_owned(char *text);  // takes over a gen_calloc_fn heap string
json_value *json_new_array();                   // empty, capacity 4
json_value *json_new_object();                  // empty, capacity 4
// Frees the node and everything it owns; null is ignored.
void json_free(json_value *node);

// ---- Arrays ----
// Appends, taking ownership; false for a null argument or a node that is not an array.
bool json_array_append(json_value *array, json_value *node);
// The unchecked append underneath (array must be an array, node not null).
void json_array_push(json_value *array, json_value *node);

// Typed appends: false when array or values is null or array is not an array; else appends count
// new nodes. A count of 0 appends nothing and is true.
bool json_array_append_i8s(json_value *array, const int8_t *values, uint32_t count);
bool json_array_append_u8s(json_value *array, const uint8_t *values, uint32_t count);
bool json_array_append_i16s(json_value *array, const int16_t *values, uint32_t count);
bool json_array_append_i32s(json_value *array, const int32_t *values, uint32_t count);
bool json_array_append_u32s(json_value *array, const uint32_t *values, uint32_t count);
bool json_array_append_i64s(json_value *array, const int64_t *values, uint32_t count);
bool json_array_append_u64s(json_value *array, const uint64_t *values, uint32_t count);
bool json_array_append_bools(json_value *array, const uint8_t *values, uint32_t count);
bool json_array_append_strings(json_value *array, const char *const *values, uint32_t count);

// Typed reads of items first .. first + count - 1 into out[0 ..]: false when array or out is null,
// array is not an array, the range is empty or wraps, or it runs past the items; false also at the
// first item of the wrong type, with the items before it already copied. Integers are cut to the
// width of out; Booleans read as 1 or 0; strings as pointers into the tree.
bool json_array_get_i8s(const json_value *array, uint32_t first, int8_t *out, uint32_t count);
bool json_array_get_u8s(const json_value *array, uint32_t first, uint8_t *out, uint32_t count);
bool json_array_get_16s(const json_value *array, uint32_t first, int16_t *out, uint32_t count);
bool json_array_get_i32s(const json_value *array, uint32_t first, int32_t *out, uint32_t count);
bool json_array_get_u32s(const json_value *array, uint32_t first, uint32_t *out, uint32_t count);
bool json_array_get_i64s(const json_value *array, uint32_t first, int64_t *out, uint32_t count);
bool json_array_get_u64s(const json_value *array, uint32_t first, uint64_t *out, uint32_t count);
bool json_array_get_bools(const json_value *array, uint32_t first, uint8_t *out, uint32_t count);
bool json_array_get_strings(const json_value *array, uint32_t first, const char **out, uint32_t count);

// ---- Objects ----
// Index of the first member with that name, or -1 (also for a null or non-object node).
int32_t json_object_find(const json_value *object, const char *name);
// Appends a member (name copied, value taken) without looking for an existing one.
bool json_object_add(json_value *object, const char *name, json_value *value);
// Replaces the value of the first member of that name in place (the old value is freed), else adds.
bool json_object_set(json_value *object, const char *name, json_value *value);
// Takes the first member of that name out, keeping the others' order; its value goes to *out when
// out is given, else it is freed.
bool json_object_remove(json_value *object, const char *name, json_value **out);
// The value of the first member of that name, still owned by the tree.
bool json_object_get(json_value *object, const char *name, json_value **out);

// Typed adds: make a node and json_object_add it (a repeated name adds a second member). On false
// nothing is added and nothing leaks.
bool json_object_add_i64(json_value *object, const char *name, int64_t value);
bool json_object_add_u64(json_value *object, const char *name, uint64_t value);
bool json_object_add_u32(json_value *object, const char *name, uint32_t value);
bool json_object_add_i32(json_value *object, const char *name, int32_t value);
bool json_object_add_u16(json_value *object, const char *name, uint16_t value);
bool json_object_add_u8(json_value *object, const char *name, uint8_t value);
bool json_object_add_bool(json_value *object, const char *name, uint8_t value);
bool json_object_add_string(json_value *object, const char *name, const char *value);
bool json_object_add_null(json_value *object, const char *name);

// Typed gets: false, with *out untouched, when out is null, the member is missing or its node has
// another type. No range check: a wider integer is cut to the width of out.
bool json_object_get_i64(const json_value *object, const char *name, int64_t *out);
bool json_object_get_u64(const json_value *object, const char *name, uint64_t *out);
bool json_object_get_u32(const json_value *object, const char *name, uint32_t *out);
bool json_object_get_i32(const json_value *object, const char *name, int32_t *out);
bool json_object_get_u16(const json_value *object, const char *name, uint16_t *out);
bool json_object_get_i16(const json_value *object, const char *name, int16_t *out);
bool json_object_get_u8(const json_value *object, const char *name, uint8_t *out);
bool json_object_get_i8(const json_value *object, const char *name, int8_t *out);
bool json_object_get_bool(const json_value *object, const char *name, uint8_t *out);
bool json_object_get_string(const json_value *object, const char *name, const char **out);
