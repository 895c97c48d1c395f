// A bow's shot from the combat sheet to the hit the monster takes: the sheet
// the gear builds, the outgoing figure, the ranged roll (20 % to 80 % of it)
// and the monster's armour, for a new hunter with the starting bow.
#include "combat_fixture.h"

#include <algorithm>

#include "sim/character_build/combat_sheet_authority.h"
#include "sim/progression/character_progress.h"

using namespace vorthune;
using namespace vorthune::combat_test;

namespace {

constexpr int64_t kRangedDamageBow = 9900201, kRangedDamageArrows = 9900202;

class RangedDamageTest : public CombatWorld {
 protected:
  void SetUp() override {
    CombatWorld::SetUp();
    auto& rows = ItemBalanceData::byId();
    ItemBalanceEntry bow;
    bow.id = kRangedDamageBow;
    bow.kind = ItemKind::weapon;
    bow.weaponFamily = "distance";
    bow.usesAmmo = true;
    bow.damage = 6;  // the starting bow
    rows.set(bow.id, bow);
    ItemBalanceEntry arrows;
    arrows.id = kRangedDamageArrows;
    arrows.kind = ItemKind::ammo;
    arrows.damage = 2;  // its arrows
    rows.set(arrows.id, arrows);
  }
  void TearDown() override {
    ItemBalanceData::byId().erase(kRangedDamageBow);
    ItemBalanceData::byId().erase(kRangedDamageArrows);
    CombatWorld::TearDown();
  }
};

TEST_F(RangedDamageTest, AStartingBowShotFromSheetToHit) {
  struct Case {
    const char* name;
    int64_t level, armor;
    int64_t sheetTotal, sheetWeapon;  // what the sheet (and the client's figure) reads
    int64_t outgoing;                 // before the roll
    int64_t lowest, highest;          // the hits the monster takes
  } cases[] = {
      // Weapon 8 (bow 6 + arrows 2): levelled 0 + nearest(0.6 x nearest(0.7 x 8)) + 5 = 9;
      // the roll gives nearest(0.5 x trunc(9 x [0.4, 1.6))) = 2..7.
      {"level 1 on a rat", 1, 0, 13, 8, 9, 2, 7},
      // Armour 2 takes 2 off each hit; a hit still deals at least 1.
      {"level 1 on a wolf", 1, 2, 13, 8, 9, 1, 5},
      // Level 5: 1 + nearest(0.648 x 6) + 5 = 10, rolled 2..8; the bow's
      // extra level damage is still 0 (nearest(1.05 x 7) - 7).
      {"level 5 on a rat", 5, 0, 14, 8, 10, 2, 8},
  };
  int64_t row = 2;  // one row of the arena each, clear of the wall
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = std::string("hunter-") + std::to_string(row);
    HeadlessActor& a = player(id, 1, row);
    a.experience = CharacterProgress::experienceForLevel(c.level);
    equip(a, 1, kRangedDamageBow);
    equip(a, 6, kRangedDamageArrows, 1000);
    CombatSheetAuthority::applyToDungeon(w, id);
    const CombatSheetSnapshot sheet = w.combatSheet(id);
    EXPECT_EQ(sheet.level, c.level);
    EXPECT_EQ(sheet.totalDamage, c.sheetTotal);
    EXPECT_EQ(sheet.equippedWeaponDamage, c.sheetWeapon);
    Rng rng(3);
    EXPECT_EQ(CombatAuthority::computeOutgoing("ranged", DamageElement::physical, sheet, std::nullopt, std::nullopt,
                                               rng, &w),
              c.outgoing);

    const int64_t m = monster(8, row, 1'000'000, c.armor);
    int64_t lowest = 1 << 30, highest = 0;
    for (int shot = 0; shot < 400; ++shot) {
      nextSwing();
      const auto hit = first<EntityDamagedEvent>(hitMonster(id, m, "ranged"));
      ASSERT_TRUE(hit) << "shot " << shot;
      lowest = std::min(lowest, hit->damageDealt);
      highest = std::max(highest, hit->damageDealt);
    }
    EXPECT_EQ(lowest, c.lowest);
    EXPECT_EQ(highest, c.highest);
    EXPECT_EQ(actor(id).equipment.at(6).count, 600) << "one arrow a shot";
    ++row;
  }
}

}  // namespace
