// The solo world soloWorld as the program composes it, with a new character's
// save started as the character list starts it. Every port of the running
// world is walked: one left empty that is on neither list fails.
#include <gtest/gtest.h>

#include <algorithm>

#include "components/game/player/character_spells.h"
#include "components/game/spells/spells.h"
#include "components/ui/account_service_session.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/chat/chat_safety.h"
#include "components/ui/ingame/online_players.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/npc_card/npc_service_card.h"
#include "components/ui/social_intent_ports.h"
#include "components/ui/travel/warp_points.h"
#include "components/ui/shell_services.h"
#include "net/account/account_session.h"
#include "net/public_origin.h"
#include "wiring/shard_walk.h"
#include "wiring/world_composition.h"

using namespace vorthune;

namespace {

wiring::WorldComposition* soloWorld = nullptr;

class WiringSolo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    soloWorld = new wiring::WorldComposition([](wiring::WorldComposition& c, WorldEntryServices& entry) {
      auto save = std::make_shared<CharacterSave>(c.await(entry.saves->createSave("Wira", {})));
      c.await(entry.saveSession->start(save));
      return save;
    });
  }
  static void TearDownTestSuite() {
    delete soloWorld;
    soloWorld = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(soloWorld->ready()) << "the soloWorld solo world never bound its hero"; }
};

// The solo world's walk with its own world model, which runs in process.
wiring::Walk soloWalk() {
  wiring::Walk w = soloWorld->walk();
  SoloWorldHost& host = soloWorld->session->solo->bridge()->world();
  wiring::addWorld(w, host.state(), host.worldStep());
  return w;
}

TEST_F(WiringSolo, EveryPortIsSetOrListed) { EXPECT_TRUE(wiring::everyPortWired(soloWalk(), "solo")); }

// The stage draws what the running world holds: an answer of its world
// left without the world's own (no floor, no creatures) fails here. The
// floor on view is the world's, and the creatures are the creature
// manager's members in their order.
TEST_F(WiringSolo, TheStageAnswersWithTheWorldsFloorAndCreatures) {
  SoloWorld& world = *soloWorld->session->solo;
  ASSERT_TRUE(world.stage()) << "the world builds no stage";
  ASSERT_TRUE(world.creatureManager()) << "the world builds no creature manager";
  const StageActors& actors = world.stage()->actors();
  EXPECT_EQ(actors.floorView().viewFloorId(), std::optional<int64_t>(world.floorId()));
  std::vector<StageActor*> shown, members;
  actors.creatures(std::nullopt, shown);
  for (const auto& m : world.creatureManager()->members()) members.push_back(m.get());
  EXPECT_FALSE(members.empty()) << "the start floor holds no creature: pick a floor that does";
  EXPECT_EQ(shown, members);
}

// The social panels speak through the running world's runtime and read its
// hero: the party HUD's row of the local player carries the hero's own
// numbers, one out of view the defaults, and solo play reaches no server.
TEST_F(WiringSolo, TheSocialPanelsReadTheRunningHeroAndSendThroughItsRuntime) {
  SoloWorld& world = *soloWorld->session->solo;
  const SocialIntentPorts& social = socialIntentPorts();
  EXPECT_EQ(social.runtime, world.runtime());
  const Character& hero = *world.hero();
  ASSERT_GT(hero.hitPoints, 0);
  EXPECT_EQ(social.memberStats(social.actorId()),
            (PartyMemberStats{hero.level, hero.hitPoints, hero.maxHitPoints, hero.shield}));
  EXPECT_EQ(social.memberStats("chr-out-of-view"), PartyMemberStats{});
  EXPECT_FALSE(social.connected());
}

