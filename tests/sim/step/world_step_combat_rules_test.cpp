// Combat rules a player meets in a world composed as the solo host composes
// it: the ground slam's own blow (with the shipped spell catalogue), potions
// under a drought and in an arena match, the monster healers' first pause,
// and the forged rites on a stun and on what a death costs.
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
#include "../forge/rite_gear.h"
#include "sim/combat/death_consequences.h"
#include "sim/content/bundle_support.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/experience_rules.h"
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

namespace rites {

using rite_gear::RiteGear;

// A player of the highest level, full to its class caps, with PvP on.
HeadlessActor& fighter(ComposedWorld& cw, const std::string& id, const char* classId, int64_t x, int64_t y) {
  HeadlessActor& a = cw.player(id, x, y);
  a.hunterClassId = classId;
  a.accountId = "acct-" + id;
  a.experience = CharacterProgress::experienceForLevel(CharacterProgress::kMaxLevel);
  cw.rules.worldNeighbours().refillVitalsToClassCap(a);
  a.pvpEnabled = true;
  return a;
}

// An arena match of `a` against the bot side `b`: they may fight.
void matchUp(ComposedWorld& cw, const std::string& a, const std::string& b) {
  auto match = std::make_shared<ArenaMatchRecord>();
  match->playerIds = {a};
  match->botIds = {b};
  cw.w.arenaMatches.set(a, match);
  cw.w.arenaMatches.set(b, match);
}

// Steadfast shortens a stun another player's spell lands (Concussive Earth's
// second of an earth missile) and Unbreakable lengthens the protection that
// follows it.
TEST(CombatRulesInTheWorld, SteadfastAndUnbreakableShapeAStunFromAnotherPlayer) {
  SpellRows rows(R"({"spells": [{"id": 9016, "range": 7, "power": {"flatDamageMin": 10, "flatDamageMax": 10}}]})");
  RiteGear gear;
  struct Case {
    std::vector<std::string_view> rites;
    double lasts, protected_;
  };
  const Case cases[] = {
      {{}, 1, 5},
      {{"steadfast"}, 0.85, 4.85},
      {{"unbreakable"}, 1, 8},
      {{"steadfast", "unbreakable"}, 0.85, 7.85},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rites.size() == 2 ? "both" : c.rites.empty() ? "none" : std::string(c.rites[0]));
    ComposedWorld cw;
    HeadlessActor& mage = fighter(cw, "mage", "natureMage", 2, 2);
    mage.skillPoints.set("concussive_earth_1", 1);
    mage.skillPoints.set("concussive_earth_2", 1);
    RiteGear::wear(fighter(cw, "p", "swordsman", 5, 2), c.rites);
    matchUp(cw, "mage", "p");
    SimEvents out = cw.cast("mage", 9016, std::nullopt, std::string("p"));
    for (int i = 0; i < 20 && all<StunProtectionEvent>(out).empty(); ++i) {
      const SimEvents stepped = cw.run(0.05);
      out.insert(out.end(), stepped.begin(), stepped.end());
    }
    double stun = 0;
    for (const auto& d : all<ActorDamagedEvent>(out))
      if (d->actorId == "p" && d->statusKind == "stun") stun = d->statusSeconds;
    EXPECT_NEAR(stun, c.lasts, 1e-9);
    const auto guard = all<StunProtectionEvent>(out);
    ASSERT_EQ(guard.size(), 1u);
    EXPECT_NEAR(guard[0]->remainingSeconds, c.protected_, 1e-9);
  }
}

// Soul Anchor cuts, and Death Ward caps, what a death costs a reborn player
// another one kills in the open world; the killer's share of it shrinks with
// his own rebirths.
TEST(CombatRulesInTheWorld, SoulAnchorAndDeathWardLimitWhatAPlayersDeathCosts) {
  RiteGear gear;
  using D = DeathConsequencesAuthority;
  const int64_t exp = CharacterProgress::experienceForLevel(400) + 12345;
  ASSERT_LT(D::xpLossForExperience(exp, 0, 1), D::xpLossForExperience(exp, 0, 0)) << "the ward's cap bites here";
  struct Case {
    std::vector<std::string_view> rites;
    int64_t reduction, levelsCap;
  };
  const Case cases[] = {
      {{}, 0, 0}, {{"flameSoulAnchor"}, 1, 0}, {{"deathlessWard"}, 0, 1}, {{"flameSoulAnchor", "deathlessWard"}, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rites.size());
    ComposedWorld cw;
    HeadlessActor& killer = fighter(cw, "k", "swordsman", 2, 2);
    killer.experience = CharacterProgress::experienceForLevel(100);  // room to gain
    killer.rebirths = 20;
    const int64_t before = killer.experience;
    HeadlessActor& v = cw.player("v", 3, 2);
    v.accountId = "acct-v";
    v.pvpEnabled = true;
    v.rebirths = 1;
    v.experience = exp;
    v.hp = 1;
    // Not peaceful (it attacked someone a moment ago), so not shielded.
    v.lastPlayerAttackAt = codec::WireTime::fromEpochMs(cw.w.utcNowMs());
    RiteGear::wear(v, c.rites);
    SimEvents out = cw.attack("k", "v");
    const SimEvents stepped = cw.run(0.05);
    out.insert(out.end(), stepped.begin(), stepped.end());
    ASSERT_FALSE(all<ExperienceLostEvent>(out).empty()) << "the player died";
    const int64_t lost = D::xpLossForExperience(exp, c.reduction, c.levelsCap);
    EXPECT_EQ(cw.w.actorState("v")->experience, exp - lost);
    EXPECT_EQ(cw.w.actorState("k")->experience - before,
              GrandRebirthRules::applyToExperience(D::killerXpForLoss(lost), 20));
  }
}

}  // namespace rites

}  // namespace vorthune::world_step_combat_rules_test
