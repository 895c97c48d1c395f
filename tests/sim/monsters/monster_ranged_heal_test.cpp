// Ranged damage, flight times and landing, and the heal pass.
#include "monster_fixture.h"

#include <algorithm>

#include "core/rng.h"

namespace vorthune::monster_test {
namespace {

using monster_step::Context;

MonsterRangedAttack attack(MonsterRangedKind kind, int64_t lo, int64_t hi, double mult) {
  MonsterRangedAttack a;
  a.kind = kind;
  a.spellId = kind == MonsterRangedKind::arrow ? 0 : 9002;
  a.damageMin = lo;
  a.damageMax = hi;
  a.damageMultiplier = mult;
  return a;
}

TEST(MonsterRangedDamageTest, RollsStayInTheAttacksOwnRange) {
  struct Case {
    int64_t lo, hi;
    double mult;
    int64_t monsterDamage, want;
  };
  const Case cases[] = {
      {5, 5, 0.1, 40, 5},      // 0.5 rounds to 1, clamped back to 5
      {1, 99999, 1.5, 7, 11},  // placeholder: 10.5 rounds away from zero
      {1, 99999, 1, 0, 0},     // placeholder on a harmless monster
      {20, 10, 2, 0, 20},      // bounds ordered, the doubled roll capped at 20
  };
  Rng rng(1);
  for (const Case& c : cases) {
    HeadlessMonsterSnapshot m;
    m.damage = c.monsterDamage;
    EXPECT_EQ(monster_step::monsterRangedDamage(m, attack(MonsterRangedKind::arrow, c.lo, c.hi, c.mult), rng), c.want);
  }
}

class MonsterRangedTest : public MonsterWorld {};

TEST_F(MonsterRangedTest, AnArrowFliesAndLandsLater) {
  openFloor(30, 20);
  const int64_t id = monster(10, 10, MonsterAiType::ranged);
  m(id).rangedAttacks = {attack(MonsterRangedKind::arrow, 6, 6, 1)};
  player("p", 13, 10);
  Direct d;
  Context c = context(d);
  ASSERT_TRUE(monster_step::tryRangedAttack(c, m(id), actor("p")));
  ASSERT_EQ(w.pendingMonsterRangedImpacts.size(), 1u);
  EXPECT_NEAR(w.pendingMonsterRangedImpacts[0].secondsToImpact, (48.0 - 10) / 240, 1e-12);
  const auto casts = all<MonsterRangedCastEvent>(d.events);
  ASSERT_EQ(casts.size(), 1u);
  EXPECT_TRUE(casts[0]->isArrow);
  EXPECT_GE(m(id).rangedCooldown, 3.0);
  // Not yet due, then due: the player takes the rolled 6 less its defences.
  EXPECT_TRUE(monster_step::resolvePendingRangedImpacts(w, ports, MonsterSpellSeam::neutral(), 0.1).empty());
  const auto hits = all<ActorDamagedEvent>(
      monster_step::resolvePendingRangedImpacts(w, ports, MonsterSpellSeam::neutral(), 0.1));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]->sourceEntityId, id);
  EXPECT_EQ(hits[0]->element, "physical");
  EXPECT_TRUE(w.pendingMonsterRangedImpacts.empty());
}

TEST_F(MonsterRangedTest, AShotIsDroppedWhenCoverCutsTheLine) {
  floor({
      "..........",
      "......#...",
      "..........",
  });
  const int64_t id = monster(2, 0, MonsterAiType::ranged);
  m(id).rangedAttacks = {attack(MonsterRangedKind::arrow, 6, 6, 1)};
  player("p", 8, 0);
  Direct d;
  Context c = context(d);
  ASSERT_TRUE(monster_step::tryRangedAttack(c, m(id), actor("p")));
  actor("p").worldY = 2 * 16.0;  // behind the pillar from the origin tile
  actor("p").worldX = 8 * 16.0;
  EXPECT_TRUE(all<ActorDamagedEvent>(
                  monster_step::resolvePendingRangedImpacts(w, ports, MonsterSpellSeam::neutral(), 5)).empty());
}

TEST_F(MonsterRangedTest, ZeroDamageRollsFireNothing) {
  openFloor(20, 10);
  const int64_t id = monster(5, 5, MonsterAiType::ranged);
  m(id).damage = 0;
  m(id).rangedAttacks = {attack(MonsterRangedKind::spell, 1, 99999, 1), attack(MonsterRangedKind::arrow, 1, 99999, 1)};
  player("p", 8, 5);
  Direct d;
  Context c = context(d);
  EXPECT_FALSE(monster_step::tryRangedAttack(c, m(id), actor("p")));
  EXPECT_TRUE(d.events.empty());
  EXPECT_EQ(m(id).rangedCooldown, 0);
  EXPECT_TRUE(w.pendingMonsterRangedImpacts.empty());
}

class MonsterHealTest : public MonsterWorld {
 protected:
  MonsterHealingSpell spell(int64_t id, std::optional<int64_t> amount = 10) {
    MonsterHealingSpell h;
    h.spellId = id;
    h.healMin = amount;
    h.healMax = amount;
    return h;
  }
  // A healer past the first pause a fresh one draws: it may heal now.
  void pastFirstPause(int64_t id) { w.monsterHealRuntimes.set(id, MonsterHealRuntime{0, 0, false}); }
  int64_t healer(int64_t x, int64_t hp, MonsterHealingSpell s) {
    const int64_t id = monster(x, 5, MonsterAiType::idle);
    m(id).hp = hp;
    m(id).healingSpells = {s};
    pastFirstPause(id);
    return id;
  }
};

