// Configuration tree: the attribute array and its typed getters, setters and adders.
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_escape.h"
#include "general/gen_msg.h"
#include "general/gen_number.h"
#include "general/gen_string.h"
#include "util/ut_confignode.h"

// Stores a node's attributes in one growing array and reads, replaces, appends and merges them by
// type. Lookups go through findAttribute. Setters go through attrForSet, which empties and reuses
// the entry found, while adders go through attrNamed, which appends without looking. Plain getters
// fall back to the caller's default in silence; the required ones go through requireAttr, which
// also flags the node and warns. Since the array may move when it grows, a ConfigAttr pointer
// holds only until the next attribute is added or removed.
void config_attr_free_value(ConfigAttr *attr) {
  switch (attr->type) {
    case CONFIG_ATTR_STR:
      gen_free_fn(attr->value.str);
      break;
    case CONFIG_ATTR_STR_LIST:
      for (ConfigStrItem *item = attr->value.strs.first; item;) {
        ConfigStrItem *next = item->next;
        gen_free_fn(item->text);
        gen_free_fn(item);
        item = next;
      }
      break;
    case CONFIG_ATTR_INT32_LIST:
      for (ConfigIntItem *item = attr->value.ints.first; item;) {
        ConfigIntItem *next = item->next;
        gen_free_fn(item);
        item = next;
      }
      break;
    default:
      break;
  }
  // The union is cleared so that the entry can be reused under another type without stale
  // pointers; push_str and push_int depend on first and last being null for an empty list.
  memset(&attr->value, 0, sizeof attr->value);
}

namespace {

void push_str(ConfigAttr *attr, const char *text) {
  // The next link is not set here, so the new item must come zeroed from gen_new_array for the
  // list to end at it.
  ConfigStrItem *item = gen_new_array<ConfigStrItem>(1);
  item->text = gen_strdup(text);
  (attr->value.strs.last ? attr->value.strs.last->next : attr->value.strs.first) = item;
  attr->value.strs.last = item;
}

void push_int(ConfigAttr *attr, int32_t value) {
  ConfigIntItem *item = gen_new_array<ConfigIntItem>(1);
  item->value = value;
  (attr->value.ints.last ? attr->value.ints.last->next : attr->value.ints.first) = item;
  attr->value.ints.last = item;
}

// Number text with C base prefixes and nothing after it; false for anything else.
bool parse_whole_u64(const char *text, uint64_t *value) {
  char *end = nullptr;
  *value = gen_parse_uint64(text, &end, 0);
  // The first test rejects text without digits, the second rejects leftovers: "0x10" gives 16,
  // while "16k" fails.
  return end != text && *end == 0;
}

}  // namespace

// ---- The array

ConfigAttr *ConfigNode::addAttribute(uint8_t type) {
  // The array grows by one entry at a time and may move, which makes earlier entry pointers stale.
  m_attrs = gen_resize_array(m_attrs, m_attrCount + 1);
  ConfigAttr *attr = &m_attrs[m_attrCount++];
  // The name is null at this point. The caller has to set it before the next lookup, because
  // findAttribute compares every name it passes.
  memset(attr, 0, sizeof *attr);
  attr->type = type;
  return attr;
}

ConfigAttr *ConfigNode::findAttribute(const char *name) const {
  // An entry with an empty name can therefore be reached by iteration only.
  if (!name || !*name)
    return nullptr;
  for (uint32_t i = 0; i < m_attrCount; ++i)
    if (strcmp(m_attrs[i].name, name) == 0)
      return &m_attrs[i];
  return nullptr;
}

ConfigAttr *ConfigNode::requireAttr(const char *name, uint8_t type) {
  ConfigAttr *attr = findAttribute(name);
  // A caller that asks for an int64 may get an int32 entry back and has to check the type before
  // reading the value, as int64_of does.
  if (attr && (attr->type == type || (type == CONFIG_ATTR_INT64 && attr->type == CONFIG_ATTR_INT32)))
    return attr;
  // An entry of the wrong type is reported in the same way as an absent one. The flag is set on
  // this node only, not on its parents.
  m_flags |= FLAG_MISSING_REQUIRED;
  char *path = fullPath(true);
  gen_warning("\"%s\": is missing required %s attribute \"%s\"", path, typeName(type), name ? name : "");
  gen_free_fn(path);
  return nullptr;
}

