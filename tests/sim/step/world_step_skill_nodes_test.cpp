// Skill-tree nodes a player meets in a composed world: the keystones that
// harden a player against blows, the summon that guards or is healed, and the
// stalker's stealth and second swing. Most cases compare twin worlds: the
// same seeds roll the same raw blows, so only the tree makes a difference.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "composed_world.h"
#include "core/spell_ids.h"
#include "sim/protocol/intent_combat.h"
#include "sim/progression/character_progress.h"
#include "sim/quests/arena_match.h"
#include "sim/protocol/event_combat.h"

namespace vorthune::world_step_skill_nodes_test {

using namespace composed_world;

using Nodes = std::vector<std::pair<const char*, int64_t>>;
using State = std::function<void(HeadlessActor&)>;

// A player of the highest level, full to its class caps: a heal keeps the
// maximum where it is.
HeadlessActor& sturdy(ComposedWorld& cw, const std::string& id, const char* classId, int64_t x, int64_t y) {
  HeadlessActor& a = cw.player(id, x, y);
  a.hunterClassId = classId;
  a.experience = CharacterProgress::experienceForLevel(CharacterProgress::kMaxLevel);
  cw.rules.worldNeighbours().refillVitalsToClassCap(a);
  return a;
}

void learn(HeadlessActor& a, const Nodes& nodes) {
  for (const auto& [node, points] : nodes) a.skillPoints.set(node, points);
}

// A monster two tiles off that casts a fire bolt of a fixed 300 each second.
int64_t fireCaster(ComposedWorld& cw, int64_t x, int64_t y) {
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = kFloor;
  s.tileX = x;
  s.tileY = y;
  s.hp = 100000;
  s.damage = 300;
  s.ai = MonsterAiType::ranged;
  s.attackRangeTiles = 5;
  MonsterRangedAttack bolt;
  bolt.spellId = 9014;
  bolt.intervalMin = bolt.intervalMax = 1;
  bolt.damageMin = bolt.damageMax = 300;
  s.rangedAttacks = {bolt};
  return cw.w.spawnMonster(s);
}

// The blows the player "p" takes in the first seconds, in order.
std::vector<int64_t> blowsTaken(ComposedWorld& cw, double seconds) {
  std::vector<int64_t> out;
  for (const auto& d : all<ActorDamagedEvent>(cw.run(seconds)))
    if (d->actorId == "p") out.push_back(d->damageDealt);
  return out;
}

struct DefenceCase {
  const char* name;
  const char* classId;
  Nodes nodes;
  State state;  // both twins
  bool fire;    // else a melee blow
  double kept;  // share of the bare twin's blow the one with the nodes takes
};

// Resistances the tree adds while their condition holds, on the first blow.
TEST(SkillNodesInTheWorld, KeystonesHardenAPlayerAgainstBlows) {
  SpellRows rows(R"({"spells": [{"id": 9014, "range": 7}]})");
  const State shield = [](HeadlessActor& a) { a.magicShieldActive = true; };
  const State halfHp = [](HeadlessActor& a) { a.hp = a.maxHp / 2; };
  const State persevering = [](HeadlessActor& a) { a.perseveranceActive = true; };
  const State none = [](HeadlessActor&) {};
  const Nodes tempered = {{"tempered_1", 1}, {"tempered_2", 1}, {"tempered_3", 1}, {"tempered_4", 1}};
  const DefenceCase cases[] = {
      {"Ice Shield under the magic shield", "iceMage", {{"ice_shield", 1}}, shield, false, 0.8},
      {"Ice Shield guards against blows only", "iceMage", {{"ice_shield", 1}}, shield, true, 1.0},
      {"Ice Shield needs the magic shield", "iceMage", {{"ice_shield", 1}}, none, false, 1.0},
      {"Tree Bark Skin against a blow", "natureMage", {{"tree_bark_skin", 1}}, shield, false, 0.8},
      {"Tree Bark Skin against fire", "natureMage", {{"tree_bark_skin", 1}}, shield, true, 0.8},
      {"Heartwood at half hit points", "natureMage", {{"heartwood", 1}}, halfHp, false, 0.75},
      {"Heartwood against fire", "natureMage", {{"heartwood", 1}}, halfHp, true, 0.75},
      {"Heartwood unhurt", "natureMage", {{"heartwood", 1}}, none, true, 1.0},
      {"Tempered under Perseverance", "swordsman", tempered, persevering, true, 0.9},
      {"Tempered leaves blows alone", "swordsman", tempered, persevering, false, 1.0},
      {"Tempered needs Perseverance", "swordsman", tempered, none, true, 1.0},
  };
  for (const DefenceCase& c : cases) {
    int64_t first[2] = {};
    for (int noded = 0; noded < 2; ++noded) {
      auto cw = std::make_unique<ComposedWorld>();
      HeadlessActor& a = sturdy(*cw, "p", c.classId, 2, 2);
      if (noded) learn(a, c.nodes);
      c.state(a);
      if (c.fire) {
        fireCaster(*cw, 4, 2);
      } else {
        cw->monster(3, 2, 300);
      }
      const std::vector<int64_t> blows = blowsTaken(*cw, 3);
      ASSERT_FALSE(blows.empty()) << c.name;
      first[noded] = blows.front();
    }
    ASSERT_GT(first[0], 100) << c.name;
    EXPECT_NEAR(double(first[1]), double(first[0]) * c.kept, 1.0) << c.name;
  }
}

// Bark skin holds five seconds after a blow breaks the magic shield, then
// falls away.
TEST(SkillNodesInTheWorld, TreeBarkSkinOutlastsTheBrokenShieldForFiveSeconds) {
  std::vector<std::pair<double, int64_t>> blows[2];
  for (int noded = 0; noded < 2; ++noded) {
    auto cw = std::make_unique<ComposedWorld>();
    HeadlessActor& a = sturdy(*cw, "p", "natureMage", 2, 2);
    a.mana = 1;  // the first blow breaks the shield
    a.magicShieldActive = true;
    if (noded) learn(a, {{"tree_bark_skin", 1}});
    cw->monster(3, 2, 300);
    for (double t = 0; t < 15; t += 0.05) {
      for (const auto& d : all<ActorDamagedEvent>(cw->run(0.05)))
        if (d->actorId == "p") blows[noded].emplace_back(t, d->damageDealt);
    }
    EXPECT_FALSE(cw->w.actorState("p")->magicShieldActive);
  }
  ASSERT_EQ(blows[0].size(), blows[1].size());
  ASSERT_GE(blows[0].size(), 4u);
  bool inside = false, after = false;
  const double broken = blows[0].front().first;
  for (size_t i = 0; i < blows[0].size(); ++i) {
    const double t = blows[0][i].first;
    if (std::abs(t - broken - 5) < 0.2) continue;  // the window's edge
    const double kept = t < broken + 5 ? 0.8 : 1.0;
    (t < broken + 5 && i > 0 ? inside : after) = true;
    EXPECT_NEAR(double(blows[1][i].second), double(blows[0][i].second) * kept, 1.0) << "blow at " << t;
  }
  EXPECT_TRUE(inside && after) << "blows inside the window and after it";
}

// Sheltering Breath: the target of the caster's Breath of the Forest takes
// 15 % less while the breath lasts.
TEST(SkillNodesInTheWorld, ShelteringBreathWardsTheBreathsTarget) {
  SpellRows rows(R"({"spells": [{"id": 9035, "manaCost": 10, "range": 5, "buffDurationSeconds": 10,
                                 "tickIntervalSeconds": 1, "unlockLevel": 1}]})");
  int64_t first[2] = {};
  for (int noded = 0; noded < 2; ++noded) {
    auto cw = std::make_unique<ComposedWorld>();
    HeadlessActor& druid = sturdy(*cw, "druid", "natureMage", 2, 5);
    druid.skillPoints.set("breath_of_the_forest", 1);
    if (noded) druid.skillPoints.set("sheltering_breath", 1);
    sturdy(*cw, "p", "swordsman", 2, 2);
    const SimEvents cast = cw->cast("druid", 9035, std::nullopt, std::string("p"));
    ASSERT_GT(cw->w.actorState("p")->breathOfForestRemaining, 0) << "the breath landed";
    EXPECT_EQ(cw->w.actorState("p")->breathOfForestWard, noded == 1);
    cw->monster(3, 2, 300);
    const std::vector<int64_t> blows = blowsTaken(*cw, 3);
    ASSERT_FALSE(blows.empty());
    first[noded] = blows.front();
  }
  EXPECT_NEAR(double(first[1]), double(first[0]) * 0.85, 1.0);
}

