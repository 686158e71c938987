/*
 * Maintains two doubly linked lists, UTList over plain integer values and UTStringList over
 * UTString items. Both link, unlink and delete nodes through the shared templates at the top,
 * which keep first, last and count in step; reverse, sort and splice of UTList rewrite links
 * themselves and must restore the same state. Values and texts are copied into newly allocated
 * nodes, and erasing a node deletes it, while pointers to the remaining nodes stay valid.
 * UTStringList::sort differs from UTList::sort in that it moves items between nodes instead of
 * relinking the nodes.
 */
#include "util/ut_list.h"

#include <string.h>

namespace {

// Node linking shared by UTList and UTStringList: both keep first, last and count over nodes
// linked by next and prev.

template <typename List, typename Node> Node *link_back(List *list, Node *node) {
  // Both links are overwritten, so the node must not be in a list at this point; its old
  // neighbours would still refer to it.
  node->next = nullptr;
  node->prev = list->last;
  if (list->last)
    list->last->next = node;
  else
    list->first = node;
  list->last = node;
  ++list->count;
  return node;
}

template <typename List, typename Node> Node *link_front(List *list, Node *node) {
  node->prev = nullptr;
  node->next = list->first;
  if (list->first)
    list->first->prev = node;
  else
    list->last = node;
  list->first = node;
  ++list->count;
  return node;
}

// A null position links at the end.
template <typename List, typename Node> Node *link_before(List *list, Node *position, Node *node) {
  // Otherwise position must be a node of this same list, since first and count are adjusted here
  // for this list alone.
  if (!position)
    return link_back(list, node);
  node->next = position;
  node->prev = position->prev;
  if (position->prev)
    position->prev->next = node;
  else
    list->first = node;
  position->prev = node;
  ++list->count;
  return node;
}

// A missing neighbour means the node was at that end, so first or last moves instead. The node's
// own links stay as they were, and it is not deleted.
template <typename List, typename Node> void unlink_node(List *list, Node *node) {
  if (node->prev)
    node->prev->next = node->next;
  else
    list->first = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    list->last = node->prev;
  --list->count;
}

// Unlinks and deletes the node; returns the node that followed.
template <typename List, typename Node> Node *erase_node(List *list, Node *node) {
  // Read before the delete; returning it lets a loop remove nodes while it walks.
  Node *next = node->next;
  unlink_node(list, node);
  delete node;
  return next;
}

// Deletes every node and leaves the list empty.
template <typename List> void delete_nodes(List *list) {
  for (auto *node = list->first; node;) {
    auto *next = node->next;
    delete node;
    node = next;
  }
  list->first = list->last = nullptr;
  list->count = 0;
}

}  // namespace

// ---- UTList ----

UTList::UTList(const UTList *other) {
  init();
  // A null source gives an empty list.
  appendValues(other);
}

UTList::UTList(const UTList &other) {
  init();
  appendValues(&other);
}

UTList &UTList::operator=(const UTList &other) {
  // Without this test, self-assignment would delete the values before they are copied.
  if (&other != this) {
    deleteAll();
    appendValues(&other);
  }
  return *this;
}

// Forgets the nodes without deleting them. That suits construction and splice, where the nodes
// have gone to another list; deleteAll is the one that frees them.
void UTList::init() {
  first = last = nullptr;
  count = 0;
}

UTListNode *UTList::pushBack(UTListNode *node) { return link_back(this, node); }
UTListNode *UTList::pushFront(UTListNode *node) { return link_front(this, node); }
UTListNode *UTList::insertBefore(UTListNode *position, UTListNode *node) {
  return link_before(this, position, node);
}
// Hands the node back to the caller, who can link it again or delete it.
void UTList::unlink(UTListNode *node) { unlink_node(this, node); }
UTListNode *UTList::erase(UTListNode *node) { return erase_node(this, node); }

// Deletes from up to but not including to. A null to deletes through the end, and so does a to
// that does not follow from.
UTListNode *UTList::erase(UTListNode *from, UTListNode *to) {
  while (from && from != to)
    from = erase(from);
  return to;
}

void UTList::removeValue(uintptr_t value) {
  for (UTListNode *node = first; node;)
    node = node->value == value ? erase(node) : node->next;
}

void UTList::deleteAll() { delete_nodes(this); }

void UTList::appendValues(const UTList *other) {
  if (!other)
    return;
  // Counted, so appending a list to itself copies each value once.
  UTListNode *node = other->first;
  for (int32_t n = other->count; n > 0 && node; --n, node = node->next)
    pushBackValue(node->value);
}