bool ConfigNode::removeAttribute(const char *name) {
  ConfigAttr *attr = findAttribute(name);
  if (!attr)
    return false;
  config_attr_free_value(attr);
  gen_free_fn(attr->name);
  size_t index = static_cast<size_t>(attr - m_attrs);
  // Later entries move down one place: removing index 1 of 4 shifts two entries. A pointer to the
  // removed entry then refers to its successor, if there is one.
  memmove(attr, attr + 1, (m_attrCount - index - 1) * sizeof *attr);
  if (--m_attrCount == 0) {
    gen_free_fn(m_attrs);
    // A null array with a count of 0 is the same state a new node starts in, so addAttribute can
    // grow it again.
    m_attrs = nullptr;
  }
  return true;
}

ConfigAttr *ConfigNode::nextAttribute(const ConfigAttr *attr) const {
  // Entries lie side by side, so the next one is simply one step on. The last entry, null and
  // pointers before the array give null.
  if (!attr || attr < m_attrs || attr + 1 >= m_attrs + m_attrCount)
    return nullptr;
  return const_cast<ConfigAttr *>(attr + 1);
}

const char *ConfigNode::typeName(uint8_t type) {
  // The order must follow the values of ConfigAttrType, as the type is used as the index. A new
  // type needs a name here and a higher bound below.
  static const char *const names[] = {"str", "int32", "str_list", "int32_list", "int64"};
  return type < 5 ? names[type] : "";
}

const char *ConfigNode::attributeStr(const ConfigAttr *attr) {
  return attr->type == CONFIG_ATTR_STR ? attr->value.str : nullptr;
}

uint32_t ConfigNode::attributeInt32(const ConfigAttr *attr) {
  // The result for other types equals a stored -1, so check the type first where that matters.
  return attr->type == CONFIG_ATTR_INT32 ? static_cast<uint32_t>(attr->value.i32) : 0xFFFFFFFFu;
}

int64_t ConfigNode::attributeInt64(const ConfigAttr *attr) {
  if (attr->type == CONFIG_ATTR_INT64)
    return attr->value.i64;
  // An int32 is sign-extended here; types without an integer give -1.
  return attr->type == CONFIG_ATTR_INT32 ? attr->value.i32 : -1;
}

ConfigIntItem *ConfigNode::attributeInt32List(const ConfigAttr *attr) {
  return attr->type == CONFIG_ATTR_INT32_LIST ? attr->value.ints.first : nullptr;
}

bool ConfigNode::getBool(const ConfigAttr *attr) {
  // Any nonzero int32 is true. Strings are matched against four words after leading blanks are
  // skipped, and every other type, int64 included, is false.
  if (attr->type == CONFIG_ATTR_INT32)
    return attr->value.i32 != 0;
  if (attr->type != CONFIG_ATTR_STR || !attr->value.str)
    return false;
  const char *text = attr->value.str;
  while (gen_isspace(static_cast<unsigned char>(*text)))
    ++text;
  return gen_strequal(text, "yes") || gen_strequal(text, "on") || gen_strequal(text, "1") ||
         gen_strequal(text, "true");
}

char **ConfigNode::attributeStrArray(bool copy, int *count, const ConfigAttr *attr) {
  *count = 0;
  int n = 0;
  if (attr->type == CONFIG_ATTR_STR)
    n = 1;
  else if (attr->type == CONFIG_ATTR_STR_LIST)
    for (ConfigStrItem *item = attr->value.strs.first; item; item = item->next)
      ++n;
  if (n == 0)
    return nullptr;
  // The extra slot is for the closing null, which is not written below and so comes from the
  // allocation. A list of two texts gets three slots and a count of 2.
  char **array = gen_new_array<char *>(static_cast<size_t>(n) + 1);
  if (attr->type == CONFIG_ATTR_STR) {
    // Without copy the array borrows the node's texts, which are valid only until the attribute is
    // changed or removed.
    array[0] = copy ? gen_strdup(attr->value.str) : attr->value.str;
  } else {
    int i = 0;
    for (ConfigStrItem *item = attr->value.strs.first; item; item = item->next)
      array[i++] = copy ? gen_strdup(item->text) : item->text;
  }
  *count = n;
  return array;
}

