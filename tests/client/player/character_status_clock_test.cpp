// The hero's timed statuses between the simulation's reports: stealth and
// the boost after it, stalk focus, great light and the light it leaves, and
// the reported statuses counting down and clamping; the timed gear (rings
// wearing out, the pet's hunger) with and without a simulation.
#include <gtest/gtest.h>

#include <set>

#include "audio/game_sfx.h"
#include "client/player/hero_rig.h"
#include "components/game/sfx/creature_effects.h"
#include "components/game/creatures/player_corpse.h"
#include "components/game/animation/blood_stain.h"
#include "platform/engine2d/game.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/game/progress_display.h"
#include "components/game/sfx/sfx.h"
#include "dungeon/tile_ids.h"
#include "imports/item_balance.h"
#include "components/catalogs/item_import.h"
#include "imports/creature_balance.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/hunter_class.h"
#include "sim/protocol/intent_combat.h"
#include "components/game/player/character_bridge_port.h"
#include "components/game/player/character_save_port.h"
#include "core/spell_ids.h"
#include "sim/items/pets.h"
#include <boost/json.hpp>
#include "imports/shop_import.h"
#include "sim/protocol/intent_shop.h"
#include "platform/runtime/executor.h"
#include "sim/client_runtime.h"
#include "components/game/world/doll_tutorial_guide.h"
#include "client/lighting/sfx_view_of.h"

using namespace vorthune;
using namespace vorthune::hero_test;

namespace {

// Puts a monster on a given tile of the hero's floor with 50 hit points unless told otherwise. It
// is registered first and then pinned to the tile, so the pixel position and the grid position
// agree whatever the factory chose.
std::shared_ptr<Monster> statusClockRat(HeroRig& r, int64_t tx, int64_t ty, int64_t hp = 50) {
  auto m = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), tx, ty, hp);
  m->simFloorId(r.floorId);
  r.f.creatures->addCreature(m);
  // A tile is 16 units wide, so tile 12 becomes x = 192. Both positions are written by hand, which
  // is why the spatial change has to be announced afterwards; a lookup by position could otherwise
  // still use the old place.
  m->position = {double(tx * 16), double(ty * 16)};
  m->gridPosition = GridPosition::fromXY(tx, ty);
  m->notifySpatialPositionChanged();
  return m;
}

// Takes the simulation away from the world. The wear tests below rely on this: without a client
// runtime the hero counts down its rings and its pet itself, while with one it waits for reported
// clocks.
void detach(HeroRig& r) { r.f.world->clientRuntime = nullptr; }

// The spell layer as the stealth spells' ends reach it: each spell whose
// cooldown starts, in order.
struct StealthEnds final : CharacterSpellPort {
  // Plugs itself into the hero as its spell port. The hero keeps only the address of a local
  // object, so the recorder has to stay in scope for as long as the test drives the hero.
  explicit StealthEnds(HeroRig& r) { r.hero->ports.spells = this; }
  void stealthEnded(int64_t spellId) override { started.push_back(spellId); }
  std::vector<int64_t> started;
};

// ---- stealth ------------------------------------------------------------------------------

