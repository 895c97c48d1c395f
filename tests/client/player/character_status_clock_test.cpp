// The hero's timed statuses between the simulation's reports: stealth and
// the boost after it, stalk focus, great light and the light it leaves, and
// the reported statuses counting down and clamping; the timed gear (rings
// wearing out, the pet's hunger) with and without a simulation.
#include <gtest/gtest.h>

#include "client/player/hero_rig.h"
#include "components/game/items/item_factory.h"
#include "components/game/player/character_bridge_port.h"
#include "core/spell_ids.h"
#include "sim/items/pets.h"

using namespace vorthune;
using namespace vorthune::hero_test;

namespace {

std::shared_ptr<Monster> statusClockRat(HeroRig& r, int64_t tx, int64_t ty, int64_t hp = 50) {
  auto m = creature_test::makeMonster(*r.f.creatures, r.f.world.get(), tx, ty, hp);
  m->simFloorId(r.floorId);
  r.f.creatures->addCreature(m);
  m->position = {double(tx * 16), double(ty * 16)};
  m->gridPosition = GridPosition::fromXY(tx, ty);
  m->notifySpatialPositionChanged();
  return m;
}

void detach(HeroRig& r) { r.f.world->intentSubmitter = nullptr; }

// ---- stealth ------------------------------------------------------------------------------

TEST(CharacterStatusClock, NightDashEndsIntoExactlyThreeSecondsOfShadowStep) {
  HeroRig r;
  std::vector<int64_t> cooldownsStarted;
  r.hero->onStealthEnded = [&](int64_t id) { cooldownsStarted.push_back(id); };
  auto rat = statusClockRat(r, 12, 10);
  r.hero->setTarget(rat.get());
  r.hero->applyNightDash(1);
  EXPECT_EQ(r.hero->target(), nullptr);  // the target is dropped
  EXPECT_TRUE(r.hero->isUntargetable());
  EXPECT_EQ(r.hero->stealthOpacity(), 0);
  r.frames(0.5, 0.25);
  EXPECT_DOUBLE_EQ(r.hero->nightDashRemainingSeconds, 0.5);
  EXPECT_EQ(r.hero->nightDashShadowStepSeconds, 0);
  r.frames(0.5, 0.25);
  EXPECT_EQ(r.hero->nightDashRemainingSeconds, 0);
  EXPECT_FALSE(r.hero->isUntargetable());
  EXPECT_EQ(r.hero->stealthOpacity(), 1);
  EXPECT_EQ(cooldownsStarted, std::vector<int64_t>{spell_ids::kNightDash});
  // Three seconds from the frame the dash ended, that frame included.
  EXPECT_DOUBLE_EQ(r.hero->nightDashShadowStepSeconds, 2.75);
  EXPECT_DOUBLE_EQ(r.hero->shadowStepRemainingSeconds, 2.75);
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
  EXPECT_DOUBLE_EQ(r.hero->nightDashShadowStepSeconds, 3);
}

TEST(CharacterStatusClock, ANightDashEndedByDeathGivesNoBoost) {
  HeroRig r;
  r.hero->applyNightDash(4);
  r.hero->beginDeath(nullptr);
  r.hero->update(0.1);
  EXPECT_EQ(r.hero->nightDashRemainingSeconds, 0);
  EXPECT_EQ(r.hero->nightDashShadowStepSeconds, 0);
}

TEST(CharacterStatusClock, StalkFocusGrowsOnlyAtExactlyThreeTilesAndLingersAfter) {
  struct Case {
    int64_t targetX;
    bool grows;
  };
  for (const Case c : {Case{12, false}, Case{13, true}, Case{14, false}}) {
    SCOPED_TRACE(c.targetX);
    HeroRig r;
    auto rat = statusClockRat(r, c.targetX, 10);
    r.hero->setTarget(rat.get());
    r.hero->applyStalk();
    r.hero->stalkFocusBonus = 0.6;
    r.frames(1, 0.25);
    // 2 or 4 tiles hold the bonus where it was; they never shrink it.
    EXPECT_NEAR(r.hero->stalkFocusBonus, c.grows ? 1.2 : 0.6, 1e-9);
  }
  HeroRig r;
  auto rat = statusClockRat(r, 13, 10);
  r.hero->setTarget(rat.get());
  r.hero->applyStalk();
  r.frames(10, 0.5);
  EXPECT_DOUBLE_EQ(r.hero->stalkFocusBonus, 3);  // capped
  r.hero->stalkFocusBonus = 1.2;
  r.hero->clearStalk();
  EXPECT_DOUBLE_EQ(r.hero->stalkFocusLingerSeconds, 4);
  r.frames(3.5, 0.5);
  EXPECT_DOUBLE_EQ(r.hero->stalkFocusBonus, 1.2);
  r.frames(0.5, 0.5);
  EXPECT_EQ(r.hero->stalkFocusBonus, 0);
  EXPECT_EQ(r.hero->stalkFocusLingerSeconds, 0);
  // Ended by death, the bonus drops at once.
  r.hero->applyStalk();
  r.hero->stalkFocusBonus = 1.2;
  r.hero->beginDeath(nullptr);
  EXPECT_EQ(r.hero->stalkFocusBonus, 0);
  EXPECT_EQ(r.hero->stalkFocusLingerSeconds, 0);
}

TEST(CharacterStatusClock, WhereTheClientIsTheAuthorityTheBridgeCountsTheFocus) {
  HeroRig r;
  r.hero->ports.isSimAuthority = [] { return true; };
  auto rat = statusClockRat(r, 13, 10);
  r.hero->setTarget(rat.get());
  r.hero->applyStalk();
  r.frames(1, 0.25);
  EXPECT_EQ(r.hero->stalkFocusBonus, 0);
  r.hero->syncStalkFocusFromActor(7, -1);
  EXPECT_DOUBLE_EQ(r.hero->stalkFocusBonus, 3);
  EXPECT_EQ(r.hero->stalkFocusLingerSeconds, 0);
}

TEST(CharacterStatusClock, StoneSkinWalksAtATenthOnTopOfASlow) {
  HeroRig r;
  const double natural = r.hero->naturalSpeed;
  r.hero->applyStoneSkin();
  EXPECT_DOUBLE_EQ(r.hero->walkSpeed, natural * 0.1);
  r.hero->applySlow(5, 0.85);
  EXPECT_DOUBLE_EQ(r.hero->walkSpeed, natural * 0.85 * 0.1);
  // The authority's pace keeps both.
  CharacterBridgePort(*r.hero).applyAuthoritativeNaturalWalkSpeed(40);
  EXPECT_DOUBLE_EQ(r.hero->walkSpeed, 40 * 0.85 * 0.1);
  r.hero->clearStoneSkin();
  EXPECT_DOUBLE_EQ(r.hero->walkSpeed, 40 * 0.85);
}

// ---- great light --------------------------------------------------------------------------

TEST(CharacterStatusClock, GreatLightDimsAtHalfTimeAndLeavesTheCappedPlainLight) {
  struct Case {
    std::optional<double> cap;
    double full, dimmed, after;
  };
  for (const Case c : {Case{std::nullopt, 9, 6.75, 4}, Case{6, 6, 6, 4}, Case{3, 3, 3, 3}}) {
    SCOPED_TRACE(c.cap.value_or(-1));
    HeroRig r;
    r.hero->setLightRadiusCap(c.cap);
    r.hero->applyGreatLight(300, 9);
    EXPECT_DOUBLE_EQ(r.hero->ownLight().radius, c.full);
    EXPECT_EQ(r.hero->ownLight().colour, 0xFFEBE1FFu);
    r.frames(149, 1);
    EXPECT_DOUBLE_EQ(r.hero->ownLight().radius, c.full);
    r.frames(1, 1);  // 150 s left: the second half
    EXPECT_DOUBLE_EQ(r.hero->ownLight().radius, c.dimmed);
    EXPECT_DOUBLE_EQ(r.hero->ownLight().boost, 0.75);
    r.frames(150, 1);
    EXPECT_EQ(r.hero->greatLightRemainingSeconds, 0);
    EXPECT_DOUBLE_EQ(r.hero->ownLight().radius, c.after);
    EXPECT_EQ(r.hero->ownLight().colour, 0xFFFFFFFFu);
  }
}

TEST(CharacterStatusClock, TheLightDiscFollowsRadiusAndGround) {
  HeroRig r;
  EXPECT_DOUBLE_EQ(r.hero->ownLight().innerStop, 0.28);
  r.hero->applyGreatLight(10, 8);
  EXPECT_DOUBLE_EQ(r.hero->ownLight().innerStop, 1.12 / 8);
  EXPECT_DOUBLE_EQ(r.hero->ownLight().strength, 1.0);
  r.hero->setBrightGround(true);
  EXPECT_DOUBLE_EQ(r.hero->ownLight().strength, 0.7);
  // The same cap again ends nothing; a new one ends great light.
  r.hero->setLightRadiusCap(std::nullopt);
  EXPECT_DOUBLE_EQ(r.hero->greatLightRemainingSeconds, 10);
  r.hero->setLightRadiusCap(12.0);
  EXPECT_EQ(r.hero->greatLightRemainingSeconds, 0);
  EXPECT_DOUBLE_EQ(r.hero->ownLight().radius, 4);
  EXPECT_DOUBLE_EQ(r.hero->ownLight().strength, 1.0);
}

// ---- reported statuses --------------------------------------------------------------------

TEST(CharacterStatusClock, ReportedStatusesClampAndCountDownThroughTheBridge) {
  HeroRig r;
  CharacterBridgePort port(*r.hero);
  port.applyCombatStatus(false, 25);
  EXPECT_DOUBLE_EQ(r.hero->combatStatusRemainingSeconds, 10);
  EXPECT_TRUE(r.hero->combatStatusShown);
  port.setFightStatusSeconds(5000);
  EXPECT_DOUBLE_EQ(r.hero->fightStatusRemainingSeconds, 900);
  port.setStunProtectionSeconds(std::nan(""));
  EXPECT_EQ(r.hero->stunProtectionRemainingSeconds, 0);
  port.setStunProtectionSeconds(40);
  EXPECT_DOUBLE_EQ(r.hero->stunProtectionRemainingSeconds, 30);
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
  for (const Case c : {Case{true, 2, 0}, Case{false, 0, 5}, Case{true, 3, -1}, Case{true, 1, std::nan("")}}) {
    HeroRig r;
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
  r.hero->raiseStunProtection(50);
  EXPECT_DOUBLE_EQ(r.hero->stunProtectionRemainingSeconds, 30);
}

// ---- timed gear ---------------------------------------------------------------------------

struct TimedRingCatalogue {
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
  r.hero->ports.notifyEquipmentUI = [&] { ++notified; };
  r.hero->equipment.slots[4] = ItemFactory::create(9101, false);
  r.hero->equipment.slots[5] = ItemFactory::create(9102, false);
  r.frames(300, 1);
  ASSERT_TRUE(r.hero->equipment.at(4));
  EXPECT_DOUBLE_EQ(*r.hero->equipment.at(4)->wearRemainingSeconds, 300);
  EXPECT_FALSE(r.hero->equipment.at(5)->wearRemainingSeconds);  // no clock on a plain ring
  // Time spent dead does not count.
  r.hero->beginDeath(nullptr);
  r.frames(1000, 1);
  r.hero->respawnAt(10, 10);
  EXPECT_DOUBLE_EQ(*r.hero->equipment.at(4)->wearRemainingSeconds, 300);
  const int64_t recomputes = r.hero->equipmentRecomputes();
  r.frames(299, 1);
  ASSERT_TRUE(r.hero->equipment.at(4));
  EXPECT_EQ(notified, 0);
  r.frames(1, 1);
  EXPECT_FALSE(r.hero->equipment.at(4));
  EXPECT_TRUE(r.hero->equipment.at(5));
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(r.hero->equipmentRecomputes(), recomputes + 1);
}

TEST(CharacterWear, WithASimulationTheClockRunsOutButTheRingStays) {
  TimedRingCatalogue cat;
  HeroRig r;
  r.hero->equipment.slots[4] = ItemFactory::create(9101, false);
  r.frames(700, 1);
  ASSERT_TRUE(r.hero->equipment.at(4));
  EXPECT_EQ(*r.hero->equipment.at(4)->wearRemainingSeconds, 0);
}

TEST(CharacterWear, APetFedInFullFirstTellsThePanelsAtNinetyNinePercent) {
  ItemImport::reset();
  HeroRig r;
  detach(r);
  int64_t notified = 0;
  r.hero->ports.notifyEquipmentUI = [&] { ++notified; };
  const items::PetSpec& spec = items::PetCatalog::all().front();
  ItemPtr pet = ItemFactory::create(spec.petItemId, false);
  ASSERT_TRUE(pet);
  r.hero->equipment.slots[Character::kPetSlot] = pet;
  r.hero->update(1);
  EXPECT_DOUBLE_EQ(*pet->wearRemainingSeconds, items::kPetFullSeconds - 1);
  EXPECT_EQ(notified, 0);  // ceil still gives 100 %
  r.hero->update(287);  // 28512 s left: 99 %
  EXPECT_EQ(notified, 1);
  const int64_t recomputes = r.hero->equipmentRecomputes();
  r.hero->update(items::kPetFullSeconds);
  EXPECT_EQ(*pet->wearRemainingSeconds, 0);
  EXPECT_EQ(r.hero->equipmentRecomputes(), recomputes + 1);  // it starved
  r.hero->update(1);
  EXPECT_EQ(r.hero->equipmentRecomputes(), recomputes + 1);
}

}  // namespace
