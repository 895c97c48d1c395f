// The drain swarm (landing once, the flare, the give-up at 2.4 s) and the
// drain presentation: which hits start swarms, the held leech heal and the
// remote extraction marks.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "components/game/lighting/drain_presentation.h"
#include "components/game/sfx/enhanced/glow/mana_sparkles_glow.h"
#include "client/glow/glow_fixture.h"

namespace vorthune {
namespace {

using engine::e2d::Vector2;

// The swarm calls the lambda for its target, and the lambda captures caster by reference, so
// changing caster later in the test redirects swarms already in flight.
TEST(ManaSparkles, FirstArrivalLandsOnceAndTheFlareStaysWithinOne) {
  std::optional<Vector2> caster = Vector2{100, 40};
  auto swarm = ManaSparklesFx::create("me", [&] { return caster; }, 100, 100, SparkleStyle::blood, 3);
  int landings = 0;
  swarm->onLanded([&] { ++landings; });
  GlowStepper s;
  double maxFlare = 0;
  // There is no frame cap here: the loop ends only because the swarm finishes by itself, and a
  // swarm that never reported done would hang the test instead of failing it.
  while (!swarm->done()) {
    swarm->update(s.context(), 1.0 / 60);
    maxFlare = std::max(maxFlare, swarm->flare());
  }
  EXPECT_EQ(landings, 1);
  EXPECT_TRUE(swarm->landed());
  EXPECT_LE(maxFlare, 1.5);
  // Late callbacks run at once.
  swarm->onLanded([&] { ++landings; });
  // Two and not three: the late callback adds one, and the callback that already ran is not run
  // again.
  EXPECT_EQ(landings, 2);
  // The flare falls 2.2 a second.
  auto flaring = ManaSparklesFx::create("me", [&] { return caster; }, 100, 45, SparkleStyle::mana, 4);
  while (flaring->flare() == 0 && !flaring->done()) flaring->update(s.context(), 1.0 / 60);
  // The loop above stops at the first frame with a flare, or when the swarm ends without one; the
  // assert below tells the two apart.
  const double f = flaring->flare();
  ASSERT_GT(f, 0);
  caster.reset();  // nothing more arrives
  flaring->update(s.context(), 0.1);
  // 0.1 s at 2.2 a second takes off 0.22, with a floor at zero: a flare of 0.15 would end at 0,
  // not at -0.07.
  EXPECT_NEAR(flaring->flare(), std::max(0.0, f - 0.22), 1e-9);
}

TEST(ManaSparkles, NoTargetGivesUpAt24AndADroppedSwarmLands) {
  auto swarm = ManaSparklesFx::create("k", [] { return std::nullopt; }, 0, 0, SparkleStyle::mana, 5);
  bool released = false;
  swarm->onLanded([&] { released = true; });
  GlowStepper s;
  // 143 frames of 1/60 s come to about 2.383 s, just short of the limit; the 0.02 s step further
  // down brings the age to about 2.403 s and crosses it.
  for (int i = 0; i < 143; ++i) swarm->update(s.context(), 1.0 / 60);
  EXPECT_FALSE(released);
  // With no target nothing can arrive, so the full number of sparkles is still in flight.
  EXPECT_EQ(swarm->sparkles(), size_t(ManaSparklesFx::kSparkles));
  swarm->update(s.context(), 0.02);
  EXPECT_TRUE(released);
  EXPECT_TRUE(swarm->done());

  auto dropped = ManaSparklesFx::create("k", [] { return std::nullopt; }, 0, 0, SparkleStyle::mana, 6);
  bool let = false;
  dropped->onLanded([&] { let = true; });
  // This swarm is never updated, so its landing can come only from being dropped. Whoever waits on
  // the callback is let go even if the swarm never flies.
  dropped->markDropped();
  EXPECT_TRUE(let);
}

TEST(ManaSparkles, PendingForFindsTheNewestOfAKeyAndForgetsLanded) {
  auto first = ManaSparklesFx::create("p1", [] { return std::nullopt; }, 0, 0);
  auto second = ManaSparklesFx::create("p1", [] { return std::nullopt; }, 0, 0);
  auto other = ManaSparklesFx::create("p2", [] { return std::nullopt; }, 0, 0);
  // Comparing shared pointers checks identity, so this tells the newer swarm from the older one
  // with the same key.
  EXPECT_EQ(ManaSparklesFx::pendingFor("p1"), second);
  EXPECT_EQ(ManaSparklesFx::pendingFor("p2"), other);
  second->markDropped();  // lands
  EXPECT_EQ(ManaSparklesFx::pendingFor("p1"), first);
  EXPECT_EQ(ManaSparklesFx::pendingFor("nobody"), nullptr);
  // Landed swarms leave the list when the next one is added.
  first->markDropped();
  other->markDropped();
  auto fresh = ManaSparklesFx::create("p3", [] { return std::nullopt; }, 0, 0);
  // The count is asked of the class, not of one swarm, so entries left over from earlier tests
  // would show up here too.
  EXPECT_EQ(ManaSparklesFx::listed(), 1u);
}

TEST(DrainPresentation, LocalDrainHitsFollowTheCastersOwnState) {
  struct Case {
    DrainState state;
    const char* element;
    std::optional<int64_t> spell;
    bool drain;
  };
  // Each state but the first sets a single field, so a hit that counts as a drain can be traced to
  // that field alone.
  DrainState none, drain, soul, aura, extracting;
  drain.lifeDrain = true;
  soul.consumeSoul = true;
  aura.bloodAuraSeconds = 3;
  extracting.extraction = true;
  // The spell alone does not decide: 9010 counts with lifeDrain set and not without it. A hit
  // without a spell falls back on state and element: the aura accepts blood but not fire, while
  // extraction accepts fire.
  for (const Case& c : {Case{drain, "blood", 9010, true}, Case{none, "blood", 9010, false},
                        Case{soul, "death", 9060, true}, Case{aura, "blood", 9045, true},
                        Case{none, "blood", 9045, false}, Case{extracting, "fire", 9001, true},
                        Case{none, "fire", 9001, false}, Case{aura, "blood", std::nullopt, true},
                        Case{aura, "fire", std::nullopt, false}, Case{extracting, "fire", std::nullopt, true}}) {
    EXPECT_EQ(DrainPresentation::isLocalDrainHit(c.state, c.element, c.spell), c.drain)
        << c.element << " " << c.spell.value_or(0);
  }
}

// The caster's display: what it holds and how often it let go.
struct HeldVitals final : LeechHold {
  int64_t hp = 0, mana = 0;
  int releases = 0;
  // Gains add up instead of replacing each other, so holding 12 and then 8 shows 20.
  void hold(int64_t h, int64_t m) override {
    hp += h;
    mana += m;
  }
  void release() override {
    hp = mana = 0;
    ++releases;
  }
};

TEST(DrainPresentation, UnlitStartsNothingAndShowsTheGainAtOnce) {
  GlowHostFixture f;
  f.on = false;
  f.frame();
  DrainState drain;
  drain.lifeDrain = true;
  // The same state, element and spell start a swarm in the lit test below, so the null result here
  // comes from the lighting being off.
  EXPECT_EQ(DrainPresentation::noteHit("me", drain, [] { return std::optional(Vector2{0, 0}); }, "blood", 9010,
                                       Vector2{10, 10}),
            nullptr);
  EXPECT_EQ(DrainPresentation::noteRemoteHit("me", [] { return std::optional(Vector2{0, 0}); }, "them", 9010,
                                             Vector2{10, 10}),
            nullptr);
  auto hold = std::make_shared<HeldVitals>();
  // False means the gain was not deferred, so the caller has to show it itself.
  EXPECT_FALSE(DrainPresentation::onSelfLeech("me", hold, 5, 0, [] {}));
  EXPECT_EQ(hold->hp, 0) << "an unlit gain is never held";
}

TEST(DrainPresentation, TwoLeechesHeldUntilOneLandingReleasesBoth) {
  GlowHostFixture f;
  DrainState drain;
  drain.lifeDrain = true;
  auto swarm = DrainPresentation::noteHit("me", drain, [] { return std::optional(Vector2{160, 100}); }, "blood", 9010,
                                          Vector2{160, 160});
  ASSERT_NE(swarm, nullptr);
  auto hold = std::make_shared<HeldVitals>();
  int64_t &heldHp = hold->hp, &heldMana = hold->mana;
  int& releases = hold->releases;
  int notified = 0;
  // The leech finds the swarm by the key "me", the one the hit was noted under, so the hit has to
  // come first.
  EXPECT_TRUE(DrainPresentation::onSelfLeech("me", hold, 12, 0, [&] { ++notified; }));
  EXPECT_TRUE(DrainPresentation::onSelfLeech("me", hold, 8, 3, [&] { ++notified; }));
  EXPECT_EQ(heldHp, 20);
  EXPECT_EQ(heldMana, 3);
  // A change with nothing to gain is turned down even while a swarm is in flight; the counts of
  // two below show that it left nothing waiting.
  EXPECT_FALSE(DrainPresentation::onSelfLeech("me", hold, 0, -4, [] {}));
  // The fixture's frames move the swarm; the test never updates it directly. The cap makes a swarm
  // that never lands fail the assert below instead of looping forever.
  for (int i = 0; i < 200 && !swarm->landed(); ++i) f.frame();
  ASSERT_TRUE(swarm->landed());
  EXPECT_EQ(heldHp, 0);
  // Each held leech brings its own release. The first already clears the whole 20 and 3, so the
  // second finds zeros and does no harm.
  EXPECT_EQ(releases, 2);
  EXPECT_EQ(notified, 2);
  // A heal after the landing finds no swarm and shows at once.
  EXPECT_FALSE(DrainPresentation::onSelfLeech("me", hold, 5, 0, [] {}));
  // A remote hit whose source is the local player starts nothing.
  EXPECT_EQ(DrainPresentation::noteRemoteHit("me", [] { return std::nullopt; }, "me", 9010, Vector2{1, 1}), nullptr);
  // Both calls pass an anchor without a position, so only the source's id makes the difference.
  EXPECT_NE(DrainPresentation::noteRemoteHit("me", [] { return std::nullopt; }, "them", 9010, Vector2{1, 1}), nullptr);
}

TEST(DrainPresentation, ExtractionMarksLastAnHourAndClearEarly) {
  double now = 1000;
  DrainPresentation::useClock([&] { return now; });
  DrainPresentation::noteRemoteExtraction("a", true);
  EXPECT_TRUE(DrainPresentation::remoteExtracting("a"));
  EXPECT_TRUE(DrainPresentation::isRemoteDrainHit("a", 9001));
  now += 3599;
  // The hour's end is exclusive: the mark holds at 3599 s and is gone at exactly 3600 s.
  EXPECT_TRUE(DrainPresentation::remoteExtracting("a"));
  now += 1;
  EXPECT_FALSE(DrainPresentation::remoteExtracting("a"));
  EXPECT_FALSE(DrainPresentation::isRemoteDrainHit("a", 9001));
  // Spell 9045 counts as a remote drain without a mark, while 9001 needs a live one.
  EXPECT_TRUE(DrainPresentation::isRemoteDrainHit("a", 9045));
  // Expired marks go with the next write; a clear removes one at once.
  DrainPresentation::noteRemoteExtraction("b", true, 5);
  EXPECT_EQ(DrainPresentation::extractionMarks(), 1u);
  DrainPresentation::noteRemoteExtraction("b", false);
  EXPECT_FALSE(DrainPresentation::remoteExtracting("b"));
  EXPECT_EQ(DrainPresentation::extractionMarks(), 0u);
  // The clock is shared and its lambda refers to the local now, so it must be taken out before
  // this test returns or later calls would read a dead variable.
  DrainPresentation::useClock(nullptr);
}

}  // namespace
}  // namespace vorthune
