// The small stable sort against std::stable_sort: the same order for every
// length up to past the point where it hands over, with many ties (whose
// order is what a stable sort keeps), sorted, reversed and shuffled input.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/rng.h"
#include "core/small_sort.h"

using namespace vorthune;

TEST(SmallSort, OrdersAsTheLibrarysStableSortDoes) {
  Rng rng(5);
  // Keys with ties; the second member tells equal keys apart.
  using Item = std::pair<int, int>;
  auto byKey = [](const Item& a, const Item& b) { return a.first < b.first; };
  for (int n = 0; n <= kSmallSortMax + 4; ++n)
    for (int shape = 0; shape < 4; ++shape) {
      std::vector<Item> v;
      for (int i = 0; i < n; ++i) {
        const int key = shape == 0   ? i
                        : shape == 1 ? n - i
                        : shape == 2 ? int(rng.nextInt(3))
                                     : int(rng.nextInt(n + 1));
        v.push_back({key, i});
      }
      std::vector<Item> expected = v;
      std::stable_sort(expected.begin(), expected.end(), byKey);
      stableSortSmall(v.begin(), v.end(), byKey);
      ASSERT_EQ(v, expected) << "length " << n << " shape " << shape;
    }
}
