#pragma once
// A stable sort for the few elements of a step's local choices (the open
// slots around a target, the foes in reach). std::stable_sort asks the heap
// for a buffer on every call, and these sorts run for many monsters a step;
// an insertion sort gives the same order (a stable sort's order is unique)
// without one. A long range (a crowd of foes in a town) goes to
// std::stable_sort, where the insertion sort's square would cost more.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace vorthune {

inline constexpr std::ptrdiff_t kSmallSortMax = 16;

template <class It, class Less>
void stableSortSmall(It first, It last, Less less) {
  if (std::distance(first, last) > kSmallSortMax) {
    std::stable_sort(first, last, less);
    return;
  }
  if (first == last) return;
  for (It i = std::next(first); i != last; ++i) {
    auto v = std::move(*i);
    It j = i;
    while (j != first) {
      const It before = std::prev(j);
      if (!less(v, *before)) break;
      *j = std::move(*before);
      j = before;
    }
    *j = std::move(v);
  }
}

}  // namespace vorthune
