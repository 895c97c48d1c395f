// Casts worn on a body: an accepted stance, haste, light or channel of
// another actor plays on its caster, relayed channels carry their seconds
// and their victim, and each wearer keeps one channel of a sort.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "client/creatures/creature_fixture.h"
#include "components/game/animation/channel_effects.h"
#include "components/game/animation/gain_popups.h"
#include "components/game/spells/effect_spell_fx.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/spell_presentation.h"
#include "platform/engine2d/game.h"
#include "sim/protocol/event_combat.h"

using namespace vorthune;
using engine::e2d::Vector2;

namespace worn_casts_test {

// Records the follow effects and channels a playback asks for.
struct WornRecordingFx : SpellFxPort {
  // The partner is a bare pointer kept for comparing identity, so the test has to keep the victim
  // alive itself.
  struct Channel {
    std::string kind;
    double seconds;
    const engine::e2d::Component* partner;
  };
  std::vector<std::string> follow;
  std::vector<Channel> channels;
  // Arrival is reported at once, inside the call and at the target point, so whatever a playback
  // hangs on the landing has run before the call returns. An empty callback is skipped.
  void launchProjectile(ProjectileLook, std::string_view, Vector2, Vector2 to, Creature*, Arrival onArrive) override {
    if (onArrive) onArrive(to);
  }
  void playImpact(std::string_view, bool, Vector2) override {}
  void illuminate(Vector2, uint32_t, double, double) override {}
  void healingEffect(Creature&) override {}
  // Only the kind is kept; wearer, duration and the stop condition are dropped, so these tests
  // learn how long a stance lasts from RemoteFollowFx::stanceActive instead.
  void followEffect(engine::e2d::Component&, std::string_view kind, bool, double, std::function<bool()>) override {
    follow.emplace_back(kind);
  }
  void followChannel(engine::e2d::Component&, std::string_view kind, double seconds,
                     engine::e2d::Component* partner) override {
    channels.push_back({std::string(kind), seconds, partner});
  }
};

// Replaces the clock of RemoteFollowFx, whose state is static and outlives a test. The time is in
// microseconds and moves only when a test adds to it. The clock lambda captures this fixture,
// hence the reset in TearDown before the fixture goes away.
struct WornClock : ::testing::Test {
  int64_t now = 5'000'000;
  void SetUp() override {
    RemoteFollowFx::_resetForTests();
    RemoteFollowFx::setClock([this] { return now; });
  }
  void TearDown() override { RemoteFollowFx::_resetForTests(); }
};

// The defaults describe an accepted, active cast with no seconds given, so a table row spells out
// just what differs from that.
SpellCastEvent wornCast(int64_t spellId, bool active = true, double seconds = 0, bool accepted = true) {
  SpellCastEvent e;
  e.actorId = "vp1";
  e.spellId = spellId;
  e.accepted = accepted;
  e.buffActive = active;
  e.buffSeconds = seconds;
  return e;
}

// The return value says whether the cast belongs to the worn kind, not whether something started:
// switching 9031 off returns true with both lists empty, while the area ball and the refused cast
// return false.
TEST_F(WornClock, AcceptedWornCastsPlayOnTheCasterAndOthersAreLeftToTheRecordRoad) {
  struct Case {
    SpellCastEvent event;
    bool worn;
    std::vector<std::string> follow;
    std::vector<std::string> channels;
  };
  // The follow lists are compared in order, so a haste has to ask for its own effect first and for
  // stance_haste second.
  const Case cases[] = {
      {wornCast(9031), true, {"stance_magicShield"}, {}},
      {wornCast(9031, false), true, {}, {}},  // switched off: the look ends, nothing starts
      {wornCast(9032, true, 6), true, {"stance_nightDash"}, {}},
      {wornCast(9054), true, {"stance_doubleHit"}, {}},
      {wornCast(9040), true, {"stance_perseverance"}, {}},
      {wornCast(9005, true, 30), true, {"haste", "stance_haste"}, {}},
      {wornCast(9006, true, 30), true, {"strong_haste", "stance_haste"}, {}},
      {wornCast(9007), true, {"light"}, {}},
      {wornCast(9010), true, {}, {"life_drain"}},
      {wornCast(9060), true, {}, {"consume_soul"}},
      {wornCast(9037, true, 4), true, {}, {"revive_channel"}},
      {wornCast(9003), false, {}, {}},  // an area ball is drawn as its record
      {wornCast(9031, true, 0, false), false, {}, {}},  // a refused cast shows nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event.spellId);
    // Stances live in static state, so the reset keeps a row from inheriting what the row before
    // it started. The clock is installed again after it, in the same order as in SetUp.
    RemoteFollowFx::_resetForTests();
    RemoteFollowFx::setClock([this] { return now; });
    WornRecordingFx fx;
    auto caster = std::make_shared<engine::e2d::Component>();
    auto victim = std::make_shared<engine::e2d::Component>();
    EXPECT_EQ(Spells::playAuthoritativeWornCastVfx(fx, c.event, *caster, victim.get()), c.worn);
    EXPECT_EQ(fx.follow, c.follow);
    std::vector<std::string> kinds;
    for (const auto& ch : fx.channels) {
      kinds.push_back(ch.kind);
      EXPECT_EQ(ch.partner, victim.get());
      // The rows for 9010 and 9060 give 0 seconds in the event, yet the channel must get a
      // positive length, so the playback has to supply one when the event has none.
      EXPECT_GT(ch.seconds, 0);
    }
    EXPECT_EQ(kinds, c.channels);
  }
}

TEST_F(WornClock, AToggleStanceLastsUntilSwitchedOffAndATimedOneItsSeconds) {
  WornRecordingFx fx;
  auto caster = std::make_shared<engine::e2d::Component>();
  Spells::playAuthoritativeWornCastVfx(fx, wornCast(9031), *caster, nullptr);
  now += 3000LL * 1'000'000;  // 50 minutes later the shield still shows
  EXPECT_TRUE(RemoteFollowFx::stanceActive(*caster, Stance::magicShield));
  Spells::playAuthoritativeWornCastVfx(fx, wornCast(9031, false), *caster, nullptr);
  EXPECT_FALSE(RemoteFollowFx::stanceActive(*caster, Stance::magicShield));

  Spells::playAuthoritativeWornCastVfx(fx, wornCast(9032, true, 6), *caster, nullptr);
  now += 5'900'000;
  EXPECT_TRUE(RemoteFollowFx::stanceActive(*caster, Stance::nightDash));
  now += 200'000;
  EXPECT_FALSE(RemoteFollowFx::stanceActive(*caster, Stance::nightDash));
  // A relayed hour-and-more is held to the hour.
  Spells::playAuthoritativeWornCastVfx(fx, wornCast(9032, true, 1e9), *caster, nullptr);
  // One second past the 3600 s limit, which is enough to show that the 1e9 s asked for were cut.
  now += 3601LL * 1'000'000;
  EXPECT_FALSE(RemoteFollowFx::stanceActive(*caster, Stance::nightDash));
}

// Zero, negative and NaN seconds still reach the port, as 0, instead of being swallowed: the port
// needs that call to end a channel already running. At the other end 1e12 becomes 3600.
TEST_F(WornClock, RelayedChannelsCarryTheirSecondsAndVictimAndBadSecondsOnlyEnd) {
  struct Case {
    const char* kind;
    double seconds;
    double carried;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"life_drain", 10, 10},      {"consume_soul", 2.5, 2.5},   {"revive_channel", 6, 6},
      {"deny_death_channel", 10, 10}, {"life_drain", 0, 0},     {"life_drain", -4, 0},
      {"revive_channel", nan, 0},  {"deny_death_channel", 1e12, 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.seconds));
    WornRecordingFx fx;
    auto wearer = std::make_shared<engine::e2d::Component>();
    auto victim = std::make_shared<engine::e2d::Component>();
    EXPECT_TRUE(RemoteFollowFx::play(*wearer, c.kind, fx, false, c.seconds, 1, victim.get()));
    // An ASSERT, since channels[0] is read below.
    ASSERT_EQ(fx.channels.size(), 1u);
    EXPECT_TRUE(fx.follow.empty()) << "a channel never goes down the plain follow hook";
    EXPECT_EQ(fx.channels[0].seconds, c.carried);
    EXPECT_EQ(fx.channels[0].partner, victim.get());
  }
  // The moments of the ward are plain follow kinds.
  WornRecordingFx fx;
  auto wearer = std::make_shared<engine::e2d::Component>();
  // The deny_death prefix does not make it a channel: the kind goes through followEffect even
  // though 10 seconds are passed along.
  RemoteFollowFx::play(*wearer, "deny_death_activate", fx, false, 10);
  EXPECT_EQ(fx.follow, std::vector<std::string>{"deny_death_activate"});
  EXPECT_TRUE(fx.channels.empty());
}

