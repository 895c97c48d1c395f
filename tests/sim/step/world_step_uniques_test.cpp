// The worn uniques and the world's item and sign rules as a player meets
// them in a composed world: a cast's price and cooldown, a summon's power, a
// dropped wand's element, a static charge's recharge and a sign read on the
// way past.
#include <gtest/gtest.h>

#include <set>

#include "composed_world.h"
#include "imports/creature_balance.h"
#include "imports/item_balance.h"
#include "sim/character_build/wing_catalog.h"
#include "sim/map_signs.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_world.h"
#include "sim/spells/summon_capture_flag.h"
#include "sim/world/headless_event_applier.h"

namespace vorthune::world_step_uniques_test {

using namespace composed_world;

constexpr int64_t kCooldownRing = 9662;                        // 20 % cooldown cut, 5 % spell damage
constexpr int64_t kPackLeaderRing = 9671;                      // 25 % summon power
constexpr int64_t kStaticRing = 9673;                          // a static charge over 2 targets
constexpr int64_t kUtilityWings = WingCatalog::kFirstId + 14;  // tier 4 utility: 20 % cooldown cut
constexpr int64_t kRingSlot = 4;

// What a worn cooldown unique does to one cast: the cut on the cooldown and,
// for the ring's abilities, the surcharge on the price (wings cost nothing).
TEST_F(ComposedWorldTest, WornUniquesCutTheCooldownAndRaiseThePriceOfACast) {
  SpellRows rows(R"({"spells": [{"id": 9001, "manaCost": 10, "cooldownSeconds": 10,
                                 "power": {"healBase": 20, "healPerLevel": 1}}]})");
  struct Case {
    const char* name;
    bool ring, wings;
    int64_t price;
    double cooldown;
  };
  const Case cases[] = {
      {"bare", false, false, 10, 10},
      {"ring: 20 % off, 4 x 20 % on the price", true, false, 18, 8},
      {"wings: 20 % off at no price", false, true, 10, 8},
      {"both add up", true, true, 18, 6},
  };
  int64_t x = 1;
  for (const Case& c : cases) {
    const std::string id = c.name;
    HeadlessActor& a = player(id, x, 2);
    x += 2;
    a.mana = a.maxMana = 100;
    a.hp = 50;
    a.maxHp = 1000;
    if (c.ring) a.equipment[kRingSlot] = HeadlessInventoryEntry{.itemClassId = kCooldownRing};
    if (c.wings) a.equipment[WingCatalog::kSlot] = HeadlessInventoryEntry{.itemClassId = kUtilityWings};
    const SimEvents out = cast(id, 9001);
    const auto accepted = all<SpellCastEvent>(out);
    ASSERT_FALSE(accepted.empty()) << c.name;
    ASSERT_TRUE(accepted.front()->accepted) << c.name << ": " << accepted.front()->reason;
    const HeadlessActor& after = *w.actorState(id);
    EXPECT_EQ(100 - after.mana, c.price) << c.name;
    const double* left = after.spellCooldowns.find(9001);
    ASSERT_NE(left, nullptr) << c.name;
    EXPECT_NEAR(*left, c.cooldown, 1e-9) << c.name;
  }
}

