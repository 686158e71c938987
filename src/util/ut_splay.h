// Ordered containers on a top-down splay tree whose nodes are also threaded on a circular list
// in key order (through a sentinel node), so iteration never walks the tree.
//
// ut_splay_set<K>: a set of 32-bit keys (signed or unsigned instance).
// ut_splay_map<V>: UTString keys with a value. insert() keeps keys unique; insert_equal() allows
// equal keys, which are then ordered by node address (lower first). Use one of the two per map.
//
// Every lookup restructures the tree (the node found, or the last one visited, becomes the
// root) but never changes the order list. The containers are not copyable; they free their
// nodes when cleared or destroyed.
#pragma once
#include <stdint.h>

#include "util/ut_string.h"

namespace ut_splay_internal {

inline int compare_keys(int32_t a, int32_t b) { return a < b ? -1 : b < a ? 1 : 0; }
inline int compare_keys(uint32_t a, uint32_t b) { return a < b ? -1 : b < a ? 1 : 0; }
inline int compare_keys(const UTString &a, const UTString &b) { return UTString::compareChars(a, b); }

template <typename Node> class iterator {
public:
  explicit iterator(Node *node) : m_node(node) {}
  Node &operator*() const { return *m_node; }
  Node *operator->() const { return m_node; }
  Node *node() const { return m_node; }
  iterator &operator++() {
    m_node = m_node->next;
    return *this;
  }
  iterator &operator--() {
    m_node = m_node->prev;
    return *this;
  }
  bool operator==(const iterator &other) const { return m_node == other.m_node; }
  bool operator!=(const iterator &other) const { return m_node != other.m_node; }

private:
  Node *m_node;
};

// The tree, the order list and the operations shared by the set and the map.
template <typename Node, typename Key> class core {
public:
  typedef ut_splay_internal::iterator<Node> iterator;

  core() : m_root(nullptr), m_sentinel(), m_count(0) { m_sentinel.next = m_sentinel.prev = &m_sentinel; }
  core(const core &) = delete;
  core &operator=(const core &) = delete;

  Node *root() const { return m_root; }
  int32_t count() const { return m_count; }
  int32_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }
  // The sentinel ends iteration in both directions.
  Node *sentinel() { return &m_sentinel; }
  Node *first() { return m_sentinel.next; }
  Node *last() { return m_sentinel.prev; }
  iterator begin() { return iterator(m_sentinel.next); }
  iterator end() { return iterator(&m_sentinel); }

  // Brings the node of `key` (the `target` node itself when one is given) or the last node
  // visited to the root. Returns the node sought, or the sentinel when it is not in the tree.
  Node *splay(const Key &key, const Node *target = nullptr) {
    if (!m_root)
      return &m_sentinel;
    bool found;
    m_root = splay_tree(m_root, key, target, found);
    return found ? m_root : &m_sentinel;
  }

  // Removes the root node; the caller splays the node to remove to the root first.
  void erase_root() {
    Node *gone = m_root;
    --m_count;
    gone->prev->next = gone->next;
    gone->next->prev = gone->prev;
    if (gone->left) {
      // Every node on the left orders below the removed one: its greatest comes to the root.
      bool found;
      Node *top = splay_tree(gone->left, gone->key, gone, found);
      top->right = gone->right;
      m_root = top;
    } else {
      m_root = gone->right;
    }
    delete gone;
  }

  // Removes a node of this container (nothing for the sentinel).
  void erase(Node *node) {
    if (!node || node == &m_sentinel)
      return;
    if (splay(node->key, node) == node)
      erase_root();
  }

  void clear() {
    for (Node *node = m_sentinel.next; node != &m_sentinel;) {
      Node *next = node->next;
      delete node;
      node = next;
    }
    m_root = nullptr;
    m_count = 0;
    m_sentinel.next = m_sentinel.prev = &m_sentinel;
  }

  ~core() { clear(); }

protected:
  // Links a new node at the root: after the old root when `after`, else before it.
  void link_at_root(Node *node, bool after) {
    ++m_count;
    if (!m_root) {
      node->left = node->right = nullptr;
      list_insert_after(&m_sentinel, node);
    } else if (after) {
      node->left = m_root;
      node->right = m_root->right;
      m_root->right = nullptr;
      list_insert_after(m_root, node);
    } else {
      node->right = m_root;
      node->left = m_root->left;
      m_root->left = nullptr;
      list_insert_after(m_root->prev, node);
    }
    m_root = node;
  }

  // Inserts a node whose key may already be present, ordered among equal keys by address.
  Node *insert_node_equal(Node *node) {
    bool after = false;
    if (m_root) {
      splay(node->key, node);
      int order = compare_keys(m_root->key, node->key);
      after = order < 0 || (order == 0 && m_root < node);
    }
    link_at_root(node, after);
    return node;
  }

  Node *m_root;
  Node m_sentinel;
  int32_t m_count;

private:
  static void list_insert_after(Node *position, Node *node) {
    node->prev = position;
    node->next = position->next;
    position->next->prev = node;
    position->next = node;
  }

