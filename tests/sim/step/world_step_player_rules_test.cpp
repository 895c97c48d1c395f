// Rules a player meets in a world composed as the solo host composes it: the
// built families, the world's neighbours and the rule hooks, stepped by the
// world step.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>

#include "composed_world.h"
#include "imports/item_balance.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_uniques_recorder.h"
#include "sim/character_build/wing_catalog.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/event_build.h"
#include "sim/protocol/intent_social.h"
#include "sim/quests/arena_match.h"

namespace vorthune::world_step_player_rules_test {

using namespace composed_world;

// The double hit's grace window closes and its lock opens with world time,
// not with the next swing.
TEST_F(ComposedWorldTest, DoubleHitGraceRunsDownWithTheStep) {
  SpellBalanceData::loadFromJsonString(R"({"spells": [{"id": 9054, "cooldownSeconds": 5}]})");
  struct Reset {
    ~Reset() { SpellBalanceData::reset(); }
  } reset;
  HeadlessActor& a = player("p", 2, 2);
  a.doubleHitActive = true;
  a.mana = a.maxMana = 100;
  const int64_t m = monster(3, 2, 1);
  AttackEntityIntent hit;
  hit.actorId = "p";
  hit.entityId = m;
  hit.attackKind = "melee";
  EXPECT_EQ(all<EntityDamagedEvent>(submit(makeIntent(hit))).size(), 2u) << "the stance doubles the swing";
  run(0.1);
  EXPECT_GT(w.actorState("p")->doubleHitGraceLockRemaining, 0);
  run(0.15);
  EXPECT_EQ(w.actorState("p")->doubleHitGraceLockRemaining, 0);
  run(0.1);
  EXPECT_EQ(w.actorState("p")->doubleHitGraceRemaining, 0);
}

// A regeneration necklace adds its flat share of the maxima to every
// regeneration tick.
TEST_F(ComposedWorldTest, ARegenerationNecklaceHealsThroughTheStep) {
  constexpr int64_t kNecklace = 7101;
  ItemBalanceEntry row;
  row.id = kNecklace;
  row.kind = ItemKind::necklace;
  row.unique = true;
  row.group = 5;
  ItemBalanceData::byId().set(kNecklace, row);
  struct Reset {
    ~Reset() { ItemBalanceData::byId().clear(); }
  } reset;
  int64_t hpGain[2] = {}, manaGain[2] = {};
  for (int worn = 0; worn < 2; ++worn) {
    const std::string id = worn ? "worn" : "bare";
    HeadlessActor& a = player(id, 2 + 3 * worn, 5);
    a.maxHp = a.maxMana = 1000;
    a.hp = a.mana = 100;
    if (worn) a.equipment[0] = HeadlessInventoryEntry{.itemClassId = kNecklace};
  }
  run(4.1);
  for (int worn = 0; worn < 2; ++worn) {
    const HeadlessActor& a = *w.actorState(worn ? "worn" : "bare");
    hpGain[worn] = a.hp - 100;
    manaGain[worn] = a.mana - 100;
  }
  EXPECT_GT(hpGain[0], 0);
  EXPECT_GT(hpGain[1], hpGain[0]);
  EXPECT_GT(manaGain[1], manaGain[0]);
}

// Wings absorb a share of what a monster deals.
TEST_F(ComposedWorldTest, WingsAbsorbPartOfAMonstersBlow) {
  int64_t taken[2] = {};
  for (int winged = 0; winged < 2; ++winged) {
    const std::string id = winged ? "winged" : "bare";
    HeadlessActor& a = player(id, 2, 1 + 4 * winged);
    a.maxHp = a.hp = 100000;
    if (winged) a.equipment[WingCatalog::kSlot] = HeadlessInventoryEntry{.itemClassId = 12360};
    monster(3, 1 + 4 * winged, 200);
  }
  for (const auto& d : all<ActorDamagedEvent>(run(2))) {
    int64_t& t = taken[d->actorId == "winged" ? 1 : 0];
    if (t == 0) t = d->damageDealt;
  }
  ASSERT_GT(taken[0], 0);
  ASSERT_GT(taken[1], 0);
  EXPECT_LT(taken[1], taken[0]);
}

// Levels lost on death shrink the sheet at once, and the player is told.
TEST_F(ComposedWorldTest, ExperienceLostOnDeathIsFollowedByTheNewSheet) {
  HeadlessActor& a = player("p", 2, 2);
  a.rebirths = 1;
  a.experience = 5000000;
  a.hp = 1;
  monster(3, 2, 50);
  const SimEvents events = run(3);
  size_t lost = events.size();
  for (size_t i = 0; i < events.size() && lost == events.size(); ++i)
    if (eventAs<ExperienceLostEvent>(events[i])) lost = i;
  ASSERT_LT(lost + 1, events.size()) << "the player died and lost experience";
  const auto sheet = eventAs<CombatStateEvent>(events[lost + 1]);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->actorId, "p");
  EXPECT_EQ(sheet->level, w.levelOf(*w.actorState("p")));
}