// ---- the effect layer's side ----------------------------------------------------------

struct ChannelFloor {
  creature_test::CreatureFloor f{20, 20};
  std::shared_ptr<engine::e2d::Game> game = std::make_shared<engine::e2d::Game>();
  std::unique_ptr<EffectSpellFx> fx;
  std::shared_ptr<Monster> caster, victim, other;
  // The order matters: monster() pumps the game, so the world has to be attached, and the viewed
  // floor set to the 1 that monster() assigns, before the three monsters are made.
  ChannelFloor() {
    game->world().add(f.creatures);
    game->attach({640, 480});
    f.creatureWorld->on.viewFloorId = [] { return std::optional<int64_t>(1); };
    fx = std::make_unique<EffectSpellFx>(f.creatures.get(), nullptr);
    caster = monster(3, 3);
    victim = monster(6, 3);
    other = monster(9, 3);
  }
  ~ChannelFloor() { game->detach(); }
  std::shared_ptr<Monster> monster(int64_t x, int64_t y) {
    auto m = creature_test::makeMonster(*f.creatures, f.world.get(), x, y, 500);
    m->simFloorId(1);
    f.creatures->addCreature(m);
    pump(0);
    return m;
  }
  // Runs queued work before and after the tick and then the lifecycle events, so that components
  // added or removed by the caller have settled on return. A dt of 0 does this without letting
  // effect time pass.
  void pump(double dt) {
    f.ex.runUntilIdle();
    game->tick(dt);
    f.ex.runUntilIdle();
    game->processLifecycleEvents();
  }
  // Effects already marked for removal are left out. The shared pointers let a test go on looking
  // at an effect after the layer has dropped it, as first->parent() does below.
  template <class T>
  std::vector<std::shared_ptr<T>> running() {
    std::vector<std::shared_ptr<T>> out;
    for (const auto& c : f.creatures->children())
      if (auto e = std::dynamic_pointer_cast<T>(c); e && !c->isRemoving()) out.push_back(e);
    return out;
  }
};

