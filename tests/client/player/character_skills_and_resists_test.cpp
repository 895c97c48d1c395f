// The hero's own numbers in a world it settles itself: the combat skills it
// trains by hits dealt and taken, the element resistances that the skills,
// the necklace and rings, the forge's rites and perseverance give, and the
// class passive lines of the character panel.
#include <gtest/gtest.h>

#include "client/spells/spell_ui_recorder.h"
#include "client/player/hero_rig.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/game/player/character_bridge_port.h"
#include "components/game/player/character_spells.h"
#include "imports/item_balance.h"
#include "sim/forge/forge_rites_recorder.h"
#include "sim/forge/rite_gear.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/progression/combat_skills.h"

using namespace vorthune;
using namespace vorthune::hero_test;

namespace character_skills_resists_test {

// Builds a fresh hero for each case, sets its skills, gear or points by writing the fields
// directly, then reads back resistances, proficiencies, training XP or panel lines. A hero whose
// world has no clientRuntime settles training itself; a plain HeroRig keeps the runtime and serves
// as the counterpart that must not train. Derived numbers follow a direct write only after a
// recompute, so most cases call onEquipmentChange or applyElementProgress before they read. The
// item and balance tables are shared by the whole process, which is why small guards fill them in
// a constructor and empty them in a destructor, and must outlive the heroes that use them.
struct DetachedHero : HeroRig {
  DetachedHero() : HeroRig(10, 10) { f.world->clientRuntime = nullptr; }
};

// One row of the item balance table for the length of a test.
struct BalanceRow {
  // The destructor erases the row and does not put back an earlier one, so the id must be one that
  // nothing else relies on.
  explicit BalanceRow(int64_t classId, double elementResistancePercent) : id(classId) {
    ItemBalanceEntry e;
    e.id = id;
    e.elementResistancePercent = elementResistancePercent;
    ItemBalanceData::byId().set(id, std::move(e));
  }
  ~BalanceRow() { ItemBalanceData::byId().erase(id); }
  int64_t id;
};

// A few catalogue items for the length of a test.
struct Catalogue {
  // Both ends reset the whole import, not just these items, so two catalogues must not overlap:
  // the second would drop the first one's items. The ids are passed beside the JSON because the
  // destructor erases balance rows by id.
  Catalogue(std::string json, std::vector<int64_t> classIds) : ids(std::move(classIds)) {
    ItemImport::reset();
    ItemImport::ingestJsonString(json, false);
  }
  ~Catalogue() {
    ItemImport::reset();
    for (int64_t id : ids) ItemBalanceData::byId().erase(id);
  }
  std::vector<int64_t> ids;
};

// Makes the weapon directly instead of through ItemFactory, so a case can choose options such as
// twoHanded or usesAmmo. The weapon family is not among what is passed here; the tests give it in
// the catalogue entry with the same classId.
std::shared_ptr<Weapon> weaponOf(int64_t classId, Weapon::Options o) {
  return std::make_shared<Weapon>(classId, 10, false, engine::e2d::Vector2{}, SpriteBytes{}, o);
}

// Physical is left out on purpose: the bonuses below must raise these six and leave it alone, so
// it is checked separately.
constexpr DamageElement kElements[] = {DamageElement::blood,     DamageElement::fire,  DamageElement::ice,
                                       DamageElement::lightning, DamageElement::earth, DamageElement::death};

// Every element skill at one level: each resistance is 0.3 % a level.
ElementProgression elementsAt(int64_t level) {
  ElementProgression p;
  // Only the six element skills are set. The weapon skills and bareHanded keep their defaults, so
  // a test that wants physical resistance has to set bareHanded itself.
  for (CombatSkill s : {CombatSkill::blood, CombatSkill::fire, CombatSkill::ice, CombatSkill::lightning,
                        CombatSkill::earth, CombatSkill::death})
    p.setLevel(s, level);
  return p;
}

// ---- resistances ------------------------------------------------------------------------------

TEST(CharacterResistances, SkillsRingsNecklaceAndTheCapOfSeventyFive) {
  constexpr int64_t kRing = 990101, kNecklace = 990102;
  BalanceRow ring(kRing, 10), necklace(kNecklace, 3);
  struct Case {
    const char* what;
    int64_t skillLevel;  // 234: 70.2 %
    bool twoRings, forgedRing, withNecklace;
    double each;
  };
  // Shares add up before the cap: 70.2 + 10 + 10 is 90.2 and reads 75, while 30 + 10 + 10 stays at
  // 50 and 30 + 3 gives 33.
  const Case cases[] = {
      {"the skills alone", 100, false, false, false, 30},
      {"two rings of 10 over 70.2 stop at 75", 234, true, false, false, 75},
      {"two rings of 10 over 30", 100, true, false, false, 50},
      {"a forged ring adds nothing here", 100, false, true, false, 30},
      {"the necklace counts too", 100, false, false, true, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DetachedHero r;
    r.hero->elementProgress = elementsAt(c.skillLevel);
    r.hero->elementProgress.setLevel(CombatSkill::bareHanded, 50);  // 15 % physical
    if (c.twoRings) {
      r.hero->equipment.slots[4] = ItemFactory::create(kRing, false);
      r.hero->equipment.slots[5] = ItemFactory::create(kRing, false);
    }
    if (c.forgedRing) {
      r.hero->equipment.slots[4] = ItemFactory::create(kRing, false);
      // Even empty craft data marks the ring as forged, and the 10 % of its balance row then no
      // longer counts: 30 is expected, not 40.
      r.hero->equipment.slots[4]->setCraft(items::CraftedItemData{});
    }
    if (c.withNecklace) r.hero->equipment.slots[0] = ItemFactory::create(kNecklace, false);
    // Slots and skills were written straight into the fields, so this call is what brings the
    // hero's numbers up to date.
    r.hero->onEquipmentChange();
    for (DamageElement e : kElements) EXPECT_NEAR(r.hero->resistancePercentFor(e), c.each, 1e-9);
    EXPECT_NEAR(r.hero->resistancePercentFor(DamageElement::physical), 15, 1e-9) << "the physical one never rises";
    // Proficiency is 5 a level and knows nothing of the cap on resistance: level 234 gives 1170
    // although the resistance stops at 75.
    EXPECT_EQ(r.hero->proficiencyFor(DamageElement::fire), 5 * c.skillLevel);
    EXPECT_EQ(r.hero->proficiencyFor(DamageElement::physical), 250) << "bare hands at level 50";
  }
}

TEST(CharacterResistances, PerseveranceAddsTheTreesShareOnlyWhileItRuns) {
  DetachedHero r;
  r.hero->hunterClassId = "brawler";
  r.hero->skillPoints = SkillPointMap{{"tempered_1", 1}, {"tempered_2", 1}};  // 3 + 2
  r.hero->elementProgress = elementsAt(100);
  // Handing the hero its own skills makes it recompute after the direct write above.
  r.hero->applyElementProgress(r.hero->elementProgress);
  EXPECT_NEAR(r.hero->resistancePercentFor(DamageElement::fire), 30, 1e-9);
  r.hero->maxMana = r.hero->mana = 100;
  r.hero->applyPerseverance();
  // 30 from the skills plus 3 and 2 from the two nodes. Physical stays at 0, as no bareHanded
  // level was set.
  for (DamageElement e : kElements) EXPECT_NEAR(r.hero->resistancePercentFor(e), 35, 1e-9);
  EXPECT_NEAR(r.hero->resistancePercentFor(DamageElement::physical), 0, 1e-9);
  r.hero->clearPerseverance();
  EXPECT_NEAR(r.hero->resistancePercentFor(DamageElement::ice), 30, 1e-9);

  // Without the tree's nodes perseverance adds nothing.
  DetachedHero bare;
  bare.hero->hunterClassId = "brawler";
  bare.hero->maxMana = bare.hero->mana = 100;
  bare.hero->applyPerseverance();
  EXPECT_NEAR(bare.hero->resistancePercentFor(DamageElement::ice), 0, 1e-9);
}

// A ring forged with the warden's seal (+10 % to every element); the
// Colossus share is the forge's, through its port.
TEST(CharacterResistances, TheForgesShareComesThroughItsPortAndIsNeutralWithout) {
  // No balance row is set up for this id, so whatever the ring gives has to come from its craft;
  // the last hero of the test shows that the bare class gives nothing.
  constexpr int64_t kWardRing = 990111;
  const rite_gear::RiteGear recipes;
  const auto wardRing = [] {
    ItemPtr ring = ItemFactory::create(kWardRing, false);
    ring->setCraft(
        items::CraftedItemData{"Warded", {rite_gear::RiteGear::recipeOf("wardensSeal")}, 0, 100, 0, std::nullopt});
    return ring;
  };
  BuildForgePort forge;
  ForgeRitesRecorder rites;
  // The port holds the recorder by address. Both are declared outside the loop, so they outlive
  // each Scope that puts the port in force.
  forge.rites = &rites;
  struct Case {
    const char* what;
    bool colossus;
    double each;
  } cases[] = {
      {"the ring's elemental resistance rite", false, 40},
      // Two percent a thousand hit points: 150 give 0.3.
      {"and the Colossus for the new maximum", true, 40.3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The recorder is shared by the cases, so the callback is cleared first and no case inherits
    // the one before it.
    rites.give.colossusPercent = nullptr;
    if (c.colossus)
      rites.give.colossusPercent = [](const std::vector<const UniqueWeaponAbility*>&, int64_t maxHp) {
        // 2.0 * 150 / 1000 is 0.3; in whole numbers the division would give 0.
        return 2.0 * double(maxHp) / 1000;
      };
    // Declared before the hero, so the port is in force when the hero is built and until it is
    // destroyed.
    BuildForgePort::Scope scope(forge);
    DetachedHero r;
    r.hero->elementProgress = elementsAt(100);
    r.hero->equipment.slots[4] = wardRing();
    r.hero->onEquipmentChange();
    // The 0.3 expected below holds only for this maximum, so the test stops here if it differs.
    ASSERT_EQ(r.hero->maxHitPoints, 150);
    for (DamageElement e : kElements) EXPECT_NEAR(r.hero->resistancePercentFor(e), c.each, 1e-9);
  }
  // No forge in force: no Colossus, the ring's own rite still counts.
  DetachedHero plain;
  plain.hero->elementProgress = elementsAt(100);
  plain.hero->equipment.slots[4] = wardRing();
  plain.hero->onEquipmentChange();
  EXPECT_NEAR(plain.hero->resistancePercentFor(DamageElement::fire), 40, 1e-9);
  // An unforged ring of the same class brings nothing.
  DetachedHero bare;
  bare.hero->elementProgress = elementsAt(100);
  bare.hero->equipment.slots[4] = ItemFactory::create(kWardRing, false);
  bare.hero->onEquipmentChange();
  EXPECT_NEAR(bare.hero->resistancePercentFor(DamageElement::fire), 30, 1e-9);
}

TEST(CharacterResistances, AResistanceAndWornArmourTakeTheirShareOfAHit) {
  Catalogue plate(R"({"items":[{"id":990121,"name":"Plate","kind":"armor","armor":20,"armorSubclass":"heavy"}]})",
                  {990121});
  auto taken = [](bool armour, ElementProgression skills, DamageElement element) {
    DetachedHero r;
    // Enough hit points that a hit of 100 cannot kill, so the result is not cut short by the
    // hero's remaining health.
    r.hero->maxHitPoints = r.hero->hitPoints = 1000;
    if (armour) r.hero->equipment.slots[2] = ItemFactory::create(990121, false);
    // Comes after the slot is filled, so that this one recompute takes in the plate as well as the
    // skills.
    r.hero->applyElementProgress(skills);
    return r.hero->receiveDamage(100, nullptr, element);
  };
  EXPECT_EQ(taken(false, {}, DamageElement::physical), 100);
  // Only asks for less than 100, so the exact share that armour takes is not pinned here.
  EXPECT_LT(taken(true, {}, DamageElement::physical), 100) << "the plate reaches the hero's defence";
  EXPECT_EQ(taken(false, elementsAt(100), DamageElement::fire), 70) << "30 % fire resistance";
  EXPECT_EQ(taken(false, elementsAt(100), DamageElement::physical), 100);
}

// ---- combat skills ----------------------------------------------------------------------------

TEST(CharacterCombatSkills, HitsTakenTrainTheHeldWeaponsSkill) {
  Catalogue sword(R"({"items":[{"id":990131,"name":"Sword","kind":"weapon","damage":5,"weaponFamily":"sword"}]})",
                  {990131});
  struct Case {
    const char* what;
    const char* hunterClass;
    bool sword;
    DamageElement element;
    int64_t worldRate;
    CombatSkill skill;
    int64_t xp;
  };
  // A hit taken is worth 250 XP, and the factors multiply it: a world rate of 2 gives 500, the
  // swordsman's 25 gives 6250.
  const Case cases[] = {
      {"bare hands, no class", nullptr, false, DamageElement::physical, 1, CombatSkill::bareHanded, 250},
      {"the world's rate multiplies", nullptr, false, DamageElement::physical, 2, CombatSkill::bareHanded, 500},
      {"a sword trains the sword", nullptr, true, DamageElement::physical, 1, CombatSkill::sword, 250},
      {"a swordsman trains it 25 times faster", "swordsman", true, DamageElement::physical, 1, CombatSkill::sword,
       6250},
      {"fire trains nothing when taken", nullptr, false, DamageElement::fire, 1, CombatSkill::fire, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DetachedHero r;
    if (c.hunterClass) r.hero->hunterClassId = c.hunterClass;
    if (c.sword) r.hero->equipment.slots[1] = weaponOf(990131, {});
    r.hero->worldXpRate = c.worldRate;
    r.hero->maxHitPoints = r.hero->hitPoints = 1000;
    // The hit must really land, or the fire row's expected 0 XP would prove nothing.
    ASSERT_GT(r.hero->receiveDamage(10, nullptr, c.element), 0);
    EXPECT_EQ(r.hero->elementProgress.xpOf(c.skill), c.xp);
  }
  // A hit the mana pays in full, one the simulation settles and one on a
  // dead hero train nothing.
  DetachedHero shielded;
  shielded.hero->maxMana = shielded.hero->mana = 100;
  shielded.hero->applyMagicShield();
  shielded.hero->receiveDamage(10, nullptr, DamageElement::physical);
  // Compares the whole progress, so XP that strayed into some other skill would show too.
  EXPECT_EQ(shielded.hero->elementProgress, ElementProgression{});
  // A plain HeroRig keeps its clientRuntime, which makes this the hero whose hits the simulation
  // settles.
  HeroRig simulated;
  simulated.hero->receiveDamage(10, nullptr, DamageElement::physical);
  EXPECT_EQ(simulated.hero->elementProgress, ElementProgression{});
}

TEST(CharacterCombatSkills, HitsDealtTrainTheirSkillTwiceForATwoHander) {
  struct Case {
    const char* what;
    std::optional<Weapon::Options> weapon;
    const char* family;
    DamageElement element;
    CombatSkill skill;
    int64_t xp;
  };
  Weapon::Options twoHanded, bow, wand;
  twoHanded.twoHanded = true;
  bow.twoHanded = bow.usesAmmo = true;
  wand.twoHanded = true;
  wand.attackElement = DamageElement::fire;
  wand.manaPerShot = 2;
  // A hit dealt is worth 250 XP. It counts twice only for the two-handed sword's physical hit: the
  // bow is two-handed but uses ammo, and fire hits train fire once whatever is held.
  const Case cases[] = {
      {"bare hands", std::nullopt, nullptr, DamageElement::physical, CombatSkill::bareHanded, 250},
      {"a two-handed sword: two hits", twoHanded, "sword2h", DamageElement::physical, CombatSkill::sword, 500},
      {"a bow: one", bow, "distance", DamageElement::physical, CombatSkill::distance, 250},
      {"a wand's fire: one, in fire", wand, "wand", DamageElement::fire, CombatSkill::fire, 250},
      {"a two-hander's fire hit: one", twoHanded, "sword2h", DamageElement::fire, CombatSkill::fire, 250},
  };
  for (bool detached : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (detached ? " detached" : " simulated"));
      // Rebuilt for each case because the same id takes a different family each time; bare hands
      // get an empty catalogue.
      Catalogue held(c.family ? std::string(R"({"items":[{"id":990141,"name":"W","kind":"weapon","damage":5,)") +
                                    R"("weaponFamily":")" + c.family + R"("}]})"
                              : std::string(R"({"items":[]})"),
                     {990141});
      HeroRig r;
      if (detached) r.f.world->clientRuntime = nullptr;
      if (c.weapon) r.hero->equipment.slots[1] = weaponOf(990141, *c.weapon);
      // Like the hits of 10 taken in the test above, this hit of 40 gives 250 XP for one count, so
      // the amount of damage does not scale it.
      r.hero->onDealtDamage(40, c.element);
      // With the runtime in place the hero must leave the training alone, so the same hit is
      // expected to give 0.
      EXPECT_EQ(r.hero->elementProgress.xpOf(c.skill), detached ? c.xp : 0);
    }
  }
}

TEST(CharacterCombatSkills, ANewSkillLevelRecomputesAndTellsThePanels) {
  DetachedHero r;
  int64_t told = 0;
  r.world.on.notifyEquipmentUI = [&] { ++told; };
  // Starts 100 XP short of level 1, so a single hit worth 250 crosses the threshold and ends 150
  // into the level.
  r.hero->elementProgress.setXp(CombatSkill::fire, ElementProgression::totalXpForLevel(1) - 100);
  r.hero->onEquipmentChange();
  EXPECT_EQ(r.hero->proficiencyFor(DamageElement::fire), 0);
  // Drops any notice the recompute above caused, so the count of 1 further down belongs to the new
  // level alone.
  told = 0;
  const int64_t recomputes = r.hero->equipmentRecomputes();
  r.hero->grantCombatSkillXp(CombatSkill::fire, 0);
  EXPECT_EQ(r.hero->equipmentRecomputes(), recomputes) << "no hits: nothing";
  r.hero->grantCombatSkillXp(CombatSkill::fire);
  EXPECT_EQ(r.hero->elementProgress.levelOf(CombatSkill::fire), 1);
  EXPECT_EQ(r.hero->proficiencyFor(DamageElement::fire), 5);
  EXPECT_NEAR(r.hero->resistancePercentFor(DamageElement::fire), 0.3, 1e-9);
  EXPECT_EQ(told, 1);
  // A second 250 stays inside level 1, so the count of recomputes must still be just one above the
  // start.
  r.hero->grantCombatSkillXp(CombatSkill::fire);
  EXPECT_EQ(r.hero->equipmentRecomputes(), recomputes + 1) << "within a level no recompute";

  // A huge multiplier saturates instead of wrapping.
  r.hero->elementProgress = {};
  r.hero->worldXpRate = 10;
  // At 250 XP a hit and a rate of 10 the product is about 25 times the largest int64_t. A wrapped
  // result could be negative, which the check for a positive value would catch.
  r.hero->grantCombatSkillXp(CombatSkill::ice, std::numeric_limits<int64_t>::max() / 100);
  EXPECT_GT(r.hero->elementProgress.xpOf(CombatSkill::ice), 0);
}

TEST(CharacterCombatSkills, TheSimulationsAndTheSavesSkillsReachTheHero) {
  HeroRig r;
  CharacterBridgePort port(*r.hero);
  ElementProgression skills = elementsAt(10);
  // Skills arrive as JSON and must come out equal after the round trip. No onEquipmentChange
  // follows, so applying them has to refresh the resistance by itself: level 10 gives 3.
  port.applyElementProgress(skills.toJson());
  EXPECT_EQ(r.hero->elementProgress, skills);
  EXPECT_NEAR(r.hero->resistancePercentFor(DamageElement::death), 3, 1e-9);
}

// ---- passive lines ----------------------------------------------------------------------------

TEST(CharacterPassiveLines, TheClassesPassivesInThePanelsOrder) {
  struct Case {
    const char* what;
    const char* hunterClass;
    SkillPointMap points;
    std::vector<std::string> lines;
  };
  // Whole lists are compared, so the order counts and an extra line fails. Points without a class
  // give no lines, and neither does a class without points.
  const Case cases[] = {
      {"no class", nullptr, {{"sidestep", 1}}, {}},
      {"a class without points", "archer", {}, {}},
      {"the archer's trunk",
       "archer",
       {{"sidestep", 1}, {"light_feet", 1}, {"steady_nerves", 1}},
       {"28% chance to fully negate incoming hits", "30% movement speed", "50% stun duration reduction"}},
      {"the brawler's thorns and valor",
       "brawler",
       {{"briar_skin", 1}, {"valor", 1}},
       {"34% thorns \u2014 reflect damage to attackers",
        "Valor: +0.4% damage reduction per 1% HP missing (up to +40%)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool detached : {true, false}) {
      HeroRig r;
      if (detached) r.f.world->clientRuntime = nullptr;
      if (c.hunterClass) r.hero->hunterClassId = c.hunterClass;
      // No recompute follows, so the lines must come from the class and points as they stand, the
      // same with or without a runtime.
      r.hero->skillPoints = c.points;
      EXPECT_EQ(r.hero->passiveAbilityDescriptions(), c.lines) << (detached ? "detached" : "simulated");
    }
  }
}

TEST(CharacterPassiveLines, TheSpellCooldownCutReachesTheLinesAndTheCastRoad) {
  HeroRig r;
  r.hero->hunterClassId = "stalker";
  r.hero->skillPoints = SkillPointMap{{"shadow_arts", 1}};  // 50 % shorter cooldowns
  EXPECT_NEAR(r.hero->spellCooldownReductionPercentFor(), 50, 1e-9);
  SpellUiRecorder ui;
  CharacterSpells spells(*r.hero, ui);
  // Read through the SpellCaster interface, so the check covers the value a caller holding only
  // that type gets, not just the hero's own method.
  const SpellCaster& caster = spells;
  EXPECT_NEAR(caster.spellCooldownReductionPercentFor(false), 50, 1e-9);
  const auto lines = r.hero->passiveAbilityDescriptions();
  // Searches for this one line, so other passives in the list do not affect the result.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "50% spell cooldown reduction"), lines.end());
}

}  // namespace character_skills_resists_test
