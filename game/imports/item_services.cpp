/*
 * Answers small rule questions about items and hunter classes: which enum value a word means,
 * which family a weapon name implies, what an enhanced stat or necklace is worth, which ids share
 * a group. These are functions over constant tables; the lasting state is the installed weapon
 * sheet classifier and the one ForgeSkinOrder behind current(). Name tables are indexed by enum
 * value, so their entries must keep the order of the enums in item_services.h. Levels go through
 * clampEnhance and tiers through clampTier before they drive arithmetic or an index. Unknown words
 * yield a default value in some lookups and no value in others.
 */
#include "imports/item_services.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "imports/catalog_json.h"

namespace vorthune {
namespace {

// Entry i names ItemKind(i), and both directions of the lookup rely on it. A kind added to the
// enum needs its name at the same position, or the names after it shift.
constexpr std::array<std::string_view, 16> kKindNames = {
    "weapon", "healing", "chest", "ammo", "gold", "helmet", "armor", "trousers",
    "boots", "necklace", "ring", "scroll", "rune", "pet", "wings", "generic"};

constexpr std::array<std::string_view, 10> kFamilyNames = {
    "bareHanded", "dagger", "sword", "sword2h", "axe", "axe2h", "club", "staff", "wand", "distance"};

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: std::tolower is undefined for negative values, which a plain char holds for
  // non-ASCII bytes where char is signed.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool contains(const std::string& hay, std::string_view needle) { return hay.find(needle) != std::string::npos; }

}  // namespace

// Exact and case-sensitive: "Weapon" gives generic. A caller cannot tell an unknown word from a
// real "generic".
ItemKind itemKindFromString(std::string_view s) {
  for (size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == s) return ItemKind(i);
  }
  return ItemKind::generic;
}
std::string_view itemKindName(ItemKind k) { return kKindNames[size_t(k)]; }

// The four armour pieces plus weapon, ring and necklace. A newly added kind has no group until it
// is listed here.
bool itemKindSupportsGroup(ItemKind k) {
  switch (k) {
    case ItemKind::weapon: case ItemKind::armor: case ItemKind::helmet: case ItemKind::trousers:
    case ItemKind::boots: case ItemKind::ring: case ItemKind::necklace:
      return true;
    default:
      return false;
  }
}
bool itemKindIsArmourPiece(ItemKind k) {
  return k == ItemKind::armor || k == ItemKind::helmet || k == ItemKind::trousers || k == ItemKind::boots;
}

namespace damage_element {
// A missing or unknown name counts as physical, unlike weapon_family::fromName, which reports no
// match.
DamageElement fromName(std::optional<std::string_view> name) {
  // The same list stands again in name() below. Both must follow the DamageElement order, or an
  // element would not survive being written and read back.
  static constexpr std::array<std::string_view, 7> names = {"physical", "blood", "fire", "ice",
                                                            "lightning", "earth", "death"};
  if (name) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == *name) return DamageElement(i);
    }
  }
  return DamageElement::physical;
}
std::string_view name(DamageElement e) {
  static constexpr std::array<std::string_view, 7> names = {"physical", "blood", "fire", "ice",
                                                            "lightning", "earth", "death"};
  return names[size_t(e)];
}
}  // namespace damage_element

