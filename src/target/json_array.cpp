// Typed appends and reads of array items.
#include "target/json_internal.h"

namespace {

bool is_array(const json_value *node) { return node && node->type == JSON_ARRAY; }

template <typename T, typename Make>
bool append_all(json_value *array, const T *values, uint32_t count, Make make) {
  if (!is_array(array) || !values)
    return false;
  for (uint32_t i = 0; i < count; i++)
    json_array_push(array, make(values[i]));
  return true;
}

json_value *make_int(int64_t value) { return json_new_int(value); }

// Copies items [first, first + count) while they have the wanted type; the range must be non-empty
// and lie within the items (unsigned arithmetic, so a range that wraps is refused too).
template <typename T, typename Read>
bool read_all(const json_value *array, uint32_t first, T *out, uint32_t count, json_type wanted, Read read) {
  if (!is_array(array) || !out)
    return false;
  uint32_t last = first + count;
  if (last <= first || last > array->u.array.count)
    return false;
  for (uint32_t i = first; i < last; i++) {
    const json_value *item = array->u.array.items[i];
    if (item->type != wanted)
      return false;
    out[i - first] = read(item);
  }
  return true;
}

template <typename T> bool read_ints(const json_value *array, uint32_t first, T *out, uint32_t count) {
  return read_all(array, first, out, count, JSON_INTEGER,
                  [](const json_value *item) { return static_cast<T>(item->u.integer); });
}

}  // namespace

bool json_array_append_i8s(json_value *array, const int8_t *values, uint32_t count) {
  return append_all(array, values, count, make_int);
}
bool json_array_append_u8s(json_value *array, const uint8_t *values, uint32_t count) {
  return append_all(array, values, count, make_int);
}
bool json_array_append_i16s(json_value *array, const int16_t *values, uint32_t count) {
  return append_all(array, values, count, make_int);
}
bool json_array_append_i32s(json_value *array, const int32_t *values, uint32_t count) {
  return append_all(array, values, count, make_int);
}
bool json_array_append_u32s(json_value *array, const uint32_t *values, uint32_t count) {
  return append_all(array, values, count, make_int);
}
bool json_array_append_i64s(json_value *array, const int64_t *values, uint32_t count) {
  return append_all(array, values, count, make_int);
}
bool json_array_append_u64s(json_value *array, const uint64_t *values, uint32_t count) {
  return append_all(array, values, count, [](uint64_t v) { return json_new_int(static_cast<int64_t>(v)); });
}
bool json_array_append_bools(json_value *array, const uint8_t *values, uint32_t count) {
  return append_all(array, values, count, json_new_bool);
}
bool json_array_append_strings(json_value *array, const char *const *values, uint32_t count) {
  return append_all(array, values, count, json_new_string);
}

bool json_array_get_i8s(const json_value *array, uint32_t first, int8_t *out, uint32_t count) {
  return read_ints(array, first, out, count);
}
bool json_array_get_u8s(const json_value *array, uint32_t first, uint8_t *out, uint32_t count) {
  return read_ints(array, first, out, count);
}
bool json_array_get_16s(const json_value *array, uint32_t first, int16_t *out, uint32_t count) {
  return read_ints(array, first, out, count);
}
bool json_array_get_i32s(const json_value *array, uint32_t first, int32_t *out, uint32_t count) {
  return read_ints(array, first, out, count);
}
bool json_array_get_u32s(const json_value *array, uint32_t first, uint32_t *out, uint32_t count) {
  return read_ints(array, first, out, count);
}
bool json_array_get_i64s(const json_value *array, uint32_t first, int64_t *out, uint32_t count) {
  return read_ints(array, first, out, count);
}
bool json_array_get_u64s(const json_value *array, uint32_t first, uint64_t *out, uint32_t count) {
  return read_ints(array, first, out, count);
}
bool json_array_get_bools(const json_value *array, uint32_t first, uint8_t *out, uint32_t count) {
  return read_all(array, first, out, count, JSON_BOOLEAN,
                  [](const json_value *item) -> uint8_t { return item->u.boolean != 0; });
}
bool json_array_get_strings(const json_value *array, uint32_t first, const char **out, uint32_t count) {
  return read_all(array, first, out, count, JSON_STRING,
                  [](const json_value *item) -> const char * { return item->u.string; });
}