// Returns the first node the predicate accepts; argument is passed through to it untouched.
UTListNode *UTList::findIf(void *argument, bool (*predicate)(UTListNode *node, void *argument)) const {
  for (UTListNode *node = first; node; node = node->next)
    if (predicate(node, argument))
      return node;
  return nullptr;
}

UTListNode *UTList::findValue(uintptr_t value) const {
  for (UTListNode *node = first; node; node = node->next)
    if (node->value == value)
      return node;
  return nullptr;
}

void UTList::reverse() {
  if (count < 2)
    return;
  // Swaps the two links of each node, so the old next must be saved to go forward. For 1, 2, 3 the
  // node 1 ends with next null and prev 2; first and last are exchanged afterwards.
  for (UTListNode *node = first; node;) {
    UTListNode *next = node->next;
    node->next = node->prev;
    node->prev = next;
    node = next;
  }
  UTListNode *oldFirst = first;
  first = last;
  last = oldFirst;
}

// Sorts an array of node pointers and relinks the nodes in that order, so values stay in their
// nodes. The compare function therefore receives pointers to node pointers, as compareValues and
// compareWith expect.
void UTList::sort(bool stable, void *context, UTListCompareFn compare) {
  if (count < 2)
    return;
  size_t n = static_cast<size_t>(count);
  UTListNode **nodes = gen_new_array<UTListNode *>(n);
  size_t i = 0;
  for (UTListNode *node = first; node && i < n; node = node->next)
    nodes[i++] = node;
  if (stable)
    gen_qsort_stable(context, nodes, n, sizeof *nodes, compare, nullptr);
  else
    gen_qsort(context, nodes, n, sizeof *nodes, compare, nullptr);
  // Every link is rewritten, including the null ones at both ends, because the old links still
  // describe the previous order.
  for (i = 0; i < n; ++i) {
    nodes[i]->prev = i ? nodes[i - 1] : nullptr;
    nodes[i]->next = i + 1 < n ? nodes[i + 1] : nullptr;
  }
  first = nodes[0];
  last = nodes[n - 1];
  gen_free_fn(nodes);
}

// Moves all nodes of other in front of position, or to the end when it is null, without copying.
// The returned list is other itself, now empty except when it is this same list; the object is not
// deleted.
UTList *UTList::splice(UTListNode *position, UTList *other) {
  if (!other || other == this || other->count == 0)
    return other;
  count += other->count;
  // An empty list takes over both ends, and position is not consulted.
  if (!first) {
    first = other->first;
    last = other->last;
  } else if (!position) {
    last->next = other->first;
    other->first->prev = last;
    last = other->last;
  } else {
    other->first->prev = position->prev;
    if (position->prev)
      position->prev->next = other->first;
    else
      first = other->first;
    other->last->next = position;
    position->prev = other->last;
  }
  // Must follow the relinking, which still reads other's ends; it keeps other from owning nodes
  // that are now in this list.
  other->init();
  return other;
}

// Compares neighbours only and keeps the first node of each run: 3, 3, 5, 3 becomes 3, 5, 3. Sort
// first to have each value once.
void UTList::unique() {
  if (count < 2)
    return;
  UTListNode *kept = first;
  for (UTListNode *node = first->next; node;) {
    if (node->value == kept->value) {
      node = erase(node);
    } else {
      kept = node;
      node = node->next;
    }
  }
}

int UTList::compareValues(void *, const void *a, const void *b) {
  uintptr_t va = (*static_cast<UTListNode *const *>(a))->value;
  uintptr_t vb = (*static_cast<UTListNode *const *>(b))->value;
  // Compared rather than subtracted, since a difference of two uintptr_t values may not fit an
  // int.
  return va < vb ? -1 : va > vb ? 1 : 0;
}

// Adapter for sort: the context is itself the function that compares two plain values, so sort
// must be given that function as its context.
int UTList::compareWith(void *context, const void *a, const void *b) {
  UTListValueCompareFn compare = reinterpret_cast<UTListValueCompareFn>(context);
  return compare((*static_cast<UTListNode *const *>(a))->value,
                 (*static_cast<UTListNode *const *>(b))->value);
}

UTListNode *UTList::pushBackValue(uintptr_t value) {
  UTListNode *node = new UTListNode();
  node->value = value;
  return pushBack(node);
}

UTListNode *UTList::pushFrontValue(uintptr_t value) {
  UTListNode *node = new UTListNode();
  node->value = value;
  return pushFront(node);
}

void UTList::popFront() {
  if (first)
    erase(first);
}

// ---- UTStringList ----

namespace {
UTStringListNode *new_item(const UTString &item) {
  UTStringListNode *node = new UTStringListNode();
  node->item = item;
  return node;
}
}  // namespace

UTStringList::UTStringList(const UTStringList *other) : first(nullptr), last(nullptr), count(0) {
  appendAll(other);
}