// Players of one arena team cannot hurt each other; the other side they can.
TEST_F(ComposedWorldTest, ArenaTeammatesCannotHitEachOther) {
  for (const char* id : {"a", "b"}) player(id, id[0] == 'a' ? 2 : 3, 2).pvpEnabled = true;
  w.actorState("b")->maxHp = w.actorState("b")->hp = 10000;
  auto match = std::make_shared<ArenaMatchRecord>();
  match->playerIds = {"a", "b"};
  w.arenaMatches.set("a", match);
  w.arenaMatches.set("b", match);
  EXPECT_TRUE(all<ActorDamagedEvent>(attack("a", "b")).empty());
  EXPECT_EQ(w.actorState("b")->hp, 10000);
  match->playerIds = {"a"};
  match->botIds = {"b"};
  EXPECT_FALSE(all<ActorDamagedEvent>(attack("a", "b")).empty());
  EXPECT_LT(w.actorState("b")->hp, 10000);
}

// Beside a quest master nobody fights: a blow there is refused, the same
// blow a few tiles away lands. Nib stands on floor -1 at (125, 64).
TEST_F(ComposedWorldTest, NoFightingInAQuestMastersSanctuary) {
  constexpr int64_t kMainland = -1;
  LayerMatrix ground(140, 72), obstacles(140, 72);
  for (int64_t y = 0; y < 72; ++y)
    for (int64_t x = 0; x < 140; ++x) ground.set(x, y, 1);
  w.ensureFloorMap(kMainland, CachedFloorMap(140, 72, {{"ground", ground}, {"obstacles", obstacles}}), {}, &table);
  struct Case {
    int64_t attackerX, victimX;
    bool lands;
  };
  // The sanctuary spans columns 122 to 128 of rows 61 to 67.
  const Case cases[] = {{124, 125, false}, {128, 129, false}, {121, 122, false}, {130, 131, true}};
  for (const Case& c : cases) {
    const std::string attacker = "a" + std::to_string(c.attackerX), victim = "b" + std::to_string(c.victimX);
    for (const auto& [id, x] : {std::pair{attacker, c.attackerX}, std::pair{victim, c.victimX}}) {
      w.addActor(HeadlessActor(id, kMainland, double(x * 16), 64.0 * 16));
      w.syncActorOccupancy(id);
      w.actorState(id)->pvpEnabled = true;
      w.actorState(id)->maxHp = w.actorState(id)->hp = 10000;
    }
    // A victim that struck a player lately is no longer peaceful.
    w.actorState(victim)->lastPlayerAttackAt = codec::WireTime::fromEpochMs(w.utcNowMs());
    const bool landed = !all<ActorDamagedEvent>(attack(attacker, victim)).empty();
    EXPECT_EQ(landed, c.lands) << attacker << " on " << victim;
  }
}

// A queued impact whose resolution fails is handed to the step's owner as a
// fault of its caster, not lost in silence; another caster's impact due in
// the same step still lands.
TEST_F(ComposedWorldTest, AFailingQueuedImpactIsReportedAgainstItsCaster) {
  SpellRows rows(R"({"spells": [{"id": 9069, "manaCost": 5, "range": 7, "areaRadius": 1,
                                 "power": {"flatDamageMin": 30, "flatDamageMax": 30}}]})");
  player("a", 2, 2);
  player("b", 2, 5);
  const int64_t mine = monster(4, 2, 0), theirs = monster(4, 5, 0);
  for (int64_t id : {mine, theirs}) w.monster(id)->ai = MonsterAiType::idle;
  // The damage rule breaks for "a" alone, as a rule with a bug would.
  CombatUniquesOver u(ports.combatState()->uniques);
  ASSERT_TRUE(u.replaced());
  u.give().scaleDamageDealt = [real = u.replaced()](const HeadlessActor& attacker, int64_t d) -> int64_t {
    if (attacker.id == "a") throw std::runtime_error("damage rule failed");
    return real->scaleDamageDealt(attacker, d);
  };
  for (const auto& [caster, x, y] : {std::tuple{"a", 4, 2}, std::tuple{"b", 4, 5}}) {
    CastSpellIntent pillar;
    pillar.actorId = caster;
    pillar.spellId = 9069;
    pillar.centerTileX = x;
    pillar.centerTileY = y;
    pillar.element = "fire";
    w.spells.impacts.queue(pillar, 0.05);
  }
  EXPECT_TRUE(sim.takeFaults().empty());
  const SimEvents out = run(0.05);
  std::set<int64_t> struck;
  for (const auto& d : all<EntityDamagedEvent>(out)) struck.insert(d->entityId);
  EXPECT_EQ(struck, std::set<int64_t>{theirs}) << "the other caster's pillar lands";
  const std::vector<PlayerSimulationFault> faults = sim.takeFaults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_EQ(faults[0].actorId(), "a");
  EXPECT_EQ(faults[0].operation(), "deferred_spell:9069");
  EXPECT_EQ(faults[0].error(), "damage rule failed");
  EXPECT_TRUE(sim.takeFaults().empty()) << "each fault is handed over once";
  EXPECT_TRUE(w.spells.impacts.pending.empty()) << "the failed impact is not retried";
}

}  // namespace vorthune::world_step_player_rules_test

