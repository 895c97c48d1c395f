/*
 * Checks how an attack intent loses what a client may not decide. Sanitizing resets the claimed
 * kind, element, penetration and spell to plain melee values; resolving then takes the kind and
 * element from the weapon the actor wears. Only a caller that passes the trust flag keeps its
 * spell.
 */
#include "combat_fixture.h"

#include "sim/protocol/intent_policy.h"

using namespace vorthune;
using namespace vorthune::combat_test;

namespace {

using CombatIntentTest = CombatWorld;

TEST_F(CombatIntentTest, ClientIntentsAreRebuilt) {
  AttackEntityIntent i;
  i.actorId = "a";
  i.entityId = 1000;
  i.attackKind = "spell";
  i.spellId = 9002;
  i.element = "fire";
  i.armorPenetration = 100;
  i.weaponFamily = "wand";
  // The claims above would each make the hit stronger or different, so all of them must be gone
  // afterwards.
  const AttackEntityIntent s = CombatIntentAuthority::sanitizeClientAttackEntity(i);
  EXPECT_EQ(s.attackKind, "melee");
  EXPECT_EQ(s.element, "physical");
  EXPECT_EQ(s.armorPenetration, 0);
  EXPECT_FALSE(s.spellId);
  EXPECT_FALSE(s.weaponFamily);
}

TEST_F(CombatIntentTest, TheWeaponDecidesKindAndElement) {
  struct Case {
    std::vector<std::pair<int64_t, int64_t>> slots;  // slot, class
    std::string requested;
    std::string kind;
    std::string element;
  } cases[] = {
      {{{1, kSword}}, "ranged", "melee", "physical"},
      {{{1, kSword}}, "melee_left", "melee_left", "physical"},
      {{{3, kBow}}, "melee", "ranged", "physical"},
      {{{1, kFreeWand}}, "wand", "melee", "physical"},  // no mana a shot: a melee weapon
      {{{1, kWand}, {3, kFireWand}}, "melee", "wand", "fire"},
      {{}, "wand", "melee", "physical"},
  };
  for (const Case& c : cases) {
    // A new actor for each row, so that no weapon from the row before decides the result.
    w.removeActor("a");
    player("a", 1, 1);
    auto a = [this] { return &actor("a"); };
    for (auto [slot, cls] : c.slots) equip(*a(), slot, cls);
    AttackEntityIntent i;
    i.actorId = "a";
    i.attackKind = c.requested;
    // No row expects "death", which shows that the requested element never wins. With two wands,
    // the one in slot 3 supplies the fire.
    i.element = "death";
    const AttackEntityIntent r = CombatIntentAuthority::resolveAttackEntity(i, false, &w);
    EXPECT_EQ(r.attackKind, c.kind) << c.requested;
    EXPECT_EQ(r.element, c.element) << c.requested;
  }
  // An instance's own element overrides the catalogue's; a name that names no element is physical.
  HeadlessActor& a = *w.actorState("a");
  // The last row left the actor without gear, so this wand is the only weapon. Its catalogue
  // element is physical and the request says fire; "ice" can only come from the instance.
  equip(a, 1, kWand);
  a.equipment[1].attackElement = "ice";
  EXPECT_EQ(CombatIntentAuthority::authoritativeWeaponElement("a", "wand", "fire", false, &w), "ice");
  a.equipment[1].attackElement = "nonsense";
  EXPECT_EQ(CombatIntentAuthority::authoritativeWeaponElement("a", "wand", "fire", false, &w), "physical");
  // Trusted spell hits keep their spell and take its element.
  AttackActorIntent spell;
  spell.actorId = "a";
  spell.attackKind = "spell";
  spell.spellId = 9002;
  const AttackActorIntent r = CombatIntentAuthority::resolveAttackActor(spell, &w, true);
  EXPECT_EQ(r.attackKind, "spell");
  EXPECT_EQ(r.spellId, 9002);
  // The same intent without the flag loses its spell, so leaving the argument out is the strict
  // choice.
  EXPECT_EQ(CombatIntentAuthority::resolveAttackActor(spell, &w).spellId, std::nullopt);
}

}  // namespace