namespace weapon_family {
std::string_view name(WeaponFamily f) { return kFamilyNames[size_t(f)]; }

std::optional<WeaponFamily> fromName(std::string_view s) {
  for (size_t i = 0; i < kFamilyNames.size(); ++i) {
    if (kFamilyNames[i] == s) return WeaponFamily(i);
  }
  return std::nullopt;
}

// Reduces the text to lower case without separators, then tries the family names and after them
// the synonyms. "Two-Handed Sword" becomes "twohandedsword", which is no family name but a synonym
// for sword2h.
std::optional<WeaponFamily> parseLoose(std::string_view s) {
  std::string k;
  for (char c : s) {
    if (c == '-' || c == '_' || c == ' ') continue;
    k += char(std::tolower(static_cast<unsigned char>(c)));
  }
  for (size_t i = 0; i < kFamilyNames.size(); ++i) {
    // The table entry is lowered too, because "bareHanded" holds a capital that k can never
    // contain.
    if (lower(kFamilyNames[i]) == k) return WeaponFamily(i);
  }
  // Words here must be lower case without spaces, "-" or "_", since they are compared with the
  // reduced text.
  static const std::pair<std::string_view, WeaponFamily> synonyms[] = {
      {"barehand", WeaponFamily::bareHanded}, {"unarmed", WeaponFamily::bareHanded},
      {"fist", WeaponFamily::bareHanded},     {"knife", WeaponFamily::dagger},
      {"twohandedsword", WeaponFamily::sword2h}, {"greatsword", WeaponFamily::sword2h},
      {"twohandedaxe", WeaponFamily::axe2h},  {"battleaxe", WeaponFamily::axe2h},
      {"mace", WeaponFamily::club},           {"hammer", WeaponFamily::club},
      {"bow", WeaponFamily::distance},        {"crossbow", WeaponFamily::distance},
      {"ranged", WeaponFamily::distance}};
  for (const auto& [word, fam] : synonyms) {
    if (word == k) return fam;
  }
  return std::nullopt;
}

// Sources in falling order of trust: the explicit family, the ammo flag, then words in the item
// name. An explicit family that parseLoose cannot read is ignored and the search goes on, so a
// misspelt one may still resolve by name.
std::optional<WeaponFamily> resolve(std::string_view itemName, bool twoHanded, bool usesAmmo,
                                    std::optional<std::string_view> explicitFamily) {
  if (explicitFamily) {
    if (auto f = parseLoose(*explicitFamily)) {
      // The flag only raises a one-handed family: "axe" with twoHanded gives axe2h, but "axe2h"
      // without the flag stays axe2h.
      if (twoHanded && *f == WeaponFamily::sword) return WeaponFamily::sword2h;
      if (twoHanded && *f == WeaponFamily::axe) return WeaponFamily::axe2h;
      return f;
    }
  }
  if (usesAmmo) return WeaponFamily::distance;
  std::string n = lower(itemName);
  if (contains(n, "dagger")) return WeaponFamily::dagger;
  if (contains(n, "wand")) return WeaponFamily::wand;
  // A name with "staff" in it resolves to club; the staff family comes out of this function only
  // through the explicit family.
  if (contains(n, "staff") || contains(n, "club") || contains(n, "mace") || contains(n, "hammer") ||
      contains(n, "morning star"))
    return WeaponFamily::club;
  // "battle axe" is two-handed by its name alone, even when twoHanded is false.
  if (contains(n, "axe")) return (twoHanded || contains(n, "battle axe")) ? WeaponFamily::axe2h : WeaponFamily::axe;
  if (contains(n, "sword") || contains(n, "blade") || contains(n, "longsword"))
    return twoHanded ? WeaponFamily::sword2h : WeaponFamily::sword;
  // Also catches "crossbow", which contains the word.
  if (contains(n, "bow")) return WeaponFamily::distance;
  return std::nullopt;
}
}  // namespace weapon_family

std::optional<WeaponSheetClass> WeaponSheetCatalog::classify(int64_t col, int64_t row) {
  // Calling an empty std::function throws, so the missing hook is tested first and reads as no
  // class.
  return _classifier ? _classifier(col, row) : std::nullopt;
}