TEST(CharacterStatusClock, NightDashEndsIntoExactlyThreeSecondsOfShadowStep) {
  HeroRig r;
  StealthEnds ends(r);
  const std::vector<int64_t>& cooldownsStarted = ends.started;
  // The rat exists to be targeted, so that the dropped target below is a real change and not a
  // null that was there from the start.
  auto rat = statusClockRat(r, 12, 10);
  r.hero->setTarget(rat.get());
  r.hero->applyNightDash(1);
  EXPECT_EQ(r.hero->target(), nullptr);  // the target is dropped
  EXPECT_TRUE(r.hero->isUntargetable());
  EXPECT_EQ(r.hero->stealthOpacity(), 0);
  // Half a second in steps of 0.25, so two updates. Steps of a quarter or a half have exact binary
  // values, which keeps the remaining times free of rounding drift.
  r.frames(0.5, 0.25);
  EXPECT_DOUBLE_EQ(r.hero->nightDashRemainingSeconds, 0.5);
  EXPECT_EQ(r.hero->nightDashShadowStepSeconds, 0);
  r.frames(0.5, 0.25);
  EXPECT_EQ(r.hero->nightDashRemainingSeconds, 0);
  EXPECT_FALSE(r.hero->isUntargetable());
  EXPECT_EQ(r.hero->stealthOpacity(), 1);
  // One entry shows that the cooldown starts when the dash ends and starts once, not on each later
  // frame.
  EXPECT_EQ(cooldownsStarted, std::vector<int64_t>{spell_ids::kNightDash});
  // Three seconds from the frame the dash ended, that frame included.
  EXPECT_DOUBLE_EQ(r.hero->nightDashShadowStepSeconds, 2.75);
  EXPECT_DOUBLE_EQ(r.hero->shadowStepRemainingSeconds, 2.75);
  // Four more quarter-second frames take 2.75 down to 1.75, so the boost is well under way when
  // the next calls try to disturb it.
  r.frames(1, 0.25);
  EXPECT_DOUBLE_EQ(r.hero->nightDashShadowStepSeconds, 1.75);
  // A new dash cancels the boost at once; a stalk start leaves it alone.
  r.hero->applyStalk();
  EXPECT_DOUBLE_EQ(r.hero->nightDashShadowStepSeconds, 1.75);
  r.hero->applyNightDash(5);
  EXPECT_EQ(r.hero->nightDashShadowStepSeconds, 0);
  EXPECT_EQ(r.hero->shadowStepRemainingSeconds, 0);
  // An attack breaks the dash, and a broken dash also earns the boost.
  r.hero->breakNightDashOnAttack();
  EXPECT_EQ(r.hero->nightDashRemainingSeconds, 0);
  // No frame has run since the break, so the full 3 seconds are still there, unlike the 2.75 seen
  // after a dash that ran out inside an update.
  EXPECT_DOUBLE_EQ(r.hero->nightDashShadowStepSeconds, 3);
}

// Dying is the one end of a dash in these tests that earns no shadow step; running out and being
// broken by an attack both do.
TEST(CharacterStatusClock, ANightDashEndedByDeathGivesNoBoost) {
  HeroRig r;
  r.hero->applyNightDash(4);
  r.hero->beginDeath(nullptr);
  // One frame of 0.1 s is far too short to use up a 4 s dash, so the zero below must come from the
  // death and not from the clock.
  r.hero->update(0.1);
  EXPECT_EQ(r.hero->nightDashRemainingSeconds, 0);
  EXPECT_EQ(r.hero->nightDashShadowStepSeconds, 0);
}

