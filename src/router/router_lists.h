// A small helper of the router client's lists of listeners, conditions and actions.
#pragma once
#include <algorithm>
#include <vector>

// Removes the first entry equal to item; false when there is none.
template <typename T> bool remove_first(std::vector<T> &items, T item) {
  auto it = std::find(items.begin(), items.end(), item);
  if (it == items.end())
    return false;
  items.erase(it);
  return true;
}
