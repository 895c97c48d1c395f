// Monster special spells: the catalogue, casting and flight, damage over
// time, crowd control on players, summons; ward rings and hit credit.
#include "monster_fixture.h"

#include "core/rng.h"
#include "imports/catalog_json.h"
#include "sim/monsters/monster_special_spells.h"
#include "sim/monsters/ward_glyphs.h"

namespace vorthune::monster_test {
namespace {

class MonsterSpellCatalogTest : public ::testing::Test {
 protected:
  void TearDown() override { MonsterSpellCatalog::clear(); }
};

TEST_F(MonsterSpellCatalogTest, DefaultsAndClamps) {
  MonsterSpellCatalog::loadFromJsonString(R"({"monster_spells":[
    {"id": 7, "impact_damage_max": 1},
    {"id": 8},
    {"id": 9, "cooldown_min": 10, "cooldown_max": 4, "impact_damage_min": 30, "impact_damage_max": 5,
     "chance": 150, "shape": "Ball", "slow": {"percent": 100}, "summon": {"creature_id": 3, "count": 9}},
    {"id": 10, "cooldown_min": -3, "slow": {"percent": 0}, "dot": {"duration": 0},
     "summon": {"creature_id": 3, "max_active": 0}},
    {"id": 11, "shape": "ball", "area_radius": -2, "summon": {"creature_id": 3}}
  ]})");
  const MonsterSpellDefinition* d = MonsterSpellCatalog::byId(7);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->shape, MonsterSpellShape::missile);
  EXPECT_EQ(d->range, 5);
  EXPECT_EQ(d->cooldownMin, 8);
  EXPECT_EQ(d->cooldownMax, 12);
  EXPECT_EQ(d->initialDelay, 1.5);
  EXPECT_EQ(d->chance, 100);
  EXPECT_EQ(d->element, DamageElement::physical);
  EXPECT_FALSE(MonsterSpellCatalog::byId(8)) << "no effect at all";
  const MonsterSpellDefinition* c = MonsterSpellCatalog::byId(9);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->cooldownMax, 10);
  EXPECT_EQ(c->impactDamageMin, 30);
  EXPECT_EQ(c->impactDamageMax, 30);
  EXPECT_EQ(c->chance, 100);
  EXPECT_EQ(c->shape, MonsterSpellShape::missile);
  ASSERT_TRUE(c->slow);
  EXPECT_NEAR(c->slow->speedFactor(), 0.05, 1e-12);
  ASSERT_TRUE(c->summon);
  EXPECT_EQ(c->summon->count, 6);
  EXPECT_EQ(c->summon->maxActive, 6);
  const MonsterSpellDefinition* z = MonsterSpellCatalog::byId(10);
  ASSERT_TRUE(z);
  EXPECT_EQ(z->cooldownMin, 0);
  EXPECT_FALSE(z->slow);
  EXPECT_FALSE(z->dot);
  EXPECT_EQ(z->summon->maxActive, 1);
  EXPECT_EQ(MonsterSpellCatalog::byId(11)->summon->maxActive, 2);
}

TEST_F(MonsterSpellCatalogTest, BadFilesLoadNothing) {
  MonsterSpellCatalog::loadFromJsonString(R"({"monster_spells":[{"id": 7, "impact_damage_max": 1}]})");
  try {
    MonsterSpellCatalog::loadFromJsonString(
        R"({"monster_spells":[{"id": 4, "impact_damage_max": 1}, {"id": 4, "stun": {}}]})");
    FAIL() << "a duplicate id must fail the load";
  } catch (const CatalogFormatError& e) {
    EXPECT_STREQ(e.what(), "Duplicate monster spell id 4");
  }
  EXPECT_EQ(MonsterSpellCatalog::size(), 0u);
  EXPECT_THROW(MonsterSpellCatalog::loadFromJsonString(R"({"monster_spells":[{"id": 5, "range": "far"}]})"),
               CatalogFormatError);
  // Huge numbers are clamped before converting.
  MonsterSpellCatalog::loadFromJsonString(
      R"({"monster_spells":[{"id": 1e300, "impact_damage_max": 1e300, "range": -1e300, "chance": 1e308}]})");
  ASSERT_EQ(MonsterSpellCatalog::size(), 1u);
  const MonsterSpellDefinition* huge = MonsterSpellCatalog::byId(INT64_MAX);
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(huge->range, 1);
  EXPECT_EQ(huge->chance, 100);
  const boost::json::value creature = boost::json::parse(R"({"special_spells": [3, {"id": 3}, 0, 7.9]})");
  EXPECT_EQ(MonsterSpellCatalog::idsFromCreatureJson(creature.get_object()), (std::vector<int64_t>{3, 7}));
}