namespace hunter_class {
namespace {
constexpr std::array<std::string_view, 13> kIds = {
    "none", "fireMage", "iceMage", "deathMage", "natureMage", "energyMage", "archer",
    "brawler", "stalker", "swordsman", "axeman", "necromancer", "vampire"};

// The returned views point at string literals, so they outlive the call whatever becomes of the
// argument.
std::optional<std::string_view> legacyAlias(std::string_view id) {
  static const std::pair<std::string_view, std::string_view> kDirect[] = {
      {"greatswordsman", "swordsman"}, {"berserker", "axeman"}, {"tank", "brawler"},
      {"mauler", "brawler"},           {"staffFighter", "brawler"}, {"wandDuelist", "iceMage"}};
  for (const auto& [from, to] : kDirect) {
    if (id == from) return to;
  }
  // E + "MaulerWarrior" / "StaffFighterWarrior" / "WandDuelistWarrior" -> the mage of E.
  static const std::pair<std::string_view, std::string_view> kMages[] = {
      {"fire", "fireMage"}, {"ice", "iceMage"}, {"death", "deathMage"}, {"nature", "natureMage"},
      {"energy", "energyMage"}};
  for (const auto& [element, mage] : kMages) {
    if (!id.starts_with(element)) continue;
    const std::string_view rest = id.substr(element.size());
    if (rest == "MaulerWarrior" || rest == "StaffFighterWarrior" || rest == "WandDuelistWarrior") return mage;
  }
  return std::nullopt;
}

// Drops the element and keeps the fighting style: "iceBerserkerWarrior" becomes "axeman" and
// "fireArcher" becomes "archer". The suffix must match in full.
std::optional<std::string_view> prefixedWarrior(std::string_view id) {
  static const std::pair<std::string_view, std::string_view> kWarriors[] = {
      {"BrawlerWarrior", "brawler"}, {"StalkerWarrior", "stalker"},       {"SwordsmanWarrior", "swordsman"},
      {"GreatswordsmanWarrior", "swordsman"}, {"AxemanWarrior", "axeman"}, {"BerserkerWarrior", "axeman"},
      {"Archer", "archer"}};
  for (std::string_view prefix : {"fire", "ice", "death", "nature", "energy"}) {
    if (!id.starts_with(prefix)) continue;
    const std::string_view rest = id.substr(prefix.size());
    for (const auto& [suffix, cls] : kWarriors) {
      if (rest == suffix) return cls;
    }
    // None of the prefixes begins another, so once one has matched, the remaining ones cannot.
    return std::nullopt;
  }
  return std::nullopt;
}
}  // namespace

std::string_view id(HunterClass c) { return kIds[static_cast<size_t>(c)]; }

namespace {
// The canonical id as a view into the alias tables or the id itself.
std::string_view canonicalView(std::string_view id) {
  if (auto alias = legacyAlias(id)) return *alias;
  if (auto warrior = prefixedWarrior(id)) return *warrior;
  // This view borrows the caller's text, so it is valid only as long as that text. canonicalId
  // copies the result for this reason.
  return id;
}
}  // namespace

std::string canonicalId(std::string_view id) { return std::string(canonicalView(id)); }

std::optional<HunterClass> fromId(std::optional<std::string_view> id) {
  if (!id || id->empty()) return std::nullopt;
  // Every hit asks this: no canonical id is an alias, so try them first.
  for (size_t i = 0; i < kIds.size(); ++i) {
    if (kIds[i] == *id) return HunterClass(i);
  }
  const std::string_view canonical = canonicalView(*id);
  for (size_t i = 0; i < kIds.size(); ++i) {
    if (kIds[i] == canonical) return HunterClass(i);
  }
  return std::nullopt;
}

std::string_view displayName(std::optional<std::string_view> id) {
  // Goes through fromId, so an old id shows the name of its present class: "berserker" reads
  // "Axeman".
  switch (fromId(id).value_or(HunterClass::none)) {
    case HunterClass::none: return "Hunter";
    case HunterClass::fireMage: return "Fire Mage";
    case HunterClass::iceMage: return "Ice Mage";
    case HunterClass::deathMage: return "Death Mage";
    case HunterClass::natureMage: return "Nature Mage";
    case HunterClass::energyMage: return "Energy Mage";
    case HunterClass::archer: return "Archer";
    case HunterClass::brawler: return "Brawler";
    case HunterClass::stalker: return "Stalker";
    case HunterClass::swordsman: return "Swordsman";
    case HunterClass::axeman: return "Axeman";
    case HunterClass::necromancer: return "Necromancer";
    case HunterClass::vampire: return "Vampire";
  }
  return "Hunter";
}
}  // namespace hunter_class

