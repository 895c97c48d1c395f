/*
 * Sorts gear into families, weight classes and slots, and fills in what a catalogue entry leaves
 * out. Weapon families come from an explicit word first and from the item's name last, with the
 * two-handed flag choosing between the one- and two-handed forms of axes and swords. The
 * two-handed, ring and forge helpers look the class up in the item catalogue and fall back to a
 * neutral answer for an unknown id. The sheet helpers work on an entry passed in: a stored cell
 * wins over one computed from the id, and the later yes/no answers build on that cell. No state is
 * kept between calls.
 */
#include "sim/items/gear_classes.h"

#include <algorithm>

#include <cctype>
#include <string>

#include "imports/catalog_json.h"

namespace vorthune::items {
namespace {
std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters because tolower is undefined for a negative char, which a non-ASCII byte can
  // be.
  for (auto& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
bool has(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }
}  // namespace

// " Two-Handed_Sword " becomes "twohandedsword" and gives sword2h. A missing, blank or unlisted
// word gives no family, so the caller can tell it from bare hands, which is a family of its own.
std::optional<WeaponFamily> WeaponFamilies::tryParse(std::optional<std::string_view> word) {
  if (!word || word->empty()) return std::nullopt;
  std::string k;
  for (char c : lower(std::string(codec::trimWhiteSpace(*word)))) {
    if (c != '-' && c != '_') k += c;
  }
  static const std::pair<std::string_view, WeaponFamily> words[] = {
      {"barehanded", WeaponFamily::bareHanded}, {"barehand", WeaponFamily::bareHanded},
      {"fist", WeaponFamily::bareHanded},       {"fists", WeaponFamily::bareHanded},
      {"unarmed", WeaponFamily::bareHanded},    {"dagger", WeaponFamily::dagger},
      {"daggers", WeaponFamily::dagger},        {"sword", WeaponFamily::sword},
      {"swords", WeaponFamily::sword},          {"sword1h", WeaponFamily::sword},
      {"sword2h", WeaponFamily::sword2h},       {"twohandedsword", WeaponFamily::sword2h},
      {"twohandedswords", WeaponFamily::sword2h}, {"axe", WeaponFamily::axe},
      {"axes", WeaponFamily::axe},              {"axe1h", WeaponFamily::axe},
      {"axe2h", WeaponFamily::axe2h},           {"twohandedaxe", WeaponFamily::axe2h},
      {"twohandedaxes", WeaponFamily::axe2h},   {"club", WeaponFamily::club},
      {"clubs", WeaponFamily::club},            {"mace", WeaponFamily::club},
      {"hammer", WeaponFamily::club},           {"staff", WeaponFamily::club},
      {"staffs", WeaponFamily::club},           {"staves", WeaponFamily::club},
      {"wand", WeaponFamily::wand},             {"wands", WeaponFamily::wand},
      {"distance", WeaponFamily::distance},     {"bow", WeaponFamily::distance},
      {"bows", WeaponFamily::distance}};
  for (const auto& [w, f] : words) {
    if (w == k) return f;
  }
  return std::nullopt;
}

// The flag overrules the word: "sword2h" on an entry that is not two-handed ends up as sword.
// Families other than axe and sword have a single form and pass through.
WeaponFamily WeaponFamilies::applyHandedness(WeaponFamily f, bool twoHanded) {
  if (f == WeaponFamily::axe || f == WeaponFamily::axe2h) return twoHanded ? WeaponFamily::axe2h : WeaponFamily::axe;
  if (f == WeaponFamily::sword || f == WeaponFamily::sword2h)
    return twoHanded ? WeaponFamily::sword2h : WeaponFamily::sword;
  return f;
}

// The first match decides, so the order of the tests is part of the rule. An explicit word that
// tryParse does not know is ignored rather than refused, and the search goes on with ammunition
// and the name.
std::optional<WeaponFamily> WeaponFamilies::resolve(std::string_view itemName, bool twoHanded, bool usesAmmo,
                                                    std::optional<std::string_view> explicitFamily) {
  if (auto f = tryParse(explicitFamily)) return applyHandedness(*f, twoHanded);
  if (usesAmmo) return WeaponFamily::distance;
  std::string n = lower(itemName);
  if (has(n, "dagger")) return WeaponFamily::dagger;
  if (has(n, "wand")) return WeaponFamily::wand;
  if (has(n, "staff") || has(n, "club") || has(n, "mace") || has(n, "hammer") || has(n, "morning star"))
    return WeaponFamily::club;
  // The words "battle axe" alone make the weapon two-handed here, even when the flag says
  // otherwise.
  if (has(n, "axe")) return (twoHanded || has(n, "battle axe")) ? WeaponFamily::axe2h : WeaponFamily::axe;
  if (has(n, "sword") || has(n, "blade")) return twoHanded ? WeaponFamily::sword2h : WeaponFamily::sword;
  // Tested last because these are plain substring searches: "Sword of the Rainbow" contains "bow"
  // too, but has already left as a sword.
  if (has(n, "bow")) return WeaponFamily::distance;
  return std::nullopt;
}

// A missing class is treated as none, which may wear light gear only. The lists are not
// cumulative: a swordsman passes for armor and heavy but not for light.
bool ArmorEligibility::hunterClassCanWear(std::optional<HunterClass> hc, ArmorSubclass subclass) {
  HunterClass c = hc.value_or(HunterClass::none);
  using H = HunterClass;
  switch (subclass) {
    case ArmorSubclass::light:
      return c == H::none || c == H::fireMage || c == H::iceMage || c == H::deathMage || c == H::natureMage ||
             c == H::energyMage || c == H::necromancer;
    case ArmorSubclass::armor:
      return c == H::archer || c == H::stalker || c == H::vampire || c == H::brawler || c == H::swordsman ||
             c == H::axeman;
    case ArmorSubclass::heavy:
      return c == H::brawler || c == H::swordsman || c == H::axeman;
  }
  return false;
}

// Asks from heavy downwards, so a brawler, who passes for both armor and heavy, gets heavy, and an
// archer gets armor. Light is the fallback and is returned without asking whether the class may
// wear it.
ArmorSubclass ArmorEligibility::preferredSubclass(std::optional<HunterClass> hc) {
  if (hunterClassCanWear(hc, ArmorSubclass::heavy)) return ArmorSubclass::heavy;
  if (hunterClassCanWear(hc, ArmorSubclass::armor)) return ArmorSubclass::armor;
  return ArmorSubclass::light;
}

bool ArmorSubclassRules::canWear(std::optional<std::string_view> hunterClassId, ArmorSubclass subclass) {
  return ArmorEligibility::hunterClassCanWear(hunter_class::fromId(hunterClassId), subclass);
}

std::optional<ArmorSubclass> ArmorEligibility::subclassFromText(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return armorSubclassFromName(*text);
}

// Checks the kind alone: both hand slots take any weapon, and two-handedness or armour weight has
// to be checked elsewhere. A slot outside 0 to 11 accepts nothing.
bool GearSlots::acceptsKind(int64_t slot, ItemKind kind) {
  switch (slot) {
    case 0: return kind == ItemKind::necklace;
    case 1:
    case 3: return kind == ItemKind::weapon;
    case 2: return kind == ItemKind::armor;
    case 4:
    case 5: return kind == ItemKind::ring;
    case 6: return kind == ItemKind::ammo;
    case 7: return kind == ItemKind::pet;
    case 8: return kind == ItemKind::helmet;
    case 9: return kind == ItemKind::trousers;
    case 10: return kind == ItemKind::boots;
    case 11: return kind == ItemKind::wings;
    default: return false;
  }
}

// An unknown class and an item that is not a weapon both count as not two-handed, so multiplierFor
// gives 1 for them and forgeCost leaves the cost as it was.
bool TwoHandedWeapons::isTwoHanded(int64_t classId) {
  const auto* e = ItemBalanceData::entryFor(classId);
  return e && e->kind == ItemKind::weapon && e->twoHanded;
}
int64_t TwoHandedWeapons::multiplierFor(int64_t classId) { return isTwoHanded(classId) ? 2 : 1; }
// Gives 3 for a one-handed and 6 for a two-handed weapon. No value, rather than 0, marks a class
// that is not a known weapon.
std::optional<int64_t> TwoHandedWeapons::passiveSlotsFor(int64_t classId) {
  const auto* e = ItemBalanceData::entryFor(classId);
  if (!e || e->kind != ItemKind::weapon) return std::nullopt;
  return 3 * multiplierFor(classId);
}

// Rings do not add up: multipliers 2 and 3 give 3. Starting at 1 also keeps a row with a smaller
// multiplier from lowering the result.
int64_t GearSlots::ringExpMultiplierFor(const EquipmentMap& equipment) {
  int64_t best = 1;
  for (int64_t slot : kRingSlots) {
    auto it = equipment.find(slot);
    if (it == equipment.end()) continue;
    if (const ItemBalanceEntry* row = ItemBalanceData::entryFor(it->second.itemClassId))
      best = std::max(best, row->expMultiplier);
  }
  return best;
}

ForgeCost TwoHandedWeapons::forgeCost(const ForgeCost& cost, int64_t classId) {
  return cost.withMaterialsTimes(multiplierFor(classId));
}

namespace {
// Ids 8700 to 9179 are 480 in number, which fills 20 rows of 24 columns exactly. Moving one bound
// or the column count shifts or cuts off the derived cells.
constexpr int64_t kSheetFirst = 8700, kSheetLast = 9179, kSheetCols = 24;
}
// For id 8773 the offset is 73, so the row is 73 / 24 = 3 and the column 73 % 24 = 1. Row and
// column are resolved separately, so an entry may store one and have the other derived.
std::optional<int64_t> ItemBalanceDerivation::resolvedWeaponSheetRow(const ItemBalanceEntry& e) {
  if (e.kind != ItemKind::weapon) return std::nullopt;
  if (e.weaponSheetRow) return e.weaponSheetRow;
  if (e.id >= kSheetFirst && e.id <= kSheetLast) return (e.id - kSheetFirst) / kSheetCols;
  return std::nullopt;
}
std::optional<int64_t> ItemBalanceDerivation::resolvedWeaponSheetCol(const ItemBalanceEntry& e) {
  if (e.kind != ItemKind::weapon) return std::nullopt;
  if (e.weaponSheetCol) return e.weaponSheetCol;
  if (e.id >= kSheetFirst && e.id <= kSheetLast) return (e.id - kSheetFirst) % kSheetCols;
  return std::nullopt;
}
// Tests whether the values are present, not whether they are nonzero, so row 0 and column 0 are a
// valid cell.
bool ItemBalanceDerivation::derivedUsesWeaponSheet(const ItemBalanceEntry& e) {
  return resolvedWeaponSheetRow(e) && resolvedWeaponSheetCol(e);
}
// The catalogue flag can only add to the derived answer; a false flag does not take a derived cell
// away.
bool ItemBalanceDerivation::effectiveUsesWeaponSheet(const ItemBalanceEntry& e) {
  return e.usesWeaponSheet || derivedUsesWeaponSheet(e);
}
// A weapon with a sheet cell is ruled out first, even if it uses ammunition. The family word is
// compared as stored, without the spellings tryParse accepts.
bool ItemBalanceDerivation::derivedSupportsEnhanceOnly(const ItemBalanceEntry& e) {
  if (e.kind != ItemKind::weapon || derivedUsesWeaponSheet(e)) return false;
  return e.usesAmmo || (e.weaponFamily && *e.weaponFamily == "distance");
}
bool ItemBalanceDerivation::effectiveSupportsEnhanceOnly(const ItemBalanceEntry& e) {
  return e.supportsEnhanceOnly || derivedSupportsEnhanceOnly(e);
}

}  // namespace vorthune::items