ConfigAttr *ConfigNode::attrForSet(const char *name, uint8_t type, bool *existed) {
  ConfigAttr *attr = findAttribute(name);
  *existed = attr != nullptr;
  if (attr) {
    // The entry keeps its name and its place in the array, while its old value is freed and its
    // type may change. The caller must fill in the emptied value.
    config_attr_free_value(attr);
    attr->type = type;
    return attr;
  }
  // An empty or null name is never found, so setting one appends a new entry on each call.
  attr = addAttribute(type);
  attr->name = gen_strdup(name ? name : "");
  return attr;
}

// No lookup takes place: an entry is appended even if the name is already in use.
ConfigAttr *ConfigNode::attrNamed(const char *name, uint8_t type) {
  ConfigAttr *attr = addAttribute(type);
  attr->name = gen_strdup(name ? name : "");
  return attr;
}

void ConfigNode::mergeAttributes(const ConfigNode *source, bool overwrite) {
  for (uint32_t i = 0; i < source->m_attrCount; ++i) {
    const ConfigAttr *from = &source->m_attrs[i];
    // The test also sees entries merged earlier in this loop. If the source holds x=1 and then x=2
    // and the target has no x, the result is 1 without overwrite and 2 with it.
    if (!overwrite && findAttribute(from->name))
      continue;
    bool existed;
    ConfigAttr *to = attrForSet(from->name, from->type, &existed);
    // Strings and list items are duplicated so that each node frees its own memory; integers hold
    // no pointers, and the union is copied whole.
    switch (from->type) {
      case CONFIG_ATTR_STR:
        to->value.str = gen_strdup(from->value.str);
        break;
      case CONFIG_ATTR_STR_LIST:
        for (ConfigStrItem *item = from->value.strs.first; item; item = item->next)
          push_str(to, item->text);
        break;
      case CONFIG_ATTR_INT32_LIST:
        for (ConfigIntItem *item = from->value.ints.first; item; item = item->next)
          push_int(to, item->value);
        break;
      default:
        to->value = from->value;
        break;
    }
  }
}

// ---- Strings

const char *ConfigNode::getStr(const char *name, const char *def) const {
  ConfigAttr *attr = findAttribute(name);
  // The default stands in for an absent entry or another type, but a stored null string is
  // returned as null.
  return attr && attr->type == CONFIG_ATTR_STR ? attr->value.str : def;
}

const char *ConfigNode::getRequiredStr(const char *name, const char *def) {
  ConfigAttr *attr = requireAttr(name, CONFIG_ATTR_STR);
  return attr ? attr->value.str : def;
}

char *ConfigNode::getRequiredStrQuoted(const char *name, const char *def) {
  // The default is escaped too, so the caller gets new memory to free either way.
  return gen_escape_string(getRequiredStr(name, def), '"', true);
}

char *ConfigNode::getRequiredStrEscaped(const char *name, const char *def) {
  return gen_escape_string(getRequiredStr(name, def), 0, true);
}

bool ConfigNode::setStr(const char *name, const char *value) {
  bool existed;
  // The old value is freed before the new one is duplicated, so value must not point into this
  // attribute's present text.
  attrForSet(name, CONFIG_ATTR_STR, &existed)->value.str = gen_strdup(value);
  return existed;
}

void ConfigNode::addStr(const char *name, const char *value) {
  attrNamed(name, CONFIG_ATTR_STR)->value.str = gen_strdup(value);
}

void ConfigNode::appendStr(const char *name, const char *text) {
  ConfigAttr *attr = findAttribute(name);
  // An absent entry or one of another type is replaced by the text alone.
  if (!attr || attr->type != CONFIG_ATTR_STR) {
    setStr(name, text);
    return;
  }
  // The joined text is built first, because it reads the old one that is freed next.
  char *joined = gen_strcat2(attr->value.str ? attr->value.str : "", text ? text : "");
  gen_free_fn(attr->value.str);
  attr->value.str = joined;
}

