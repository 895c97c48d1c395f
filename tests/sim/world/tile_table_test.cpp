// The packed tile tables behind the walk test: the hash table against an
// ordered map under random inserts, removals and entries moved to a new key
// (backward shifts, the dense entry vector, removal by predicate), the
// presence bytes against the table, and the word cells against a map.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <utility>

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
    switch (rng.nextInt(5)) {
      case 0:
      case 1:
        table(f, x, y) = step;
        want[k] = step;
        break;
      case 2:
        ASSERT_EQ(table.erase(f, x, y), want.erase(k) == 1);
        break;
      case 3: {
        // A step of the entry at `k` to a neighbour: refused, and nothing
        // changed, when `k` holds none or the neighbour holds one.
        const Key to{f, x + int64_t(rng.nextInt(3)) - 1, y + int64_t(rng.nextInt(3)) - 1};
        const bool can = want.count(k) == 1 && want.count(to) == 0;
        ASSERT_EQ(table.rekey({f, x, y}, {std::get<0>(to), std::get<1>(to), std::get<2>(to)}), can);
        if (can) {
          want[to] = want[k];
          want.erase(k);
        }
        break;
      }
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

// Word cells as the occupant grid keeps them: a value written, replaced and
// cleared (a zero write), the eight neighbours read at once inside the box,
// across its edge and outside it as tile by tile, and a floor past the cap
// answering its "ask" value everywhere.
TEST(TileCells, HoldWordsAndReadNeighboursAsTileByTile) {
  using Cells = TileCells<uint32_t, 1>;
  Cells cells;
  EXPECT_EQ(cells.floor(3), nullptr);
  Rng rng(5);
  std::map<std::pair<int64_t, int64_t>, uint32_t> want;
  for (int i = 0; i < 400; ++i) {
    const int64_t x = int64_t(rng.nextInt(90)) - 20, y = int64_t(rng.nextInt(90)) - 20;
    const uint32_t v = rng.nextInt(4) == 0 ? 0u : uint32_t(rng.nextInt(1u << 31)) + 2;
    if (i % 3 == 2) {
      // A word moved: the old tile cleared, the new one set (past the box
      // too, which grows; a 0 clears both).
      const int64_t fromX = int64_t(rng.nextInt(90)) - 20, fromY = int64_t(rng.nextInt(90)) - 20;
      cells.move(3, fromX, fromY, x, y, v);
      want.erase({fromX, fromY});
    } else {
      cells.set(3, x, y, v);
    }
    if (v) want[{x, y}] = v;
    else want.erase({x, y});
  }
  const Cells::Floor* f = cells.floor(3);
  ASSERT_NE(f, nullptr);
  auto wanted = [&](int64_t x, int64_t y) {
    auto it = want.find({x, y});
    return it == want.end() ? 0u : it->second;
  };
  for (int64_t y = -40; y <= 110; ++y)
    for (int64_t x = -40; x <= 110; ++x) {
      ASSERT_EQ(f->at(x, y), wanted(x, y)) << x << "," << y;
      uint32_t around[8];
      f->neighbours(x, y, around);
      for (int k = 0; k < 8; ++k) ASSERT_EQ(around[k], wanted(x + kNeighbourDx[k], y + kNeighbourDy[k])) << k;
    }
  cells.set(3, int64_t{1} << 40, 0, 9);  // past the cap
  f = cells.floor(3);
  for (const auto& [x, y] : {std::pair<int64_t, int64_t>{0, 0}, {-20, 5}, {int64_t{1} << 40, 0}}) {
    EXPECT_EQ(f->at(x, y), 1u);
    uint32_t around[8];
    f->neighbours(x, y, around);
    for (uint32_t c : around) EXPECT_EQ(c, 1u);
  }
  cells.set(3, 0, 0, 0);  // a clear on such a floor changes nothing
  EXPECT_EQ(cells.floor(3)->at(0, 0), 1u);
}

}  // namespace tile_table_detail
