// The attribute list: key and value texts in insertion order, one slot added per append.
#include <limits.h>
#include <stdint.h>

#include "cpuservice/cpusvc_records.h"
#include "general/gen_core.h"
#include "general/gen_format.h"
#include "general/gen_number.h"
#include "general/gen_string.h"

bool AttrList::add(const char *key, const char *value) {
  uint64_t count = static_cast<uint64_t>(numItems) + 1;
  if (count >= static_cast<uint64_t>(PTRDIFF_MAX) / sizeof(AttrItem) || count > UINT32_MAX)
    return false;
  ptrdiff_t bytes = static_cast<ptrdiff_t>(count * sizeof(AttrItem));
  AttrItem *grown = static_cast<AttrItem *>(gen_realloc_fn(items, bytes));
  if (!grown)
    return false;  // the old array is still ours and unchanged
  items = grown;
  items[numItems].key = gen_strdup(key);
  items[numItems].value = gen_strdup(value);
  ++numItems;
  return true;
}

bool AttrList::addInt(const char *key, long value) {
  char *text = gen_asprintf("%ld", value);
  bool added = add(key, text);
  gen_free_fn(text);
  return added;
}

bool AttrList::addBool(const char *key, uint8_t flag) { return addInt(key, flag); }

bool AttrList::find(const char *key, const char **value) const {
  for (uint32_t i = 0; items && i < numItems; ++i) {
    if (gen_strcmp(items[i].key, key) == 0) {  // null and "" compare equal
      *value = items[i].value;
      return true;
    }
  }
  return false;
}

bool AttrList::getInt(const char *key, int *value) const {
  const char *text;
  if (!find(key, &text) || !text)
    return false;
  int64_t n = gen_parse_int64(text, nullptr, 10);
  *value = n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
  return true;
}

bool AttrList::getBool(const char *key, uint8_t *flag) const {
  int n;
  if (!getInt(key, &n))
    return false;
  *flag = n != 0;
  return true;
}

// Leaves the list empty, so that a later clear or the destructor frees nothing twice.
void AttrList::clear() {
  proto_free(*this);
  numItems = 0;
}

bool AttrList::assign(const AttrList &other) {
  if (&other == this)
    return true;
  clear();
  bool all = true;
  for (uint32_t i = 0; other.items && i < other.numItems; ++i)
    all = add(other.items[i].key, other.items[i].value) && all;
  return all;
}