void ConfigNode::checkFilename(const char *attrName, const char *value) {
  if (!value)
    return;
  unsigned char first = static_cast<unsigned char>(value[0]);
  bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
  // A drive letter and colon must be followed by a slash of either kind: C:/x passes, while C:x
  // brings the warning. The order of the tests keeps short strings from being read past their end.
  // The value itself is not changed.
  if (letter && value[1] == ':' && value[2] != '/' && value[2] != '\\')
    gen_warning("filename attribute \"%s\" appears to not have been backslashed \"%s\"", attrName, value);
}

const char *ConfigNode::getFilename(const char *name, const char *def) const {
  const char *value = getStr(name, def);
  // The default goes through the same check as a stored value.
  checkFilename(name, value);
  return value;
}

const char *ConfigNode::getRequiredFilename(const char *name, const char *def) {
  const char *value = getRequiredStr(name, def);
  checkFilename(name, value);
  return value;
}

// ---- 32-bit and 64-bit integers

int32_t ConfigNode::getInt32(const char *name, int32_t def) const {
  ConfigAttr *attr = findAttribute(name);
  // An int64 entry is not narrowed; it yields the default.
  return attr && attr->type == CONFIG_ATTR_INT32 ? attr->value.i32 : def;
}

int32_t ConfigNode::getRequiredInt32(const char *name, int32_t def) {
  ConfigAttr *attr = requireAttr(name, CONFIG_ATTR_INT32);
  return attr ? attr->value.i32 : def;
}

static int32_t parsed_int32(const char *text, int32_t def) {
  if (!text)
    return def;
  char *end = nullptr;
  uint32_t value = gen_strtoul_checked(text, &end, 0);  // saturates at 0xFFFFFFFF
  // The saturated value cannot be told from a real 4294967295, so both give the default. Text with
  // anything after the number is refused too. "0x80000000" is accepted and becomes -2147483648.
  if (end == text || *end != 0 || value == 0xFFFFFFFFu)
    return def;
  return static_cast<int32_t>(value);
}

int32_t ConfigNode::getInt32Parsed(const char *name, int32_t def) const {
  ConfigAttr *attr = findAttribute(name);
  if (!attr)
    return def;
  if (attr->type == CONFIG_ATTR_INT32)
    return attr->value.i32;
  return attr->type == CONFIG_ATTR_STR ? parsed_int32(attr->value.str, def) : def;
}

int32_t ConfigNode::getRequiredInt32Parsed(const char *name, int32_t def) {
  // The integer form is tried first, because requireAttr is asked for a string and would warn
  // about an int32 entry.
  ConfigAttr *attr = findAttribute(name);
  if (attr && attr->type == CONFIG_ATTR_INT32)
    return attr->value.i32;
  attr = requireAttr(name, CONFIG_ATTR_STR);
  // A string that is present but does not parse gives the default without a warning.
  return attr ? parsed_int32(attr->value.str, def) : def;
}

bool ConfigNode::setInt32(const char *name, int32_t value) {
  bool existed;
  attrForSet(name, CONFIG_ATTR_INT32, &existed)->value.i32 = value;
  return existed;
}

void ConfigNode::addInt32(const char *name, int32_t value) {
  attrNamed(name, CONFIG_ATTR_INT32)->value.i32 = value;
}

// Accepts a null attribute, and leaves value untouched when it returns false. An int32 of -1 is
// widened to 4294967295 with isUnsigned and to -1 without; the step through uint32_t is what
// prevents the sign extension.
static bool int64_of(const ConfigAttr *attr, bool isUnsigned, int64_t *value) {
  if (attr && attr->type == CONFIG_ATTR_INT64) {
    *value = attr->value.i64;
    return true;
  }
  if (attr && attr->type == CONFIG_ATTR_INT32) {
    *value = isUnsigned ? static_cast<int64_t>(static_cast<uint32_t>(attr->value.i32)) : attr->value.i32;
    return true;
  }
  return false;
}