// A pack-leader unique adds its power to the conjured summon's hit points
// and damage.
TEST_F(ComposedWorldTest, APackLeaderUniqueStrengthensTheConjuredSummon) {
  SpellRows rows(R"({"spells": [{"id": 9059, "manaCost": 5, "range": 7, "cooldownSeconds": 60}]})");
  constexpr int64_t kCreature = 8801;
  CreatureBalanceEntry creature;
  creature.id = kCreature;
  creature.hp = 400;
  creature.damage = 40;
  CreatureBalanceData::byId().set(kCreature, creature);
  struct Reset {
    ~Reset() { CreatureBalanceData::byId().clear(); }
  } reset;
  int64_t hp[2] = {}, damage[2] = {};
  for (int worn = 0; worn < 2; ++worn) {
    const std::string id = worn ? "leader" : "plain";
    HeadlessActor& n = player(id, 2, 1 + 4 * worn);
    n.hunterClassId = "necromancer";
    n.experience = CharacterProgress::experienceForLevel(40);
    n.mana = n.maxMana = 100;
    n.capturedSummonCreatureId = kCreature;
    n.storyFlags.setTrue(kFirstCaptureStoryFlag);
    if (worn) n.equipment[kRingSlot] = HeadlessInventoryEntry{.itemClassId = kPackLeaderRing};
    const SimEvents out = cast(id, 9059);
    const int64_t* summon = w.summons.find(id);
    ASSERT_NE(summon, nullptr) << id << " conjured nothing";
    const HeadlessMonsterSnapshot* m = w.monster(*summon);
    ASSERT_NE(m, nullptr);
    hp[worn] = m->maxHp;
    damage[worn] = m->damage;
  }
  EXPECT_EQ(hp[0], 400);
  EXPECT_EQ(hp[1], 500);
  EXPECT_EQ(damage[0], 40);
  EXPECT_EQ(damage[1], 50);
}

// A wand without an element of its own, picked up from the ground, comes
// into the bag with one rolled; a wand with its own element keeps it.
TEST_F(ComposedWorldTest, AWandPickedUpFromTheGroundHasAnElement) {
  constexpr int64_t kPlainWand = 8861, kFireWand = 8862;
  for (int64_t id : {kPlainWand, kFireWand}) {
    ItemBalanceEntry row;
    row.id = id;
    row.kind = ItemKind::weapon;
    row.weaponFamily = "wand";
    row.manaPerShot = 3;
    if (id == kFireWand) row.attackElement = "fire";
    ItemBalanceData::byId().set(id, row);
  }
  struct Reset {
    ~Reset() { ItemBalanceData::byId().clear(); }
  } reset;
  player("p", 2, 2);
  for (int64_t id : {kPlainWand, kFireWand}) {
    items::GroundLootSnapshot pile;
    pile.lootKey = w.nextLootKey();
    pile.floorId = kFloor;
    pile.tileX = 2;
    pile.tileY = 2;
    pile.itemClassId = id;
    ASSERT_FALSE(w.placeLoot(pile));
  }
  PickupNearbyLootIntent pick;
  pick.actorId = "p";
  // The grants reach the bag as the programs apply a step's events.
  HeadlessEventApplier(w).apply(submit(makeIntent(pick)));
  const std::set<std::string> elements = {"fire", "ice", "lightning", "earth", "death", "blood"};
  int seen = 0;
  for (const HeadlessInventoryEntry& row : w.actorState("p")->inventory) {
    if (row.itemClassId == kFireWand) {
      ++seen;
      EXPECT_EQ(row.attackElement, "fire");
    } else if (row.itemClassId == kPlainWand) {
      ++seen;
      ASSERT_TRUE(row.attackElement);
      EXPECT_TRUE(elements.count(*row.attackElement)) << *row.attackElement;
    }
  }
  EXPECT_EQ(seen, 2) << "both wands are in the bag";
}

