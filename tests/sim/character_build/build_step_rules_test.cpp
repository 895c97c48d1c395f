// The build as the world step and the world model reach it.
#include <atomic>
#include <optional>
#include <thread>

#include "sim/character_build/build_rule_hooks.h"
#include "sim/character_build/combat_sheet_authority.h"
#include "sim/step/build_step_rules.h"
#include "sim/character_build/outfit_wardrobe.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/quests/npc_authority.h"
#include "sim/quests/quest_master_utilities.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/step/world_step_rules.h"
#include "sim/combat/combat_state.h"
#include "sim/protocol/event_build.h"
#include "sim/protocol/event_combat.h"
#include "sim/forge/forge_rites_recorder.h"
#include "sim/protocol/event_items.h"
#include "sim/world/headless_rule_ports.h"
#include "sim/character_build/build_fixture.h"

namespace vorthune::build_test {
namespace {

using BuildStepTest = BuildTest;

TEST_F(BuildStepTest, IntentsReachTheirAuthorities) {
  StepBuildRulesFromBuild build;
  HeadlessActor& a = player("p", 299);
  const SimEvents refused = build.apply(ReincarnateIntent{.actorId = "p"}, world);
  ASSERT_EQ(eventsOf<SkillTreeEvent>(refused).size(), 1u);
  EXPECT_EQ(eventsOf<SkillTreeEvent>(refused)[0]->notice, "Reach level 300 to be reborn.");
  a.gold = 50;
  EXPECT_EQ(eventsOf<SkillTreeEvent>(build.apply(ResetSkillTreeIntent{.actorId = "p"}, world))[0]->notice,
            "Nothing happens.");
  EXPECT_TRUE(build.apply(SetAppearanceIntent{}, world).empty());
  EXPECT_EQ(eventsOf<SkillTreeEvent>(build.skillTreeSyncEvent(world, a)).size(), 1u);

  StepForgeRulesFromBuild forge;
  a.inventory = {item(400)};
  a.equipment[2] = item(200);
  EnhanceItemIntent enhance;
  enhance.actorId = "p";
  enhance.gemInventoryIndex = 0;
  enhance.targetSlotIndex = 2;
  enhance.gemKind = "blessed";
  const SimEvents out = forge.apply(enhance, world);
  ASSERT_EQ(eventsOf<ItemEnhancedEvent>(out).size(), 1u);
  EXPECT_TRUE(eventsOf<ItemEnhancedEvent>(out)[0]->gemConsumed);
  EXPECT_TRUE(a.inventory.empty());
}

TEST_F(BuildStepTest, TheWorldStepHandsBuildIntentsToTheBuild) {
  player("p", 299);
  HeadlessWorldCombatPorts ports(world);
  BuiltWorldStepRules rules;
  MutableWorldSim sim(world, ports, rules.families());
  sim.submitIntent(makeIntent(ReincarnateIntent{.actorId = "p"}));
  const auto tree = eventsOf<SkillTreeEvent>(sim._takeEvents());
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0]->notice, "Reach level 300 to be reborn.");
}