  // Order of (key, target) against node t: negative to go left, positive to go right, 0 found.
  static int direction(const Key &key, const Node *target, const Node *t) {
    int order = compare_keys(key, t->key);
    if (order != 0 || !target || target == t)
      return order;
    return target < t ? -1 : 1;
  }

  // Top-down splay of the tree under `t`; returns the new root of that tree.
  static Node *splay_tree(Node *t, const Key &key, const Node *target, bool &found) {
    Node *smallRoot = nullptr, *smallMax = nullptr;  // nodes below the search path
    Node *greatRoot = nullptr, *greatMin = nullptr;  // nodes above it
    found = false;
    for (;;) {
      int d = direction(key, target, t);
      if (d < 0) {
        if (!t->left)
          break;
        if (direction(key, target, t->left) < 0) {
          Node *y = t->left;  // rotate right
          t->left = y->right;
          y->right = t;
          t = y;
          if (!t->left)
            break;
        }
        if (greatMin)
          greatMin->left = t;
        else
          greatRoot = t;
        greatMin = t;
        t = t->left;
      } else if (d > 0) {
        if (!t->right)
          break;
        if (direction(key, target, t->right) > 0) {
          Node *y = t->right;  // rotate left
          t->right = y->left;
          y->left = t;
          t = y;
          if (!t->right)
            break;
        }
        if (smallMax)
          smallMax->right = t;
        else
          smallRoot = t;
        smallMax = t;
        t = t->right;
      } else {
        found = true;
        break;
      }
    }
    if (smallMax) {
      smallMax->right = t->left;
      t->left = smallRoot;
    }
    if (greatMin) {
      greatMin->left = t->right;
      t->right = greatRoot;
    }
    return t;
  }
};

}  // namespace ut_splay_internal

template <typename K> struct ut_splay_set_node {
  K key;
  ut_splay_set_node *left;
  ut_splay_set_node *right;
  ut_splay_set_node *next;
  ut_splay_set_node *prev;
};

template <typename K> class ut_splay_set : public ut_splay_internal::core<ut_splay_set_node<K>, K> {
  typedef ut_splay_internal::core<ut_splay_set_node<K>, K> base;

public:
  typedef ut_splay_set_node<K> node_type;

  // True and a new node when the key was absent; false and no change otherwise.
  bool insert(K key) {
    if (this->splay(key) != this->sentinel())
      return false;
    node_type *node = new node_type();
    node->key = key;
    this->link_at_root(node, this->m_root && this->m_root->key < key);
    return true;
  }

  node_type *find(K key) {
    node_type *node = this->splay(key);
    return node == this->sentinel() ? nullptr : node;
  }

  bool contains(K key) { return find(key) != nullptr; }

  using base::erase;
  // Removes the key; false when it was absent.
  bool erase(K key) {
    if (this->splay(key) == this->sentinel())
      return false;
    this->erase_root();
    return true;
  }
};

typedef ut_splay_set<int32_t> ut_splay_set_s32;
typedef ut_splay_set<uint32_t> ut_splay_set_u32;

template <typename V> struct ut_splay_map_node {
  UTString key;
  V value;
  ut_splay_map_node *left;
  ut_splay_map_node *right;
  ut_splay_map_node *next;
  ut_splay_map_node *prev;
};

template <typename V> struct ut_splay_map_entry {
  UTString key;
  V value;
};

template <typename V> class ut_splay_map : public ut_splay_internal::core<ut_splay_map_node<V>, UTString> {
public:
  typedef ut_splay_map_node<V> node_type;
  typedef ut_splay_map_entry<V> entry_type;

  ut_splay_map() : m_default() {}

  // Unique keys: inserts a copy of the entry when its key is absent.
  bool insert(const entry_type &entry) {
    if (this->splay(entry.key) != this->sentinel())
      return false;
    node_type *node = make_node(entry);
    this->link_at_root(node, this->m_root && this->m_root->key < node->key);
    return true;
  }
  bool insert(const UTString &key, const V &value) { return insert(entry_type{key, value}); }

  // Equal keys allowed: always inserts a copy of the entry; returns its node.
  node_type *insert_equal(const entry_type &entry) { return this->insert_node_equal(make_node(entry)); }
  node_type *insert_equal(const UTString &key, const V &value) {
    return insert_equal(entry_type{key, value});
  }

  // The node of the key, or null.
  node_type *find(const UTString &key) {
    if (!this->m_root)
      return nullptr;
    node_type *node = this->splay(key);
    return node == this->sentinel() ? nullptr : node;
  }

  // The value slot of the key, inserting the key with a zero value when it is absent.
  V &operator[](const UTString &key) {
    m_default.key = key;
    if (node_type *node = find(key))
      return node->value;
    return insert_equal(m_default)->value;
  }

private:
  static node_type *make_node(const entry_type &entry) {
    node_type *node = new node_type();
    node->key = entry.key;
    node->value = entry.value;
    return node;
  }

  entry_type m_default;  // {key, zero value}: the entry operator[] inserts
};