static int64_t parsed_int64(const char *text, int64_t def) {
  uint64_t value;
  // The largest 64-bit value is refused like bad text, so "0xffffffffffffffff" yields the default.
  if (!text || !parse_whole_u64(text, &value) || value == UINT64_MAX)
    return def;
  return static_cast<int64_t>(value);
}

int64_t ConfigNode::getInt64(const char *name, int64_t def, bool isUnsigned) const {
  int64_t value;
  // The local is read only when int64_of has filled it.
  return int64_of(findAttribute(name), isUnsigned, &value) ? value : def;
}

int64_t ConfigNode::getRequiredInt64(const char *name, int64_t def, bool isUnsigned) {
  int64_t value;
  // requireAttr lets an int32 through for this request, and int64_of then widens it.
  return int64_of(requireAttr(name, CONFIG_ATTR_INT64), isUnsigned, &value) ? value : def;
}

int64_t ConfigNode::getInt64Parsed(const char *name, int64_t def, bool isUnsigned) const {
  ConfigAttr *attr = findAttribute(name);
  int64_t value;
  if (int64_of(attr, isUnsigned, &value))
    return value;
  // isUnsigned affects only a stored int32; the parsing of text does not look at it.
  return attr && attr->type == CONFIG_ATTR_STR ? parsed_int64(attr->value.str, def) : def;
}

int64_t ConfigNode::getRequiredInt64Parsed(const char *name, int64_t def, bool isUnsigned) {
  int64_t value;
  // Both integer widths are tried before requireAttr, which would warn about them when asked for a
  // string.
  if (int64_of(findAttribute(name), isUnsigned, &value))
    return value;
  ConfigAttr *attr = requireAttr(name, CONFIG_ATTR_STR);
  return attr ? parsed_int64(attr->value.str, def) : def;
}

bool ConfigNode::setInt64(const char *name, int64_t value) {
  bool existed;
  attrForSet(name, CONFIG_ATTR_INT64, &existed)->value.i64 = value;
  return existed;
}

void ConfigNode::addInt64(const char *name, int64_t value) {
  attrNamed(name, CONFIG_ATTR_INT64)->value.i64 = value;
}

bool ConfigNode::getInt32AsBool(const char *name, bool def) const {
  ConfigAttr *attr = findAttribute(name);
  // Only an int32 counts here. A string such as "yes" gives the default, whereas getBool would
  // read it as true.
  return attr && attr->type == CONFIG_ATTR_INT32 ? attr->value.i32 != 0 : def;
}

bool ConfigNode::getRequiredBool(const char *name, bool def) {
  ConfigAttr *attr = requireAttr(name, CONFIG_ATTR_INT32);
  return attr ? attr->value.i32 != 0 : def;
}

// ---- Lists

ConfigStrItem *ConfigNode::getStrList(const char *name) const {
  ConfigAttr *attr = findAttribute(name);
  // Null can mean an absent entry, another type or an empty list. The items still belong to the
  // node.
  return attr && attr->type == CONFIG_ATTR_STR_LIST ? attr->value.strs.first : nullptr;
}

ConfigStrItem *ConfigNode::getRequiredStrList(const char *name) {
  ConfigAttr *attr = requireAttr(name, CONFIG_ATTR_STR_LIST);
  return attr ? attr->value.strs.first : nullptr;
}

bool ConfigNode::setStrList(const char *name, const char *item) {
  bool existed;
  // Whatever the entry held before is dropped, leaving a list of exactly one item.
  push_str(attrForSet(name, CONFIG_ATTR_STR_LIST, &existed), item);
  return existed;
}

void ConfigNode::addStrList(const char *name, const char *item) {
  push_str(attrNamed(name, CONFIG_ATTR_STR_LIST), item);
}

void ConfigNode::appendStrList(const char *name, const char *item) {
  ConfigAttr *attr = findAttribute(name);
  // An entry of another type is not converted: a string "a" is lost and the list starts with the
  // new item.
  if (attr && attr->type == CONFIG_ATTR_STR_LIST)
    push_str(attr, item);
  else
    setStrList(name, item);
}

void ConfigNode::assignStrList(const char *name, const ConfigStrItem *items) {
  bool existed;
  // The old list is freed before the copying starts, so items must not come from this same
  // attribute. Null items leave an entry with an empty list.
  ConfigAttr *attr = attrForSet(name, CONFIG_ATTR_STR_LIST, &existed);
  for (; items; items = items->next)
    push_str(attr, items->text);
}

