// Configuration tree: nodes, children, paths, copies and ordering.
#include "util/ut_confignode.h"

#include <string.h>

#include "general/gen_core.h"
#include "general/gen_sort.h"
#include "general/gen_string.h"
#include "util/ut_list.h"
#include "util/ut_stringbuilder.h"

// Builds and edits the node tree behind a configuration. Children hang on a singly linked list
// that keeps their order, while m_childNames maps a name to a child for quick lookup; linkChild
// and removeChild keep the two in step. The adding and copying methods all go through linkChild,
// and the replacing and removing ones through removeChild. Sorting and moving only relink
// siblings, so the name map needs no change there.
void config_attr_free_value(ConfigAttr *attr);  // ut_confignode_attr.cpp

ConfigNode::ConfigNode(const char *name) : m_name(gen_strdup(name ? name : "")) {}

ConfigNode::~ConfigNode() {
  for (ConfigNode *child = m_firstChild; child;) {
    // The link is read before the delete, because it lies inside the child being freed.
    ConfigNode *next = child->m_next;
    delete child;
    child = next;
  }
  for (uint32_t i = 0; i < m_attrCount; ++i) {
    config_attr_free_value(&m_attrs[i]);
    gen_free_fn(m_attrs[i].name);
  }
  gen_free_fn(m_attrs);
  gen_free_fn(m_name);
}

ConfigNode *ConfigNode::findChild(const char *name) {
  if (!name || !*name)
    return nullptr;
  // Among siblings of one name, the map holds the one linked last.
  auto *entry = m_childNames.find(UTString(name));
  return entry ? entry->value : nullptr;
}

void ConfigNode::linkChild(ConfigNode *child) {
  child->m_parent = this;
  child->m_next = nullptr;
  if (m_lastChild)
    m_lastChild->m_next = child;
  else
    m_firstChild = child;
  m_lastChild = child;
  // Nameless children are reachable by iteration only, which matches the early return in
  // findChild.
  if (*child->m_name) {
    UTString key(child->m_name);
    // An existing entry is redirected to the new child; the older sibling of that name stays in
    // the list.
    if (auto *entry = m_childNames.find(key))
      entry->value = child;
    else
      m_childNames.insert(key, child);
  }
}

ConfigNode *ConfigNode::addChild(const char *name) {
  ConfigNode *child = new ConfigNode(name);
  linkChild(child);
  return child;
}

// A null or empty name finds nothing, so each such call adds another nameless child.
ConfigNode *ConfigNode::findOrAddChild(const char *name) {
  ConfigNode *child = findChild(name);
  return child ? child : addChild(name);
}

ConfigNode *ConfigNode::removeChild(ConfigNode *child, bool destroy) {
  if (!child)
    return nullptr;
  ConfigNode *previous = nullptr;
  ConfigNode *at = m_firstChild;
  while (at && at != child) {
    previous = at;
    at = at->m_next;
  }
  // A node that is not a child here is handed back untouched, even when destroy is set.
  if (!at)
    return child;
  (previous ? previous->m_next : m_firstChild) = child->m_next;
  // When the only child goes, previous is null, so both list ends become null.
  if (m_lastChild == child)
    m_lastChild = previous;
  // The name may now belong to a later child of the same name: only this child's entry goes.
  if (*child->m_name) {
    auto *entry = m_childNames.find(UTString(child->m_name));
    if (entry && entry->value == child)
      m_childNames.erase(entry);
  }
  // A detached node must not keep links into this tree, since fullPath walks m_parent and
  // iteration follows m_next.
  child->m_parent = nullptr;
  child->m_next = nullptr;
  if (destroy) {
    delete child;
    return nullptr;
  }
  return child;
}

ConfigNode *ConfigNode::removeChildNamed(const char *name, bool destroy) {
  return removeChild(findChild(name), destroy);
}

// The new child goes to the end of the list, not to the place of the old one. Pointers to the old
// child are dead afterwards.
ConfigNode *ConfigNode::replaceChild(const char *name) {
  removeChild(findChild(name), true);
  return addChild(name);
}

ConfigNode *ConfigNode::findGrandchild(const char *a, const char *b) {
  ConfigNode *child = findChild(a);
  return child ? child->findChild(b) : nullptr;
}

ConfigNode *ConfigNode::findGreatGrandchild(const char *a, const char *b, const char *c) {
  ConfigNode *grandchild = findGrandchild(a, b);
  return grandchild ? grandchild->findChild(c) : nullptr;
}

static ConfigNode *skip_hidden(ConfigNode *node, bool skipHidden) {
  // The step uses nextSibling(false), which returns the plain next link; passing true would
  // recurse back into this function.
  while (node && skipHidden && (node->flags() & ConfigNode::FLAG_HIDDEN))
    node = node->nextSibling(false);
  return node;
}

int ConfigNode::childCount(bool skipHidden) const {
  int count = 0;
  for (ConfigNode *child = firstChild(skipHidden); child; child = child->nextSibling(skipHidden))
    ++count;
  return count;
}

ConfigNode *ConfigNode::firstChild(bool skipHidden) const { return skip_hidden(m_firstChild, skipHidden); }

ConfigNode *ConfigNode::nextSibling(bool skipHidden) const { return skip_hidden(m_next, skipHidden); }

