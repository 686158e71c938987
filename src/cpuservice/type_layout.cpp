// Type layouts from JSON and the homogeneous-aggregate walk.
#include "cpuservice/type_layout.h"

#include "target/json_parse.h"
#include "target/json_value.h"

namespace {

enum { BT_FLOAT = 10, BT_DOUBLE = 11, BT_STRUCT = 12, BT_UNION = 13, BT_VECTOR = 20, BT_VECTOR2 = 24 };
// A homogeneous aggregate has at most this many elements.
const uint32_t kSlots = 8;

bool is_aggregate(const TypeLayout *node) { return node->bt == BT_STRUCT || node->bt == BT_UNION; }

TypeLayout element_node(uint32_t size, int32_t bt) {
  TypeLayout n;
  n.size = size;
  n.elementSize = static_cast<int32_t>(size);
  n.bt = bt;
  return n;
}

// The elements of vectors: static, so that a base handed out needs no freeing.
const TypeLayout *vector_element(bool wide) {
  static const TypeLayout narrow = element_node(4, BT_FLOAT), broad = element_node(8, BT_DOUBLE);
  return wide ? &broad : &narrow;
}

struct HomogeneousAggregateState {
  const TypeLayout *base = nullptr;
  bool baseIsVector = false;
  uint32_t count = 0;
  bool slots[kSlots] = {};
};

// factor never exceeds kSlots + 1: any larger factor fails at a leaf all the same.
uint32_t times(uint32_t factor, uint64_t n) {
  uint64_t product = factor * n;
  return product > kSlots ? kSlots + 1 : static_cast<uint32_t>(product);
}

void flag(HomogeneousAggregateState &state, uint32_t from, uint32_t factor) {
  for (uint32_t i = from; i < from + factor; ++i)
    state.slots[i] = true;
  if (from + factor > state.count)
    state.count = from + factor;
}

bool leaf_step(const TypeLayout *leaf, int32_t offset, uint32_t factor, HomogeneousAggregateState &state) {
  if (leaf->size == 0)
    return false;
  bool vector = leaf->bt == BT_VECTOR || leaf->bt == BT_VECTOR2;
  if (vector) {
    if (leaf->size != 8 && leaf->size != 16)
      return false;
    leaf = vector_element(leaf->size == 16);
    factor = times(factor, 2);
  }
  if (!state.base) {
    if (offset != 0 || factor < 1 || factor > kSlots)
      return false;
    state.base = leaf;
    state.baseIsVector = vector;
    flag(state, 0, factor);
    return true;
  }
  // An array's slots start at its offset counted in elements, not in whole arrays.
  int32_t unit = leaf->elementSize;
  if (unit <= 0 || offset % unit != 0)
    return false;
  int32_t idx = offset / unit;
  // A vector is a base type of its own: its elements never join scalar members.
  if (idx < 0 || static_cast<uint64_t>(idx) + factor > kSlots || leaf->bt != state.base->bt ||
      vector != state.baseIsVector)
    return false;
  flag(state, static_cast<uint32_t>(idx), factor);
  return true;
}

bool walk(const TypeLayout *node, uint32_t offset, uint32_t factor, HomogeneousAggregateState &state);

bool walk_members(const TypeLayout *node, uint32_t offset, uint32_t factor,
                  HomogeneousAggregateState &state) {
  if (!node->members)
    return node->size == 0;
  for (const TypeLayoutMember *m = node->members; m; m = m->next)
    if (!walk(m->node, offset + m->node->offset, factor, state))
      return false;
  return true;
}

bool walk(const TypeLayout *node, uint32_t offset, uint32_t factor, HomogeneousAggregateState &state) {
  if (node->isArray) {
    if (node->elementSize <= 0)
      return false;
    uint32_t n = node->size / static_cast<uint32_t>(node->elementSize);
    if (is_aggregate(node)) {
      // Each element of an array of structures fills slots of its own: walk them one by one. More
      // elements than slots cannot be homogeneous.
      if (n == 0 || n > kSlots)
        return false;
      for (uint32_t k = 0; k < n; ++k)
        if (!walk_members(node, offset + k * static_cast<uint32_t>(node->elementSize), factor, state))
          return false;
      return true;
    }
    factor = times(factor, n);
  }
  if (is_aggregate(node))
    return walk_members(node, offset, factor, state);
  return leaf_step(node, static_cast<int32_t>(offset), factor, state);
}

}  // namespace

