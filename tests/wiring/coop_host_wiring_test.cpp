// The co-op host composed as the program composes it, over loopback: the
// account fake in front of the relay fake, the player signed in through the
// composed account session, the room opened as the social card opens it,
// then the character list's co-op entry (the entry's startCoop as host, the
// connect with the login it gave, the remote save, the local hotbar) and the
// same game screen. The world's ports are walked against the "coop-host"
// lines, and so are the hosted world's shard and its rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "components/catalogs/dungeon_floors.h"
#include "components/game/player/character_spells.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/world/dungeon_instance.h"
#include "components/ui/party/party_states.h"
#include "components/ui/quest/quest_board_panel.h"
#include "components/ui/quest/quest_board_state.h"
#include "net/account/account_session.h"
#include "net/client/coop_session.h"
#include "net/client/sim_session.h"
#include "save/save_session.h"
#include "net/public_origin.h"
#include "net/server/coop_world_host.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/progression/character_progress.h"
#include "sim/lands.h"
#include "sim/respawn_destinations.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/event_world.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_quest.h"
#include "sim/protocol/intent_social.h"
#include "sim/world/headless_dungeon_state.h"
#include "wiring/coop_loopback.h"
#include "wiring/coop_partner.h"
#include "wiring/shard_walk.h"
#include "wiring/world_composition.h"

using namespace vorthune;

namespace {

wiring::CoopLoopback* coopFakes = nullptr;
wiring::WorldComposition* hostWorld = nullptr;

class WiringCoopHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    hostWorld = new wiring::WorldComposition([](wiring::WorldComposition& c, WorldEntryServices& entry) {
      coopFakes = new wiring::CoopLoopback();
      WebOrigins::setSelectedClusterOrigin(parsePublicGameOrigin(coopFakes->accounts->origin()));
      c.await(entry.accountSession().login("hana", "pw-hana-12345"));
      auto opened = c.await(coopSession().openRoom("Hana", "127.0.0.1", CoopRole::host, "HANA42"));
      if (opened) throw std::runtime_error("the room did not open: " + *opened);
      auto save = std::make_shared<CharacterSave>(c.await(entry.saves->createSave("Hana", {})));
      // Seasoned enough for the board's first activity, and beside its
      // giver in the square, where the world takes a story activity's
      // opener in.
      save->world.experience = CharacterProgress::experienceForLevel(10);
      const NpcCatalogEntry* zezavu = NpcCatalog::byId("zezavu");
      if (!zezavu) throw std::runtime_error("no Zezavu on the roster");
      save->world.floorId = zezavu->floorId;
      save->world.gridX = zezavu->approachTile().x;
      save->world.gridY = zezavu->approachTile().y;
      const CoopLogin login = c.await(entry.net->startCoop(save, CoopRole::host));
      WorldLoginRequest request;
      request.characterId = login.characterId;
      request.name = login.name;
      request.shardId = login.shardId;
      request.token = login.token;
      if (login.connector) request.connector = *login.connector;
      c.await(entry.net->connect(request));
      entry.serverPlay->begin(login.characterId);
      entry.saveSession->startRemote(save);
      c.await(entry.saveSession->loadLocalHotbar());
      return save;
    });
  }
  static void TearDownTestSuite() {
    if (hostWorld) {
      (void)hostWorld->await(simSession().disconnect());
      (void)hostWorld->await(coopSession().leave());
    }
    delete coopFakes;
    coopFakes = nullptr;
    delete hostWorld;
    hostWorld = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(hostWorld->ready()) << "the composed co-op host never bound its hero"; }
};

TEST_F(WiringCoopHost, EveryPortIsSetOrListed) {
  ASSERT_TRUE(coopSession().hostedWorld) << "the host runs no world";
  wiring::Walk w = hostWorld->walk();
  ASSERT_TRUE(coopSession().hostedWorld->server().shard());
  wiring::addServer(w, coopSession().hostedWorld->server());
  EXPECT_TRUE(wiring::everyPortWired(w, "coop-host"));
}