TEST(MonsterSpellRollsTest, RangesChancesAndRotation) {
  Rng rng(5);
  for (int i = 0; i < 50; ++i) {
    const int64_t v = rollMonsterSpellRange(5, 2, rng);
    EXPECT_GE(v, 2);
    EXPECT_LE(v, 5);
  }
  Rng untouched(5), probe(5);
  EXPECT_EQ(rollMonsterSpellRange(-4, 0, untouched), 0);
  EXPECT_EQ(untouched.nextInt(1000), probe.nextInt(1000)) << "no draw for an empty range";
  int calls = 0;
  EXPECT_FALSE(MonsterSpellRotation::castFirstSuccessful({1, 2, 3}, rng, [&](int64_t) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 3);
}

class MonsterSpellWorldTest : public MonsterWorld {
 protected:
  void TearDown() override {
    MonsterSpellCatalog::clear();
    CreatureBalanceData::byId().erase(77);
  }
  MonsterSpellDefinition spell(const char* json) {
    return *MonsterSpellDefinition::fromJson(boost::json::parse(json));
  }
};

TEST_F(MonsterSpellWorldTest, AMissileFliesAndHitsItsTarget) {
  openFloor(30, 10);
  const int64_t id = monster(0, 2);
  player("p", 0, 2).worldX = 100;  // 100 world units away
  const MonsterSpellDefinition s = spell(R"({"id": 3, "impact_damage_min": 4, "impact_damage_max": 4})");
  Rng rng(2);
  const SimEvents cast = MonsterSpecialSpellAuthority::cast(w, ports, MonsterSpellSeam::neutral(), id, "p", s, rng);
  ASSERT_EQ(all<MonsterRangedCastEvent>(cast).size(), 1u);
  ASSERT_EQ(w.pendingMonsterSpecialImpacts.size(), 1u);
  EXPECT_NEAR(w.pendingMonsterSpecialImpacts[0].secondsLeft, (100.0 - 8) / 280, 1e-12);
}

TEST_F(MonsterSpellWorldTest, DamageOverTimeTicksStacksAndRefreshes) {
  openFloor(20, 10);
  playerUnderDot("p", 5, 5);
  MonsterDotState dot = fiveSecondDot();
  SimEvents ev;
  for (int i = 0; i < 200; ++i) {
    SimEvents e = MonsterSpecialSpellAuthority::tickDots(w, 0.05);
    ev.insert(ev.end(), e.begin(), e.end());
  }
  const auto ticks = all<ActorDamagedEvent>(ev);
  ASSERT_EQ(ticks.size(), 5u);
  EXPECT_NEAR(ticks[0]->statusSeconds, 4, 1e-6);
  EXPECT_EQ(ticks[0]->statusKind, "damage_over_time");
  EXPECT_TRUE(w.monsterDots.empty()) << "a finished effect is pruned";

  EXPECT_EQ(MonsterDotState::ticksFor(2.5, 1), 2);
  EXPECT_EQ(MonsterDotState::ticksFor(0.5, 1), 1);
  EXPECT_EQ(MonsterDotState::ticksFor(0.3, 0.1), 3);
  for (int64_t caster = 1; caster <= 9; ++caster) {
    dot.monsterId = caster;
    w.monsterDots.apply("p", dot);
  }
  const std::vector<MonsterDotState> held = w.monsterDots.dotsOn("p");
  ASSERT_EQ(held.size(), 8u);
  EXPECT_EQ(held.front().monsterId, 2) << "the ninth pushed out the oldest";
  dot.monsterId = 5;
  w.monsterDots.apply("p", dot);
  EXPECT_EQ(w.monsterDots.dotsOn("p").size(), 8u) << "the same caster and spell refresh";
}

TEST_F(MonsterSpellWorldTest, StunsArmImmunityAndSlowsKeepTheStronger) {
  openFloor(20, 10);
  const int64_t id = monster(3, 5);
  player("p", 5, 5);
  Rng rng(4);
  const MonsterSpellDefinition stun = spell(R"({"id": 2, "shape": "instant", "stun": {"duration": 2}})");
  const SimEvents first = MonsterSpecialSpellAuthority::applyToActor(w, ports, m(id), "p", stun, rng);
  ASSERT_EQ(all<ActorDamagedEvent>(first).size(), 1u);
  EXPECT_EQ(all<ActorDamagedEvent>(first)[0]->statusKind, "stun");
  EXPECT_DOUBLE_EQ(actor("p").monsterStunImmunityRemaining, 6);
  EXPECT_TRUE(MonsterSpecialSpellAuthority::applyToActor(w, ports, m(id), "p", stun, rng).empty())
      << "immune: no stun and no event";

  actor("p").applySlow(5, 0.5);
  const MonsterSpellDefinition slow = spell(R"({"id": 3, "slow": {"duration": 1, "percent": 40}})");
  const auto slowed = all<ActorDamagedEvent>(MonsterSpecialSpellAuthority::applyToActor(w, ports, m(id), "p", slow, rng));
  ASSERT_EQ(slowed.size(), 1u);
  EXPECT_DOUBLE_EQ(slowed[0]->slowFactor, 0.5);
}

TEST_F(MonsterSpellWorldTest, SummonsRespectTheirLimitAndVanishWithTheSummoner) {
  openFloor(20, 10);
  CreatureBalanceEntry minion;
  minion.id = 77;
  minion.hp = 5;
  CreatureBalanceData::byId().set(77, minion);
  const int64_t caster = monster(10, 5);
  player("p", 14, 5);
  MonsterSpellSummon summon{77, 3, 4, 0};
  EXPECT_EQ(all<EntitySnapshotEvent>(MonsterSpecialSpellAuthority::castSummon(w, caster, "p", summon)).size(), 3u);
  // One dies: it is forgotten, so two are living and two more may come.
  std::vector<int64_t> minions;
  for (auto [eid, mm] : w.monsters)
    if (w.monsterSpellSummons.isMinion(eid)) minions.push_back(eid);
  ASSERT_EQ(minions.size(), 3u);
  m(minions[0]).alive = false;
  EXPECT_EQ(MonsterSpecialSpellAuthority::summonBudget(w, caster, summon), 2);
  EXPECT_EQ(all<EntitySnapshotEvent>(MonsterSpecialSpellAuthority::castSummon(w, caster, "p", summon)).size(), 2u);
  EXPECT_EQ(MonsterSpecialSpellAuthority::summonBudget(w, caster, summon), 0);
  EXPECT_EQ(m(minions[1]).targetActorId, "p");

  m(caster).alive = false;
  const auto gone = all<EntityDespawnedEvent>(MonsterSpecialSpellAuthority::despawnOrphanedMinions(w));
  EXPECT_EQ(gone.size(), 4u);
  EXPECT_FALSE(w.monster(minions[1]));
  EXPECT_TRUE(w.monsterSpellSummons.empty());
}

TEST_F(MonsterSpellWorldTest, SummonTilesSkipWallsAndWhatIsBehindThem) {
  floor({
      ".....",
      ".###.",
      ".#.#.",
      ".....",
  });
  const auto tiles = MonsterSpecialSpellAuthority::summonTiles(w, 8, kFloor, 2, 2);
  ASSERT_FALSE(tiles.empty());
  for (const auto& [x, y] : tiles) EXPECT_EQ(y, 3) << "only the open row below is in sight";
}

TEST(WardGlyphsTest, TheLanternfallRing) {
  EXPECT_TRUE(WardGlyphs::blocksMonster(WardGlyphs::all(), 400, 134, 100));
  EXPECT_FALSE(WardGlyphs::blocksMonster(WardGlyphs::all(), 400, 135, 100));
  EXPECT_FALSE(WardGlyphs::blocksMonster(WardGlyphs::all(), 400, 133, 100));
  EXPECT_FALSE(WardGlyphs::blocksMonster(WardGlyphs::all(), 400, 134, 84))
      << "the box corner lies outside the rounded shape";
  EXPECT_FALSE(WardGlyphs::blocksMonster(WardGlyphs::all(), 401, 134, 100));
  const WardRing& ring = WardGlyphs::all().front();
  EXPECT_EQ(ring._at(135, 100), 1);
  EXPECT_EQ(ring.height(), 43);
  EXPECT_TRUE(WardGlyphs::blocksMonsterJump(WardGlyphs::all(), 400, 130, 100, 140, 100));
  EXPECT_FALSE(WardGlyphs::blocksMonsterJump(WardGlyphs::all(), 400, 134, 100, 130, 100));
  EXPECT_TRUE(WardGlyphs::blocksMonsterJump(WardGlyphs::all(), 400, 140, 100, 134, 100));
  const auto [x0, y0] = ring.pointAt(0);
  EXPECT_DOUBLE_EQ(x0, 139);
  EXPECT_DOUBLE_EQ(y0, 84.5);
  EXPECT_DOUBLE_EQ(ring.pointAt(33).first, 172);
  EXPECT_NEAR(ring.outlineLength(), 132 + 9 * M_PI, 1e-9);
  EXPECT_NEAR(ring.pointAt(-1).first, ring.pointAt(ring.outlineLength() - 1).first, 1e-9);
  HeadlessDungeonState world;
  EXPECT_TRUE(world.wardBlocksMonster(400, 134, 100)) << "every world keeps the wards";
}

TEST(MonsterHitCreditTest, CreditIsTakenOnceAndDroppedWithTheMonster) {
  HeadlessDungeonState world;
  world.recordMonsterHit(5000, "a", 10);
  world.recordMonsterHit(5000, "a", 15);
  world.recordMonsterHit(5000, "b", 7);
  world.recordMonsterHit(5000, "", 7);
  world.recordMonsterHit(5000, "b", 0);
  const auto taken = world.takeMonsterHitDamage(5000);
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(*taken.find("a"), 25);
  EXPECT_EQ(*taken.find("b"), 7);
  EXPECT_TRUE(world.takeMonsterHitDamage(5000).empty());
  // A monster that leaves the world without dying leaves no credit behind.
  HeadlessDungeonState::MonsterSpawn s;
  s.entityId = 6000;
  world.spawnMonster(s);
  world.recordMonsterHit(6000, "a", 9);
  world.unregisterMonster(6000);
  EXPECT_TRUE(world.takeMonsterHitDamage(6000).empty());
  EXPECT_DOUBLE_EQ(MonsterStunImmunity::armFor(2.5), 6.5);
  EXPECT_DOUBLE_EQ(MonsterStunImmunity::armFor(0), 4);
}

}  // namespace
}  // namespace vorthune::monster_test