namespace weapon_upgrade {

// The upper bound matches the eight entries of both material tables, which are indexed with the
// result unchecked.
int64_t clampTier(int64_t t) { return std::clamp<int64_t>(t, 0, 7); }
int64_t clampEnhance(int64_t level) { return std::clamp<int64_t>(level, 0, 20); }

std::string displayName(std::string_view name, int64_t enhanceLevel) {
  std::string out = std::string(codec::trimWhiteSpace(name));
  // The level is printed as given, not clamped: 25 shows "+25", while zero or a negative level
  // adds nothing.
  if (enhanceLevel > 0) out += " +" + std::to_string(enhanceLevel);
  return out;
}

std::string stripMaterialPrefix(std::string_view name) {
  std::string t = std::string(codec::trimWhiteSpace(name));
  if (t.rfind("Ironwood", 0) == 0) return t;
  // Order counts, as the first match wins. "Royal Steel " must come before "Royal ", or "Royal
  // Steel Sword" would become "Steel Sword" and not "Sword".
  static constexpr std::string_view prefixes[] = {
      "Light Emerald ", "Royal Steel ", "Enchanted ", "Legendary ", "Wooden ", "Emerald ", "Copper ", "Steel ",
      "Titan ", "Fine ", "Gold ", "Royal ", "Wood ", "Iron ", "Rust "};
  for (auto p : prefixes) {
    // Each prefix ends in a space, so an item named just "Gold" keeps its name after the trim.
    if (t.rfind(p, 0) == 0) {
      size_t i = p.size();
      while (i < t.size() && t[i] == ' ') ++i;
      // Only one prefix is removed: "Enchanted Steel Sword" becomes "Steel Sword".
      return t.substr(i);
    }
  }
  return t;
}

// Grows a stat level by level. A stat or level below 1 returns the stat untouched, without the
// 9999 cap applied at the end.
int64_t scaledStat(int64_t stat, int64_t enhanceLevel, int64_t smallestStep) {
  if (stat < 1 || enhanceLevel < 1) return stat;
  int64_t level = clampEnhance(enhanceLevel);
  // A smallest step below 1 selects the default of 2.
  int64_t step = smallestStep < 1 ? 2 : smallestStep;
  double s = double(stat);
  // Each level adds 5% of the running value, rounded up, but at least the step. With step 2, a
  // stat of 10 goes 12, 14, 16 over three levels; the percentage takes over once the value passes
  // 40.
  for (int64_t i = 1; i <= level; ++i) s += double(std::max<int64_t>(step, int64_t(std::ceil(s * 0.05))));
  // Levels from 11 on multiply on top of the additions above: 1.02 for level 11, 1.03 for level
  // 12, up to 1.11 for level 20. So level 12 carries both 1.02 and 1.03.
  for (int64_t l = 11; l <= level; ++l) s *= 1.02 + 0.01 * double(l - 11);
  return std::clamp<int64_t>(catalog::roundHalfAway(s), 0, 9999);
}

// The bounds 6 and 9 in these two checks are repeated in the roll functions below, so change them
// together.
bool canApplySoulGem(int64_t level) { return clampEnhance(level) < 6; }
bool canApplyBlessedGem(int64_t level) { return clampEnhance(level) < 9; }
double blessedGemChance(int64_t level) { return clampEnhance(level) < 6 ? 0.7 : 0.65; }

EnhanceRoll rollJewelOfBless(int64_t level, const DoubleDraw& draw) {
  const int64_t b = clampEnhance(level);
  // The level is tested before the draw, so at +6 or above no random number is used up. Failure
  // keeps the level.
  if (b < 6 && draw() < 0.75) return {clampEnhance(b + 1), true};
  return {b, false};
}

EnhanceRoll rollBlessedGem(int64_t level, const DoubleDraw& draw) {
  const int64_t b = clampEnhance(level);
  // Returns before drawing. The level is kept, so this differs from a failed roll, which lowers
  // it.
  if (b >= 9) return {b, false};
  if (draw() < blessedGemChance(b)) return {clampEnhance(b + 1), true};
  // The clamp keeps a failure at level 0 from going negative.
  return {clampEnhance(b - 1), false};
}

std::string blessFailureBanner(std::string_view name) { return std::string(name) + " bless failed \u2014 level kept"; }

std::string blessedFailureBanner(std::string_view name, int64_t before, int64_t after) {
  // Equal levels occur when a failure at 0 had nothing to lose, so no new level is announced.
  if (before == after) return std::string(name) + " blessing failed";
  return std::string(name) + " blessing failed \u2014 now +" + std::to_string(after);
}

std::string_view materialLabel(int64_t tier) {
  static constexpr std::string_view kNames[] = {"Wooden", "Rust", "Copper", "Steel",
                                                "Gold", "Royal Steel", "Light Emerald", "Emerald"};
  return kNames[clampTier(tier)];
}
std::string_view armorMaterialLabel(int64_t tier) {
  static constexpr std::string_view kNames[] = {"Leather", "Iron", "Brass", "Copper",
                                                "Gold", "Royal Steel", "Mythril", "Adamantine"};
  return kNames[clampTier(tier)];
}
std::string materialLabelFor(std::optional<ItemKind> kind, int64_t tier) {
  // Without a kind, the weapon names apply. Tier 3 is "Steel" for a weapon but "Copper" for a
  // helmet.
  const bool armour = kind && itemKindIsArmourPiece(*kind);
  return std::string(armour ? armorMaterialLabel(tier) : materialLabel(tier));
}
}  // namespace weapon_upgrade