namespace summons {

// The necromancer "p"'s summon, standing at (x, y) with the given hit points.
int64_t summonOf(ComposedWorld& cw, int64_t x, int64_t y, int64_t hp, int64_t maxHp) {
  HeadlessDungeonState::MonsterSpawn s;
  s.floorId = kFloor;
  s.tileX = x;
  s.tileY = y;
  s.hp = hp;
  s.maxHp = maxHp;
  s.speed = 0;
  s.disposition.ownerActorId = "p";
  s.disposition.summonId = "skeleton";
  const int64_t id = cw.w.spawnMonster(s);
  cw.w.summons.set("p", id);
  return id;
}

struct GuardCase {
  const char* name;
  Nodes nodes;
  int64_t summonX;  // the player stands at 1
  double share;
};

// Bone Ward: the summon takes its share of a blow on its owner, within ten
// tiles, and the owner only the rest. Monsters go for a summon first, so the
// blow comes from another player, an arena opponent.
TEST(SkillNodesInTheWorld, BoneWardHandsPartOfABlowToTheSummon) {
  const GuardCase cases[] = {
      {"Bone Ward I", {{"bone_ward_1", 1}}, 4, 0.1},
      {"Bone Ward I to III", {{"bone_ward_1", 1}, {"bone_ward_2", 1}, {"bone_ward_3", 1}}, 4, 0.5},
      {"a summon ten tiles off", {{"bone_ward_1", 1}}, 11, 0},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t blow[2] = {}, guarded[2] = {};
    for (int noded = 0; noded < 2; ++noded) {
      auto cw = std::make_unique<ComposedWorld>();
      HeadlessActor& a = sturdy(*cw, "p", "necromancer", 1, 2);
      a.pvpEnabled = true;
      if (noded) learn(a, c.nodes);
      const int64_t summon = summonOf(*cw, c.summonX, 5, 100000, 100000);
      sturdy(*cw, "foe", "swordsman", 2, 2).pvpEnabled = true;
      CombatSheetSnapshot sheet;
      sheet.actorId = "foe";
      sheet.totalDamage = 4000;
      cw->w.setCombatSheet("foe", sheet);
      auto match = std::make_shared<ArenaMatchRecord>();
      match->playerIds = {"foe"};
      match->botIds = {"p"};
      cw->w.arenaMatches.set("foe", match);
      cw->w.arenaMatches.set("p", match);
      SimEvents out = cw->attack("foe", "p");
      const SimEvents stepped = cw->run(0.05);
      out.insert(out.end(), stepped.begin(), stepped.end());
      for (const auto& e : out) {
        if (auto d = eventAs<ActorDamagedEvent>(e); d && d->actorId == "p") blow[noded] += d->damageDealt;
        if (auto s = eventAs<EntityDamagedEvent>(e); s && s->entityId == summon) guarded[noded] += s->damageDealt;
      }
    }
    ASSERT_GT(blow[0], 50);
    EXPECT_EQ(guarded[0], 0);
    const int64_t share = int64_t(std::lround(double(blow[0]) * c.share));
    EXPECT_EQ(guarded[1], share);
    EXPECT_EQ(blow[1], blow[0] - share);
  }
}

struct HealCase {
  const char* name;
  Nodes nodes;
  int64_t spellId;
  double percent;
};

// Grave Tether, Grave Bond and Marrow Feast: what the owner deals heals the
// summon; Marrow Feast only through Mana Drain.
TEST(SkillNodesInTheWorld, TheOwnersHitsHealTheSummon) {
  SpellRows rows(R"({"spells": [
    {"id": 9004, "range": 7, "power": {"flatDamageMin": 4000, "flatDamageMax": 4000}},
    {"id": 9056, "manaCost": 5, "range": 7, "areaRadius": 1, "buffDurationSeconds": 3, "tickIntervalSeconds": 1,
     "power": {"flatDamageMin": 4000, "flatDamageMax": 4000}}]})");
  const HealCase cases[] = {
      {"no tree", {}, 9004, 0},
      {"Grave Tether I", {{"grave_tether_1", 1}}, 9004, 5},
      {"Grave Bond", {{"grave_bond", 1}}, 9004, 15},
      {"Marrow Feast spares other spells", {{"grave_tether_1", 1}, {"marrow_feast_1", 1}}, 9004, 5},
      {"Marrow Feast on Mana Drain", {{"grave_tether_1", 1}, {"marrow_feast_1", 1}}, 9056, 15},
  };
  for (const HealCase& c : cases) {
    SCOPED_TRACE(c.name);
    ComposedWorld cw;
    HeadlessActor& a = sturdy(cw, "p", "necromancer", 2, 2);
    learn(a, c.nodes);
    const int64_t summon = summonOf(cw, 2, 5, 10, 100000);
    const int64_t target = cw.monster(5, 2, 0);
    cw.w.monster(target)->speed = 0;  // it stays in the field
    SimEvents out = c.spellId == 9056 ? cw.submit(makeIntent(CastSpellIntent{
                                            .actorId = "p", .spellId = 9056, .centerTileX = 5, .centerTileY = 2}))
                                      : cw.cast("p", c.spellId, target);
    const SimEvents later = cw.run(3);  // the field's first tick comes after 2 s
    out.insert(out.end(), later.begin(), later.end());
    int64_t dealt = 0, healed = 0;
    for (const auto& e : out) {
      if (auto d = eventAs<EntityDamagedEvent>(e); d && d->entityId == target) dealt += d->damageDealt;
      if (auto h = eventAs<MonsterHealedEvent>(e); h && h->entityId == summon) healed = h->hp - 10;
    }
    ASSERT_GT(dealt, 200);
    const HeadlessMonsterSnapshot* s = cw.w.monster(summon);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(double(s->hp - 10), double(dealt) * c.percent / 100, 2.0);
    EXPECT_NEAR(double(healed), double(s->hp - 10), 1.0) << "the client is told the summon's new hit points";
  }
}

}  // namespace summons