TEST(CharacterStatusClock, StalkFocusGrowsOnlyAtExactlyThreeTilesAndLingersAfter) {
  struct Case {
    int64_t targetX;
    bool grows;
  };
  // The hero stands at column 10, so these targets are two, three and four tiles away in a
  // straight line.
  for (const Case c : {Case{12, false}, Case{13, true}, Case{14, false}}) {
    SCOPED_TRACE(c.targetX);
    HeroRig r;
    auto rat = statusClockRat(r, c.targetX, 10);
    r.hero->setTarget(rat.get());
    r.hero->applyStalk();
    // Starting from 0.6 instead of zero lets the test tell "held" from "reset". At exactly three
    // tiles one second adds another 0.6, giving 1.2.
    r.hero->stalkFocusBonus = 0.6;
    r.frames(1, 0.25);
    // 2 or 4 tiles hold the bonus where it was; they never shrink it.
    EXPECT_NEAR(r.hero->stalkFocusBonus, c.grows ? 1.2 : 0.6, 1e-9);
  }
  HeroRig r;
  StealthEnds ends(r);
  auto rat = statusClockRat(r, 13, 10);
  r.hero->setTarget(rat.get());
  r.hero->applyStalk();
  // At 0.6 a second the bonus needs five seconds to reach 3. Ten seconds would give 6 without a
  // limit, so this run goes well past the cap.
  r.frames(10, 0.5);
  EXPECT_DOUBLE_EQ(r.hero->stalkFocusBonus, 3);  // capped
  EXPECT_TRUE(ends.started.empty()) << "the cooldown waits for the stealth to end";
  // Set below the cap so that the linger is checked on an ordinary value: the bonus must stay at
  // exactly 1.2 and not fade while the four seconds run.
  r.hero->stalkFocusBonus = 1.2;
  r.hero->clearStalk();
  EXPECT_EQ(ends.started, std::vector<int64_t>{spell_ids::kStalk});
  EXPECT_DOUBLE_EQ(r.hero->stalkFocusLingerSeconds, 4);
  // Leaves half a second of the linger. The bonus is still whole here and drops to zero in one go
  // with the next frame, together with its clock.
  r.frames(3.5, 0.5);
  EXPECT_DOUBLE_EQ(r.hero->stalkFocusBonus, 1.2);
  r.frames(0.5, 0.5);
  EXPECT_EQ(r.hero->stalkFocusBonus, 0);
  EXPECT_EQ(r.hero->stalkFocusLingerSeconds, 0);
  // Ended by death, the bonus drops at once.
  r.hero->applyStalk();
  r.hero->stalkFocusBonus = 1.2;
  // Death takes another path than clearStalk: both values are zero straight after the call, with
  // no linger and without waiting for an update.
  r.hero->beginDeath(nullptr);
  EXPECT_EQ(r.hero->stalkFocusBonus, 0);
  EXPECT_EQ(r.hero->stalkFocusLingerSeconds, 0);
}

TEST(CharacterStatusClock, WhereTheClientIsTheAuthorityTheBridgeCountsTheFocus) {
  HeroRig r;
  // With this hook answering true the hero leaves its own focus counter alone. The rat stands at
  // the growing distance of three tiles, so a bonus above zero after the second would mean it was
  // counted here too.
  r.world.on.isSimAuthority = [] { return true; };
  auto rat = statusClockRat(r, 13, 10);
  r.hero->setTarget(rat.get());
  r.hero->applyStalk();
  r.frames(1, 0.25);
  EXPECT_EQ(r.hero->stalkFocusBonus, 0);
  // Both reported values are out of range on purpose: a bonus of 7 is cut to the cap of 3, and a
  // linger of -1 becomes 0.
  r.hero->syncStalkFocusFromActor(7, -1);
  EXPECT_DOUBLE_EQ(r.hero->stalkFocusBonus, 3);
  EXPECT_EQ(r.hero->stalkFocusLingerSeconds, 0);
}

TEST(CharacterStatusClock, StoneSkinWalksAtATenthOnTopOfASlow) {
  HeroRig r;
  // Read before any status applies, because the expected speeds are products of this base and not
  // of the current walking speed.
  const double natural = r.hero->naturalSpeed;
  r.hero->applyStoneSkin();
  EXPECT_DOUBLE_EQ(r.hero->walkSpeed, natural * 0.1);
  r.hero->applySlow(5, 0.85);
  // The two factors multiply instead of the stronger one winning. On the later base of 40 that
  // gives 40 * 0.85 * 0.1 = 3.4, and 34 once the stone skin is gone.
  EXPECT_DOUBLE_EQ(r.hero->walkSpeed, natural * 0.85 * 0.1);
  // The authority's pace keeps both.
  CharacterBridgePort(*r.hero).applyAuthoritativeNaturalWalkSpeed(40);
  EXPECT_DOUBLE_EQ(r.hero->walkSpeed, 40 * 0.85 * 0.1);
  r.hero->clearStoneSkin();
  EXPECT_DOUBLE_EQ(r.hero->walkSpeed, 40 * 0.85);
}

// ---- great light --------------------------------------------------------------------------

