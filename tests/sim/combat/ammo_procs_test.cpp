/*
 * Sends single hits through the combat rules and checks what follows from them: ammunition and
 * mana spent, marks, cleave, chains, echoes, status effects, broken stealth and the double hit.
 * Most tests place players and monsters on one floor, then call hitMonster and check both the
 * events it returns and the state left in the world. Unique abilities are given by setting a hook
 * to a lambda, so no item has to be worn for them. Repeated basic swings have a nextSwing between
 * them. An empty event list means that the attack did not happen.
 */
#include "combat_fixture.h"
#include "sim/listed_party.h"

using namespace vorthune;
using namespace vorthune::combat_test;

namespace {

using AmmoProcsTest = CombatWorld;

TEST_F(AmmoProcsTest, TheLastArrowAndWandMana) {
  player("a", 1, 3);
  auto a = [this] { return &actor("a"); };
  equip(*a(), 1, kBow);
  // A single arrow, so this shot uses up the stack. The slot must then vanish from the equipment
  // instead of staying with a count of 0.
  equip(*a(), 6, kArrow, 1);
  const int64_t m = monster(6, 3);
  const SimEvents shot = hitMonster("a", m, "ranged");
  auto changed = first<EquipmentChangedEvent>(shot);
  ASSERT_TRUE(changed);
  EXPECT_FALSE(changed->equipment.contains(6));
  EXPECT_FALSE(a()->equipment.contains(6));
  EXPECT_EQ(first<EntityDamagedEvent>(shot)->shotKind, "ranged");
  nextSwing();
  // With the slot empty the bow does nothing at all: no damage and no event.
  EXPECT_TRUE(hitMonster("a", m, "ranged").empty());

  a()->equipment.clear();
  equip(*a(), 1, kWand);
  // One mana short of the price. The refused shot must cost nothing, and at exactly 40 it goes
  // through and leaves 0.
  a()->mana = 39;
  a()->maxMana = 100;
  nextSwing();
  EXPECT_TRUE(hitMonster("a", m, "wand").empty());
  EXPECT_EQ(a()->mana, 39);
  a()->mana = 40;
  const SimEvents wand = hitMonster("a", m, "wand");
  ASSERT_FALSE(wand.empty());
  EXPECT_EQ(a()->mana, 0);
  // The new mana value reaches the client in an ActorHealedEvent, although nothing was healed.
  EXPECT_EQ(first<ActorHealedEvent>(wand)->mana, 0);
}

TEST_F(AmmoProcsTest, VoidMarkBurstsOnTheFifthHit) {
  player("a", 1, 3);
  // Only the percentage is set; the number of marks is left at its default, 5.
  giveUniques().voidMarkDetonationPercent = [](const HeadlessActor&) { return 100.0; };
  const int64_t target = monster(2, 3);
  const int64_t near = monster(3, 4);
  for (int hit = 1; hit <= 4; ++hit) {
    ASSERT_FALSE(hitMonster("a", target).empty());
    nextSwing();
  }
  // Four hits only collect marks. The neighbour still has its full 1000, and the fifth hit is the
  // first to reach it.
  EXPECT_EQ(w.monster(near)->hp, 1000);
  hitMonster("a", target);
  EXPECT_LT(w.monster(near)->hp, 1000);
  // The burst removes the target's entry, so its marks start from nothing again.
  EXPECT_FALSE(ports.combat.monsterVoidMarks.find(target));
}

TEST_F(AmmoProcsTest, CleaveCountsAdjacencyToTheAttacker) {
  player("a", 5, 3);
  giveUniques().cleaveDamagePercent = [](const HeadlessActor&) { return 50.0; };
  const int64_t target = monster(7, 3);
  // (6, 4) touches the attacker at (5, 3) diagonally. (8, 3) touches the target at (7, 3) but is
  // three tiles from the attacker, so it tells the two readings of adjacency apart.
  const int64_t besideAttacker = monster(6, 4);
  const int64_t besideTarget = monster(8, 3);
  ASSERT_FALSE(hitMonster("a", target).empty());
  EXPECT_LT(w.monster(besideAttacker)->hp, 1000);
  EXPECT_EQ(w.monster(besideTarget)->hp, 1000);
}

TEST_F(AmmoProcsTest, ChainsPreferMonstersThenLowerIdsAndNeverRevisit) {
  using T = UniqueProcTarget;
  const T start{int64_t(900), std::nullopt, 0, 0};
  const std::vector<T> candidates{
      start, {std::nullopt, std::string("b"), 0, 1}, {int64_t(1005), std::nullopt, 1, 0},
      {int64_t(1002), std::nullopt, 1, 1}, {std::nullopt, std::string("a"), 5, 5}};
  // At most 5 targets, each within 1 tile of the last. From (0, 0) the monsters 1002 and 1005 and
  // the actor b are in reach; 1002 wins as the lower monster id, then 1005, then b. The actor at
  // (5, 5) is too far from all of them, so the chain ends at 3.
  const auto chain = CombatAuthority::_chainFrom(candidates, 5, 1, start);
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[0].key(), "m:1002");
  EXPECT_EQ(chain[1].key(), "m:1005");
  EXPECT_EQ(chain[2].key(), "a:b");
}