// A static charge chains a spell hit to a neighbour, then recharges: the
// recharge shows on the passive bar and the next hit within it does not chain.
TEST_F(ComposedWorldTest, AStaticChargeChainsOnceAndShowsItsRecharge) {
  SpellRows rows(R"({"spells": [{"id": 9014, "manaCost": 5, "range": 7,
                                 "power": {"flatDamageMin": 30, "flatDamageMax": 30}}]})");
  HeadlessActor& mage = player("m", 2, 2);
  mage.hunterClassId = "fireMage";
  mage.experience = CharacterProgress::experienceForLevel(40);
  mage.mana = mage.maxMana = 500;
  mage.equipment[kRingSlot] = HeadlessInventoryEntry{.itemClassId = kStaticRing};
  const int64_t target = monster(5, 2, 0), neighbour = monster(6, 2, 0);
  auto neighbourHits = [&](const SimEvents& events) {
    int n = 0;
    for (const auto& d : all<EntityDamagedEvent>(events)) n += d->entityId == neighbour;
    return n;
  };
  const SimEvents first = cast("m", 9014, target);
  EXPECT_EQ(neighbourHits(first), 1) << "the charge chains to the neighbour";
  SimEvents shown = first;
  const SimEvents stepped = run(0.05);
  shown.insert(shown.end(), stepped.begin(), stepped.end());
  const auto recharge = all<UniquePassiveCooldownEvent>(shown);
  ASSERT_EQ(recharge.size(), 1u);
  EXPECT_EQ(recharge[0]->actorId, "m");
  EXPECT_EQ(recharge[0]->passive, "static") << "the key the HUD reads";
  EXPECT_GT(recharge[0]->remainingSeconds, 0);
  EXPECT_FALSE(recharge[0]->readyAt) << "a recharge of seconds is not kept across a logout";
  run(1.5);
  EXPECT_EQ(neighbourHits(cast("m", 9014, target)), 0) << "still recharging";
}

// Walking up to a sign reads it, once per approach, with no other rule of the
// world asked first.
TEST_F(ComposedWorldTest, WalkingUpToASignReadsIt) {
  MapSign sign;
  sign.x = 3;
  sign.y = 3;
  sign.message = "Mind the pit";
  w.setSigns(kFloor, {sign});
  player("p", 3, 6);
  auto step = [this](int64_t fromY) {
    MoveStartIntent move;
    move.actorId = "p";
    move.floorId = kFloor;
    move.fromX = 3;
    move.fromY = fromY;
    move.dirY = -1;
    SimEvents out = submit(makeIntent(move));
    const SimEvents walked = run(0.5);
    out.insert(out.end(), walked.begin(), walked.end());
    return out;
  };
  EXPECT_TRUE(all<SignReadEvent>(step(6)).empty()) << "two tiles off";
  SimEvents out = step(5);
  EXPECT_EQ(w.actorState("p")->tileY(), 4);
  const auto reads = all<SignReadEvent>(out);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0]->actorId, "p");
  EXPECT_EQ(reads[0]->message, "Mind the pit");
}

}  // namespace vorthune::world_step_uniques_test

namespace vorthune::world_step_uniques_test {

// The double hit's swing costs its 8 mana with the worn uniques' spell-power
// surcharge, and its cooldown takes their cut.
TEST_F(ComposedWorldTest, TheDoubleHitsPriceAndCooldownFollowTheWornUniques) {
  SpellRows rows(R"({"spells": [{"id": 9054, "cooldownSeconds": 5}]})");
  int64_t paid[2] = {};
  double cooldown[2] = {};
  for (int worn = 0; worn < 2; ++worn) {
    const std::string id = worn ? "ringed" : "bare";
    HeadlessActor& a = player(id, 2, 1 + 4 * worn);
    a.hunterClassId = "stalker";
    a.doubleHitActive = true;
    a.mana = a.maxMana = 100;
    if (worn) a.equipment[kRingSlot] = HeadlessInventoryEntry{.itemClassId = kCooldownRing};
    AttackEntityIntent hit;
    hit.actorId = id;
    hit.entityId = monster(3, 1 + 4 * worn, 0);
    hit.attackKind = "melee";
    ASSERT_EQ(all<EntityDamagedEvent>(submit(makeIntent(hit))).size(), 2u) << id << ": the stance doubles the swing";
    paid[worn] = 100 - w.actorState(id)->mana;
    const double* left = w.actorState(id)->spellCooldowns.find(9054);
    ASSERT_NE(left, nullptr);
    cooldown[worn] = *left;
  }
  EXPECT_EQ(paid[0], 8);
  EXPECT_EQ(paid[1], 14) << "8 with the ring's 4 x 20 % on all spells";
  EXPECT_NEAR(cooldown[0], 5, 1e-9);
  EXPECT_NEAR(cooldown[1], 4, 1e-9);
}

}  // namespace vorthune::world_step_uniques_test