// Both drain kinds use LifeDrainEffect and share one slot per caster, which is why consume_soul
// pushes out a running life_drain.
TEST(RelayedChannels, ADrainLivesItsSecondsAndANewRelayReplacesTheRunningOne) {
  ChannelFloor s;
  s.fx->followChannel(*s.caster, "life_drain", 2, s.victim.get());
  s.pump(0);
  ASSERT_EQ(s.running<LifeDrainEffect>().size(), 1u);
  auto first = s.running<LifeDrainEffect>()[0];
  // A new target ends the old stream: one drain per caster.
  s.fx->followChannel(*s.caster, "consume_soul", 2, s.other.get());
  s.pump(0);
  ASSERT_EQ(s.running<LifeDrainEffect>().size(), 1u);
  EXPECT_FALSE(first->parent());
  EXPECT_TRUE(s.running<LifeDrainEffect>()[0]->consumeSoul());
  // The stream has 2 s: 19 steps of 0.1 make 1.9 s and it still runs, three more make 2.2 s and it
  // is gone. The margin on both sides absorbs rounding in the summed steps.
  for (int i = 0; i < 19; ++i) s.pump(0.1);
  EXPECT_EQ(s.running<LifeDrainEffect>().size(), 1u);
  for (int i = 0; i < 3; ++i) s.pump(0.1);
  EXPECT_TRUE(s.running<LifeDrainEffect>().empty()) << "a relayed drain ends after its seconds";
  // 0 s only ends; no victim or the caster as its own victim starts nothing.
  s.fx->followChannel(*s.caster, "life_drain", 10, s.victim.get());
  // Lets the new drain start first, so that the 0 s call below has something to end.
  s.pump(0);
  s.fx->followChannel(*s.caster, "life_drain", 0, s.victim.get());
  s.fx->followChannel(*s.other, "life_drain", 10, nullptr);
  s.fx->followChannel(*s.other, "life_drain", 10, s.other.get());
  s.pump(0);
  EXPECT_TRUE(s.running<LifeDrainEffect>().empty());
}