TEST(CharacterStatusClock, GreatLightDimsAtHalfTimeAndLeavesTheCappedPlainLight) {
  // One row per radius cap, with the radius expected in the first half of great light, in its
  // second half, and after it has ended.
  struct Case {
    std::optional<double> cap;
    double full, dimmed, after;
  };
  // The cap is applied after the dimming. Nine dims to 6.75, so under a cap of 6 the radius stays
  // 6; dimming the capped value would give 4.5. The plain light of 4 is capped as well, hence 3 in
  // the last row.
  for (const Case c : {Case{std::nullopt, 9, 6.75, 4}, Case{6, 6, 6, 4}, Case{3, 3, 3, 3}}) {
    SCOPED_TRACE(c.cap.value_or(-1));
    HeroRig r;
    // The light the scene draws is the hero's own, at every stage.
    const std::shared_ptr<LightEffect> light = r.hero->light();
    // Compares the light object fetched once at the start with the hero's current values. The hero
    // therefore has to update that same object in place; a replacement would leave this one stale.
    auto drawn = [&](double radius, uint32_t colour, double aura) {
      EXPECT_DOUBLE_EQ(light->radius, radius);
      EXPECT_EQ(light->baseColor, colour);
      EXPECT_FALSE(light->applyHue);
      EXPECT_DOUBLE_EQ(light->coreStop, r.hero->ownLight().innerStop);
      EXPECT_DOUBLE_EQ(light->intensity, r.hero->ownLight().strength);
      EXPECT_DOUBLE_EQ(light->auraLevel, aura);
    };
    drawn(4, 0xFFFFFFFFu, 0);
    // The cap goes in before the spell because a changed cap ends a running great light, as the
    // light disc test shows.
    r.hero->setLightRadiusCap(c.cap);
    r.hero->applyGreatLight(300, 9);
    EXPECT_DOUBLE_EQ(r.hero->ownLight().radius, c.full);
    EXPECT_EQ(r.hero->ownLight().colour, 0xFFEBE1FFu);
    drawn(c.full, 0xFFEBE1FFu, 1);
    // After 149 one-second frames 151 seconds are left, still more than half of 300. The next
    // frame reaches exactly 150, and that already counts as the second half.
    r.frames(149, 1);
    EXPECT_DOUBLE_EQ(r.hero->ownLight().radius, c.full);
    r.frames(1, 1);  // 150 s left: the second half
    EXPECT_DOUBLE_EQ(r.hero->ownLight().radius, c.dimmed);
    EXPECT_DOUBLE_EQ(r.hero->ownLight().boost, 0.75);
    drawn(c.dimmed, 0xFFEBE1FFu, 0.75);
    r.frames(150, 1);
    EXPECT_EQ(r.hero->greatLightRemainingSeconds, 0);
    EXPECT_DOUBLE_EQ(r.hero->ownLight().radius, c.after);
    EXPECT_EQ(r.hero->ownLight().colour, 0xFFFFFFFFu);
    drawn(c.after, 0xFFFFFFFFu, 0);
  }
}

// On a dark floor the compositor cuts the hero's light out of the shadow:
// six tiles away it is dark under the plain light, lit under great light.
TEST(CharacterStatusClock, GreatLightWidensTheHoleTheHeroCutsIntoTheDark) {
  HeroRig r;
  const engine::gfx::Rect view{0, 0, 384, 384};
  SfxViewOf sfxView{view};
  Sfx sfx(&sfxView);
  sfx.setFloorLighting(1.0);
  sfx.registerLightSource(r.hero->light());
  // Adding 8 moves from the corner of the hero's 16-unit tile to its centre, where the alpha
  // samples are taken.
  const double cx = r.hero->x() + 8, cy = r.hero->y() + 8;
  // Guards the sample point: six tiles are 96 units, and a pixel outside the 384 by 384 image
  // would say nothing about the light.
  ASSERT_TRUE(cx + 96 < view.right && cy < view.bottom);
  // Draws the darkness into a fresh image and returns the alpha of one pixel, taken from the top
  // byte of its value. The inner scope ends the canvas before the pixel is read.
  auto alphaAt = [&](double dx) {
    auto image = engine::gfx::Image::create(384, 384);
    {
      engine::gfx::Canvas canvas(image);
      sfx.renderForView(canvas, view);
    }
    return image.pixel(int(cx + dx), int(cy)).value >> 24;
  };
  EXPECT_LT(alphaAt(0), 16u) << "the hero stands in its light";
  EXPECT_GE(alphaAt(96), 250u) << "six tiles off is beyond the plain light";
  r.hero->applyGreatLight(300, 9);
  // Great light has a radius of 9 tiles, or 144 units, against 64 for the plain light. The sample
  // lies inside it but away from the centre, so the limit is much looser than at the hero.
  EXPECT_LT(alphaAt(96), 200u) << "great light reaches six tiles";
}

