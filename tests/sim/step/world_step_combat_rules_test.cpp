// Combat rules a player meets in a world composed as the solo host composes
// it, with the shipped spell catalogue: the ground slam's own blow, potions
// under a drought and in an arena match, and the monster healers' first
// pause.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "composed_world.h"
#include "core/spell_ids.h"
#include "imports/item_balance.h"
#include "sim/content/bundle_support.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/event_combat.h"
#include "sim/quests/arena_match.h"

namespace vorthune::world_step_combat_rules_test {

using namespace composed_world;

// The slam's blows on a bare monster a tile from a level-5 warrior of the
// class given, who knows the slam and holds a weapon of 40000.
std::vector<int64_t> slamBlows(const char* classId) {
  ComposedWorld cw;
  HeadlessActor& a = cw.player("p", 2, 2);
  a.hunterClassId = classId;
  a.experience = CharacterProgress::experienceForLevel(5);
  a.skillPoints.set("ground_slam", 1);
  a.mana = a.maxMana = 10000;
  CombatSheetSnapshot sheet;
  sheet.actorId = "p";
  sheet.level = 5;
  sheet.totalDamage = 1;
  sheet.equippedWeaponDamage = 40000;
  cw.w.setCombatSheet("p", sheet);
  const int64_t m = cw.monster(3, 2, 0);
  SimEvents out = cw.cast("p", spell_ids::kGroundSlam);
  const SimEvents stepped = cw.run(1);
  out.insert(out.end(), stepped.begin(), stepped.end());
  std::vector<int64_t> blows;
  for (const auto& d : all<EntityDamagedEvent>(out))
    if (d->entityId == m) blows.push_back(d->damageDealt);
  return blows;
}

// The slam's own blow: the melee total of the sheet (at level 5, 0.648 x 0.7
// of the weapon plus 6: 18143) and a flat 400 that fades with level (374 at
// level 5), times the slam's multiplier of 0.5, which a brawler takes at
// 0.52; then the slam's and the class's spell tunings, the spells' fifth and
// the area's 0.65 a tile from the centre.
TEST(CombatRulesInTheWorld, GroundSlamHitsWithItsOwnFormula) {
  ASSERT_TRUE(content_test::loadShippedSpellBalance()) << "no shipped spell catalogue";
  struct Reset {
    ~Reset() { SpellBalanceData::reset(); }
  } reset;
  struct Case {
    const char* classId;
    int64_t blow;
  };
  const Case cases[] = {
      // 18517 x 0.5 = 9259; x 0.16 x 1.242 = 1840; / 5 = 368; x 0.65 = 239.
      {"swordsman", 239},
      // 18517 x 0.26 = 4814; x 0.16 x 0.647 = 498; / 5 = 100; x 0.65 = 65.
      {"brawler", 65},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.classId);
    EXPECT_EQ(slamBlows(c.classId), std::vector<int64_t>{c.blow});
  }
}

// A mana potion of a fixed 1000 in the bag of "p", and what drinking one
// did to its mana (nothing drunk: 0, the potion kept).
constexpr int64_t kManaPotion = 7301;

struct ManaPotions {
  ManaPotions() {
    ItemBalanceEntry row;
    row.id = kManaPotion;
    row.kind = ItemKind::healing;
    row.healMana = 1000;
    ItemBalanceData::byId().set(kManaPotion, row);
  }
  ~ManaPotions() { ItemBalanceData::byId().erase(kManaPotion); }
  static int64_t drink(ComposedWorld& cw) {
    HeadlessActor& p = *cw.w.actorState("p");
    const int64_t before = p.mana;
    UseHealingItemIntent i;
    i.actorId = "p";
    i.itemClassId = kManaPotion;
    const SimEvents out = cw.submit(makeIntent(i));
    EXPECT_EQ(all<ActorHealedEvent>(out).size(), out.empty() ? 0u : 1u);
    return p.mana - before;
  }
  static int64_t left(ComposedWorld& cw) {
    int64_t n = 0;
    for (const HeadlessInventoryEntry& e : cw.w.actorState("p")->inventory)
      if (e.itemClassId == kManaPotion) n += e.count;
    return n;
  }
};