// One per wearer is counted by the wearer, not the victim: two revivers on the same victim keep
// two streams, while the ward asked for twice by one caster stays single. A ward needs no partner.
TEST(RelayedChannels, RevivesAndWardsKeepOnePerWearerAndAreHeldToTheLongestChannel) {
  ChannelFloor s;
  s.fx->followChannel(*s.caster, "revive_channel", 1e6, s.victim.get());
  s.fx->followChannel(*s.other, "revive_channel", 5, s.victim.get());
  s.fx->followChannel(*s.caster, "deny_death_channel", 10, nullptr);
  s.fx->followChannel(*s.caster, "deny_death_channel", 10, nullptr);
  s.pump(0);
  EXPECT_EQ(s.running<ReviveChannelEffect>().size(), 2u) << "each reviver has its own stream";
  EXPECT_EQ(s.running<DenyDeathChannelEffect>().size(), 1u);
  // After 6 s the 5 s revive is over, and the one left is the caster's, asked for with 1e6 s. The
  // 25 s below bring the total to 31, by which time the cut stream and the 10 s ward must both
  // have ended.
  for (int i = 0; i < 6; ++i) s.pump(1);
  EXPECT_EQ(s.running<ReviveChannelEffect>().size(), 1u);
  for (int i = 0; i < 25; ++i) s.pump(1);
  EXPECT_TRUE(s.running<ReviveChannelEffect>().empty()) << "a huge relay is cut to the longest channel";
  EXPECT_TRUE(s.running<DenyDeathChannelEffect>().empty());
}

TEST(RemoteLevelUp, AnotherPlayersLevelUpFlourishShowsOnePopupThatRisesAndGoes) {
  ChannelFloor s;
  auto hero = std::make_shared<creature_test::TestCharacter>(s.f.creatures.get(), s.f.world.get(), 12, 3);
  s.f.creatures->addCreature(hero);
  s.pump(0);
  const std::string kind = RemoteFollowFx::flourishKind(CastFlourishLook::levelUp);
  s.fx->followEffect(*s.caster, kind, false, 1, nullptr);
  s.pump(0);
  auto popups = s.running<RemoteLevelUpPopups>();
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0]->popups().size(), 1u);
  // A second level joins the same list; the local character keeps its own.
  s.fx->followEffect(*s.caster, kind, false, 1, nullptr);
  // Two popups after this pump are the caster's first and second; had the hero's call counted,
  // there would be a second component or a third popup.
  s.fx->followEffect(*hero, kind, false, 1, nullptr);
  s.pump(0);
  ASSERT_EQ(s.running<RemoteLevelUpPopups>().size(), 1u);
  EXPECT_EQ(popups[0]->popups().size(), 2u);
  // The popup follows its wearer and steps once per update (no dt).
  s.caster->position = s.caster->position + Vector2(32, 0);
  const double y0 = popups[0]->popups()[0].position.y;
  // One update with a large dt: the popup rises by 0.045, the amount of a single step, where
  // motion scaled by time would depend on the 5 s.
  s.pump(5);
  EXPECT_EQ(popups[0]->position, s.caster->position);
  EXPECT_NEAR(popups[0]->popups()[0].position.y, y0 - 0.045, 1e-9);
  // The bound of 400 updates keeps a popup that never finishes from hanging the test; the check
  // below then fails instead.
  for (int i = 0; i < 400 && popups[0]->parent(); ++i) s.pump(1.0 / 60);
  EXPECT_FALSE(popups[0]->parent()) << "gone once its popups are done";
}

}  // namespace worn_casts_test
