// Doubly linked lists with separately allocated nodes: UTList of pointer-sized values and
// UTStringList of UTString items.
#pragma once
#include <stdint.h>

#include "general/gen_sort.h"
#include "util/ut_string.h"

struct UTListNode {
  UTListNode *next;
  UTListNode *prev;
  uintptr_t value;
};

// Comparators for UTList::sort receive pointers to two elements of an array of node pointers
// (const UTListNode *const *).
typedef gen_compare_fn UTListCompareFn;
// A comparator of two values, passed as the context of UTList::compareWith.
typedef int (*UTListValueCompareFn)(uintptr_t a, uintptr_t b);

class UTList {
public:
  UTListNode *first;
  UTListNode *last;
  int32_t count;

  UTList() { init(); }
  // Starts empty and appends a node for every value of the other list (null: empty).
  explicit UTList(const UTList *other);
  UTList(const UTList &other);
  // Frees the nodes still linked (never the values they hold).
  ~UTList() { deleteAll(); }
  UTList &operator=(const UTList &other);

  void init();
  bool empty() const { return count == 0; }

  // Node level: the nodes are allocated with new by the caller (or by the value operations).
  UTListNode *pushBack(UTListNode *node);
  UTListNode *pushFront(UTListNode *node);
  UTListNode *insertBefore(UTListNode *position, UTListNode *node);  // null position: at the end
  void unlink(UTListNode *node);
  UTListNode *erase(UTListNode *node);                  // returns the node that followed
  UTListNode *erase(UTListNode *from, UTListNode *to);  // up to, not including, `to`
  void removeValue(uintptr_t value);
  void deleteAll();
  void appendValues(const UTList *other);
  UTListNode *findIf(void *argument, bool (*predicate)(UTListNode *node, void *argument)) const;
  UTListNode *findValue(uintptr_t value) const;
  void reverse();
  // Sorts the nodes by `compare` (context, &node_a, &node_b); node identity moves with values.
  void sort(bool stable, void *context, UTListCompareFn compare);
  UTList *splice(UTListNode *position, UTList *other);  // null position: at the end
  void unique();

  static int compareValues(void *context, const void *a, const void *b);
  // `context` is a UTListValueCompareFn.
  static int compareWith(void *context, const void *a, const void *b);

  // Value level.
  UTListNode *pushBackValue(uintptr_t value);
  UTListNode *pushFrontValue(uintptr_t value);
  template <typename T> UTListNode *pushBackValue(T *pointer) {
    return pushBackValue(reinterpret_cast<uintptr_t>(pointer));
  }
  template <typename T> UTListNode *pushFrontValue(T *pointer) {
    return pushFrontValue(reinterpret_cast<uintptr_t>(pointer));
  }
  void popFront();
  void clear() { deleteAll(); }

  template <typename T> static T *pointerOf(const UTListNode *node) {
    return reinterpret_cast<T *>(node->value);
  }
};

struct UTStringListNode {
  UTString item;
  UTStringListNode *next;
  UTStringListNode *prev;
};

// Comparators for UTStringList::sort receive pointers to two UTString elements.
typedef gen_compare_fn UTStringListCompareFn;

class UTStringList {
public:
  UTStringListNode *first;
  UTStringListNode *last;
  int32_t count;

  UTStringList() : first(nullptr), last(nullptr), count(0) {}
  explicit UTStringList(const UTStringList *other);
  UTStringList(const UTStringList &other);
  ~UTStringList() { clear(); }
  UTStringList &operator=(const UTStringList &other);

  void clear();
  void assign(const UTStringList *other);
  void appendAll(const UTStringList *other);
  // A new list on the heap with copies of all items; null for a null list.
  static UTStringList *clone(const UTStringList *list);

  UTStringListNode *append(const UTString &item);
  UTStringListNode *append(const char *text);
  UTStringListNode *append(const char *a, const char *b);
  UTStringListNode *append(const char *a, const char *b, const char *c);
  UTStringListNode *prepend(const UTString &item);
  UTStringListNode *prepend(const char *text);
  UTStringListNode *prepend(const char *a, const char *b);
  UTStringListNode *prepend(const char *a, const char *b, const char *c);
  UTStringListNode *insertBefore(UTStringListNode *position, const UTString &item);
  UTStringListNode *insertBefore(UTStringListNode *position, const char *text);

  UTStringListNode *linkBack(UTStringListNode *node);
  UTStringListNode *linkFront(UTStringListNode *node);
  UTStringListNode *linkBefore(UTStringListNode *position, UTStringListNode *node);

  UTStringListNode *remove(UTStringListNode *node);  // returns the node that followed
  void removeFirst();
  void removeLast();
  void removeValue(const char *text);  // a null text removes the empty and null items
  void removeValue(const UTString &text);
  UTStringListNode *find(const char *text) const;
  UTStringListNode *find(const UTString &text) const;
  bool equals(const UTStringList *other) const;
  void subtract(const UTStringList *other);

  // Sorts the items (compare: null for compareItems); with `unique`, equal neighbours go.
  void sort(bool stable, bool unique, UTStringListCompareFn compare = nullptr);
  // Appends the items to *result, joined by the separator.
  void join(const char *separator, UTString *result) const;
  // Appends the non-empty pieces of text between delimiter characters.
  void split(const UTString &delimiters, const UTString &text);

  static int compareItems(void *context, const void *a, const void *b);
};