namespace necklace_regen {
// Places the group between 2 and 11 and the level between 0 and 20, each as a fraction from 0 to
// 1. Groups outside that range get the value of the nearest end.
double percentFor(int64_t enhance, int64_t group) {
  const double g = double(std::clamp<int64_t>(group, 2, 11));
  const double e = (g - 2) / 9;
  const double t = double(weapon_upgrade::clampEnhance(enhance)) / 20;
  const double low = 1 + 7 * e;
  const double high = 6 + 12 * e;
  // Rises from low with a linear and a quadratic part, rounded to two decimals. Group 11 at level
  // 10 has low 8, high 18 and t 0.5: 8 + 5 + 4.5 = 17.5. Group 2 runs from 1 at level 0 to 12 at
  // level 20.
  return std::round((low + (high - low) * t + high * t * t) * 100) / 100;
}
double percentForItem(int64_t enhance, int64_t group, ItemKind kind, bool unique) {
  if (kind != ItemKind::necklace || !unique) return 0;
  return percentFor(enhance, group);
}
}  // namespace necklace_regen

std::vector<int64_t> itemIdsInGroup(const std::vector<std::pair<int64_t, int64_t>>& idGroups, int64_t group) {
  std::vector<int64_t> out;
  // Group 0 is the default of an item without a group, so asking for it must not collect all of
  // those.
  if (group < 1) return out;
  for (const auto& [id, g] : idGroups) {
    // Keeps the order of the input and does not remove repeated ids.
    if (id > 0 && g == group) out.push_back(id);
  }
  return out;
}

// A value that is no object, or has no known "kind" text, yields no effect and not an error.
std::optional<AmmoOnHitEffect> AmmoOnHitEffect::fromJson(const boost::json::value& v) {
  const auto* o = v.if_object();
  if (!o) return std::nullopt;
  static constexpr std::string_view kinds[] = {"splash", "ricochet", "slow",      "weaken",
                                               "manaDrain", "lifeSteal", "burn", "freeze"};
  const auto* k = o->if_contains("kind");
  if (!k || !k->is_string()) return std::nullopt;
  std::optional<AmmoOnHitKind> kind;
  for (size_t i = 0; i < std::size(kinds); ++i) {
    // The index becomes the enum value, so kinds must follow the order of AmmoOnHitKind.
    if (kinds[i] == k->get_string()) kind = AmmoOnHitKind(i);
  }
  if (!kind) return std::nullopt;
  AmmoOnHitEffect e{*kind};
  // The fallbacks passed here repeat the field defaults in the struct; keep the two in step.
  e.percent = catalog::numberReal(*o, "percent", 0);
  e.seconds = catalog::numberReal(*o, "seconds", 0);
  e.radiusTiles = catalog::numberInt(*o, "radiusTiles", 1);
  e.targets = catalog::numberInt(*o, "targets", 1);
  e.chancePercent = catalog::numberReal(*o, "chancePercent", 100);
  return e;
}