namespace stalker {

// One swing of the stalker "p" at a sturdy monster: the hits it deals.
std::vector<int64_t> swing(ComposedWorld& cw, const Nodes& nodes, const State& state) {
  HeadlessActor& a = sturdy(cw, "p", "stalker", 2, 2);
  learn(a, nodes);
  state(a);
  CombatSheetSnapshot sheet;
  sheet.actorId = "p";
  sheet.totalDamage = 400;
  cw.w.setCombatSheet("p", sheet);
  const int64_t target = cw.monster(3, 2, 0);
  AttackEntityIntent hit;
  hit.actorId = "p";
  hit.entityId = target;
  hit.attackKind = "melee";
  std::vector<int64_t> out;
  for (const auto& d : all<EntityDamagedEvent>(cw.submit(makeIntent(hit))))
    if (d->entityId == target) out.push_back(d->damageDealt);
  return out;
}

struct SwingCase {
  const char* name;
  Nodes nodes;
  State state;
  size_t hit;     // which of the swing's hits
  double factor;  // the noded twin's hit over the bare one's
};

// Twin Fangs strengthens the double hit's second swing; Ambush and Shade
// Strike the blow out of the shadow step.
TEST(SkillNodesInTheWorld, StalkerNodesStrengthenTheirSwings) {
  const State doubleHit = [](HeadlessActor& a) { a.doubleHitActive = true; };
  const State shadowStep = [](HeadlessActor& a) { a.shadowStepRemaining = 3; };
  const SwingCase cases[] = {
      {"Twin Fangs I", {{"twin_fangs_1", 1}}, doubleHit, 1, 0.6 / 0.5},
      {"Twin Fangs I to III", {{"twin_fangs_1", 1}, {"twin_fangs_2", 1}, {"twin_fangs_3", 1}}, doubleHit, 1, 0.8 / 0.5},
      {"Twin Fangs leaves the first swing", {{"twin_fangs_1", 1}}, doubleHit, 0, 1},
      {"Ambush I", {{"ambush_1", 1}}, shadowStep, 0, 2.1 / 2},
      {"Shade Strike I and II", {{"shade_strike_1", 1}, {"shade_strike_2", 1}}, shadowStep, 0, 2.5 / 2},
  };
  for (const SwingCase& c : cases) {
    SCOPED_TRACE(c.name);
    ComposedWorld bare, noded;
    const std::vector<int64_t> plain = swing(bare, {}, c.state), strong = swing(noded, c.nodes, c.state);
    ASSERT_GT(plain.size(), c.hit);
    ASSERT_EQ(strong.size(), plain.size());
    ASSERT_GT(plain[c.hit], 20);
    EXPECT_NEAR(double(strong[c.hit]), double(plain[c.hit]) * c.factor, 2.0);
  }
}

// Shadowmeld: a stalker keeps stalking while attacking; a night dash still
// ends with the blow.
TEST(SkillNodesInTheWorld, ShadowmeldKeepsTheStalkThroughAnAttack) {
  for (const bool meld : {false, true}) {
    SCOPED_TRACE(meld ? "Shadowmeld" : "no Shadowmeld");
    ComposedWorld cw;
    const State stalking = [](HeadlessActor& a) {
      a.stalk = true;
      a.nightDashRemaining = 2;
    };
    ASSERT_FALSE(swing(cw, meld ? Nodes{{"shadowmeld", 1}} : Nodes{}, stalking).empty());
    const HeadlessActor& a = *cw.w.actorState("p");
    EXPECT_EQ(a.stalk, meld);
    EXPECT_EQ(a.nightDashRemaining, 0);
    EXPECT_GT(a.shadowStepRemaining, 0) << "the dash's end opens the shadow step";
  }
}

// The stalk's mark follows the stalker's target: the focus gathered on the
// first stays, grows only on the ring of the new mark, and clearing the
// target leaves no mark.
TEST(SkillNodesInTheWorld, TheStalkMarkFollowsASwitchedTarget) {
  SpellRows rows(R"({"spells": [{"id": 9033, "manaCost": 5}]})");
  ComposedWorld cw;
  HeadlessActor& a = sturdy(cw, "p", "stalker", 2, 2);
  const int64_t ring = cw.monster(5, 2, 0), far = cw.monster(9, 2, 0);  // 3 and 7 tiles off
  for (int64_t id : {ring, far}) cw.w.monster(id)->ai = MonsterAiType::idle;
  const auto target = [&](std::optional<int64_t> entityId) {
    SetCombatTargetIntent t;
    t.actorId = "p";
    t.entityId = entityId;
    cw.submit(makeIntent(t));
  };
  target(ring);
  cw.cast("p", spell_ids::kStalk);
  ASSERT_TRUE(a.stalk) << "the stalk was cast";
  EXPECT_EQ(a.stalkMarkEntityId, ring);
  cw.run(1.0);
  const double gathered = a.stalkFocusBonus;
  EXPECT_GT(gathered, 0) << "three tiles from the mark";

  target(far);
  EXPECT_EQ(a.stalkMarkEntityId, far) << "the mark moves at once";
  EXPECT_DOUBLE_EQ(a.stalkFocusBonus, gathered) << "and keeps what was gathered";
  cw.run(1.0);
  EXPECT_DOUBLE_EQ(a.stalkFocusBonus, gathered) << "seven tiles from the new mark: nothing grows";

  target(std::nullopt);
  EXPECT_FALSE(a.stalkMarkEntityId);
  EXPECT_FALSE(a.stalkMarkActorId);
  cw.run(0.5);
  EXPECT_FALSE(a.stalkMarkEntityId) << "no target to adopt";
  EXPECT_DOUBLE_EQ(a.stalkFocusBonus, gathered);
}

}  // namespace stalker

