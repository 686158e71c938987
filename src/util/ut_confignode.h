// The in-memory configuration tree: named nodes, each with an ordered array of typed attributes.
//
// Ownership: a node owns its name, its attributes (names, strings, list items) and all its
// descendants; a child belongs to its parent, the root to whoever made it (a ConfigFile is its own
// root). Every string handed out by a getter stays owned by the node unless the function says it
// returns new memory (freed by the caller with gen_free_fn). Null names find nothing; a null
// node name is taken as "".
//
// Name lookup of attributes finds the first entry of that name, so entries made by the add*
// functions after another of the same name are seen only by iteration (and by the writers).
#pragma once
#include <stdint.h>

#include "util/ut_splay.h"
#include "util/ut_string.h"

class UTStringList;

enum ConfigAttrType : uint8_t {
  CONFIG_ATTR_STR = 0,
  CONFIG_ATTR_INT32 = 1,
  CONFIG_ATTR_STR_LIST = 2,
  CONFIG_ATTR_INT32_LIST = 3,
  CONFIG_ATTR_INT64 = 4,
};

struct ConfigStrItem {
  ConfigStrItem *next;
  char *text;
};

struct ConfigIntItem {
  ConfigIntItem *next;
  int32_t value;
};

struct ConfigAttr {
  uint8_t type;  // ConfigAttrType; other values have no value to free
  char *name;
  union {
    char *str;
    int32_t i32;
    int64_t i64;
    struct {
      ConfigStrItem *first, *last;
    } strs;
    struct {
      ConfigIntItem *first, *last;
    } ints;
  } value;
};

class ConfigNode {
public:
  enum : uint32_t {
    FLAG_HIDDEN = 0x04,
    FLAG_MISSING_REQUIRED = 0x20,
    FLAG_OPEN = 0x40,  // a block the parser has open
    FLAG_FILE_ROOT = 0x80,
  };

  explicit ConfigNode(const char *name = nullptr);
  virtual ~ConfigNode();
  ConfigNode(const ConfigNode &) = delete;
  ConfigNode &operator=(const ConfigNode &) = delete;

  const char *name() const { return m_name; }
  ConfigNode *parent() const { return m_parent; }
  uint32_t flags() const { return m_flags; }
  void setFlags(uint32_t flags) { m_flags = flags; }

  // ---- Tree
  ConfigNode *findChild(const char *name);
  ConfigNode *addChild(const char *name);
  ConfigNode *findOrAddChild(const char *name);
  // Unlinks the child; with destroy it is deleted and null returned, else it is handed back.
  ConfigNode *removeChild(ConfigNode *child, bool destroy);
  ConfigNode *removeChildNamed(const char *name, bool destroy);
  ConfigNode *replaceChild(const char *name);
  ConfigNode *findGrandchild(const char *a, const char *b);
  ConfigNode *findGreatGrandchild(const char *a, const char *b, const char *c);
  int childCount(bool skipHidden) const;
  ConfigNode *firstChild(bool skipHidden) const;
  ConfigNode *nextSibling(bool skipHidden) const;  // the sibling after this node
  // New string: the dotted names from the top down; with withFile, "path:" of the one file that a
  // file root has read comes first.
  char *fullPath(bool withFile) const;
  ConfigNode *clone() const;
  ConfigNode *copyChild(const ConfigNode *source, bool deep, const char *newName);
  void mergeAttributes(const ConfigNode *source, bool overwrite);
  void sortChildren(const char *key1, const char *key2, bool caseless, bool fallback);
  void sortChildrenByName() { sortChildren(nullptr, nullptr, false, false); }
  void moveChildrenToFront(const char *name);

  // ---- Attributes
  ConfigAttr *addAttribute(uint8_t type);
  ConfigAttr *findAttribute(const char *name) const;
  // The entry when it has the type (an int32 also answers an int64 request); else flag 0x20 and
  // a warning naming the node's path, the type and the name.
  ConfigAttr *requireAttr(const char *name, uint8_t type);
  bool hasAttribute(const char *name) const { return findAttribute(name) != nullptr; }
  bool removeAttribute(const char *name);
  int attributeCount() const { return static_cast<int>(m_attrCount); }
  ConfigAttr *firstAttribute() const { return m_attrCount ? m_attrs : nullptr; }
  ConfigAttr *nextAttribute(const ConfigAttr *attr) const;
  static const char *typeName(uint8_t type);
  static uint8_t attributeType(const ConfigAttr *attr) { return attr->type; }
  static const char *attributeName(const ConfigAttr *attr) { return attr->name; }
  static const char *attributeStr(const ConfigAttr *attr);
  static uint32_t attributeInt32(const ConfigAttr *attr);
  static int64_t attributeInt64(const ConfigAttr *attr);
  static ConfigIntItem *attributeInt32List(const ConfigAttr *attr);
  static bool getBool(const ConfigAttr *attr);
  // New null-terminated array of a string's or string list's values (copied with copy, else the
  // node's own texts; the array is freed by the caller either way); null and 0 otherwise.
  static char **attributeStrArray(bool copy, int *count, const ConfigAttr *attr);