// The Zorer Iziru panel reads the running hero's gold and rebirths (a
// panel with no hero reads one rebirth), and its status request goes out
// through the world's runtime.
TEST_F(WiringSolo, TheNightReignPanelReadsTheHeroAndAsksThroughTheRuntime) {
  NightReignPanelWorld* reign = nightReignPanelPorts().world;
  ASSERT_TRUE(reign) << "the world wired no panel";
  const Character& hero = *soloWorld->session->solo->hero();
  EXPECT_EQ(reign->gold(), hero.gold);
  EXPECT_EQ(reign->rebirths(), hero.rebirths);
  EXPECT_TRUE(reign->requestStatus());
}

// The creatures, the world manager and the stage place and draw by one
// floor view, so they can never disagree on the floor shown or the floors
// below; it answers with the map's floors below.
TEST_F(WiringSolo, TheWorldsPiecesShareOneFloorView) {
  SoloWorld& world = *soloWorld->session->solo;
  ASSERT_TRUE(world.stage() && world.creatureManager() && world.worldManager() && world.worldManager()->world);
  const FloorView& view = world.creatureManager()->world().floorView();
  EXPECT_EQ(&world.worldManager()->world->floorView(), &view);
  EXPECT_EQ(&world.stage()->actors().floorView(), &view);
  EXPECT_EQ(view.viewFloorId(), std::optional<int64_t>(world.floorId()));
  EXPECT_EQ(view.lowerFloorIds(), world.gameMap()->lowerFloorIds());
  EXPECT_FALSE(view.floorChangeInFlight());
}

// Each member the world sets of the settings' hooks, the death rules, the
// attack rules' uniques and neighbours and the process-wide ports of the HUD and the social panels, emptied alone,
// fails the check: the walk reaches them where the running game keeps them
// (it would have caught a world that never let go of the stick).
TEST_F(WiringSolo, EachSettingsHookDeathRuleAndPanelPortEmptiedFails) {
  const wiring::Walk w = soloWalk();
  const HeadlessDungeonState& state = soloWorld->session->solo->bridge()->world().state();
  int tried = 0;
  std::vector<std::string> missed;
  auto add = [&](const std::vector<std::string>& m) { missed.insert(missed.end(), m.begin(), m.end()); };
  add(wiring::emptiedAndUnreported(w, GameUiSettings::hooks(), "GameUiSettings::Hooks", "solo", tried));
  // The death rules, taken away alone.
  if (state.rules.death) {
    ++tried;
    wiring::Walk without = w;
    without.replaceOne("HeadlessRulePorts.death", false);
    if (wiring::check(without, "solo").unlisted != std::vector<std::string>{"HeadlessRulePorts.death"})
      missed.push_back("HeadlessRulePorts.death");
  }
  // The attack rules' worn uniques and neighbours, each taken away alone.
  for (const std::string path : {"CombatWorldState.uniques", "CombatWorldState.neighbours"}) {
    ++tried;
    wiring::Walk without = w;
    without.replaceOne(path, false);
    if (wiring::check(without, "solo").unlisted != std::vector<std::string>{path}) missed.push_back(path);
  }
  add(wiring::emptiedAndUnreported(w, warpPointsPorts(), "WarpPointsPorts", "solo", tried));
  // The card's one world, taken away alone.
  if (npcServiceCardState().world) {
    ++tried;
    wiring::Walk without = w;
    without.replaceOne("NpcServiceCardState.world", false);
    if (wiring::check(without, "solo").unlisted != std::vector<std::string>{"NpcServiceCardState.world"})
      missed.push_back("NpcServiceCardState.world");
  }
  add(wiring::emptiedAndUnreported(w, chatSafetyPorts(), "ChatSafetyPorts", "solo", tried));
  add(wiring::emptiedAndUnreported(w, socialIntentPorts(), "SocialIntentPorts", "solo", tried));
  add(wiring::emptiedAndUnreported(w, onlinePlayersPorts(), "OnlinePlayersPorts", "solo", tried));
  EXPECT_EQ(missed, std::vector<std::string>{});
  EXPECT_EQ(tried, 1 + 1 + 2 + 1 + 1 + 1 + 2 + 1) << "the world no longer sets every one of these";
}

