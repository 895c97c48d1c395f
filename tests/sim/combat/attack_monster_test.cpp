/*
 * Sends a player's attack on a monster through the attack rules and reads the outcome from the
 * returned events: an empty list means the attack was refused, a filled one that it was resolved.
 * Every world test starts from a fresh fixture, places actors, gear and timers by hand, then lets
 * hitMonster build the intent. World time stands still unless a test moves it, so a basic attack
 * after a landed one needs nextSwing() first. The last test passes no world and runs the same
 * rules against a small fake.
 */
#include "combat_fixture.h"

using namespace vorthune;
using namespace vorthune::combat_test;

namespace {

using AttackMonsterTest = CombatWorld;

TEST_F(AttackMonsterTest, ClientSpellsAndInternalKindsAreRefused) {
  player("a", 1, 3);
  const int64_t m = monster(2, 3);
  // A spell id alone is enough for a refusal, even under the plain kind "melee". The three
  // refusals must also leave the monster's 1000 hp untouched.
  EXPECT_TRUE(hitMonster("a", m, "melee", {}, 9002).empty());
  EXPECT_TRUE(hitMonster("a", m, "spell").empty());
  EXPECT_TRUE(hitMonster("a", m, "rune").empty());
  EXPECT_EQ(w.monster(m)->hp, 1000);
  // The spell rules' own hit is resolved.
  AttackFlags paid;
  paid.fromPaidSpell = true;
  EXPECT_FALSE(hitMonster("a", m, "spell", paid, 9002).empty());
}

TEST_F(AttackMonsterTest, ReachAndLineOfSight) {
  player("a", 1, 3);
  auto a = [this] { return &actor("a"); };
  struct Case {
    int64_t ax, ay, mx, my;
    int64_t weaponSlot;  // 0: bare hands
    const char* kind;
    bool lands;
  } cases[] = {
      {1, 3, 5, 3, 0, "melee", false},   // 4 tiles
      {1, 3, 4, 3, 0, "melee", true},    // 3 tiles
      {3, 1, 5, 1, 0, "melee", false},   // 2 tiles, the wall at (4, 1) between
      {3, 2, 4, 3, 0, "melee", true},    // diagonally adjacent
      {1, 3, 11, 3, 3, "ranged", true},  // a bow at 10 with a clear line
      {1, 3, 12, 3, 3, "ranged", false},
      {3, 1, 9, 1, 3, "ranged", false},  // through the wall
  };
  for (const Case& c : cases) {
    // Tiles are 16 units wide, so tile 11 stands at 176. Position and equipment are set again for
    // each row; otherwise the bow of one row would carry over into the next.
    a()->worldX = double(c.ax * 16);
    a()->worldY = double(c.ay * 16);
    a()->equipment.clear();
    if (c.weaponSlot) {
      equip(*a(), c.weaponSlot, kBow);
      equip(*a(), 6, kArrow, 10);
    }
    const int64_t m = monster(c.mx, c.my);
    // A landed row uses up the swing. Without this step a later row would be refused for its
    // timing, and a row expecting false would pass for the wrong reason.
    nextSwing();
    EXPECT_EQ(!hitMonster("a", m, c.kind).empty(), c.lands) << c.ax << "," << c.ay << " -> " << c.mx << "," << c.my;
    w.unregisterMonster(m);
  }
  // Another floor is never in reach, whatever the kind.
  const int64_t m = monster(2, 3);
  // The attacker still stands at (3, 1) with the bow and arrows of the last row, 2 tiles from the
  // monster and with no wall between, so only the floor can refuse this shot.
  a()->floorId = 101;
  nextSwing();
  EXPECT_TRUE(hitMonster("a", m, "ranged").empty());
}

TEST_F(AttackMonsterTest, PaidSpellFloorAndFrostShatter) {
  player("a", 1, 3);
  const int64_t armoured = monster(2, 3, 1000, 100000);
  AttackFlags paid;
  paid.fromPaidSpell = true;
  // Armour of 100000 swallows the rolled damage, so the 20 is the minimum a paid spell deals. The
  // echo of the same spell keeps a minimum of just 1. World time doesn't move between the two
  // hits, because paid spells don't wait for the swing interval.
  auto d = first<EntityDamagedEvent>(hitMonster("a", armoured, "spell", paid, 9099));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->damageDealt, 20);
  AttackFlags echo = paid;
  echo.echo = true;
  EXPECT_EQ(first<EntityDamagedEvent>(hitMonster("a", armoured, "spell", echo, 9099))->damageDealt, 1);

