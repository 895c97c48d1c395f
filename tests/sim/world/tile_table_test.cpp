// The packed tile tables behind the walk test: the hash table against an
// ordered map under random inserts and removals (backward shifts, the dense
// entry vector, removal by predicate) and the presence bytes against the table.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "core/rng.h"
#include "sim/tile_table.h"

using namespace vorthune;

namespace tile_table_detail {

using Key = std::tuple<int64_t, int64_t, int64_t>;

void expectSame(const TileTable<int>& t, const std::map<Key, int>& want) {
  ASSERT_EQ(t.size(), want.size());
  for (const auto& [k, v] : want) {
    const int* got = t.find(std::get<0>(k), std::get<1>(k), std::get<2>(k));
    ASSERT_NE(got, nullptr);
    ASSERT_EQ(*got, v);
  }
  size_t seen = 0;
  t.forEach([&](const TileKey3& k, int v) {
    ++seen;
    auto it = want.find({k.floorId, k.x, k.y});
    ASSERT_NE(it, want.end());
    ASSERT_EQ(it->second, v);
  });
  ASSERT_EQ(seen, want.size());
}


TEST(TileTable, MatchesAnOrderedMapUnderRandomChanges) {
  Rng rng(17);
  TileTable<int> table;
  std::map<Key, int> want;
  // Few floors and a small area, so that probe runs collide, wrap and shift.
  for (int step = 0; step < 20000; ++step) {
    const Key k{int64_t(rng.nextInt(3)) - 1, int64_t(rng.nextInt(40)) - 20, int64_t(rng.nextInt(40))};
    const auto [f, x, y] = k;
    switch (rng.nextInt(4)) {
      case 0:
      case 1:
        table(f, x, y) = step;
        want[k] = step;
        break;
      case 2:
        ASSERT_EQ(table.erase(f, x, y), want.erase(k) == 1);
        break;
      default:
        ASSERT_EQ(table.contains(f, x, y), want.count(k) == 1);
    }
    if (step % 2500 == 0) {
      const int64_t gone = int64_t(rng.nextInt(3)) - 1;
      table.eraseIf([gone](const TileKey3& key, int) { return key.floorId == gone; });
      std::erase_if(want, [gone](const auto& kv) { return std::get<0>(kv.first) == gone; });
      expectSame(table, want);
    }
  }
  expectSame(table, want);
  EXPECT_EQ(table.find(0, INT64_MIN, INT64_MAX), nullptr);
  table.clear();
  EXPECT_TRUE(table.empty());
  EXPECT_FALSE(table.contains(0, 0, 0));
}

TEST(TilePresence, CoversWhatWasSetAndGivesUpPastItsCap) {
  TilePresence p;
  EXPECT_EQ(p.floor(7), nullptr);
  p.set(7, 3, 4);
  p.set(7, -500, 900);  // grows the box both ways
  p.set(7, 3, 5);
  p.clear(7, 3, 5);
  const TilePresence::Floor* f = p.floor(7);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->maybe(3, 4));
  EXPECT_TRUE(f->maybe(-500, 900));
  EXPECT_FALSE(f->maybe(3, 5));
  EXPECT_FALSE(f->maybe(1LL << 40, 0));
  // A tile far away would need more than the cap: every tile turns "maybe".
  p.set(7, int64_t{1} << 40, 0);
  f = p.floor(7);
  EXPECT_TRUE(f->maybe(3, 5));
  EXPECT_TRUE(f->maybe(-(int64_t{1} << 50), 12));
  p.forgetFloor(7);
  EXPECT_EQ(p.floor(7), nullptr);
}

}  // namespace tile_table_detail