TypeLayout *ParseTypeLayout(const char *text) {
  if (!text)
    return nullptr;
  UTString error;
  json_value *root = json_parse_text(text, error);
  if (!root || !error.isNull()) {
    json_free(root);
    return nullptr;
  }
  TypeLayout *layout = TypeLayoutFromJson(root);
  json_free(root);
  return layout;
}

TypeLayout *TypeLayoutFromJson(json_value *value) {
  if (!value)
    return nullptr;
  TypeLayout *node = new TypeLayout();
  json_object_get_u32(value, "size", &node->size);
  json_object_get_u32(value, "offset", &node->offset);
  uint32_t bt;
  if (json_object_get_u32(value, "bt", &bt))
    node->bt = static_cast<int32_t>(bt);
  json_value *tq = nullptr;
  if (json_object_get(value, "tq", &tq) && tq->type == JSON_ARRAY && tq->u.array.count > 0) {
    const json_value *first = tq->u.array.items[0];
    node->isArray = first->type == JSON_INTEGER && first->u.integer == 3;
  }
  if (json_object_get_i64(value, "bitsOffset", &node->bitsOffset))
    node->hasBitsOffset = 1;
  json_object_get_u32(value, "bitsWidth", &node->bitsWidth);
  json_value *members = nullptr;
  if (json_object_get(value, "members", &members) && members->type == JSON_ARRAY) {
    TypeLayoutMember **tail = &node->members;
    for (uint32_t i = 0; i < members->u.array.count; ++i) {
      *tail = new TypeLayoutMember{TypeLayoutFromJson(members->u.array.items[i]), nullptr};
      tail = &(*tail)->next;
    }
  }
  node->elementSize = node->isArray ? TypeLayoutSize(node) : static_cast<int32_t>(node->size);
  return node;
}

int32_t TypeLayoutSize(const TypeLayout *node) {
  if (!node)
    return 0;
  switch (node->bt) {
    case 2:
    case 3:
      return 1;
    case 4:
    case 5:
      return 2;
    case 1:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 14:
      return 4;
    case 11:
    case 16:
    case 17:
    case 30:
      return 8;
    case BT_STRUCT:
    case BT_UNION: {
      if (!node->members)
        return -1;
      uint32_t end = 0;
      for (const TypeLayoutMember *m = node->members; m; m = m->next)
        if (m->node->size + m->node->offset > end)
          end = m->node->size + m->node->offset;
      return static_cast<int32_t>(end);
    }
    default:
      return static_cast<int32_t>(node->size);
  }
}

void FreeTypeLayout(TypeLayout *node) {
  if (!node)
    return;
  // Iterative over the list, so that a long member list needs no deep recursion; the depth of
  // subtrees is that of the JSON text, which its parser bounds.
  TypeLayoutMember *m = node->members;
  while (m) {
    TypeLayoutMember *next = m->next;
    FreeTypeLayout(m->node);
    delete m;
    m = next;
  }
  delete node;
}

int HomogeneousAggregateCount(const TypeLayout *node, const TypeLayout **base) {
  if (!node || !is_aggregate(node))
    return 0;
  HomogeneousAggregateState state;
  if (!walk(node, 0, 1, state) || !state.base || state.base->elementSize <= 0)
    return 0;
  uint32_t n = node->size / static_cast<uint32_t>(state.base->elementSize);
  if (n != state.count || n > kSlots)
    return 0;
  for (uint32_t i = 0; i < n; ++i)
    if (!state.slots[i])
      return 0;
  if (base)
    *base = state.base;
  return static_cast<int>(n);
}