TEST_F(MonsterHealTest, LightHealingWaitsForTheThreshold) {
  struct Case {
    int64_t hp;
    bool heals;
  };
  for (const Case& c : {Case{50, true}, Case{51, false}, Case{100, false}}) {
    SCOPED_TRACE(c.hp);
    reset();
    openFloor(20, 10);
    player("p", 18, 8);
    const int64_t id = healer(5, c.hp, spell(9001));
    const SimEvents ev = step();
    const auto healed = all<MonsterHealedEvent>(ev);
    ASSERT_EQ(healed.size(), c.heals ? 1u : 0u);
    if (c.heals) {
      EXPECT_EQ(healed[0]->hp, c.hp + 10);
      EXPECT_FALSE(healed[0]->targetEntityId) << "a self heal names no target";
      EXPECT_GE(m(id).healCooldown, 8.0);
    }
  }
}

TEST_F(MonsterHealTest, FriendHealPicksTheMostWoundedOtherMonster) {
  openFloor(30, 10);
  player("p", 28, 8);
  const int64_t h = healer(5, 10, spell(9034));
  const int64_t lighter = monster(7, 5, MonsterAiType::idle);
  const int64_t worse = monster(8, 5, MonsterAiType::idle);
  const int64_t farAway = monster(14, 5, MonsterAiType::idle);
  m(lighter).hp = 30;
  m(worse).hp = 20;
  m(farAway).hp = 5;
  const auto healed = all<MonsterHealedEvent>(step());
  ASSERT_EQ(healed.size(), 1u);
  EXPECT_EQ(healed[0]->entityId, worse);
  EXPECT_EQ(healed[0]->targetEntityId, worse);
  EXPECT_EQ(healed[0]->sourceEntityId, h);
  EXPECT_EQ(m(h).hp, 10) << "never the healer itself";
}

TEST_F(MonsterHealTest, AHitPutsTheHealOffByOneStep) {
  openFloor(20, 10);
  player("p", 18, 8);
  const int64_t id = monster(5, 5, MonsterAiType::melee);
  m(id).hp = 20;
  m(id).healingSpells = {spell(9001)};
  pastFirstPause(id);
  ports.monstersDamagedThisTick = {id};
  EXPECT_TRUE(all<MonsterHealedEvent>(step()).empty());
  EXPECT_EQ(all<MonsterHealedEvent>(step()).size(), 1u) << "hit again, but armed";
}

TEST_F(MonsterHealTest, NoPlayersNoHealsAndEmptyBoundsNeverHeal) {
  openFloor(20, 10);
  const int64_t id = healer(5, 10, spell(9001));
  EXPECT_TRUE(all<MonsterHealedEvent>(step()).empty()) << "nobody watches the floor";
  player("p", 18, 8);
  m(id).healingSpells = {spell(9001, 0)};
  EXPECT_TRUE(all<MonsterHealedEvent>(steps(3)).empty());
  EXPECT_EQ(m(id).healCooldown, 0) << "no heal, no cooldown";
  EXPECT_EQ(monster_step::monsterHealAmountForSpell(9001, 0), 0);
  EXPECT_EQ(monster_step::monsterHealAmountForSpell(9001, 1e-9), 1);
}

// The step hands the heal pass the watched floors' monsters as a list made
// floor by floor; each listed monster is healed through its own record
// whatever the list's order, the dead among them skipped and a floor nobody
// watches left alone.
TEST_F(MonsterHealTest, AHealListHealsEachListedWoundedMonsterInItsOrder) {
  enum class Order { byFloor, reversed, interleaved };
  for (Order order : {Order::byFloor, Order::reversed, Order::interleaved}) {
    SCOPED_TRACE(int(order));
    reset();
    constexpr int64_t kOther = kFloor + 1, kUnwatched = kFloor + 2;
    for (int64_t f : {kFloor, kOther, kUnwatched}) openFloor(40, 10, f);
    player("p", 38, 8);
    player("q", 38, 8, kOther);
    std::vector<int64_t> floors[2];
    for (int64_t i = 0; i < 24; ++i) {
      const int64_t f = i % 2;
      const int64_t id = monster(1 + i, 3, MonsterAiType::idle, f ? kOther : kFloor);
      m(id).hp = 10;
      m(id).healingSpells = {spell(9001)};
      pastFirstPause(id);
      floors[f].push_back(id);
    }
    // A run of dead records inside the first floor's list, longer than a
    // glance ahead would cover.
    for (size_t i = 2; i < 9; ++i) m(floors[0][i]).alive = false;
    const int64_t away = healer(3, 10, spell(9001));
    w.monsters.find(away)->floorId = kUnwatched;
    w.monsters.reindex(away);
    m(away).floorId = kUnwatched;

    std::vector<int64_t> list;
    if (order == Order::interleaved) {
      for (size_t i = 0; i < floors[0].size(); ++i) list.insert(list.end(), {floors[1][i], floors[0][i]});
    } else {
      list = floors[0];
      list.insert(list.end(), floors[1].begin(), floors[1].end());
      if (order == Order::reversed) std::reverse(list.begin(), list.end());
    }
    list.push_back(away);
    std::vector<int64_t> want;
    for (int64_t id : list)
      if (m(id).alive && m(id).floorId != kUnwatched) want.push_back(id);

    const SimEvents ev = MonsterAuthority::tick(w, ports, &list, budget, 0.05);
    std::vector<int64_t> got;
    for (const auto& e : all<MonsterHealedEvent>(ev)) got.push_back(e->entityId);
    EXPECT_EQ(got, want);
    for (int64_t id : want) EXPECT_EQ(m(id).hp, 20) << id;
    EXPECT_EQ(m(away).hp, 10) << "nobody watches its floor";
  }
}

}  // namespace
}  // namespace vorthune::monster_test