// No potion in an arena match; once the match is over, a drought a death
// mage's Withering Curse laid on the drinker cuts the potion's mana by its
// 15 %, and without one the potion gives it all.
TEST(CombatRulesInTheWorld, APotionIsRefusedInAnArenaMatchAndCutByADrought) {
  SpellRows rows(R"({"spells": [{"id": 9018, "range": 7, "power": {"flatDamageMin": 3000, "flatDamageMax": 3000}}]})");
  ManaPotions potions;
  for (const bool cursed : {false, true}) {
    SCOPED_TRACE(cursed ? "cursed" : "plain");
    ComposedWorld cw;
    HeadlessActor& mage = cw.player("mage", 2, 2);
    mage.hunterClassId = "deathMage";
    mage.experience = CharacterProgress::experienceForLevel(CharacterProgress::kMaxLevel);
    cw.rules.worldNeighbours().refillVitalsToClassCap(mage);
    mage.pvpEnabled = true;
    if (cursed) mage.skillPoints.set("withering_curse_1", 1);
    HeadlessActor& p = cw.player("p", 5, 2);
    p.hunterClassId = "swordsman";
    p.pvpEnabled = true;
    p.hp = p.maxHp = 1000000;
    p.maxMana = 100000;
    p.mana = 0;
    p.inventory.push_back(HeadlessInventoryEntry{});
    p.inventory.back().itemClassId = kManaPotion;
    p.inventory.back().count = 3;
    auto match = std::make_shared<ArenaMatchRecord>();
    match->playerIds = {"mage"};
    match->botIds = {"p"};
    cw.w.arenaMatches.set("mage", match);
    cw.w.arenaMatches.set("p", match);
    EXPECT_EQ(ManaPotions::drink(cw), 0) << "refused in the match";
    EXPECT_EQ(ManaPotions::left(cw), 3);
    ASSERT_FALSE(all<ActorDamagedEvent>(cw.cast("mage", 9018, std::nullopt, std::string("p"))).empty());
    cw.run(0.05);
    cw.w.arenaMatches.erase("mage");
    cw.w.arenaMatches.erase("p");
    EXPECT_EQ(ManaPotions::drink(cw), cursed ? 850 : 1000);
    EXPECT_EQ(ManaPotions::left(cw), 2);
  }
}

// A wounded idle monster at (x, y) that heals itself 10 with light healing
// every `intervalMin` to `intervalMax` seconds.
int64_t healer(ComposedWorld& cw, int64_t x, int64_t y, double intervalMin, double intervalMax) {
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = kFloor;
  s.tileX = x;
  s.tileY = y;
  s.maxHp = 1000;
  s.hp = 100;
  s.ai = MonsterAiType::idle;
  MonsterHealingSpell heal;
  heal.spellId = 9001;
  heal.intervalMin = intervalMin;
  heal.intervalMax = intervalMax;
  heal.healMin = heal.healMax = 10;
  s.healingSpells = {heal};
  return cw.w.spawnMonster(s);
}

// A fresh healer first waits a pause drawn from its heal's interval, each its
// own, so healers met together do not heal in step; a heal without a pause
// comes at once, and the later heals keep their drawn pauses.
TEST(CombatRulesInTheWorld, AFreshHealerWaitsADrawnFirstPause) {
  ComposedWorld cw;
  cw.player("p", 10, 6);
  const int64_t paced[] = {healer(cw, 2, 2, 4, 8), healer(cw, 4, 2, 4, 8), healer(cw, 6, 2, 4, 8)};
  const int64_t eager = healer(cw, 8, 2, 0, 0);
  std::map<int64_t, std::vector<double>> heals;
  double t = 0;
  for (int i = 0; i < 400; ++i) {
    t += 0.05;
    for (const auto& h : all<MonsterHealedEvent>(cw.run(0.05))) heals[h->entityId].push_back(t);
  }
  ASSERT_FALSE(heals[eager].empty());
  EXPECT_NEAR(heals[eager].front(), 0.05, 1e-9) << "no pause to wait";
  std::set<int64_t> firstSteps;
  for (int64_t id : paced) {
    SCOPED_TRACE(id);
    const std::vector<double>& at = heals[id];
    ASSERT_GE(at.size(), 2u);
    EXPECT_GE(at[0], 4.0);
    EXPECT_LE(at[0], 8.05);
    for (size_t k = 1; k < at.size(); ++k) EXPECT_GE(at[k] - at[k - 1], 4.0 - 1e-9);
    firstSteps.insert(std::llround(at[0] / 0.05));
  }
  EXPECT_EQ(firstSteps.size(), 3u) << "each drew its own first pause";
}

}  // namespace vorthune::world_step_combat_rules_test