  // A frozen monster loses the freeze and takes the shatter (90 at 1000 hp)
  // in the same hit.
  const int64_t frozen = monster(1, 4);
  ports.applyMonsterFreeze(frozen, 5);
  nextSwing();
  const SimEvents events = hitMonster("a", frozen);
  auto hit = first<EntityDamagedEvent>(events);
  ASSERT_TRUE(hit);
  // Swing and shatter arrive as one figure: a swing of 8 would report 98 and leave 902 hp. More
  // than 90 therefore proves that the swing itself counted too.
  EXPECT_EQ(hit->damageDealt, 1000 - w.monster(frozen)->hp);
  EXPECT_GT(hit->damageDealt, 90);
  EXPECT_FALSE(ports.isMonsterFrozen(frozen));
}

TEST_F(AttackMonsterTest, AKillReportsDamageDeadSnapshotRestoreThenKill) {
  player("a", 1, 3);
  auto a = [this] { return &actor("a"); };
  // The attacker has to be wounded, or the life steal would have nothing to restore and no heal
  // event would appear.
  a()->hp = 50;
  giveUniques().lifeStealPercent = [](const HeadlessActor&) { return 50.0; };
  const int64_t m = monster(2, 3, 1);
  const SimEvents events = hitMonster("a", m);
  // Order matters to whoever replays the events: the damage, the monster's dead snapshot, the
  // attacker's heal, and the kill last.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_TRUE(eventAs<EntityDamagedEvent>(events[0]));
  auto snap = eventAs<EntitySnapshotEvent>(events[1]);
  ASSERT_TRUE(snap);
  EXPECT_FALSE(snap->alive);
  EXPECT_EQ(snap->hp, 0);
  EXPECT_TRUE(eventAs<ActorHealedEvent>(events[2]));
  auto kill = eventAs<EntityKilledEvent>(events[3]);
  ASSERT_TRUE(kill);
  EXPECT_EQ(kill->actorId, "a");
  EXPECT_EQ(kill->baseExperience, 12);
  EXPECT_EQ(w.takeMonsterHitDamage(m).size(), 1u);
}

TEST_F(AttackMonsterTest, OneBasicSwingPerIntervalAndNoneWhileStunnedOrFrozen) {
  player("a", 1, 3);
  auto a = [this] { return &actor("a"); };
  const int64_t m = monster(2, 3);
  EXPECT_FALSE(hitMonster("a", m).empty());
  EXPECT_TRUE(hitMonster("a", m).empty());  // a flood of intents deals nothing more
  // The interval is 3 s, so this is 0.04 s short of it and must still pass.
  w.worldSeconds += 2.96;                   // one step early still counts
  EXPECT_FALSE(hitMonster("a", m).empty());
  // The two halves of one dual swing count once (bare hands only swing whole).
  equip(*a(), 1, kSword);
  nextSwing();
  // The left half doesn't block the right one, but a second right half within the same interval is
  // refused like any repeated swing.
  EXPECT_FALSE(hitMonster("a", m, "melee_left").empty());
  EXPECT_FALSE(hitMonster("a", m, "melee_right").empty());
  EXPECT_TRUE(hitMonster("a", m, "melee_right").empty());
  nextSwing();
  a()->stunnedSeconds = 1;
  EXPECT_TRUE(hitMonster("a", m).empty());
  a()->stunnedSeconds = 0;
  a()->freezeRemainingSeconds = 1;
  EXPECT_TRUE(hitMonster("a", m).empty());
  a()->freezeRemainingSeconds = 0;
  // No time has passed since the stunned and frozen attempts, so this hit also shows that a
  // refused attempt doesn't use up the swing that was due.
  EXPECT_FALSE(hitMonster("a", m).empty());
}