// The dead cast no light: the dark closes over the fallen hero, and each way
// back to life (the authority's revival, a respawn) lights it again with
// what its light became meanwhile, through the same registered light.
TEST(CharacterDeath, TheHerosLightGoesOutAtDeathAndComesBackWithLife) {
  HeroRig r;
  const engine::gfx::Rect view{0, 0, 384, 384};
  SfxViewOf sfxView{view};
  Sfx sfx(&sfxView);
  sfx.setFloorLighting(1.0);
  // The same pointer is registered with the compositor and checked after each death and revival,
  // so the light has to be switched off through its radius and not by swapping the object.
  const std::shared_ptr<LightEffect> light = r.hero->light();
  sfx.registerLightSource(light);
  auto alphaAtHero = [&] {
    auto image = engine::gfx::Image::create(384, 384);
    {
      engine::gfx::Canvas canvas(image);
      sfx.renderForView(canvas, view);
    }
    return image.pixel(int(r.hero->x() + 8), int(r.hero->y() + 8)).value >> 24;
  };
  ASSERT_LT(alphaAtHero(), 16u);
  r.hero->beginDeath(nullptr);
  EXPECT_EQ(light->radius, 0);
  EXPECT_GE(alphaAtHero(), 250u) << "dark over the body";
  r.hero->setLightRadiusCap(3);  // a floor's cap met while dead stays dark
  EXPECT_EQ(light->radius, 0);
  // The revival restores the radius from the current cap, which changed while the hero was dead:
  // the plain 4 comes back as 3.
  r.hero->reviveFromAuthority(50, 0, 100, 0, r.hero->gridPosition.x(), r.hero->gridPosition.y());
  EXPECT_EQ(r.hero->light(), light) << "the registered light is kept";
  EXPECT_DOUBLE_EQ(light->radius, 3);
  EXPECT_LT(alphaAtHero(), 16u);
  // Lifting the cap before the second death lets the respawn return to the full plain radius of 4.
  r.hero->setLightRadiusCap(std::nullopt);
  r.hero->beginDeath(nullptr);
  EXPECT_EQ(light->radius, 0);
  r.hero->respawn();
  EXPECT_DOUBLE_EQ(light->radius, 4);
  EXPECT_LT(alphaAtHero(), 16u);
}

TEST(CharacterStatusClock, TheLightDiscFollowsRadiusAndGround) {
  HeroRig r;
  EXPECT_DOUBLE_EQ(r.hero->ownLight().innerStop, 0.28);
  r.hero->applyGreatLight(10, 8);
  // The inner stop is a share of the radius. 1.12 / 4 = 0.28 for the plain light and 1.12 / 8 =
  // 0.14 here, so the bright core keeps the same size of 1.12 tiles while the disc grows.
  EXPECT_DOUBLE_EQ(r.hero->ownLight().innerStop, 1.12 / 8);
  EXPECT_DOUBLE_EQ(r.hero->ownLight().strength, 1.0);
  r.hero->setBrightGround(true);
  EXPECT_DOUBLE_EQ(r.hero->ownLight().strength, 0.7);
  // The same cap again ends nothing; a new one ends great light.
  r.hero->setLightRadiusCap(std::nullopt);
  EXPECT_DOUBLE_EQ(r.hero->greatLightRemainingSeconds, 10);
  // A cap of 12 is above great light's radius of 8 and would not limit it, yet the spell ends: the
  // change of cap counts, not its size. The strength also returns to 1, although the ground is
  // still set as bright.
  r.hero->setLightRadiusCap(12.0);
  EXPECT_EQ(r.hero->greatLightRemainingSeconds, 0);
  EXPECT_DOUBLE_EQ(r.hero->ownLight().radius, 4);
  EXPECT_DOUBLE_EQ(r.hero->ownLight().strength, 1.0);
}