  // ---- Typed access. set* replace (returning whether the name existed); add* always append.
  const char *getStr(const char *name, const char *def) const;
  const char *getRequiredStr(const char *name, const char *def);
  char *getRequiredStrQuoted(const char *name, const char *def);   // new string
  char *getRequiredStrEscaped(const char *name, const char *def);  // new string
  bool setStr(const char *name, const char *value);
  void addStr(const char *name, const char *value);
  void appendStr(const char *name, const char *text);
  const char *getFilename(const char *name, const char *def) const;
  const char *getRequiredFilename(const char *name, const char *def);
  static void checkFilename(const char *attrName, const char *value);

  int32_t getInt32(const char *name, int32_t def) const;
  int32_t getRequiredInt32(const char *name, int32_t def);
  int32_t getInt32Parsed(const char *name, int32_t def) const;
  int32_t getRequiredInt32Parsed(const char *name, int32_t def);
  bool setInt32(const char *name, int32_t value);
  void addInt32(const char *name, int32_t value);

  // A 32-bit attribute is zero-extended with isUnsigned, else sign-extended.
  int64_t getInt64(const char *name, int64_t def, bool isUnsigned) const;
  int64_t getRequiredInt64(const char *name, int64_t def, bool isUnsigned);
  int64_t getInt64Parsed(const char *name, int64_t def, bool isUnsigned) const;
  int64_t getRequiredInt64Parsed(const char *name, int64_t def, bool isUnsigned);
  bool setInt64(const char *name, int64_t value);
  void addInt64(const char *name, int64_t value);

  bool getInt32AsBool(const char *name, bool def) const;
  bool getRequiredBool(const char *name, bool def);

  ConfigStrItem *getStrList(const char *name) const;
  ConfigStrItem *getRequiredStrList(const char *name);
  bool setStrList(const char *name, const char *item);
  void addStrList(const char *name, const char *item);
  void appendStrList(const char *name, const char *item);
  void assignStrList(const char *name, const ConfigStrItem *items);

  ConfigIntItem *getInt32List(const char *name) const;
  ConfigIntItem *getRequiredInt32List(const char *name);
  bool setInt32List(const char *name, int32_t item);
  void addInt32List(const char *name, int32_t item);
  void appendInt32List(const char *name, int32_t item);
  void assignInt32List(const char *name, const ConfigIntItem *items);

  // ---- Getters through a child (or grandchild) path; the default when the node is absent.
  const char *getChildStr(const char *child, const char *name, const char *def);
  const char *getChildRequiredStr(const char *child, const char *name, const char *def);
  int32_t getChildInt32(const char *child, const char *name, int32_t def);
  int32_t getChildRequiredInt32(const char *child, const char *name, int32_t def);
  int64_t getChildInt64(const char *child, const char *name, int64_t def);
  int64_t getChildRequiredInt64(const char *child, const char *name, int64_t def);
  bool getChildInt32AsBool(const char *child, const char *name, bool def);
  const char *getGrandchildRequiredStr(const char *a, const char *b, const char *name, const char *def);
  int32_t getGrandchildRequiredInt32(const char *a, const char *b, const char *name, int32_t def);
  int64_t getGrandchildRequiredInt64(const char *a, const char *b, const char *name, int64_t def);

protected:
  // The files read by the file whose root this is; null for plain nodes.
  virtual const UTStringList *rootFiles() const { return nullptr; }

private:
  ConfigAttr *attrForSet(const char *name, uint8_t type, bool *existed);
  ConfigAttr *attrNamed(const char *name, uint8_t type);  // the named entry, or a new one
  void linkChild(ConfigNode *child);

  char *m_name;
  ConfigNode *m_parent = nullptr;
  ConfigNode *m_next = nullptr;
  ConfigNode *m_firstChild = nullptr;
  ConfigNode *m_lastChild = nullptr;
  uint32_t m_flags = 0;
  uint32_t m_attrCount = 0;
  ConfigAttr *m_attrs = nullptr;
  ut_splay_map<ConfigNode *> m_childNames;  // the child last added under each non-empty name
};
