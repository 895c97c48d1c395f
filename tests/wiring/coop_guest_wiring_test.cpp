// The co-op guest composed as the program composes it, over the account and
// relay fakes on loopback: a host plays in the same process (its own co-op
// session, save repository and simulation session, wired as the program wires
// them, its room open and its world started over the bundle's content), and the composed
// program signs in, joins the host's room by its code and enters through the
// character list's co-op entry as guest, then the same game screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/lighting/glow_spawners.h"
#include "components/game/player/character_spells.h"
#include "components/game/progress_display.h"
#include "components/game/sfx/enhanced/glow/mana_sparkles_glow.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/world/dungeon_instance.h"
#include "components/ui/party/party_states.h"
#include "net/account/account_session.h"
#include "net/public_origin.h"
#include "sim/progression/character_progress.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_social.h"
#include "wiring/coop_loopback.h"
#include "wiring/coop_partner.h"
#include "wiring/world_composition.h"

using namespace vorthune;
namespace fs = std::filesystem;

namespace {

wiring::CoopLoopback* guestLoop = nullptr;
wiring::CoopPartner* guestsHost = nullptr;
wiring::WorldComposition* guestWorld = nullptr;
const fs::path guestDir =
    fs::path(VORTHUNE_BUILD_DIR) / "test-scratch" / ("wiring-guest-" + std::to_string(::getpid()));

class WiringCoopGuest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::remove_all(guestDir);
    fs::create_directories(guestDir);
    guestWorld = new wiring::WorldComposition([](wiring::WorldComposition& c, WorldEntryServices& entry) {
      guestLoop = new wiring::CoopLoopback();
      guestsHost = new wiring::CoopPartner(*guestLoop, "hana", guestDir);
      // The host plays in its world too, on easy (its world's rates, which
      // the welcome tells the guest); both are seasoned enough for the
      // board's first activity.
      CharacterSave hana = CharacterSave::createNew("Hana", {.difficulty = GameDifficulty::easy});
      hana.world.experience = CharacterProgress::experienceForLevel(10);
      guestsHost->enter([&c](auto f) { return c.await(std::move(f)); }, CoopRole::host, "Hana", std::move(hana));
      WebOrigins::setSelectedClusterOrigin(parsePublicGameOrigin(guestLoop->accounts->origin()));
      c.await(entry.accountSession().login("gil", "pw-gil-12345"));
      auto joined = c.await(coopSession().openRoom("Gil", "127.0.0.1", CoopRole::guest, "HANA42"));
      if (joined) throw std::runtime_error("the guest did not join the room: " + *joined);
      auto save = std::make_shared<CharacterSave>(c.await(entry.saves->createSave("Gil", {})));
      save->world.experience = CharacterProgress::experienceForLevel(10);
      const CoopLogin login = c.await(entry.net->startCoop(save, CoopRole::guest));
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
    if (guestWorld) {
      (void)guestWorld->await(simSession().disconnect());
      (void)guestWorld->await(coopSession().leave());
      if (guestsHost) {
        (void)guestWorld->await(guestsHost->sim->disconnect());
        (void)guestWorld->await(guestsHost->coop->leave());
      }
    }
    delete guestsHost;
    guestsHost = nullptr;
    delete guestLoop;
    guestLoop = nullptr;
    delete guestWorld;
    guestWorld = nullptr;
    std::error_code ec;
    fs::remove_all(guestDir, ec);
  }
  void SetUp() override { ASSERT_TRUE(guestWorld->ready()) << "the composed co-op guest never bound its hero"; }
};

TEST_F(WiringCoopGuest, EveryPortIsSetOrListed) {
  ASSERT_TRUE(simSession().actorId) << "the host's world never welcomed the guest";
  EXPECT_FALSE(coopSession().hostedWorld) << "the guest runs a world of its own";
  EXPECT_TRUE(wiring::everyPortWired(guestWorld->walk(), "coop-guest"));
  // The session's listeners register themselves: the welcome's display put
  // the host world's difficulty on the guest's HUD.
  EXPECT_EQ(WorldDifficultyDisplay::instance().current(), GameDifficulty::easy);
}

// The host opens a story activity and walks in; the guest's prompt asks it to
// follow, and its Teleport brings the guest's world into the same instance.
TEST_F(WiringCoopGuest, TheHostsActivitySummonIsAnsweredFromThePromptAndTakesTheGuestIn) {
  wiring::WorldComposition& g = *guestWorld;
  wiring::CoopPartner& hana = *guestsHost;
  hana.send(makeIntent(InvitePartyIntent{.actorId = hana.actorId(), .targetName = "Gil"}));
  ASSERT_TRUE(g.until([] { return partyState().pendingInvite.has_value(); }));
  partyState().acceptInvite();
  ASSERT_TRUE(g.until([] { return partyState().members.size() == 2; }));

  auto open = std::make_shared<OpenInstanceIntent>();
  open->actorId = hana.actorId();
  open->classId = "revenge_of_the_mouse_king";
  open->seed = 4242;
  open->levelCount = 1;
  hana.send(open);
  ASSERT_TRUE(g.until([&] { return hana.last<InstanceOpenedEvent>() != nullptr; }));
  const auto opened = hana.last<InstanceOpenedEvent>();
  ASSERT_FALSE(opened->floorIds.empty());
  EXPECT_FALSE(activitySummonState().pending()) << "no call before the host is inside";
  hana.send(makeIntent(TravelIntent{.actorId = hana.actorId(), .floorId = opened->floorIds.front()}));
  ASSERT_TRUE(g.until([] { return activitySummonState().pending().has_value(); }));
  EXPECT_EQ(activitySummonState().pending()->fromName, "Hana");
  EXPECT_EQ(activitySummonState().pending()->instanceId, opened->instanceId);

  SoloWorld& guest = *g.session->solo;
  ASSERT_TRUE(g.until([&] { return g.t.exists(engine::testing::find::byKey("activity-summon-prompt")); }));
  g.t.tap(engine::testing::find::text("Teleport"));
  ASSERT_TRUE(g.until([&] { return guest.floorId() == opened->floorIds.front(); }))
      << "the guest stays on " << guest.floorId();
  EXPECT_TRUE(DungeonInstanceService::ownsFloor(guest.floorId()));
  EXPECT_FALSE(activitySummonState().pending());
}

// The host's life drain hitting a monster, as the world reports it to the
// guest, sends its blood sparkles from the monster back to the host's
// figure on the guest's screen.
TEST_F(WiringCoopGuest, TheHostsDrainHitSparklesBackToTheHostsFigure) {
  wiring::WorldComposition& g = *guestWorld;
  wiring::CoopPartner& hana = *guestsHost;
  SoloWorld& guest = *g.session->solo;
  NetWorldSync* sync = guest.netWorldSync();
  ASSERT_TRUE(sync);
  ASSERT_TRUE(g.until([&] { return sync->proxyForActor(hana.actorId()) != nullptr; })) << "no figure of the host";
  const Creature* monster = nullptr;
  ASSERT_TRUE(g.until([&] {
    for (const auto& c : guest.creatureManager()->members())
      if ((c->kind() == CreatureKind::netMonsterProxy || c->kind() == CreatureKind::monster) && c->netEntityId &&
          !c->dead() && c->parent())
        monster = c.get();
    return monster != nullptr;
  })) << "no monster in the guest's view";
  EnhancedLightingLayer* glows = EnhancedGlowSpawners::host();
  ASSERT_TRUE(glows) << "the guest's glow layer is not up";
  auto sparkles = [&] {
    return std::count_if(glows->glowFx().begin(), glows->glowFx().end(),
                         [](const auto& fx) { return dynamic_cast<const ManaSparklesFx*>(fx.get()) != nullptr; });
  };
  const auto before = sparkles();
  EntityDamagedEvent hit;
  hit.entityId = *monster->netEntityId;
  hit.sourceActorId = hana.actorId();
  hit.spellId = 9010;  // life drain
  hit.damageDealt = 3;
  sync->onEventBatch({makeEvent(hit)});
  EXPECT_EQ(sparkles(), before + 1);
}

// What the guest's hero casts goes from its spells through its world's relay
// and the room to the host, named by the guest's actor id.
TEST_F(WiringCoopGuest, TheGuestsCastReachesTheHostUnderItsActorId) {
  wiring::WorldComposition& g = *guestWorld;
  wiring::CoopPartner& hana = *guestsHost;
  CharacterSpells* spells = g.session->solo->spells();
  ASSERT_TRUE(spells);
  const Character& hero = *g.session->solo->hero();
  const size_t before = hana.spellFx.size();
  const auto from = hero.position + hero.size * 0.5;
  Spells::_broadcastSpellFx(*spells,
                            Spells::_spellFxRecord(*spells, "rock_throw", from, from + engine::e2d::Vector2{48, 0}));
  ASSERT_TRUE(g.until([&] { return hana.spellFx.size() > before; })) << "the host never heard of the cast";
  EXPECT_EQ(hana.spellFx.back().kind, "rock_throw");
  EXPECT_EQ(hana.spellFx.back().peerId, simSession().actorId);
  EXPECT_EQ(hana.spellFx.back().floorId, g.session->solo->floorId());
}

}  // namespace