// ---- reported statuses --------------------------------------------------------------------

TEST(CharacterStatusClock, ReportedStatusesClampAndCountDownThroughTheBridge) {
  HeroRig r;
  CharacterBridgePort port(*r.hero);
  // Each report below exceeds its limit, and the limits are 10 s for combat, 900 s for the fight
  // status and 30 s for stun protection. A time that is not a number is stored as 0.
  port.applyCombatStatus(false, 25);
  EXPECT_DOUBLE_EQ(r.hero->combatStatusRemainingSeconds, 10);
  EXPECT_TRUE(r.hero->combatStatusShown);
  port.setFightStatusSeconds(5000);
  EXPECT_DOUBLE_EQ(r.hero->fightStatusRemainingSeconds, 900);
  port.setStunProtectionSeconds(std::nan(""));
  EXPECT_EQ(r.hero->stunProtectionRemainingSeconds, 0);
  port.setStunProtectionSeconds(40);
  EXPECT_DOUBLE_EQ(r.hero->stunProtectionRemainingSeconds, 30);
  // The trap gets two seconds and momentum one, so after the first second one has run out while
  // the other still holds its seven charges.
  port.applyFinalTrapStatus(true, 7, 2);
  port.applyMomentumStatus(3, 15, 1);
  r.frames(1, 0.5);
  EXPECT_DOUBLE_EQ(r.hero->combatStatusRemainingSeconds, 9);
  EXPECT_DOUBLE_EQ(r.hero->fightStatusRemainingSeconds, 899);
  EXPECT_DOUBLE_EQ(r.hero->stunProtectionRemainingSeconds, 29);
  EXPECT_TRUE(r.hero->finalTrapActive);
  EXPECT_EQ(r.hero->finalTrapCharges, 7);
  EXPECT_DOUBLE_EQ(r.hero->finalTrapRemainingSeconds, 1);
  // Momentum ran out: every field is off together.
  EXPECT_EQ(r.hero->momentumStacks, 0);
  EXPECT_EQ(r.hero->momentumDamagePercent, 0);
  r.frames(1, 0.5);
  EXPECT_FALSE(r.hero->finalTrapActive);
  EXPECT_EQ(r.hero->finalTrapCharges, 0);
  // While monsters still target the hero its combat clock holds.
  port.applyCombatStatus(true, 6);
  r.frames(2, 0.5);
  EXPECT_DOUBLE_EQ(r.hero->combatStatusRemainingSeconds, 6);
  // A new report without attackers replaces the held 6 s by 1 s and lets the clock run again. At
  // zero the shown flag goes off with it.
  port.applyCombatStatus(false, 1);
  r.frames(1, 0.5);
  EXPECT_EQ(r.hero->combatStatusRemainingSeconds, 0);
  EXPECT_FALSE(r.hero->combatStatusShown);
}