// The settings' switch that unlocks almost every spell reaches the running
// hero: a new character's spellbook lists the spells of other classes and
// levels while it is on, and only its own once it is off again.
TEST_F(WiringSolo, TheAllSpellsSwitchOpensTheHerosSpellbook) {
  const CharacterSpells* spells = soloWorld->session->solo->spells();
  ASSERT_TRUE(spells) << "the world gave its hero no spells";
  GameUiSettings& settings = gameUiSettings();
  const bool was = settings.enableAllSpells;
  settings.enableAllSpells = false;
  const size_t own = Spells::visibleForCharacter(*spells).size();
  settings.enableAllSpells = true;
  const size_t all = Spells::visibleForCharacter(*spells).size();
  settings.enableAllSpells = was;
  EXPECT_GT(all, own);
}

// A wire taken out of the soloWorld world is found: the hero's world, which
// the world sets, walked from a copy without it.
TEST_F(WiringSolo, AWireTakenOutFails) {
  wiring::Walk w = soloWorld->walk();
  CharacterPorts without = soloWorld->session->solo->hero()->ports;
  ASSERT_TRUE(without.world) << "the world no longer binds the hero's world: pick another wire";
  without.world = nullptr;
  w.replace(without, "CharacterPorts");
  const wiring::Verdict v = wiring::check(w, "solo");
  EXPECT_EQ(v.unlisted, std::vector<std::string>{"CharacterPorts.world"});
}

// An interface method the world's class leaves to its default is an empty
// port: of a class that overrides one method, only that one is set.
struct OneOverride final : BridgeUi {
  void addSensedLore(const std::vector<std::string>&) override {}
};
TEST_F(WiringSolo, AnInterfaceMethodLeftToItsDefaultIsAnEmptyPort) {
  wiring::Walk w;
  w.addOverrides("BridgeUi", kBridgeUiMethodNames, kBridgeUiOverridden<OneOverride>);
  std::vector<std::string> set;
  for (const wiring::PortState& r : w.states())
    if (r.set) set.push_back(r.path);
  EXPECT_EQ(set, std::vector<std::string>{"BridgeUi.addSensedLore"});
  EXPECT_GT(w.states().size(), 50u);
}

}  // namespace

// The build's origin as the process starts, before any test's sign-in
// could fall back to this machine's service and forget it.
const std::string kBuiltInOriginSetting = WebOrigins::defaultClusterOriginSetting();

// The composed account session asks the selected cluster's origin, else
// the built-in default one, never the host setting while a default is
// built in; the cluster list asks the built-in default whatever is chosen.
TEST_F(WiringSolo, AccountRequestsGoToTheSelectedClusterElseTheBuiltInOrigin) {
  const std::string setting = WebOrigins::defaultClusterOriginSetting();
  WebOrigins::setDefaultClusterOriginSetting(kBuiltInOriginSetting);
  auto shell = std::dynamic_pointer_cast<AccountServiceShellSession>(accountSession());
  ASSERT_TRUE(shell) << "the program composes the account service's session";
  AccountSession& account = shell->service();
  const std::optional<WebAddress> selected = WebOrigins::selectedClusterOrigin();
  const std::optional<WebAddress> builtIn = defaultClusterPublicOrigin();
  ASSERT_TRUE(builtIn) << "this build has a built-in origin";
  WebOrigins::setSelectedClusterOrigin(std::nullopt);
  EXPECT_EQ(account.base().toString(), builtIn->toString());
  WebOrigins::setSelectedClusterOrigin(WebAddress::origin("https://eu.example.test:8443"));
  EXPECT_EQ(account.base().toString(), "https://eu.example.test:8443");
  EXPECT_EQ(account.clusterListBase().toString(), builtIn->toString());
  WebOrigins::setSelectedClusterOrigin(selected);
  WebOrigins::setDefaultClusterOriginSetting(setting);
}