// The built world checks a trainer's reset against the respec master
// named: unknown, out of talk, not met yet, then paid at 10,000 a point.
TEST_F(BuildStepTest, TheWorldChecksATrainersResetAtTheRespecMaster) {
  NpcAuthority::ensureCatalogRegistered(world);
  const QuestMasterEntry* wick = QuestMasterTable::shipped().byNpcId("wick");
  ASSERT_TRUE(wick);
  HeadlessActor near("p", wick->floorId, double((wick->x + 1) * 16), double(wick->y * 16));
  near.skillPoints.set("a", 12);
  near.gold = 200'000;
  world.addActor(std::move(near));
  HeadlessActor& a = *world.actorState("p");
  HeadlessWorldCombatPorts ports(world);
  BuiltWorldStepRules rules;
  MutableWorldSim sim(world, ports, rules.families());
  auto reset = [&](const std::string& npc) {
    sim.submitIntent(makeIntent(ResetSkillTreeIntent{.actorId = "p", .npcId = npc}));
    const auto tree = eventsOf<SkillTreeEvent>(sim._takeEvents());
    return tree.empty() ? std::shared_ptr<const SkillTreeEvent>() : tree.front();
  };
  struct Case {
    const char* npc;
    std::function<void()> setUp;
    const char* notice;
  };
  const Case refusals[] = {
      {"nobody", [] {}, "Nothing happens."},
      {"ratatosk", [] {}, "The Quest Master does not offer that."},
      {"wick", [] {}, "Move closer to talk."},   // never spoken to
      {"wick", [&] { a.npcAccessRemaining.set("wick", NpcAuthority::kGrantSeconds); },
       "The Quest Master does not trust you with that yet. Turn in more of the band's contracts."},
  };
  for (const Case& c : refusals) {
    c.setUp();
    const auto t = reset(c.npc);
    ASSERT_TRUE(t) << c.npc;
    EXPECT_EQ(t->notice, c.notice) << c.npc;
    EXPECT_FALSE(t->reset);
    EXPECT_EQ(a.gold, 200'000) << "a refusal takes nothing";
  }
  a.storyFlags.setTrue("story.met_wick");
  const auto done = reset("wick");
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->reset) << done->notice;
  EXPECT_EQ(a.gold, 80'000);
  EXPECT_TRUE(a.skillPoints.empty());
}

TEST_F(BuildStepTest, TheBuiltFamilyCountsKillsAndTheStepAnswersLookChanges) {
  player("p").outfitProgress = OutfitProgress{OpaqueJsonObject(json::parse(R"({"sex": "male"})")->as_object())};
  HeadlessWorldCombatPorts ports(world);
  BuiltWorldStepRules rules;
  MutableWorldSim sim(world, ports, rules.families());
  rules.families().build->noteMonsterKill(world, "p", 0);
  EXPECT_EQ(OutfitProgressRules::stat(world.actorState("p")->outfitProgress, OutfitStat::monsterKills), 1);

  sim.submitIntent(makeIntent(SetAppearanceIntent{.actorId = "p", .bodyId = "dragonsworn_outfit",
                                                  .faceId = "dragonsworn_outfit", .hairId = "dragonsworn_outfit"}));
  const auto updated = eventsOf<AppearanceUpdatedEvent>(sim._takeEvents());
  ASSERT_EQ(updated.size(), 1u);
  EXPECT_EQ(updated[0]->appearance.bodyId, "dragonsworn_outfit");
  EXPECT_EQ(world.actorState("p")->appearance.bodyId, "dragonsworn_outfit");
}

TEST_F(BuildStepTest, KillSharesAndGrants) {
  StepBuildRulesFromBuild build;
  EXPECT_EQ(build.splitKillExperience(100, {{"a", 5}, {"b", 5}, {"c", 5}}, "c"),
            (std::map<std::string, int64_t>{{"a", 33}, {"b", 33}, {"c", 34}}));
  HeadlessActor& a = player();
  a.rebirths = 25;
  const auto granted = eventsOf<ExperienceGrantedEvent>(build.applyGrantExperience(
      GrantExperienceIntent{.actorId = "p", .baseExperience = 10}, world));
  ASSERT_EQ(granted.size(), 1u);
  EXPECT_EQ(granted[0]->gainedExperience, 8);  // two grand rebirths: 81 %
  EXPECT_TRUE(build.applyGrantExperience(GrantExperienceIntent{.actorId = "gone", .baseExperience = 10}, world)
                  .empty());
}

TEST_F(BuildStepTest, WorldNeighboursFollowTheBuild) {
  BuildWorldNeighbours n;
  EXPECT_EQ(n.levelCapFor(10), 350);
  HeadlessActor& a = player("p", 20);
  a.equipment[1] = item(100);
  n.rebuildCombatSheet(world, a);
  EXPECT_EQ(world.combatSheet("p").totalDamage, 49);
  auto state = eventAs<CombatStateEvent>(n.combatStateEventFor(a));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->totalDamage, 49);
  a.hp = 1;
  n.refillVitalsToClassCap(a);
  EXPECT_EQ(a.hp, a.maxHp);
}