TEST(CharacterStatusClock, ReportsWithoutTimeStoreTheOffState) {
  struct Case {
    bool active;
    int64_t stacks;
    double seconds;
  };
  // Active with no time, time without being active, a negative time and a time that is not a
  // number. Each must end in the same cleared state for the trap and for momentum.
  for (const Case c : {Case{true, 2, 0}, Case{false, 0, 5}, Case{true, 3, -1}, Case{true, 1, std::nan("")}}) {
    HeroRig r;
    // Charges and percent are given real values, so the zeros below show that the whole report was
    // dropped and not just its time.
    r.hero->applyFinalTrapStatus(c.active, 4, c.seconds);
    r.hero->applyMomentumStatus(c.stacks, 20, c.seconds);
    EXPECT_FALSE(r.hero->finalTrapActive);
    EXPECT_EQ(r.hero->finalTrapCharges, 0);
    EXPECT_EQ(r.hero->momentumStacks, 0);
    EXPECT_EQ(r.hero->momentumRemainingSeconds, 0);
  }
}

TEST(CharacterStatusClock, StunProtectionIsRaisedOnlyByALongerTime) {
  HeroRig r;
  r.hero->applyStunProtection(10);
  r.hero->raiseStunProtection(4);
  EXPECT_DOUBLE_EQ(r.hero->stunProtectionRemainingSeconds, 10);
  // Raising takes the longer of the two times: 4 loses against the running 10, while 50 wins and
  // is then cut to the limit of 30.
  r.hero->raiseStunProtection(50);
  EXPECT_DOUBLE_EQ(r.hero->stunProtectionRemainingSeconds, 30);
}

// ---- timed gear ---------------------------------------------------------------------------

struct TimedRingCatalogue {
  // The item catalogue is global. It is emptied before the two rings go in and again when this
  // object dies, so no other test finds them; declare it before the rig that uses the items.
  TimedRingCatalogue() {
    ItemImport::reset();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":9101,"name":"Ring of Haste","kind":"ring","wearDurationSeconds":600},
      {"id":9102,"name":"Iron Ring","kind":"ring"}
    ]})",
                                 false);
  }
  ~TimedRingCatalogue() { ItemImport::reset(); }
};

TEST(CharacterWear, ATimedRingWearsOutAfterItsTimeAliveOnlyInADetachedWorld) {
  TimedRingCatalogue cat;
  HeroRig r;
  detach(r);
  int64_t notified = 0;
  r.world.on.notifyEquipmentUI = [&] { ++notified; };
  r.hero->equipment.slots[4] = ItemFactory::create(9101, false);
  r.hero->equipment.slots[5] = ItemFactory::create(9102, false);
  r.frames(300, 1);
  ASSERT_TRUE(r.hero->equipment.at(4));
  // The ring's clock starts from its wear duration when the hero first counts it: 600 minus 300
  // frames of one second leaves 300.
  EXPECT_DOUBLE_EQ(*r.hero->equipment.at(4)->wearRemainingSeconds, 300);
  EXPECT_FALSE(r.hero->equipment.at(5)->wearRemainingSeconds);  // no clock on a plain ring
  // Time spent dead does not count.
  r.hero->beginDeath(nullptr);
  r.frames(1000, 1);
  r.hero->respawnAt(10, 10);
  EXPECT_DOUBLE_EQ(*r.hero->equipment.at(4)->wearRemainingSeconds, 300);
  notified = 0;  // the death redrew the panels; from here only the ring counts
  const int64_t recomputes = r.hero->equipmentRecomputes();
  // Leaves a single second on the ring. Counting alone redraws no panel; only the frame that
  // removes the ring notifies, and it recomputes the equipment once.
  r.frames(299, 1);
  ASSERT_TRUE(r.hero->equipment.at(4));
  EXPECT_EQ(notified, 0);
  r.frames(1, 1);
  EXPECT_FALSE(r.hero->equipment.at(4));
  EXPECT_TRUE(r.hero->equipment.at(5));
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(r.hero->equipmentRecomputes(), recomputes + 1);
}

