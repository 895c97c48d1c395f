// What the hero's stances show on a mounted floor: the perseverance pulse
// every full 4 s, double hit's stance look from the hero's own flag, and the
// taunt marks of a challenge.
#include <gtest/gtest.h>

#include <limits>

#include "client/spells/spell_ui_recorder.h"
#include "client/player/hero_rig.h"
#include "components/game/animation/buff_effects.h"
#include "components/game/animation/channel_effects.h"
#include "components/game/animation/status_marks.h"
#include "components/game/player/character_spells.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/spell_casts.h"
#include "net/client/net_spell_fx.h"
#include "core/spell_ids.h"
#include "sim/progression/character_progress.h"
#include "platform/engine2d/game.h"

using namespace vorthune;
using namespace vorthune::hero_test;

namespace character_stance_fx_test {

// Puts the rig's creature layer into a ticking game, so the effects the hero starts become
// siblings that a test can count. Passing false keeps the rig's client runtime, and the hero then
// leaves combat outcomes to the simulation.
struct MountedHero {
  HeroRig rig;
  std::shared_ptr<engine::e2d::Game> game = std::make_shared<engine::e2d::Game>();
  explicit MountedHero(bool detached = true) {
    // A detached world: the hero applies its own combat outcomes.
    if (detached) rig.f.world->clientRuntime = nullptr;
    game->world().add(rig.f.creatures);
    game->attach({640, 480});
    rig.hero->maxMana = rig.hero->mana = 500;
    // A frame of zero length settles the queued adds without spending any stance time.
    pump(0);
  }
  // The body runs before the members are destroyed, so the rig and the game both still exist while
  // the game detaches.
  ~MountedHero() { game->detach(); }
  // The executor is drained on both sides of the tick, so work posted before or during the frame
  // has run. Lifecycle events come last, so effects added or removed in the tick are already
  // settled when a test counts them.
  void pump(double dt) {
    rig.f.ex.runUntilIdle();
    game->tick(dt);
    rig.f.ex.runUntilIdle();
    game->processLifecycleEvents();
  }
  // Looks only at direct children of the creature layer and skips those on their way out, so an
  // effect that has ended but not yet left is not counted.
  template <class T>
  size_t count() {
    size_t n = 0;
    for (const auto& c : rig.f.creatures->children())
      if (std::dynamic_pointer_cast<T>(c) && !c->isRemoving()) ++n;
    return n;
  }
};

TEST(PerseverancePulse, PulsesEveryFullFourSecondsWhileTheStanceHoldsInADetachedWorld) {
  struct Case {
    const char* name;
    bool detached;
    double frame;
    int frames;
    size_t pulses;
  };
  // The lengths stay 0.1 s away from a multiple of 4 s, so the rounding error of many summed 0.1 s
  // frames cannot decide a case. The single 9 s frame spans two full periods and still gives one
  // pulse: missed pulses are not made up.
  const Case cases[] = {
      {"3.9 s: none yet", true, 0.1, 39, 0},
      {"4.1 s: one", true, 0.1, 41, 1},
      {"8.1 s: two", true, 0.1, 81, 2},
      {"one 9 s frame gives one", true, 9, 1, 1},
      {"an authority pulses by its heal events", false, 0.1, 90, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MountedHero h(c.detached);
    h.rig.hero->applyPerseverance();
    size_t seen = 0;
    for (int i = 0; i < c.frames; ++i) {
      const size_t before = h.count<PerseverancePulseEffect>();
      h.pump(c.frame);
      // A pulse lives 0.7 s: count the starts.
      const size_t after = h.count<PerseverancePulseEffect>();
      // The counts are unsigned. In a frame where a pulse ends, after is below before, and
      // subtracting without this check would wrap to a huge number.
      if (after > before) seen += after - before;
    }
    EXPECT_EQ(seen, c.pulses);
  }
}

TEST(PerseverancePulse, SwitchingOffRestartsTheCount) {
  MountedHero h;
  Character& hero = *h.rig.hero;
  hero.applyPerseverance();
  for (int i = 0; i < 30; ++i) h.pump(0.1);
  hero.clearPerseverance();
  h.pump(0.1);
  hero.applyPerseverance();
  for (int i = 0; i < 30; ++i) h.pump(0.1);
  EXPECT_EQ(h.count<PerseverancePulseEffect>(), 0u) << "3 s and 3 s are not a full 4 s";
  // The second stretch is now 3 + 1.1 = 4.1 s long, so its pulse is about 0.1 s old and still
  // inside its 0.7 s life. Had the first 3 s been carried over, the count would stand past 7 s,
  // between two pulses, and nothing would be alive to find.
  for (int i = 0; i < 11; ++i) h.pump(0.1);
  EXPECT_EQ(h.count<PerseverancePulseEffect>(), 1u);
}

TEST(PerseveranceLook, TheHerosHelixEndsAtOnceWhenSwitchedOff) {
  MountedHero h;
  Character& hero = *h.rig.hero;
  // Several stances share OrbitAuraEffect, so the style has to match as well as the type.
  auto helixes = [&] {
    size_t n = 0;
    for (const auto& c : h.rig.f.creatures->children())
      if (auto a = std::dynamic_pointer_cast<OrbitAuraEffect>(c);
          a && !c->isRemoving() && a->style() == OrbitAuraStyle::perseveranceHelix)
        ++n;
    return n;
  };
  hero.applyPerseverance();
  // The 16 ms frame lets the updates see the switch; the zero frame after it settles what they
  // added or removed without moving time on.
  h.pump(0.016);
  h.pump(0);
  ASSERT_EQ(helixes(), 1u);
  hero.clearPerseverance();
  h.pump(0.016);
  h.pump(0);
  EXPECT_EQ(helixes(), 0u) << "the first update after the switch ends it";
}

TEST(DoubleHitStance, TheHerosFlagShowsItsLookAndDeathClearsIt) {
  MountedHero h;
  Character& hero = *h.rig.hero;
  SpellUiRecorder ui;
  // No effect sink is passed here; the aura counted below comes from the hero reading its own
  // flag.
  CharacterSpells spells(hero, ui);
  spells.applyToggle(spell_ids::kDoubleHit);
  EXPECT_TRUE(hero.doubleHitActive);
  h.pump(0.016);
  size_t auras = 0;
  for (const auto& c : h.rig.f.creatures->children())
    if (auto a = std::dynamic_pointer_cast<OrbitAuraEffect>(c); a && a->style() == OrbitAuraStyle::twinBlades) ++auras;
  EXPECT_EQ(auras, 1u);
  hero.beginDeath(nullptr);
  h.pump(0.016);
  EXPECT_FALSE(hero.doubleHitActive);
  EXPECT_FALSE(spells.toggleActive(spell_ids::kDoubleHit));
}

TEST(ChallengeTaunt, MonstersInReachAreMarkedForTheChallengesSecondsOnly) {
  MountedHero h;
  auto& f = h.rig.f;
  auto near = creature_test::makeMonster(*f.creatures, f.world.get(), 12, 10, 100);
  auto far = creature_test::makeMonster(*f.creatures, f.world.get(), 20, 10, 100);
  auto dead = creature_test::makeMonster(*f.creatures, f.world.get(), 11, 11, 100);
  for (auto& m : {near, far, dead}) {
    // All three share the hero's floor, so the floor cannot be what leaves one of them unmarked.
    m->simFloorId(h.rig.floorId);
    f.creatures->addCreature(m);
  }
  h.pump(0);
  dead->beginDeath(nullptr);
  h.pump(0);
  // Reach 3 for 2 seconds. The result counts the monsters marked: far is out of reach and the
  // third is already dying, which leaves one.
  EXPECT_EQ(Spells::markTauntedMonsters(*h.rig.hero, 3, 2), 1);
  h.pump(0.016);
  EXPECT_TRUE(near->statusMarkHolds(StatusMarkStyle::tauntMark));
  EXPECT_FALSE(far->statusMarkHolds(StatusMarkStyle::tauntMark));
  size_t marks = 0;
  for (const auto& c : f.creatures->children())
    if (auto m = std::dynamic_pointer_cast<StatusMarkEffect>(c); m && m->style() == StatusMarkStyle::tauntMark) ++marks;
  EXPECT_EQ(marks, 1u);
  // With the 0.016 s frame above this makes 2.116 s, just past the 2 s of the taunt.
  for (int i = 0; i < 21; ++i) h.pump(0.1);
  EXPECT_FALSE(near->statusMarkHolds(StatusMarkStyle::tauntMark)) << "the taunt ends with its seconds";
  // Bad lengths mark nothing.
  near->applyTaunt(std::numeric_limits<double>::infinity());
  near->applyTaunt(-1);
  EXPECT_FALSE(near->statusMarkHolds(StatusMarkStyle::tauntMark));
}

}  // namespace character_stance_fx_test

namespace character_stance_fx_test {

// A stance switched on tells the other players "stance_<name>" for an hour
// (the bark-skin flag as the point 1), switched off its end mark; the
// unmounted hero stores its stances and tells nothing.
TEST(StanceRelay, StartsGoOutForAnHourAndEndsWithTheirMark) {
  RemoteFollowFx::_resetForTests();
  int64_t now = 1'000'000;
  // The clock counts in microseconds and holds a reference to the local now, so the reset at the
  // end has to drop it before now goes out of scope.
  RemoteFollowFx::setClock([&] { return now; });
  MountedHero h;
  Character& hero = *h.rig.hero;
  std::vector<NetSpellFx> sent;
  bool bark = true;
  h.rig.world.on.barkSkin = [&] { return bark; };
  h.rig.world.on.relaySpellFx = [&](const NetSpellFx& fx) { sent.push_back(fx); };
  hero.applyPerseverance();
  h.pump(0.016);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].kind, "stance_perseverance");
  // For a stance the radius field carries seconds: 3600 is the hour, and 0 marks the end.
  EXPECT_EQ(sent[0].radius, 3600);
  EXPECT_EQ(sent[0].points, std::vector<double>{1.0});
  EXPECT_EQ(sent[0].fromX, hero.position.x + hero.size.x / 2);
  h.pump(0.016);
  EXPECT_EQ(sent.size(), 1u) << "a held stance is told once";
  // The clock has not moved since the start was told, yet the end mark must still go out.
  hero.clearPerseverance();
  h.pump(0.016);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].kind, "stance_perseverance");
  EXPECT_EQ(sent[1].radius, 0) << "the end mark";
  bark = false;
  now += 1'000'000;  // past the follow throttle
  hero.applyPerseverance();
  h.pump(0.016);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_TRUE(sent[2].points.empty()) << "no bark skin: no point";

  // Unmounted: stored, nothing told, nothing told later either.
  hero.clearPerseverance();
  h.pump(0.016);
  // Taken after the pump above, so the end mark of the third stance is already in the count.
  const size_t before = sent.size();
  hero.removeFromParent();
  h.pump(0);
  h.pump(1);
  hero.applyPerseverance();
  // Called by hand, because the game's tick no longer reaches a hero outside the tree.
  hero.update(0.016);
  EXPECT_EQ(sent.size(), before);
  RemoteFollowFx::_resetForTests();
}

}  // namespace character_stance_fx_test