namespace pvp {

struct AftermathCase {
  const char* name;
  const char* classId;
  Nodes nodes;
  double cutPercent;   // the drought told for the victim (0: none)
  double burnPercent;  // of the spell's damage, off the victim's mana
};

// Withering Curse (Withering Touch) and Soul Burn: a caster's spell on
// another player cuts the victim's healing for 4 s and burns its mana.
TEST(SkillNodesInTheWorld, ACastersSpellWithersAndBurnsAnotherPlayer) {
  SpellRows rows(R"({"spells": [{"id": 9018, "range": 7, "power": {"flatDamageMin": 3000, "flatDamageMax": 3000}}]})");
  const AftermathCase cases[] = {
      {"no tree", "deathMage", {}, 0, 0},
      {"Withering Curse I", "deathMage", {{"withering_curse_1", 1}}, 15, 0},
      {"Withering Curse I and II", "deathMage", {{"withering_curse_1", 1}, {"withering_curse_2", 1}}, 30, 0},
      {"Soul Burn I", "deathMage", {{"soul_burn_1", 1}}, 0, 10},
      {"a necromancer's Withering Touch and Soul Burn",
       "necromancer",
       {{"withering_touch_1", 1}, {"soul_burn_1", 1}, {"soul_burn_2", 1}},
       15,
       20},
  };
  for (const AftermathCase& c : cases) {
    SCOPED_TRACE(c.name);
    ComposedWorld cw;
    HeadlessActor& mage = sturdy(cw, "mage", c.classId, 2, 2);
    mage.pvpEnabled = true;
    learn(mage, c.nodes);
    HeadlessActor& victim = sturdy(cw, "p", "swordsman", 5, 2);
    victim.pvpEnabled = true;
    const int64_t manaBefore = victim.mana;
    auto match = std::make_shared<ArenaMatchRecord>();
    match->playerIds = {"mage"};
    match->botIds = {"p"};
    cw.w.arenaMatches.set("mage", match);
    cw.w.arenaMatches.set("p", match);
    SimEvents out = cw.cast("mage", 9018, std::nullopt, std::string("p"));
    const SimEvents stepped = cw.run(0.05);
    out.insert(out.end(), stepped.begin(), stepped.end());
    int64_t dealt = 0, manaPaid = 0;
    for (const auto& d : all<ActorDamagedEvent>(out)) {
      if (d->actorId != "p") continue;
      dealt += d->damageDealt;
      manaPaid += d->manaPaid;
    }
    ASSERT_GT(dealt, 100);
    double cut = 0, seconds = 0;
    for (const auto& r : all<RiteStackStatusEvent>(out)) {
      if (r->actorId == "p" && r->rite == "drought") {
        cut = r->value;
        seconds = r->remainingSeconds;
      }
    }
    EXPECT_DOUBLE_EQ(cut, c.cutPercent);
    EXPECT_DOUBLE_EQ(seconds, c.cutPercent > 0 ? 4 : 0);
    const int64_t burnt = manaBefore - manaPaid - cw.w.actorState("p")->mana;
    EXPECT_NEAR(double(burnt), double(dealt) * c.burnPercent / 100, 1.0);
  }
}

}  // namespace pvp

}  // namespace vorthune::world_step_skill_nodes_test