TEST_F(AmmoProcsTest, PartyProtectedAndOwnSummonAreNeverCandidates) {
  player("a", 1, 1);
  auto a = [this] { return &actor("a"); };
  player("friend", 2, 1);
  player("safe", 3, 1).spawnProtectionSeconds = 5;
  player("foe", 4, 1);
  test::ListedParty party(std::vector<std::string>{"a", "friend"});
  // The world keeps only this pointer, so the party has to live through the search below.
  w.parties = &party;
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = kFloor;
  s.tileX = 5;
  s.tileY = 1;
  // The first field names a as the owner, which makes this monster his own summon.
  s.disposition = {std::string("a"), std::string("wolf"), std::nullopt};
  w.spawnMonster(s);
  const int64_t wild = monster(6, 1);
  std::vector<std::string> keys;
  // The box is far larger than the floor, so whoever is missing from the list was left out by a
  // rule and not by distance.
  for (const auto& c :
       CombatAuthority::_procCandidatesIn(&w, ports, *a(), kFloor, ProcTileBox::around(0, 0, int64_t(1) << 30)))
    keys.push_back(c.key());
  // Out of the list are a himself, his party friend, the spawn-protected player and his wolf.
  // Monsters come before actors.
  EXPECT_EQ(keys, (std::vector<std::string>{"m:" + std::to_string(wild), "a:foe"}));
}

TEST_F(AmmoProcsTest, ExecuteBelowThirtyPercentOnly) {
  player("a", 1, 3);
  giveUniques().executeDamagePercent = [](const HeadlessActor&) { return 100.0; };
  auto damageAt = [&](int64_t hp) {
    const int64_t m = monster(2, 3);
    w.monster(m)->hp = hp;
    // The same seed for each call gives both hits the same rolls, which makes an exact comparison
    // of damage possible.
    Rng rng(42);
    AttackFlags f;
    f.rng = &rng;
    nextSwing();
    const int64_t dealt = first<EntityDamagedEvent>(hitMonster("a", m, "melee", f))->damageDealt;
    // Clears the tile, so the next call starts with a fresh monster in the same place.
    w.unregisterMonster(m);
    return dealt;
  };
  // Of 1000 health, 290 is 29% and gets the bonus; 300 is exactly 30% and does not. A bonus of
  // 100% doubles the damage.
  const int64_t at29 = damageAt(290), at30 = damageAt(300);
  EXPECT_EQ(at29, 2 * at30);
}

TEST_F(AmmoProcsTest, AnEchoNeverEchoes) {
  player("a", 1, 3);
  giveUniques().echoChancePercent = [](const HeadlessActor&) { return 100.0; };
  giveUniques().echoDamagePercent = [](const HeadlessActor&) { return 50.0; };
  const int64_t m = monster(2, 3);
  AttackFlags paid;
  paid.fromPaidSpell = true;
  // Two events are the spell's hit and one echo. At a chance of 100% an echo that could echo would
  // never stop.
  EXPECT_EQ(all<EntityDamagedEvent>(hitMonster("a", m, "spell", paid, 9099)).size(), 2u);
  // Basic hits never echo.
  EXPECT_EQ(all<EntityDamagedEvent>(hitMonster("a", m)).size(), 1u);
}

}  // namespace

