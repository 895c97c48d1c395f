#pragma once
// The least of the item, combat and progression rules that the item catalogue
// leans on. Where the full rule lives in another subsystem and its table is
// not ours (the weapon sheet regions, necklace regeneration, computed gear
// cells), a hook holds it: the owning subsystem installs the real rule, and
// until then a plain default answers. The material names are ours.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace vorthune {

enum class ItemKind {
  weapon, healing, chest, ammo, gold, helmet, armor, trousers, boots,
  necklace, ring, scroll, rune, pet, wings, generic
};
ItemKind itemKindFromString(std::string_view s);
std::string_view itemKindName(ItemKind k);
bool itemKindSupportsGroup(ItemKind k);
bool itemKindIsArmourPiece(ItemKind k);  // armor, helmet, trousers, boots

// Armour weight classes, as the catalogue's "armorSubclass" names them.
enum class ArmorSubclass { light, armor, heavy };
std::string_view armorSubclassName(ArmorSubclass s);
// "light", "armor", "heavy" exactly; any other word is no weight class.
std::optional<ArmorSubclass> armorSubclassFromName(std::string_view s);

enum class DamageElement { physical, blood, fire, ice, lightning, earth, death };
namespace damage_element {
DamageElement fromName(std::optional<std::string_view> name);
std::string_view name(DamageElement e);
}  // namespace damage_element

enum class WeaponFamily { bareHanded, dagger, sword, sword2h, axe, axe2h, club, staff, wand, distance };
namespace weapon_family {
std::string_view name(WeaponFamily f);
// Exact family names, as the held-weapon holds document keys them.
std::optional<WeaponFamily> fromName(std::string_view s);
// Case, "-" and "_" ignored, with a few synonyms.
std::optional<WeaponFamily> parseLoose(std::string_view s);
std::optional<WeaponFamily> resolve(std::string_view itemName, bool twoHanded, bool usesAmmo,
                                    std::optional<std::string_view> explicitFamily);
}  // namespace weapon_family

struct WeaponSheetClass {
  WeaponFamily family;
  bool twoHanded;
};
class WeaponSheetCatalog {
 public:
  using Classifier = std::function<std::optional<WeaponSheetClass>(int64_t col, int64_t row)>;
  // The region table belongs to the item subsystem; without it no cell classifies.
  static std::optional<WeaponSheetClass> classify(int64_t col, int64_t row);
  static void install(Classifier c) { _classifier = std::move(c); }

 private:
  static inline Classifier _classifier;
};

enum class HunterClass {
  none, fireMage, iceMage, deathMage, natureMage, energyMage, archer, brawler,
  stalker, swordsman, axeman, necromancer, vampire
};
// Class ids are the value names ("fireMage"); legacy ids are translated first.
// The class rules themselves are in sim/progression/hunter_class.h.
namespace hunter_class {
std::string_view id(HunterClass c);
// The alias, else the element-prefixed warrior translation, else the id itself.
std::string canonicalId(std::string_view id);
// The class whose id is the canonical id; none for a missing, empty or unknown id.
std::optional<HunterClass> fromId(std::optional<std::string_view> id);
// "Fire Mage" for the class id "fireMage" (legacy ids read as their class);
// "Hunter" for none, a missing or an unknown id.
std::string_view displayName(std::optional<std::string_view> id);
}  // namespace hunter_class

namespace weapon_upgrade {
int64_t clampTier(int64_t t);
int64_t clampEnhance(int64_t level);
std::string displayName(std::string_view name, int64_t enhanceLevel);
std::string stripMaterialPrefix(std::string_view name);
int64_t scaledStat(int64_t stat, int64_t enhanceLevel, int64_t smallestStep);
// Enhancement consumables: the enhance scroll ("blessed" on the wire) works
// below +6 and keeps the level on failure; the blessed gem ("soul") below +9
// and costs a level on failure. `draw` gives one number in [0, 1).
using DoubleDraw = std::function<double()>;
bool canApplySoulGem(int64_t level);
bool canApplyBlessedGem(int64_t level);
double blessedGemChance(int64_t level);
struct EnhanceRoll {
  int64_t level = 0;
  bool success = false;
  friend bool operator==(const EnhanceRoll&, const EnhanceRoll&) = default;
};
EnhanceRoll rollJewelOfBless(int64_t level, const DoubleDraw& draw);
EnhanceRoll rollBlessedGem(int64_t level, const DoubleDraw& draw);
std::string blessFailureBanner(std::string_view name);
std::string blessedFailureBanner(std::string_view name, int64_t levelBefore, int64_t levelAfter);
std::string_view materialLabel(int64_t tier);       // weapons, by tier
std::string_view armorMaterialLabel(int64_t tier);  // armour pieces, by tier
std::string materialLabelFor(std::optional<ItemKind> kind, int64_t tier);
}  // namespace weapon_upgrade

namespace necklace_regen {
// The regeneration percent of a regeneration necklace of that group and level.
double percentFor(int64_t enhance, int64_t group);
// The same for any item: 0 unless a unique necklace.
double percentForItem(int64_t enhance, int64_t group, ItemKind kind, bool unique);
}  // namespace necklace_regen

std::vector<int64_t> itemIdsInGroup(const std::vector<std::pair<int64_t, int64_t>>& idGroups, int64_t group);

enum class AmmoOnHitKind { splash, ricochet, slow, weaken, manaDrain, lifeSteal, burn, freeze };
struct AmmoOnHitEffect {
  AmmoOnHitKind kind;
  double percent = 0;
  double seconds = 0;
  int64_t radiusTiles = 1;
  int64_t targets = 1;
  double chancePercent = 100;
  // Numbers must be numbers; a wrong kind fails the document.
  static std::optional<AmmoOnHitEffect> fromJson(const boost::json::value& v);
};

std::string potionRestoreLabel(int64_t amount, int64_t percentOfMax, std::string_view word);

class ForgeSkinOrder {
 public:
  std::map<std::string, std::vector<int64_t>> lines;
  std::map<std::string, std::map<int64_t, std::map<int64_t, int64_t>>> moved;
  bool empty() const { return lines.empty() && moved.empty(); }
  // Never fails: anything unreadable gives the empty order.
  static ForgeSkinOrder fromJsonString(std::string_view text);
  static ForgeSkinOrder& current();
  // The order file's form: "configVersion" 1 and both maps, keys ascending.
  bool operator==(const ForgeSkinOrder&) const = default;
};

}  // namespace vorthune