TEST_F(BuildStepTest, HooksAnswerFromTheWornAbilities) {
  // Shipped uniques: a ring of +60 % attack speed and 3 % life steal, and
  // a necklace of rebirth on a 600 s cooldown that names no immunity.
  constexpr int64_t kSwiftRing = 9713, kRebirthNecklace = 9670;
  HeadlessActor& a = player();
  HeadlessInventoryEntry sword = item(100);
  sword.appliedShardClassIds = {9600};  // blood tier 0: 1 % life steal
  a.equipment[1] = sword;
  a.equipment[4] = item(kSwiftRing);
  a.equipment[5] = item(kRebirthNecklace);
  const CombatUniqueRules& combat = BuildRuleHooks::wornUniques();
  EXPECT_DOUBLE_EQ(combat.attackSpeedPercent(a), 60);
  EXPECT_DOUBLE_EQ(combat.lifeStealPercent(a), 4);
  HeadlessRulePorts rules;
  BuildRuleHooks::install(rules);
  EXPECT_DOUBLE_EQ(rules.rebirthCooldownSeconds(a), 600);
  EXPECT_DOUBLE_EQ(rules.rebirthImmunitySeconds(a), 2);
  EXPECT_DOUBLE_EQ(rules.sharedFateTakenPercent(a), 50);
}


// Each world's step puts its own forge hooks in force: two worlds in one
// process, stepped in turn and then at once on two threads, each hear only
// their own sheet rebuilds, and the thread's own hooks hear none.
TEST_F(BuildStepTest, TwoWorldsInOneProcessKeepTheirOwnRuleHooks) {
  int strayRebuilds = 0;
  ForgeRitesRecorder threadRites;
  threadRites.give.onSheetRebuilt = [&](HeadlessActor&) { ++strayRebuilds; };
  BuildForgePort::current().rites = &threadRites;
  struct OneWorld {
    BuiltWorldStepRules rules;
    HeadlessDungeonState state{HeadlessDungeonState::Options{.neighbours = &rules.worldNeighbours()}};
    std::optional<HeadlessWorldCombatPorts> ports;
    std::optional<MutableWorldSim> sim;
    std::atomic<int> rebuilds{0};
    ForgeRitesRecorder rites;
    explicit OneWorld(const std::string& id) {
      HeadlessActor a(id, 100, 32, 32);
      a.name = id;
      state.addActor(std::move(a));
      rites.give.onSheetRebuilt = [this](HeadlessActor&) { ++rebuilds; };
      rules.ruleSets().forge.rites = &rites;
      ports.emplace(state);
      sim.emplace(state, *ports, rules.families());
    }
    void ask(const std::string& id) {
      sim->submitIntent(makeIntent(RequestCombatStateIntent{.actorId = id}));
      (void)sim->_takeEvents();
    }
  };
  OneWorld a("a");
  OneWorld b("b");
  a.ask("a");
  EXPECT_EQ(a.rebuilds, 1);
  EXPECT_EQ(b.rebuilds, 0);
  b.ask("b");
  b.ask("b");
  EXPECT_EQ(a.rebuilds, 1);
  EXPECT_EQ(b.rebuilds, 2);

  std::thread other([&] {
    for (int i = 0; i < 200; ++i) b.ask("b");
  });
  for (int i = 0; i < 200; ++i) a.ask("a");
  other.join();
  EXPECT_EQ(a.rebuilds, 201);
  EXPECT_EQ(b.rebuilds, 202);
  EXPECT_EQ(strayRebuilds, 0);
  // Outside any world's call the thread's own hooks are back in force.
  HeadlessActor& p = player();
  CombatSheetAuthority::applyToActor(p, world);
  EXPECT_EQ(strayRebuilds, 1);
}

}  // namespace
}  // namespace vorthune::build_test