ConfigIntItem *ConfigNode::getInt32List(const char *name) const {
  ConfigAttr *attr = findAttribute(name);
  return attr && attr->type == CONFIG_ATTR_INT32_LIST ? attr->value.ints.first : nullptr;
}

ConfigIntItem *ConfigNode::getRequiredInt32List(const char *name) {
  ConfigAttr *attr = requireAttr(name, CONFIG_ATTR_INT32_LIST);
  return attr ? attr->value.ints.first : nullptr;
}

bool ConfigNode::setInt32List(const char *name, int32_t item) {
  bool existed;
  push_int(attrForSet(name, CONFIG_ATTR_INT32_LIST, &existed), item);
  return existed;
}

void ConfigNode::addInt32List(const char *name, int32_t item) {
  push_int(attrNamed(name, CONFIG_ATTR_INT32_LIST), item);
}

void ConfigNode::appendInt32List(const char *name, int32_t item) {
  ConfigAttr *attr = findAttribute(name);
  // As with string lists, an entry of another type is replaced rather than extended.
  if (attr && attr->type == CONFIG_ATTR_INT32_LIST)
    push_int(attr, item);
  else
    setInt32List(name, item);
}

void ConfigNode::assignInt32List(const char *name, const ConfigIntItem *items) {
  bool existed;
  // The entry is created or emptied even when there are no items to copy.
  ConfigAttr *attr = attrForSet(name, CONFIG_ATTR_INT32_LIST, &existed);
  for (; items; items = items->next)
    push_int(attr, items->value);
}

// ---- Through children

const char *ConfigNode::getChildStr(const char *child, const char *name, const char *def) {
  ConfigNode *node = findChild(child);
  return node ? node->getStr(name, def) : def;
}

const char *ConfigNode::getChildRequiredStr(const char *child, const char *name, const char *def) {
  ConfigNode *node = findChild(child);
  // The warning and the flag belong to the child, so an absent child gives the default with
  // neither.
  return node ? node->getRequiredStr(name, def) : def;
}

int32_t ConfigNode::getChildInt32(const char *child, const char *name, int32_t def) {
  ConfigNode *node = findChild(child);
  return node ? node->getInt32(name, def) : def;
}

int32_t ConfigNode::getChildRequiredInt32(const char *child, const char *name, int32_t def) {
  ConfigNode *node = findChild(child);
  return node ? node->getRequiredInt32(name, def) : def;
}

int64_t ConfigNode::getChildInt64(const char *child, const char *name, int64_t def) {
  ConfigNode *node = findChild(child);
  // Through a child path an int32 is always sign-extended, as the caller has no way to ask for the
  // unsigned reading.
  return node ? node->getInt64(name, def, false) : def;
}

int64_t ConfigNode::getChildRequiredInt64(const char *child, const char *name, int64_t def) {
  ConfigNode *node = findChild(child);
  return node ? node->getRequiredInt64(name, def, false) : def;
}

bool ConfigNode::getChildInt32AsBool(const char *child, const char *name, bool def) {
  ConfigNode *node = findChild(child);
  return node ? node->getInt32AsBool(name, def) : def;
}

const char *ConfigNode::getGrandchildRequiredStr(const char *a, const char *b, const char *name,
                                                 const char *def) {
  ConfigNode *node = findGrandchild(a, b);
  // If either step of the path is missing, the default comes back without a warning; only a
  // missing attribute on an existing grandchild is reported.
  return node ? node->getRequiredStr(name, def) : def;
}

int32_t ConfigNode::getGrandchildRequiredInt32(const char *a, const char *b, const char *name, int32_t def) {
  ConfigNode *node = findGrandchild(a, b);
  return node ? node->getRequiredInt32(name, def) : def;
}

int64_t ConfigNode::getGrandchildRequiredInt64(const char *a, const char *b, const char *name, int64_t def) {
  ConfigNode *node = findGrandchild(a, b);
  return node ? node->getRequiredInt64(name, def, false) : def;
}