TEST(CharacterWear, WithASimulationTheHeroShowsTheWorldsClocksAndCountsNone) {
  TimedRingCatalogue cat;
  HeroRig r;
  int64_t notified = 0;
  r.world.on.notifyEquipmentUI = [&] { ++notified; };
  r.hero->equipment.slots[4] = ItemFactory::create(9101, false);
  const items::PetSpec& spec = items::PetCatalog::all().front();
  ItemPtr pet = ItemFactory::create(spec.petItemId, false);
  ASSERT_TRUE(pet);
  // The pet gets a time of its own, so that the 700 seconds that follow would visibly starve it if
  // the hero counted. They would outlast the ring's 600 as well.
  pet->wearRemainingSeconds = 100;
  r.hero->equipment.slots[items::kPetSlot] = pet;
  r.frames(700, 1);
  ASSERT_TRUE(r.hero->equipment.at(4)) << "only the world's equipment event takes a ring away";
  EXPECT_FALSE(r.hero->equipment.at(4)->wearRemainingSeconds) << "the hero counts nothing itself";
  EXPECT_DOUBLE_EQ(*pet->wearRemainingSeconds, 100);

  using items::WornClock;
  struct Case {
    const char* what;
    // A clock names the slot, the item and the seconds left. An empty entry leaves the piece in
    // that place as it was.
    items::WornClocks clocks;
    std::optional<double> ring, petLeft;
    int64_t notifications;
  };
  // The rows run in order on one hero, so each starts from what the last one left. The pet's 90 in
  // the second and third rows is carried over from the first.
  const Case cases[] = {
      {"the world's clocks land on the pieces",
       {WornClock{4, 9101, 450.5}, std::nullopt, WornClock{7, spec.petItemId, 90}},
       450.5,
       90,
       1},
      {"a fraction of a second shows nothing new",
       {WornClock{4, 9101, 450.25}, std::nullopt, std::nullopt},
       450.25,
       90,
       0},
      {"a clock for another ring is not this one's",
       {WornClock{4, 9102, 10}, std::nullopt, std::nullopt},
       450.25,
       90,
       0},
      {"the pet's fed percent drops", {std::nullopt, std::nullopt, WornClock{7, spec.petItemId, 0}}, 450.25, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    notified = 0;
    r.hero->adoptWornClocks(c.clocks);
    EXPECT_EQ(r.hero->equipment.at(4)->wearRemainingSeconds, c.ring);
    EXPECT_EQ(pet->wearRemainingSeconds, c.petLeft);
    EXPECT_EQ(notified, c.notifications);
  }
}

TEST(CharacterWear, APetFedInFullFirstTellsThePanelsAtNinetyNinePercent) {
  ItemImport::reset();
  HeroRig r;
  detach(r);
  int64_t notified = 0;
  r.world.on.notifyEquipmentUI = [&] { ++notified; };
  const items::PetSpec& spec = items::PetCatalog::all().front();
  ItemPtr pet = ItemFactory::create(spec.petItemId, false);
  ASSERT_TRUE(pet);
  r.hero->equipment.slots[items::kPetSlot] = pet;
  r.hero->update(1);
  // The pet came without a clock, so the first counted frame starts it at the full time and takes
  // one second off.
  EXPECT_DOUBLE_EQ(*pet->wearRemainingSeconds, items::kPetFullSeconds - 1);
  EXPECT_EQ(notified, 0);  // ceil still gives 100 %
  // One and 287 seconds make 288, exactly one percent of the 28800 seconds of a full pet. 28512 /
  // 288 = 99, so the rounded-up percent changes for the first time.
  r.hero->update(287);     // 28512 s left: 99 %
  EXPECT_EQ(notified, 1);
  const int64_t recomputes = r.hero->equipmentRecomputes();
  // Far more time passes than is left, and the clock stops at 0 instead of going negative.
  r.hero->update(items::kPetFullSeconds);
  EXPECT_EQ(*pet->wearRemainingSeconds, 0);
  EXPECT_EQ(r.hero->equipmentRecomputes(), recomputes + 1);  // it starved
  // A starved pet stays in its slot at 0. Further frames must not recompute the equipment again,
  // since reaching zero is an event and not a state to repeat.
  r.hero->update(1);
  EXPECT_EQ(r.hero->equipmentRecomputes(), recomputes + 1);
}

}  // namespace