namespace {

using OnHitTest = vorthune::combat_test::CombatWorld;

TEST_F(OnHitTest, ArrowEffectsNameTheHitsStatus) {
  ItemBalanceEntry arrows;
  arrows.id = kKeepsake + 1;
  arrows.kind = ItemKind::ammo;
  arrows.onHit = {AmmoOnHitEffect{AmmoOnHitKind::slow, 30, 2}, AmmoOnHitEffect{AmmoOnHitKind::freeze, 0, 1, 1, 1, 0}};
  // The catalogue is shared by the whole test program, which is why the entry is erased again at
  // the end.
  ItemBalanceData::byId().set(arrows.id, arrows);
  player("a", 1, 3);
  auto a = [this] { return &actor("a"); };
  equip(*a(), 1, kBow);
  equip(*a(), 6, arrows.id, 3);
  const int64_t m = monster(6, 3);
  auto hit = first<EntityDamagedEvent>(hitMonster("a", m, "ranged"));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->statusKind, "slow");
  // Slower by 30% means a speed factor of 1 - 0.30 = 0.7.
  EXPECT_DOUBLE_EQ(hit->slowFactor, 0.7);
  EXPECT_DOUBLE_EQ(w.monster(m)->slowRemainingSeconds, 2);
  EXPECT_EQ(w.monster(m)->freezeRemainingSeconds, 0);  // a 0 % chance never lands
  EXPECT_EQ(AmmoOnHit::linesFor(arrows.id),
            (std::vector<std::string>{"Slow: the target moves 30% slower for 2 seconds",
                                      "Freeze: 0% chance to freeze the target for 1 second"}));
  ItemBalanceData::byId().erase(arrows.id);
}

TEST_F(OnHitTest, AttacksBreakStealthAndOpenTheShadowStep) {
  player("a", 1, 3);
  auto a = [this] { return &actor("a"); };
  a()->nightDashRemaining = 4;
  a()->stalk = true;
  const int64_t m = monster(2, 3);
  const SimEvents events = hitMonster("a", m);
  const auto casts = all<SpellCastEvent>(events);
  // The casts are read by index below, so their number has to be certain first.
  ASSERT_EQ(casts.size(), 2u);
  EXPECT_EQ(casts[0]->buffKind, "stalk");
  EXPECT_EQ(casts[1]->buffKind, "night_dash");
  EXPECT_TRUE(eventAs<SpellCastEvent>(events[0]));  // stealth events lead
  EXPECT_FALSE(a()->stalk);
  EXPECT_EQ(a()->shadowStepRemaining, 3);
  // The hit already ended both kinds of stealth, so a second break finds nothing and tells
  // nothing.
  EXPECT_TRUE(CombatAuthority::breakStealth(*a()).empty());
}

TEST_F(OnHitTest, DoubleHitGraceWindow) {
  player("a", 1, 3);
  auto a = [this] { return &actor("a"); };
  a()->doubleHitActive = true;
  a()->mana = a()->maxMana = 100;
  EXPECT_TRUE(CombatAuthority::consumeDoubleHitFollowUp(a(), "melee", false, false));
  a()->spellCooldowns.set(9054, 5);
  CombatAuthority::tickDoubleHitProcGrace(*a(), 0.1);
  // Only 0.1 seconds after the last follow-up the grace window is still open and no second one is
  // given. The next 0.12 seconds close it.
  EXPECT_FALSE(CombatAuthority::consumeDoubleHitFollowUp(a(), "melee", false, false));
  // The swing refused its follow-up is charged as well: the two together took 16 mana.
  EXPECT_EQ(a()->mana, 84);  // both swings paid
  CombatAuthority::tickDoubleHitProcGrace(*a(), 0.12);
  EXPECT_TRUE(CombatAuthority::consumeDoubleHitFollowUp(a(), "melee", false, false));
  EXPECT_FALSE(CombatAuthority::consumeDoubleHitFollowUp(a(), "ranged", false, false));
  EXPECT_FALSE(CombatAuthority::consumeDoubleHitFollowUp(a(), "melee", true, false));
  // A melee hit in the stance lands twice: the follow-up swing follows its cast event.
  a()->spellCooldowns.set(9054, 0);
  const int64_t m = monster(2, 3);
  const SimEvents events = hitMonster("a", m);
  EXPECT_EQ(all<EntityDamagedEvent>(events).size(), 2u);
  EXPECT_EQ(first<SpellCastEvent>(events)->buffKind, "double_hit");
}

}  // namespace