// A party of two in the host's world: the host opens the board's first
// activity and is taken in; the guest, outside, is asked to follow and an
// accepted summon brings it to the instance the host stands in.
TEST_F(WiringCoopHost, AnActivityFromTheBoardSummonsTheGuestWhoFollowsItIn) {
  const std::filesystem::path dir =
      std::filesystem::path(VORTHUNE_BUILD_DIR) / "test-scratch" / ("coop-summon-host-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  wiring::CoopPartner gil(*coopFakes, "gil", dir);
  CharacterSave gilSave = CharacterSave::createNew("Gil", {});
  gilSave.world.experience = CharacterProgress::experienceForLevel(10);
  gil.enter([](auto f) { return hostWorld->await(std::move(f)); }, CoopRole::guest, "Gil", gilSave);
  ASSERT_FALSE(gil.actorId().empty());

  partyState().inviteByName("Gil");
  ASSERT_TRUE(hostWorld->until([&] { return gil.last<PartyInviteReceivedEvent>() != nullptr; }));
  gil.send(makeIntent(AcceptPartyInviteIntent{.actorId = gil.actorId()}));
  ASSERT_TRUE(hostWorld->until([] { return partyState().members.size() == 2; }));

  const ZezavuStoryActivity& lair = *ZezavuStoryActivities::byDungeonClassId("revenge_of_the_mouse_king");
  QuestOverlayStateManager& board = questOverlayStateManager();
  board.open(lair.giverNpcId);
  hostWorld->t.pump(engine::milliseconds(16));
  QuestBoardSession(board, [&board] { board.closeBoard(); }).openActivity(lair);
  SoloWorld& host = *hostWorld->session->solo;
  ASSERT_TRUE(hostWorld->until([&] { return DungeonInstanceService::ownsFloor(host.floorId()); }))
      << gameBannerState().message().value_or("");
  ASSERT_TRUE(hostWorld->until([&] { return gil.last<ActivitySummonOfferedEvent>() != nullptr; }));
  const auto offer = gil.last<ActivitySummonOfferedEvent>();
  EXPECT_EQ(offer->fromName, "Hana");
  EXPECT_EQ(offer->activityTitle, "Revenge of the Mouse King");

  gil.send(makeIntent(RespondActivitySummonIntent{.actorId = gil.actorId(), .accept = true}));
  ASSERT_TRUE(hostWorld->until(
      [&] { return gil.last<ActivitySummonAcceptedEvent>() || gil.last<ActivitySummonRejectedEvent>(); }));
  ASSERT_FALSE(gil.last<ActivitySummonRejectedEvent>()) << gil.last<ActivitySummonRejectedEvent>()->reason;
  const auto carried = gil.last<ActivitySummonAcceptedEvent>();
  EXPECT_EQ(carried->instanceId, offer->instanceId);
  EXPECT_EQ(carried->floorId, host.floorId()) << "the guest stands where the host walked in";
  const HeadlessActor* there = coopSession().hostedWorld->server().shard()->world().actorState(gil.actorId());
  ASSERT_TRUE(there);
  EXPECT_EQ(there->floorId, host.floorId());

  (void)hostWorld->await(gil.sim->disconnect());
  (void)hostWorld->await(gil.coop->leave());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// A guest's voyage goes through the relay to the host's world: asked before
// Brann's word it is refused at no cost; after it, the fare is paid and the
// ship lands the guest on the Gauntlet Isle, in the host's world too; the
// plaza's portal takes him home to Kemet, where he lives.
TEST_F(WiringCoopHost, AGuestSailsFromBrannToTheGauntletIsle) {
  const std::filesystem::path dir =
      std::filesystem::path(VORTHUNE_BUILD_DIR) / "test-scratch" / ("coop-voyage-host-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  wiring::CoopPartner gil(*coopFakes, "gil", dir);
  const NpcCatalogEntry* brann = NpcCatalog::byId("captain_brann");
  ASSERT_TRUE(brann);
  CharacterSave save = CharacterSave::createNew("Gil", {});
  save.world.experience = CharacterProgress::experienceForLevel(10);
  save.world.floorId = brann->floorId;
  save.world.gridX = brann->approachTile().x;
  save.world.gridY = brann->approachTile().y;
  save.world.gold = 1000;
  // A Kemet resident: the isle's portal takes him to Kemet, not to its fallback.
  save.world.storyFlags["residence.kemet"] = true;
  gil.enter([](auto f) { return hostWorld->await(std::move(f)); }, CoopRole::guest, "Gil", save);
  ASSERT_FALSE(gil.actorId().empty());
  const auto world = [&] { return coopSession().hostedWorld->server().shard()->world().actorState(gil.actorId()); };
  ASSERT_TRUE(world());
  ASSERT_EQ(world()->floorId, brann->floorId) << "the guest stands on the quay";

  gil.send(makeIntent(SailShipIntent{.actorId = gil.actorId(), .landId = "gauntlet_isle"}));
  ASSERT_TRUE(hostWorld->until([&] { return gil.last<ShipVoyageRejectedEvent>() != nullptr; }));
  EXPECT_EQ(gil.last<ShipVoyageRejectedEvent>()->reason, "not_at_captain");
  EXPECT_EQ(world()->gold, 1000);

  gil.send(makeIntent(InteractNpcIntent{.actorId = gil.actorId(), .npcId = "captain_brann", .requestId = "brann"}));
  ASSERT_TRUE(hostWorld->until([&] { return gil.last<NpcInteractAcceptedEvent>() != nullptr; }));
  gil.send(makeIntent(SailShipIntent{.actorId = gil.actorId(), .landId = "gauntlet_isle"}));
  ASSERT_TRUE(hostWorld->until([&] { return gil.last<ShipVoyageEvent>() != nullptr; }));
  const auto voyage = gil.last<ShipVoyageEvent>();
  EXPECT_EQ(voyage->floorId, GauntletIsle::floorId());
  EXPECT_EQ(voyage->goldSpent, 150);
  EXPECT_EQ(world()->floorId, GauntletIsle::floorId());
  EXPECT_EQ(world()->gold, 1000 - 150);

  // Tile by tile onto the plaza's portal, then through it as his client asks.
  const DungeonStair* portal = nullptr;
  if (const DungeonFloor* isle = DungeonFloors::byId(GauntletIsle::floorId()))
    for (const DungeonStair& st : isle->stairs)
      if (st.toHome) portal = &st;
  ASSERT_TRUE(portal);
  while (world()->floorId == GauntletIsle::floorId() && world()->tileY() != portal->y) {
    const int64_t y = world()->tileY() + (portal->y > world()->tileY() ? 1 : -1);
    gil.send(makeIntent(
        TravelIntent{.actorId = gil.actorId(), .floorId = GauntletIsle::floorId(), .toX = portal->x, .toY = y}));
    ASSERT_TRUE(hostWorld->until([&] { return world()->tileY() == y; })) << "a step to " << portal->x << "," << y;
  }
  ASSERT_EQ(world()->tileX(), portal->x);
  const RespawnDestination home = RespawnDestinationAuthority::kemetVillageCentre();
  ASSERT_NE(home.floorId, portal->toFloor);
  gil.send(makeIntent(TravelIntent{.actorId = gil.actorId(), .floorId = home.floorId, .toX = home.x, .toY = home.y}));
  ASSERT_TRUE(hostWorld->until([&] { return world()->floorId == home.floorId; }))
      << "still on " << world()->floorId << " at " << world()->tileX() << "," << world()->tileY();
  EXPECT_LE(std::max(std::abs(world()->tileX() - home.x), std::abs(world()->tileY() - home.y)), 1);

  (void)hostWorld->await(gil.sim->disconnect());
  (void)hostWorld->await(gil.coop->leave());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// What the host's hero casts goes from its spells through its world's relay
// to the guest, named by the host's actor id: the host runs the world and
// still tells its players through the session.
TEST_F(WiringCoopHost, TheHostsCastReachesTheGuestUnderItsActorId) {
  const std::filesystem::path dir =
      std::filesystem::path(VORTHUNE_BUILD_DIR) / "test-scratch" / ("coop-cast-host-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  wiring::CoopPartner gil(*coopFakes, "gil", dir);
  gil.enter([](auto f) { return hostWorld->await(std::move(f)); }, CoopRole::guest, "Gil",
            CharacterSave::createNew("Gil", {}));
  ASSERT_FALSE(gil.actorId().empty());
  SoloWorld& host = *hostWorld->session->solo;
  CharacterSpells* spells = host.spells();
  ASSERT_TRUE(spells);
  const Character& hero = *host.hero();
  const auto from = hero.position + hero.size * 0.5;
  Spells::_broadcastSpellFx(*spells,
                            Spells::_spellFxRecord(*spells, "rock_throw", from, from + engine::e2d::Vector2{48, 0}));
  EXPECT_TRUE(hostWorld->until([&] { return !gil.spellFx.empty(); })) << "the guest never heard of the cast";
  if (!gil.spellFx.empty()) {
    EXPECT_EQ(gil.spellFx.back().kind, "rock_throw");
    EXPECT_EQ(gil.spellFx.back().peerId, simSession().actorId);
    EXPECT_EQ(gil.spellFx.back().floorId, host.floorId());
  }

  (void)hostWorld->await(gil.sim->disconnect());
  (void)hostWorld->await(gil.coop->leave());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// Signing out from inside the hosted game ends every link the account had:
// the world session, the hosted co-op world and its room, and the save
// session and the server play marker. Last in the suite: the world is gone
// after it.
TEST_F(WiringCoopHost, SigningOutLeavesTheWorldTheCoopWorldAndTheRoom) {
  WorldEntryServices& entry = *hostWorld->services->worldEntry;
  AccountSession& account = entry.accountSession();
  ASSERT_TRUE(account.isSignedIn());
  ASSERT_TRUE(simSession().isConnected());
  ASSERT_TRUE(coopSession().roomOnline());
  ASSERT_TRUE(coopSession().hostedWorld);
  ASSERT_TRUE(entry.saveSession->save());
  ASSERT_TRUE(entry.serverPlay->characterId());
  hostWorld->await(account.logout());
  EXPECT_FALSE(account.isSignedIn());
  EXPECT_FALSE(simSession().isConnected());
  EXPECT_FALSE(simSession().wanted);
  EXPECT_FALSE(coopSession().roomOnline());
  EXPECT_FALSE(coopSession().hostedWorld);
  EXPECT_FALSE(coopSession().role);
  EXPECT_FALSE(entry.saveSession->save());
  EXPECT_FALSE(entry.serverPlay->characterId());
}

}  // namespace