namespace vorthune::world_step_player_rules_test {

// A heal first brings the maximum to the class cap of what the player wears:
// a rise lifts the hit points with it, a fall cuts them to the new maximum.
TEST_F(ComposedWorldTest, AHealBringsTheMaximumToTheClassCap) {
  const int64_t cap = CharacterProgress::maxHitPointsFor(100, std::nullopt, SkillPointMap{});
  struct Case {
    const char* id;
    int64_t maxHp, hp;
  };
  const Case cases[] = {{"below", 150, 100}, {"above", 5000, 4000}};
  for (const Case& c : cases) {
    HeadlessActor& a = player(c.id, c.id[0] == 'b' ? 2 : 6, 2);
    a.experience = CharacterProgress::experienceForLevel(100);
    a.maxHp = c.maxHp;
    a.hp = c.hp;
  }
  run(4.1);  // one regeneration tick heals
  const HeadlessActor& below = *w.actorState("below");
  EXPECT_EQ(below.maxHp, cap);
  EXPECT_GT(below.hp, 100 + (cap - 150)) << "lifted by the rise, then healed";
  const HeadlessActor& above = *w.actorState("above");
  EXPECT_EQ(above.maxHp, cap);
  EXPECT_EQ(above.hp, cap);
}

}  // namespace vorthune::world_step_player_rules_test

namespace vorthune::world_step_admin_build_test {

// An operator's /resetskills and /setrebirths go through the build, as a
// player's own reset does: the tree is refunded and the player's tree view
// is told (a reset tree event), not only the points cleared.
TEST(WorldStepAdmin, SkillResetsAndRebirthsTellTheTree) {
  composed_world::ComposedWorld c;
  HeadlessActor& boss = c.player("boss", 2, 2);
  boss.name = "Boss";
  boss.admin = true;
  auto say = [&](const std::string& text) {
    ChatIntent chat;
    chat.actorId = "boss";
    chat.text = text;
    return c.submit(makeIntent(chat));
  };
  auto treeReset = [](const SimEvents& events) {
    for (const auto& e : events)
      if (const auto t = eventAs<SkillTreeEvent>(e); t && t->actorId == "boss" && t->reset) return true;
    return false;
  };
  boss.skillPoints.set("node-a", 3);
  const SimEvents reset = say("/resetskills");
  EXPECT_TRUE(treeReset(reset)) << "the tree view hears the reset";
  EXPECT_TRUE(c.w.actorState("boss")->skillPoints.empty());
  ASSERT_TRUE(c.w.actorState("boss")->skillResetApplied);
  EXPECT_EQ(c.w.actorState("boss")->skillResetApplied->rfind("chat-", 0), 0u);

  c.w.actorState("boss")->skillPoints.set("node-a", 2);
  const SimEvents reborn = say("/setrebirths 31");
  EXPECT_TRUE(treeReset(reborn));
  EXPECT_EQ(c.w.actorState("boss")->rebirths, 31);
  EXPECT_TRUE(c.w.actorState("boss")->skillPoints.empty());
}

// "/forgekit runes" hands out one rune of each element the catalogue holds,
// the lowest id of each, and never a physical one.
TEST(WorldStepAdmin, ForgeKitRunesGrantOneRuneOfEachElement) {
  struct Rune {
    int64_t id;
    const char* element;
  };
  const Rune runes[] = {{9812, "fire"}, {9811, "fire"}, {9813, "ice"}, {9814, "physical"}};
  for (const Rune& r : runes) {
    ItemBalanceEntry e;
    e.id = r.id;
    e.kind = ItemKind::rune;
    e.name = std::string(r.element) + " rune";
    e.attackElement = r.element;
    ItemBalanceData::byId().set(r.id, e);
  }
  struct Reset {
    ~Reset() { ItemBalanceData::byId().clear(); }
  } reset;
  composed_world::ComposedWorld c;
  HeadlessActor& boss = c.player("boss", 2, 2);
  boss.name = "Boss";
  boss.admin = true;
  ChatIntent chat;
  chat.actorId = "boss";
  chat.text = "/forgekit runes";
  std::vector<int64_t> granted;
  for (const auto& g : composed_world::all<LootGrantedEvent>(c.submit(makeIntent(chat))))
    if (g->gold == 0) granted.push_back(g->itemClassId);
  EXPECT_EQ(granted, (std::vector<int64_t>{9811, 9813}));
}

}  // namespace vorthune::world_step_admin_build_test