UTStringList::UTStringList(const UTStringList &other) : first(nullptr), last(nullptr), count(0) {
  appendAll(&other);
}

UTStringList &UTStringList::operator=(const UTStringList &other) {
  assign(&other);
  return *this;
}

void UTStringList::clear() { delete_nodes(this); }

// A null source leaves this list empty. Assigning the list to itself returns early, since clear
// would destroy the items to be copied.
void UTStringList::assign(const UTStringList *other) {
  if (other == this)
    return;
  clear();
  appendAll(other);
}

void UTStringList::appendAll(const UTStringList *other) {
  if (!other)
    return;
  UTStringListNode *node = other->first;
  // The count taken at the start bounds the walk, so a list appended to itself doubles once
  // instead of chasing its own new nodes.
  for (int32_t n = other->count; n > 0 && node; --n, node = node->next)
    append(node->item);
}

// Null stays null; otherwise the caller owns the new list.
UTStringList *UTStringList::clone(const UTStringList *list) {
  return list ? new UTStringList(list) : nullptr;
}

UTStringListNode *UTStringList::append(const UTString &item) { return linkBack(new_item(item)); }
UTStringListNode *UTStringList::append(const char *text) { return linkBack(new_item(UTString(text))); }
UTStringListNode *UTStringList::append(const char *a, const char *b) {
  return linkBack(new_item(UTString::concat(a, b)));
}
UTStringListNode *UTStringList::append(const char *a, const char *b, const char *c) {
  return linkBack(new_item(UTString::concat(a, b, c)));
}
UTStringListNode *UTStringList::prepend(const UTString &item) { return linkFront(new_item(item)); }
UTStringListNode *UTStringList::prepend(const char *text) { return linkFront(new_item(UTString(text))); }
UTStringListNode *UTStringList::prepend(const char *a, const char *b) {
  return linkFront(new_item(UTString::concat(a, b)));
}
UTStringListNode *UTStringList::prepend(const char *a, const char *b, const char *c) {
  return linkFront(new_item(UTString::concat(a, b, c)));
}
UTStringListNode *UTStringList::insertBefore(UTStringListNode *position, const UTString &item) {
  return linkBefore(position, new_item(item));
}
UTStringListNode *UTStringList::insertBefore(UTStringListNode *position, const char *text) {
  return linkBefore(position, new_item(UTString(text)));
}

UTStringListNode *UTStringList::linkBack(UTStringListNode *node) { return link_back(this, node); }
UTStringListNode *UTStringList::linkFront(UTStringListNode *node) { return link_front(this, node); }
UTStringListNode *UTStringList::linkBefore(UTStringListNode *position, UTStringListNode *node) {
  return link_before(this, position, node);
}
// Returns the following node, which the removal loops below use to go on.
UTStringListNode *UTStringList::remove(UTStringListNode *node) { return erase_node(this, node); }

void UTStringList::removeFirst() {
  if (first)
    remove(first);
}

void UTStringList::removeLast() {
  if (last)
    remove(last);
}

void UTStringList::removeValue(const char *text) {
  for (UTStringListNode *node = first; node;)
    node = node->item == text ? remove(node) : node->next;
}

void UTStringList::removeValue(const UTString &text) {
  UTString key(text);  // the text may be one of the items removed
  for (UTStringListNode *node = first; node;)
    node = node->item == key ? remove(node) : node->next;
}

UTStringListNode *UTStringList::find(const char *text) const {
  for (UTStringListNode *node = first; node; node = node->next)
    if (node->item == text)
      return node;
  return nullptr;
}

UTStringListNode *UTStringList::find(const UTString &text) const {
  for (UTStringListNode *node = first; node; node = node->next)
    if (node->item == text)
      return node;
  return nullptr;
}

// Compares item by item in order, and a null list equals an empty one. Past the two early returns
// other cannot be null: its count matches a count that is not zero.
bool UTStringList::equals(const UTStringList *other) const {
  int32_t otherCount = other ? other->count : 0;
  if (otherCount != count)
    return false;
  if (other == this || count == 0)
    return true;
  for (UTStringListNode *a = first, *b = other->first; a && b; a = a->next, b = b->next)
    if (a->item != b->item)
      return false;
  return true;
}

void UTStringList::subtract(const UTStringList *other) {
  if (!other)
    return;
  // Every item would find itself, so the outcome is an empty list without the searches.
  if (other == this) {
    clear();
    return;
  }
  // Each item is searched for in the whole other list, so the cost grows with the product of both
  // counts. All duplicates of a matching item go.
  for (UTStringListNode *node = first; node;)
    node = other->find(node->item) ? remove(node) : node->next;
}