// The flat amount is shown even when it is 0; the percent part needs at least 1. Amount 50,
// percent 10 and the word "HP" give "+50 HP +10% max".
std::string potionRestoreLabel(int64_t amount, int64_t percentOfMax, std::string_view word) {
  std::string out = "+" + std::to_string(amount) + " " + std::string(word);
  if (percentOfMax >= 1) out += " +" + std::to_string(percentOfMax) + "% max";
  return out;
}

// Built empty on the first call and shared from then on. The reference is mutable, so assigning to
// it changes the order for all later readers.
ForgeSkinOrder& ForgeSkinOrder::current() {
  static ForgeSkinOrder o;
  return o;
}

ForgeSkinOrder ForgeSkinOrder::fromJsonString(std::string_view text) {
  ForgeSkinOrder out;
  boost::json::value doc;
  try {
    // A text that does not decode ends in the still empty order, since out has not been filled
    // yet.
    doc = catalog::decode(text, "forge skin order");
  } catch (...) {
    return out;
  }
  const auto* o = doc.if_object();
  if (!o) return out;
  if (const auto* lines = o->if_contains("lines"); lines && lines->is_object()) {
    for (const auto& e : lines->get_object()) {
      if (!e.value().is_array()) continue;
      std::vector<int64_t> ids;
      for (const auto& v : e.value().get_array()) {
        // Entries that are not numbers are skipped one by one, so the rest of the line keeps its
        // order.
        if (catalog::isNumber(v)) ids.push_back(catalog::toTruncated(v));
      }
      if (!ids.empty()) out.lines[std::string(e.key())] = std::move(ids);
    }
  }
  if (const auto* moved = o->if_contains("moved"); moved && moved->is_object()) {
    for (const auto& line : moved->get_object()) {
      if (!line.value().is_object()) continue;
      std::map<int64_t, std::map<int64_t, int64_t>> outer;
      for (const auto& a : line.value().get_object()) {
        // JSON keys are text, so both id levels are parsed back to integers. {"sword": {"12":
        // {"0": 3}}} becomes moved["sword"][12][0] = 3; a key that does not parse drops only its
        // own entry.
        auto ka = catalog::parseIntText(a.key());
        if (!ka || !a.value().is_object()) continue;
        std::map<int64_t, int64_t> inner;
        for (const auto& b : a.value().get_object()) {
          auto kb = catalog::parseIntText(b.key());
          if (!kb || !catalog::isNumber(b.value())) continue;
          inner[*kb] = catalog::toTruncated(b.value());
        }
        // Empty maps are left out at both levels, so that empty() stays true when nothing usable
        // was read.
        if (!inner.empty()) outer[*ka] = std::move(inner);
      }
      if (!outer.empty()) out.moved[std::string(line.key())] = std::move(outer);
    }
  }
  return out;
}

std::string_view armorSubclassName(ArmorSubclass s) {
  switch (s) {
    case ArmorSubclass::light: return "light";
    case ArmorSubclass::armor: return "armor";
    // heavy shares the default branch, so a value added to the enum would also read "heavy" until
    // it gets a case.
    default: return "heavy";
  }
}

// Compares against armorSubclassName, which keeps the spellings in one place. A new class must
// also join this list to be readable.
std::optional<ArmorSubclass> armorSubclassFromName(std::string_view s) {
  for (ArmorSubclass c : {ArmorSubclass::light, ArmorSubclass::armor, ArmorSubclass::heavy})
    if (armorSubclassName(c) == s) return c;
  return std::nullopt;
}

}  // namespace vorthune
