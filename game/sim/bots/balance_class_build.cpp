/*
 * Turns a class id and a stage's equipment group into the catalogue ids of a bot's gear. forClass
 * resolves the class, pickGear walks the gear groups downward and keeps the strongest entry for
 * each slot, and forClass then decides which find becomes the main weapon and how its family is
 * named. The small helpers hold the class rules: which weapon skills count, who gets a wand and
 * who is held to one or two hands. Nothing is kept between calls, so equal inputs over the same
 * catalogue give the same selection.
 */
#include "sim/bots/balance_class_build.h"

#include <algorithm>

#include "imports/item_balance.h"
#include "sim/items/gear_classes.h"
#include "sim/progression/combat_skills.h"
#include "sim/progression/hunter_class.h"

namespace vorthune {

namespace {

// Borrowed pointers into the catalogue; null means that no group offered anything for that slot.
struct Found {
  const ItemBalanceEntry* wand = nullptr;
  const ItemBalanceEntry* weapon = nullptr;
  const ItemBalanceEntry* armor = nullptr;
  const ItemBalanceEntry* ammo = nullptr;
};

bool favours(std::optional<HunterClass> c, CombatSkill skill) {
  if (!c) return false;
  const auto skills = hunter_class::favoredSkills(*c);
  return std::find(skills.begin(), skills.end(), skill) != skills.end();
}

// One favoured skill that is not a weapon skill is enough, so a class outside the mage role can
// get a wand too.
bool usesSpells(std::optional<HunterClass> c) {
  if (!c) return false;
  if (hunter_class::role(*c) == HunterClassRole::mage) return true;
  for (CombatSkill s : hunter_class::favoredSkills(*c))
    if (!combat_skill::isWeaponSkill(s)) return true;
  return false;
}

// The hand limits come before the class rules. A brawler is refused every weapon and an axeman is
// tied to the two axe families whatever skills it favours; an unknown class favours nothing and so
// gets no weapon.
bool weaponAllowed(std::optional<HunterClass> c, WeaponFamily family, bool twoHanded, bool twoHandOnly,
                   bool oneHandOnly) {
  if (twoHandOnly && !twoHanded) return false;
  if (oneHandOnly && twoHanded) return false;
  if (c == HunterClass::brawler) return false;
  if (c == HunterClass::axeman) return family == WeaponFamily::axe || family == WeaponFamily::axe2h;
  return favours(c, combat_skill::forWeaponFamily(family));
}

// Keeps the better of two candidates; the first in catalogue order wins ties.
void keepBest(const ItemBalanceEntry*& best, const ItemBalanceEntry& e, int64_t ItemBalanceEntry::* value) {
  if (!best || e.*value > best->*value) best = &e;
}

Found pickGear(std::optional<HunterClass> c, int64_t startGroup, bool allowUniques) {
  const ArmorSubclass wanted = items::ArmorEligibility::preferredSubclass(c);
  const bool twoHandOnly = c == HunterClass::swordsman;
  const bool oneHandOnly = c == HunterClass::stalker;
  const bool spells = usesSpells(c);
  Found out;
  const auto& catalogue = ItemBalanceData::byId();
  // Strength is compared only within one group: from start group 3, a weapon of damage 20 in group
  // 3 beats one of damage 25 in group 2.
  for (int64_t g = startGroup; g >= 1; --g) {
    Found here;
    for (const auto& [id, e] : catalogue) {
      if (e.group != g || (e.unique && !allowUniques)) continue;
      if (e.kind == ItemKind::weapon) {
        const auto family = items::WeaponFamilies::tryParse(e.weaponFamily);
        if (!family) continue;
        if (*family == WeaponFamily::wand) {
          if (spells) keepBest(here.wand, e, &ItemBalanceEntry::damage);
        } else if (weaponAllowed(c, *family, e.twoHanded, twoHandOnly, oneHandOnly)) {
          keepBest(here.weapon, e, &ItemBalanceEntry::damage);
        }
      } else if (e.kind == ItemKind::armor) {
        if (items::ArmorEligibility::subclassFromText(e.armorSubclass) == wanted)
          keepBest(here.armor, e, &ItemBalanceEntry::armor);
      }
    }
    // A higher group's find stays; a lower one fills only what is empty.
    if (!out.wand) out.wand = here.wand;
    if (!out.weapon) out.weapon = here.weapon;
    if (!out.armor) out.armor = here.armor;
    if (!out.ammo) out.ammo = here.ammo;
  }
  // Ammunition carries no gear group in the catalogue: the best of all of it.
  for (const auto& [id, e] : catalogue)
    if (e.kind == ItemKind::ammo && (!e.unique || allowUniques)) keepBest(out.ammo, e, &ItemBalanceEntry::damage);
  if (twoHandOnly && !out.weapon) {
    // A swordsman without a two-handed weapon takes the best of any hand.
    for (int64_t g = startGroup; g >= 1 && !out.weapon; --g) {
      for (const auto& [id, e] : catalogue) {
        if (e.group != g || (e.unique && !allowUniques) || e.kind != ItemKind::weapon) continue;
        const auto family = items::WeaponFamilies::tryParse(e.weaponFamily);
        if (!family || *family == WeaponFamily::wand || !favours(c, combat_skill::forWeaponFamily(*family))) continue;
        // The loop looks at out.weapon only between groups, so the whole group is compared before
        // the search ends.
        keepBest(out.weapon, e, &ItemBalanceEntry::damage);
      }
    }
  }
  return out;
}

std::optional<int64_t> idOf(const ItemBalanceEntry* e) { return e ? std::optional<int64_t>(e->id) : std::nullopt; }

}  // namespace

ClassBuildSelection BalanceClassBuild::forClass(bool allowUniques, std::string_view classId,
                                                const BalanceStage& stage) {
  const std::optional<HunterClass> c = hunter_class::fromId(classId);
  const Found f = pickGear(c, stage.equipmentGroup, allowUniques);
  ClassBuildSelection s;
  s.wandClassId = idOf(f.wand);
  s.armorClassId = idOf(f.armor);
  s.ammoClassId = idOf(f.ammo);
  // The family name is fixed for this class whatever the search found, and the early return skips
  // the wand and off-hand choices below.
  if (c == HunterClass::swordsman) {
    s.weaponFamilyName = "sword";
    s.mainWeaponClassId = idOf(f.weapon);
    return s;
  }
  s.fightsBareHanded = c == HunterClass::brawler && !f.weapon;
  // A spell user without a wand falls back to the weapon. A vampire leads with its weapon even
  // when a wand was found; the wand id is still reported.
  const ItemBalanceEntry* main =
      usesSpells(c) && f.wand && c != HunterClass::vampire ? f.wand : f.weapon;
  s.mainWeaponClassId = idOf(main);
  if (main && main->weaponFamily)
    s.weaponFamilyName = *main->weaponFamily;
  else if (s.fightsBareHanded)
    s.weaponFamilyName = "unarmed";
  // Both hands get the same entry. The hand test is repeated because a wand never passes through
  // weaponAllowed.
  if (c == HunterClass::stalker && main && !main->twoHanded) s.offHandClassId = main->id;
  return s;
}

}  // namespace vorthune
