// Rune use: a charge per strike, silent refusals, and the magic wall rune.
#include <gtest/gtest.h>

#include "core/spell_ids.h"
#include "spell_fixture.h"

namespace vorthune::spell_test {
namespace {

constexpr int64_t kFireRune = 9900101;

// Adds a fire rune and the magic wall rune to the item table on top of the base fixture's world.
// The table is reached through a static call and outlives a single test, so TearDown erases both
// entries again before the base teardown runs.
class Runes : public SpellWorld {
 protected:
  void SetUp() override {
    SpellWorld::SetUp();
    ItemBalanceEntry fire;
    fire.id = kFireRune;
    fire.kind = ItemKind::rune;
    fire.attackElement = "fire";
    ItemBalanceData::byId().set(kFireRune, fire);
    ItemBalanceEntry wall;
    wall.id = spell_ids::kMagicWallRuneItem;
    wall.kind = ItemKind::rune;
    ItemBalanceData::byId().set(wall.id, wall);
  }
  void TearDown() override {
    ItemBalanceData::byId().erase(kFireRune);
    ItemBalanceData::byId().erase(spell_ids::kMagicWallRuneItem);
    SpellWorld::TearDown();
  }
  // Rows are appended in the order given, so the tests can address them by index. The reference is
  // to the actor in the world: changing it changes what the next rune use sees.
  HeadlessActor& holder(std::vector<std::pair<int64_t, int64_t>> rows) {
    HeadlessActor& a = player("r", 2, 2);
    for (auto [cls, count] : rows) {
      HeadlessInventoryEntry e;
      e.itemClassId = cls;
      e.count = count;
      a.inventory.push_back(e);
    }
    return a;
  }
  // Leaves the target unset; each test fills in either an entity or a centre tile.
  UseRuneIntent use(int64_t cls) {
    UseRuneIntent i;
    i.actorId = "r";
    i.itemClassId = cls;
    return i;
  }
};

TEST_F(Runes, ADeadTargetKeepsTheChargeALivingOneSpendsIt) {
  // The empty row comes first on purpose: a lookup that stopped at the first row of this class
  // would find no charge.
  holder({{kFireRune, 0}, {kFireRune, 3}});
  const int64_t dead = monster(3, 2, 10);
  w.monster(dead)->alive = false;
  UseRuneIntent i = use(kFireRune);
  i.entityId = dead;
  EXPECT_TRUE(RuneAuthority::applyUseRune(i, w, ports).empty());
  EXPECT_EQ(actor("r").inventory[1].count, 3);
  i.entityId = monster(4, 2, 100000);
  const SimEvents out = RuneAuthority::applyUseRune(i, w, ports);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back()->kind(), SimEventKind::equipmentChanged) << "the strike's events come first";
  EXPECT_EQ(actor("r").inventory[1].count, 2) << "the row with charges pays";
  EXPECT_EQ(actor("r").inventory[0].count, 0);
}

TEST_F(Runes, TheLastChargeRemovesTheRow) {
  holder({{kFireRune, 1}});
  UseRuneIntent i = use(kFireRune);
  i.entityId = monster(4, 2, 100000);
  RuneAuthority::applyUseRune(i, w, ports);
  // A row spent down to zero goes away, unlike the row in the test above that held zero from the
  // start and stays.
  EXPECT_TRUE(actor("r").inventory.empty());
}

TEST_F(Runes, AMagicWallRuneNeedsRangeAndAFreeTile) {
  holder({{spell_ids::kMagicWallRuneItem, 2}});
  struct Case {
    int64_t x, y;
    bool raised;
  };
  // The holder stands at 2,2. Tile 10,2 is 8 columns away and refused, while 9,2 is 7 away and
  // accepted. Tile 4,1 is well within that reach, so its refusal comes from the tile itself.
  const Case cases[] = {{10, 2, false}, {4, 1, false}, {9, 2, true}};
  for (const Case& c : cases) {
    UseRuneIntent i = use(spell_ids::kMagicWallRuneItem);
    i.centerTileX = c.x;
    i.centerTileY = c.y;
    const SimEvents out = RuneAuthority::applyUseRune(i, w, ports);
    EXPECT_EQ(out.size(), c.raised ? 1u : 0u) << c.x << "," << c.y;
    EXPECT_EQ(w.magicWallAt(kFloor, c.x, c.y), c.raised);
  }
  // Two charges less the one raised wall: neither refusal was charged.
  EXPECT_EQ(actor("r").inventory[0].count, 1);
  EXPECT_DOUBLE_EQ(*w.magicWallOverlays.find(FloorTile{kFloor, 9, 2}), 15.0);
  // Counted down step by step: the wall stands until its last second is spent.
  for (int step = 0; step < 14; ++step) w.tickSpellOverlays(1.0);
  EXPECT_TRUE(w.magicWallAt(kFloor, 9, 2));
  EXPECT_NEAR(*w.magicWallOverlays.find(FloorTile{kFloor, 9, 2}), 1.0, 1e-9);
  w.tickSpellOverlays(1.0);
  EXPECT_FALSE(w.magicWallAt(kFloor, 9, 2));
}

TEST_F(Runes, SilentRefusalsSpendNothing) {
  HeadlessActor& a = holder({{kFireRune, 2}, {kSword, 1}});
  const int64_t m = monster(3, 2);
  UseRuneIntent sword = use(kSword);
  sword.entityId = m;
  EXPECT_TRUE(RuneAuthority::applyUseRune(sword, w, ports).empty());
  UseRuneIntent noTarget = use(kFireRune);
  EXPECT_TRUE(RuneAuthority::applyUseRune(noTarget, w, ports).empty());
  // Set last, because a dead holder would also explain the two refusals before it.
  a.hp = 0;
  UseRuneIntent dead = use(kFireRune);
  dead.entityId = m;
  EXPECT_TRUE(RuneAuthority::applyUseRune(dead, w, ports).empty());
  EXPECT_EQ(actor("r").inventory[0].count, 2);
}

}  // namespace
}  // namespace vorthune::spell_test