// Default order, by bytes through strcmp. The arguments point at the UTString elements of the
// array that sort builds, not at nodes.
int UTStringList::compareItems(void *, const void *a, const void *b) {
  return strcmp(static_cast<const UTString *>(a)->c_str(), static_cast<const UTString *>(b)->c_str());
}

// Items are sorted in an array and written back into the existing nodes, so a node pointer held
// from before may afterwards show another item. With unique, equal texts are dropped by item
// equality, not by compare; a custom order that does not place equal texts together can leave some
// of them.
void UTStringList::sort(bool stable, bool unique, UTStringListCompareFn compare) {
  if (count < 2)
    return;
  if (!compare)
    compare = compareItems;
  size_t n = static_cast<size_t>(count);
  UTString *items = new UTString[n];
  size_t i = 0;
  for (UTStringListNode *node = first; node && i < n; node = node->next)
    items[i++] = node->item;
  // A UTString is one pointer: exchanging its bytes moves it.
  if (stable)
    gen_qsort_stable(nullptr, items, n, sizeof *items, compare, nullptr);
  else
    gen_qsort(nullptr, items, n, sizeof *items, compare, nullptr);
  size_t surplus = 0;
  if (unique) {
    size_t k = 0;
    // k is the last item kept. For a, a, b the second a is skipped and b moves to index 1, so k
    // ends at 1 and surplus is 3 - 2 = 1.
    for (i = 1; i < n; ++i)
      if (items[i] != items[k])
        items[++k] = items[i];
    surplus = n - (k + 1);
  }
  i = 0;
  for (UTStringListNode *node = first; node && i < n; node = node->next)
    node->item = items[i++];
  // The kept items fill the front nodes; the leftovers after them are cut from the end.
  while (surplus-- > 0)
    removeLast();
  delete[] items;
}

// Appends to the text already in result. A separator stands between items and, when result was not
// empty, before the first one: "x" with items a and b and separator ", " becomes "x, a, b". Empty
// items still get their separators. An empty list changes nothing.
void UTStringList::join(const char *separator, UTString *result) const {
  if (!first || !result)
    return;
  size_t sepLength = separator ? strlen(separator) : 0;
  bool hasText = result->length() > 0;
  bool aliased = false;
  // With text present there is one separator per item, otherwise one fewer. In the example above
  // that is 2 * 2 bytes plus 2 for the items, 6 in all.
  size_t total = (hasText ? static_cast<size_t>(count) : static_cast<size_t>(count) - 1) * sepLength;
  for (UTStringListNode *node = first; node; node = node->next) {
    total += static_cast<size_t>(node->item.length());
    aliased |= &node->item == result;
  }
  if (aliased) {  // the result is one of the items: join into a copy
    UTString copy(*result);
    // The copy is a local string and cannot be an item, so this call does not recurse again.
    join(separator, &copy);
    *result = copy;
    return;
  }
  // Tested before the room is requested; a total within this limit also fits the int conversion
  // below.
  if (total > 0x3FFFFFF0) {
    gen_out_of_memory(total);
    return;  // the result stays as it was
  }
  char *at = result->appendRoom(static_cast<int>(total));
  for (UTStringListNode *node = first; node; node = node->next) {
    // This condition must agree with the separator count in total, so that the loop fills exactly
    // the room requested. hasText was read before the room was added, because the length has
    // changed since.
    if (sepLength && (hasText || node != first)) {
      memcpy(at, separator, sepLength);
      at += sepLength;
    }
    size_t length = static_cast<size_t>(node->item.length());
    memcpy(at, node->item.c_str(), length);
    at += length;
  }
}

// Each character of delimiters separates on its own, and empty pieces are dropped: "a,;b" with
// ",;" gives a and b. Pieces are added after the items already present, and an empty text adds
// nothing.
void UTStringList::split(const UTString &delimiters, const UTString &text) {
  int length = text.length();
  if (length == 0)
    return;
  UTString source(text);  // stays valid while items are appended
  size_t delimLength = static_cast<size_t>(delimiters.length());
  // Without delimiters the whole text becomes one item.
  if (delimLength == 0) {
    append(source);
    return;
  }
  const char *chars = source.c_str();
  int start = 0;
  for (int i = 0; i < length; ++i) {
    if (memchr(delimiters.c_str(), chars[i], delimLength)) {
      // Between two adjacent delimiters i equals start, so no empty item is added.
      if (i > start)
        append(UTString(chars + start, i - start));
      start = i + 1;
    }
  }
  // Adds the piece after the last delimiter, which the loop does not close; a text ending in a
  // delimiter has none.
  if (length > start)
    append(UTString(chars + start, length - start));
}