TEST_F(AttackMonsterTest, SummonsOfPlayersWhoMayNotBeHarmedAreSpared) {
  player("a", 1, 3);
  player("o", 1, 4);
  auto owner = [this] { return &actor("o"); };
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = kFloor;
  s.tileX = 2;
  s.tileY = 3;
  s.hp = 100;
  // The first entry names the owner. The attack rules judge a summon by whether that player may be
  // harmed, which is why the protection is set on the owner and not on the monster.
  s.disposition = {std::string("o"), std::string("wolf"), std::nullopt};
  const int64_t summon = w.spawnMonster(s);
  owner()->spawnProtectionSeconds = 5;
  EXPECT_TRUE(hitMonster("a", summon).empty());
  EXPECT_TRUE(hitMonster("o", summon).empty());  // one's own summon
  owner()->spawnProtectionSeconds = 0;
  EXPECT_FALSE(hitMonster("a", summon).empty());
}

TEST_F(AttackMonsterTest, PortsOnlyHitsResolveWithoutTheWorldsEffects) {
  // A fake with one actor and one monster and nothing else behind it.
  struct Fake final : CombatAuthorityPortsBase {
    // The one monster's live state. The ports hand out a pointer to it, so damage applied here is
    // what the assertions at the end read.
    HeadlessMonsterSnapshot m;
    std::optional<ActorSnapshot> actor(const std::string& id) override {
      if (id != "a") return std::nullopt;
      // 16 and 48 are tile (1, 3); the monster at 32 and 48 is on the tile beside it, well within
      // reach.
      return ActorSnapshot{"a", kFloor, 16, 48, 100, 100, 0, 0};
    }
    void forEachActorOnFloor(int64_t, const ActorVisit&) override {}
    HeadlessMonsterSnapshot* monster(int64_t id) override { return id == m.entityId ? &m : nullptr; }
    void forEachMonsterOnFloor(int64_t, const MonsterVisit& v) override { v(m); }
    bool canWalkTile(int64_t, int64_t, int64_t) override { return true; }
    std::optional<ActorHitApply> applyActorHit(const std::string&, int64_t, const ActorHitOptions&) override {
      return std::nullopt;
    }
    int64_t applyMonsterDamage(int64_t, int64_t d, bool) override {
      // Damage is capped at the hp left, so 600 against 500 hp would report 500 and hp can't go
      // below zero.
      const int64_t dealt = std::min(d, m.hp);
      m.hp -= dealt;
      if (m.hp <= 0) m.alive = false;
      return dealt;
    }
    void recordMonsterHit(int64_t, const std::string&, int64_t) override { ++credits; }
    void grantCombatSkillXp(const std::string&, CombatSkill) override {}
    bool setActorHp(const std::string&, int64_t) override { return false; }
    std::optional<CombatSheetSnapshot> combatSheet(const std::string&) override { return CombatSheetSnapshot{}; }
    std::optional<CombatSheetSnapshot> defaultCombatSheet(const std::string&) override { return std::nullopt; }
    int credits = 0;
  } fake;
  fake.m.entityId = 5000;
  fake.m.floorId = kFloor;
  fake.m.worldX = 32;
  fake.m.worldY = 48;
  fake.m.hp = fake.m.maxHp = 500;
  AttackEntityIntent i;
  i.actorId = "a";
  i.entityId = 5000;
  i.attackKind = "ranged";  // no world: the client's kind stands, no ammunition asked
  // The null world is the point of the test: damage, credit and the damage event must come from
  // the ports alone.
  const SimEvents events = CombatAuthority::applyAttackEntity(i, fake, nullptr);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(first<EntityDamagedEvent>(events)->shotKind, "ranged");
  EXPECT_EQ(fake.credits, 1);
  EXPECT_LT(fake.m.hp, 500);
}

}  // namespace
