// Which kinds may live where: habitats, the census of the view's tiles, the
// lair squares round spawn nodes, the arrival clock and the view's edge.
#include <gtest/gtest.h>

#include <set>

#include "client/ambient/ambient_fixtures.h"
#include "components/game/ambient/critter_census.h"

namespace vorthune::critter_census_test {
namespace {

using ambient_test::filled;
using ambient_test::gidWith;
using ambient_test::K;
using engine::gfx::Offset;
using engine::gfx::Rect;

// Membership without regard to order, for tests that don't care how the census sorts its cells.
bool holds(const std::vector<TileXY>& cells, int64_t x, int64_t y) {
  return std::find(cells.begin(), cells.end(), TileXY{x, y}) != cells.end();
}
// Larger than the grids used with it here, so the grid's own size sets the limit and the census
// must not read beyond it.
const TileWindow kAll{0, 0, 63, 63};

TEST(CritterCensus, AnEmptyGroundGridIsTheEmptyCensus) {
  const LayerMatrix none;
  // A missing grid and one of size zero must behave alike. The cast gives both list elements one
  // pointer type, without which the loop's list could not be deduced.
  for (const LayerMatrix* g : {static_cast<const LayerMatrix*>(nullptr), &none}) {
    const CritterCensus c = CritterCensus::take(101, g, nullptr, nullptr, kAll, {}, true, false);
    EXPECT_TRUE(c.isEmpty());
    for (const auto& k : critterKinds()) EXPECT_FALSE(c.has(k)) << k.toString();
  }
}

TEST(CritterCensus, APondFeedsTheFrogOnItsBankAndTheBirdOverIt) {
  // Grass all round, one mud cell and one clear-water cell in the water layer.
  const int64_t grass = gidWith("grass");
  LayerMatrix ground = filled(8, 5, grass);
  ground.set(6, 4, gidWith("sand"));
  LayerMatrix water(8, 5);
  // Both water cells still have grass beneath them in the ground grid, so the water layer has to
  // overrule the ground for kinds that walk.
  water.set(2, 2, 5980);  // mud
  water.set(5, 2, 5800);  // clear water
  const CritterCensus c = CritterCensus::take(101, &ground, nullptr, &water, kAll, {}, true, false);
  const auto& frog = c.of(K(CritterKindId::frog));
  EXPECT_TRUE(holds(frog, 1, 2));   // dry, beside the mud
  EXPECT_TRUE(holds(frog, 2, 1));
  EXPECT_FALSE(holds(frog, 2, 2));  // the mud cell itself is wet
  EXPECT_FALSE(holds(frog, 4, 2));  // beside clear water is no bank
  EXPECT_FALSE(holds(c.of(K(CritterKindId::snake)), 1, 2));
  EXPECT_TRUE(holds(c.of(K(CritterKindId::snake)), 6, 4));
  // The same cell is open to the bird and closed to the walkers checked below.
  EXPECT_TRUE(holds(c.of(K(CritterKindId::bird)), 5, 2));
  for (auto id : {CritterKindId::frog, CritterKindId::fox, CritterKindId::cat, CritterKindId::snake})
    EXPECT_FALSE(holds(c.of(K(id)), 5, 2)) << K(id).toString();
}

TEST(CritterCensus, SkyKindsNeedOpenSkyAndCatsTheCity) {
  LayerMatrix ground = filled(10, 10, gidWith("grass"));
  LayerMatrix items(10, 10);
  // 4130 and 4199 are both ends of the flower range and count; 4200 lies just outside. That leaves
  // two butterfly cells wherever the sky is open.
  items.set(3, 3, 4130);
  items.set(4, 3, 4199);
  items.set(5, 3, 4200);  // past the flowers
  struct Case {
    int64_t floor;
    bool openSky, underground;
    bool birds, cats;
  } cases[] = {{100, true, false, true, true},
               {101, true, false, true, false},
               {-1, false, true, false, false},
               {100, false, false, false, true}};
  // The last row separates the two rules: floor 100 without open sky loses its birds and
  // butterflies but keeps its cats, while floor 101 has birds and no cats.
  for (const Case& k : cases) {
    const CritterCensus c = CritterCensus::take(k.floor, &ground, &items, nullptr, kAll, {}, k.openSky, k.underground);
    EXPECT_EQ(c.has(K(CritterKindId::bird)), k.birds) << k.floor;
    EXPECT_EQ(c.of(K(CritterKindId::butterfly)).size(), k.birds ? 2u : 0u) << k.floor;
    EXPECT_EQ(c.has(K(CritterKindId::cat)), k.cats) << k.floor;
  }
}

// Flowers laid on the overlay count as the items' flowers do; a cell is
// counted once though both layers hold one, and other overlay gids none.
TEST(CritterCensus, FlowersOnTheOverlayAreTheButterflies) {
  LayerMatrix ground = filled(10, 10, gidWith("grass"));
  LayerMatrix items(10, 10), overlay(10, 10);
  overlay.set(1, 1, 4131);
  overlay.set(2, 1, 4200);  // past the flowers
  items.set(3, 1, 4132);
  overlay.set(3, 1, 4139);
  // An item that is no flower does not hide the flower on the overlay above it, so this cell
  // counts.
  items.set(4, 1, 2002);
  overlay.set(4, 1, 4130);
  const auto& fly = K(CritterKindId::butterfly);
  const CritterCensus c = CritterCensus::take(100, &ground, &items, nullptr, kAll, {}, true, false, &overlay);
  // Compared as a whole list, so this also fixes the order, left to right along the row, and shows
  // that cell 3, 1 appears once.
  EXPECT_EQ(c.of(fly), (std::vector<TileXY>{{1, 1}, {3, 1}, {4, 1}}));
  EXPECT_TRUE(CritterCensus::take(100, &ground, nullptr, nullptr, kAll, {}, true, false, &overlay).has(fly))
      << "no items layer at all";
  EXPECT_FALSE(CritterCensus::take(100, &ground, &items, nullptr, kAll, {}, false, false, &overlay).has(fly))
      << "under a roof";
}

TEST(CritterCensus, TheFoxNeedsThirtySnowCells) {
  for (int cells : {29, 30}) {
    LayerMatrix ground = filled(40, 1, gidWith("grass"));
    for (int x = 0; x < cells; ++x) ground.set(x, 0, gidWith("snow"));
    // The cells are listed in both runs; the minimum of thirty applies in has() and not in of().
    // With 29 cells, of() returns 29 and has() is false.
    const CritterCensus c = CritterCensus::take(301, &ground, nullptr, nullptr, kAll, {}, true, false);
    EXPECT_EQ(c.of(K(CritterKindId::fox)).size(), size_t(cells));
    EXPECT_EQ(c.has(K(CritterKindId::fox)), cells == 30);
  }
}

TEST(CritterCensus, CaveFloorsGiveSalamandersStoneAndLavaAnywhere) {
  LayerMatrix ground = filled(4, 4, gidWith("stone"));
  ground.set(0, 0, 3907);
  const auto& sal = K(CritterKindId::salamander);
  const CritterCensus below = CritterCensus::take(-1, &ground, nullptr, nullptr, kAll, {}, false, true);
  const CritterCensus above = CritterCensus::take(101, &ground, nullptr, nullptr, kAll, {}, true, false);
  // Fifteen stone cells and the lava cell make 16 underground; above ground the stone drops out.
  EXPECT_EQ(below.of(sal).size(), 16u);
  EXPECT_EQ(above.of(sal).size(), 1u);  // the lava cell alone
}

TEST(CritterCensus, SeaAndUnplacedGidsAreSkipped) {
  LayerMatrix ground = filled(4, 1, gidWith("grass"));
  ground.set(0, 0, 3200);
  ground.set(1, 0, 3906);
  ground.set(2, 0, 6680);  // deep sea
  const CritterCensus c = CritterCensus::take(101, &ground, nullptr, nullptr, kAll, {}, true, false);
  // Three of the four cells are skipped for their gids, leaving the grass at the end.
  EXPECT_EQ(c.of(K(CritterKindId::bird)), (std::vector<TileXY>{{3, 0}}));
}

TEST(CritterCensus, LairSquaresStayInTheWindowAndListSharedCellsOnce) {
  const LayerMatrix ground = filled(20, 20, gidWith("grass"));
  const std::vector<int64_t> ids{1273};
  // A node on the window's left edge, and two whose squares overlap.
  const std::vector<AmbientSpawnNode> edge{{1273, 5, 10}};
  const TileWindow w{5, 0, 19, 19};
  // A reach of 2 round column 5 spans columns 3 to 7; the window cuts off 3 and 4, leaving 3
  // columns by 5 rows.
  EXPECT_EQ(CritterCensus::lairCells(ids, &ground, w, edge, 2).size(), 15u);  // 3 columns of 5
  // The squares cover columns 8 to 12 and 10 to 14, so 25 + 25 - 15 shared cells give 35. The node
  // with id 999 is not among the wanted ids and adds nothing.
  const std::vector<AmbientSpawnNode> pair{{1273, 10, 10}, {1273, 12, 10}, {999, 3, 3}};
  const auto cells = CritterCensus::lairCells(ids, &ground, kAll, pair, 2);
  EXPECT_EQ(cells.size(), 35u);  // 7 x 5, the shared 3 x 5 once
  std::set<std::pair<int64_t, int64_t>> distinct;
  for (const TileXY& t : cells) distinct.insert({t.x, t.y});
  EXPECT_EQ(distinct.size(), cells.size());
  // The frog's census gains the lair square, minus wet cells.
  LayerMatrix water(20, 20);
  water.set(10, 10, 5800);
  const CritterCensus c = CritterCensus::take(101, &ground, nullptr, &water, kAll, pair, true, false);
  // There is no mud here, so the frog's cells come from the lair squares alone: 35 less the one
  // under water.
  EXPECT_EQ(c.of(K(CritterKindId::frog)).size(), 34u);
}

TEST(AmbientSpawnClock, AtTheTargetItStopsAndRestartsFromScratch) {
  Rng r(7);
  AmbientSpawnClock clock;
  // The first tick with room draws a waiting time and leaves it running.
  EXPECT_EQ(clock.tick(0, r, 2, 0.01, 10), 0);
  ASSERT_TRUE(clock.remaining());
  // Two alive of two wanted: the wait is dropped rather than paused, so a later vacancy draws a
  // new one.
  EXPECT_EQ(clock.tick(2, r, 2, 0.01, 10), 0);
  EXPECT_FALSE(clock.remaining());
  EXPECT_TRUE(clock.first());  // no arrival yet
}

TEST(AmbientSpawnClock, ALongFrameYieldsNoMoreThanTheRoomLeft) {
  for (int alive : {0, 1, 2}) {
    Rng r(3);
    AmbientSpawnClock clock;
    // A step of 1000 s at an interval of 1 s has time for many arrivals, but the result is capped
    // at target minus alive, for example 3 - 2 = 1.
    EXPECT_EQ(clock.tick(alive, r, 3, 1000, 1), 3 - alive);
    EXPECT_FALSE(clock.first());
  }
}

TEST(AmbientSpawnClock, TheFirstArrivalComesWithinHalfAnIntervalAndLaterOnesWithinOneAndAHalf) {
  for (uint64_t seed = 0; seed < 200; ++seed) {
    Rng r(seed);
    AmbientSpawnClock clock;
    // The first wait is at most half of 10 s, so a 5 s step must bring it to an end for any seed.
    // The next wait is at least 5 s, so no second arrival fits in.
    EXPECT_EQ(clock.tick(0, r, 5, 5.0, 10), 1) << seed;
    // Later gaps, stepped finely: 5 to 15 s each.
    double t = 0, last = 0;
    for (int arrivals = 0; arrivals < 3; t += 0.01) {
      // Passing 0 alive of 100 keeps the clock from ever reaching its target and stopping.
      if (clock.tick(0, r, 100, 0.01, 10) == 0) continue;
      // The first arrival in this loop only sets the mark, since its wait began before t did.
      if (arrivals++ > 0) {
        // The slack is one 0.01 s step plus a little for rounding.
        EXPECT_GE(t - last, 5 - 0.011) << seed;
        EXPECT_LE(t - last, 15 + 0.011) << seed;
      }
      last = t;
    }
    // After a reset the short first wait applies again.
    clock.reset();
    EXPECT_EQ(clock.tick(0, r, 5, 5.0, 10), 1) << seed;
  }
}

TEST(ViewEntry, ACameraJumpKeepsTheSmoothedVelocity) {
  Rng r(1);
  ViewEntry e(r);
  Rect v = Rect::fromLTWH(0, 0, 400, 300);
  e.track(v, 0.1);
  e.track(v.shift({30, 0}), 0.1);  // 300 px/s
  const Offset before = e.velocity();
  // The first track only stores the view. The second measures 30 px in 0.1 s and blends 0.6 of it
  // into a velocity of zero, giving 180.
  EXPECT_NEAR(before.x, 300 * 0.6, 1e-9);
  e.track(v.shift({30 + 97, 0}), 0.1);  // 970 px/s: a jump
  EXPECT_EQ(e.velocity(), before);
  // The 96 px are counted from the jumped position, so a jump leaves the velocity alone but still
  // becomes the new reference point.
  e.track(v.shift({30 + 97 + 96, 0}), 0.1);  // 960 px/s still counts
  EXPECT_GT(e.velocity().x, before.x);
}

TEST(ViewEntry, AStillCameraUsesEverySideAndAMovingOneMostlyTheLeadingSide) {
  const Rect v = Rect::fromLTWH(100, 100, 400, 300);
  const auto sideOf = [&](Offset p) {
    if (p.x < v.left) return 0;
    if (p.x > v.right) return 1;
    if (p.y < v.top) return 2;
    return 3;
  };
  Rng r(5);
  ViewEntry still(r);
  int sides[4] = {};
  for (int i = 0; i < 400; ++i) {
    const Offset p = still.spawnPoint(v);
    ++sides[sideOf(p)];
    // Of the four signed distances, those for sides the point has not crossed are negative, so the
    // largest is how far it lies outside the view.
    const double gap = std::max({v.left - p.x, p.x - v.right, v.top - p.y, p.y - v.bottom});
    EXPECT_GE(gap, 16);
    EXPECT_LT(gap, 40);
  }
  // An even split would give about 100 a side; 60 leaves room for chance.
  for (int s : sides) EXPECT_GT(s, 60);
  ViewEntry moving(r);
  moving.track(v, 0.1);
  // Nineteen steps of 10 px in 0.1 s: a steady 100 px/s to the right.
  for (int i = 1; i < 20; ++i) moving.track(v.shift({10.0 * i, 0}), 0.1);
  int right = 0;
  for (int i = 0; i < 400; ++i) right += sideOf(moving.spawnPoint(v)) == 1;
  // That is 0.8 + 0.05 = 0.85, or about 340 of 400 draws.
  EXPECT_GT(right, 300);  // 0.8 plus a quarter of the rest
}

}  // namespace
}  // namespace vorthune::critter_census_test