char *ConfigNode::fullPath(bool withFile) const {
  // The first walk counts the nodes and finds the top; the second stores them from this node
  // upwards. The chain is then read backwards to print from the top down.
  size_t depth = 0;
  const ConfigNode *top = this;
  for (const ConfigNode *node = this; node; node = node->m_parent, ++depth)
    top = node;
  const ConfigNode **chain = gen_new_array<const ConfigNode *>(depth);
  size_t at = 0;
  for (const ConfigNode *node = this; node; node = node->m_parent)
    chain[at++] = node;
  UTStringBuilder text;
  const UTStringList *files = withFile ? top->rootFiles() : nullptr;
  // With no file or several files there is no single path to name, so the prefix is left out.
  if (files && files->count == 1) {
    text.append(files->first->item);
    text.appendChar(':');
  }
  bool first = true;
  for (size_t i = depth; i-- > 0;) {
    // The root of a file is left out of the dotted names. For a root holding "a", which holds "b",
    // the result is a.b, or x.cfg:a.b if x.cfg was the one file read.
    if (chain[i]->m_flags & FLAG_FILE_ROOT && !chain[i]->m_parent)
      continue;
    if (!first)
      text.appendChar('.');
    text.append(chain[i]->m_name);
    first = false;
  }
  gen_free_fn(chain);
  return gen_strdup(text.c_str());
}

ConfigNode *ConfigNode::clone() const {
  ConfigNode *copy = new ConfigNode(m_name);
  // The copy is not a block that a parser has open, so that flag is dropped.
  copy->m_flags = m_flags & ~FLAG_OPEN;
  copy->mergeAttributes(this, true);
  for (ConfigNode *child = m_firstChild; child; child = child->m_next)
    copy->copyChild(child, true, nullptr);
  return copy;
}

ConfigNode *ConfigNode::copyChild(const ConfigNode *source, bool deep, const char *newName) {
  // The copy is linked in before it is filled, so it already has its parent while attributes and
  // descendants are added.
  ConfigNode *copy = addChild(newName ? newName : source->m_name);
  copy->mergeAttributes(source, true);
  if (deep)
    for (ConfigNode *child = source->m_firstChild; child; child = child->m_next)
      copy->copyChild(child, true, nullptr);
  return copy;
}

namespace {

// The keys are borrowed from the child's attributes and name, so nodes must not be changed while
// the records are in use.
struct SortRecord {
  ConfigNode *child;
  const char *keys[3];
};

int compare_records(void *context, const void *a, const void *b) {
  bool caseless = *static_cast<bool *>(context);
  const SortRecord *x = static_cast<const SortRecord *>(a);
  const SortRecord *y = static_cast<const SortRecord *>(b);
  for (int i = 0; i < 3; ++i) {
    const char *p = x->keys[i], *q = y->keys[i];
    if (!p || !q) {
      if (p != q)
        return p ? -1 : 1;  // a missing key sorts after a present one
      continue;
    }
    // Later keys are compared only while the earlier ones tie.
    int order = caseless ? gen_strcasecmp(p, q) : strcmp(p, q);
    if (order)
      return order;
  }
  return 0;
}

}  // namespace

void ConfigNode::sortChildren(const char *key1, const char *key2, bool caseless, bool fallback) {
  int count = childCount(false);
  if (count < 2)
    return;
  SortRecord *records = gen_new_array<SortRecord>(static_cast<size_t>(count));
  int n = 0;
  for (ConfigNode *child = m_firstChild; child; child = child->m_next, ++n) {
    SortRecord &record = records[n];
    record.child = child;
    // Keys fill up from slot 0 and the name comes last: with key1 alone they are its value and the
    // name. key2 without key1 is ignored. Slots not filled here stay as gen_new_array gives them,
    // and compare_records reads all three.
    int k = 0;
    if (key1)
      record.keys[k++] = child->getStr(key1, nullptr);
    if (key1 && key2)
      record.keys[k++] = child->getStr(key2, nullptr);
    record.keys[k++] = child->m_name;
    if (key1 && fallback && !record.keys[0]) {
      // A child lacking key1 is ranked by its next key, which is key2's value if key2 was given
      // and otherwise its name.
      record.keys[0] = record.keys[1];
    }
  }
  gen_qsort(&caseless, records, static_cast<size_t>(count), sizeof(SortRecord), compare_records, nullptr);
  // The list is rebuilt from the sorted records, and both of its ends must be set anew.
  m_firstChild = records[0].child;
  for (int i = 0; i < count; ++i)
    records[i].child->m_next = i + 1 < count ? records[i + 1].child : nullptr;
  m_lastChild = records[count - 1].child;
  gen_free_fn(records);
}

void ConfigNode::moveChildrenToFront(const char *name) {
  if (!m_firstChild || !name)
    return;
  // The first child is never moved, as it is already in front. Each match found later is put
  // before everything else, so matches end up in reverse order: a, x1, b, x2 becomes x2, x1, a, b
  // for the name x.
  ConfigNode *previous = m_firstChild;
  for (ConfigNode *child = previous->m_next; child; child = previous->m_next) {
    if (strcmp(child->m_name, name) != 0) {
      previous = child;
      continue;
    }
    // After unlinking, previous stays where it is, because its next link already leads to the
    // following candidate.
    previous->m_next = child->m_next;
    if (m_lastChild == child)
      m_lastChild = previous;
    child->m_next = m_firstChild;
    m_firstChild = child;
  }
}