namespace character_stance_fx_test {

// What the hero settles itself it also shows, to itself and to the others:
// a denied death its proc, a level gained its flourish. Beside a simulation
// the hero takes no hit, and an unmounted hero tells nothing.
TEST(SettledOutcomeFx, ADeniedDeathShowsItsProcAndALevelItsFlourish) {
  struct Case {
    const char* what;
    bool detached, mounted, levelUp;
    size_t procs;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {"a denied death", true, true, false, 1, {"deny_death_proc"}},
      {"a level gained", true, true, true, 0, {"flourish_levelUp"}},
      {"beside a simulation no hit lands", false, true, false, 0, {}},
      {"unmounted: nothing shown or told", true, false, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The throttle's memory is shared by the whole process; a kind sent in one case must not hold
    // back the same kind in the next.
    RemoteFollowFx::_resetForTests();
    MountedHero h(c.detached);
    Character& hero = *h.rig.hero;
    std::vector<std::string> told;
    h.rig.world.on.relaySpellFx = [&](const NetSpellFx& fx) { told.push_back(fx.kind); };
    if (!c.mounted) {
      hero.removeFromParent();
      h.pump(0);
    }
    if (c.levelUp) {
      hero.gainExperience(CharacterProgress::experienceForLevel(2));
    } else {
      hero.denyDeathActive = true;
      // 40 damage against 10 hit points would kill, and only a deadly blow calls on the denied
      // death.
      hero.hitPoints = 10;
      hero.receiveDamage(40, nullptr, DamageElement::physical);
    }
    h.pump(0);
    EXPECT_EQ(h.count<DenyDeathProcEffect>(), c.procs);
    EXPECT_EQ(told, c.told);
  }
  RemoteFollowFx::_resetForTests();
}

}  // namespace character_stance_fx_test
