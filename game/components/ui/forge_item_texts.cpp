/*
 * Builds the English texts shown for forge items. forgeItemFootnote looks the item up in the
 * balance table and takes the first case that fits: a recipe, a forge material, a piece that keeps
 * the bag, and last a tier mineral, which needs no row. Rite texts are put together from the
 * source name and the fits note, two functions that callers can also use alone. No state is kept
 * between calls.
 */
#include "components/ui/forge_item_texts.h"

#include <cctype>

#include "components/catalogs/item_import.h"
#include "components/ui/rite_texts.h"
#include "imports/item_balance.h"
#include "imports/item_services.h"
#include "sim/forge/forge_crafting.h"
#include "sim/forge/forge_rites.h"
#include "sim/items/gear_tiers.h"
#include "sim/progression/passive_families.h"

namespace vorthune {

namespace {

// Begins with a space because it is appended right after a full stop; kRiteSlots has none, so its
// users add one.
constexpr const char* kLearnedOnce = " Bound to your account; learned once.";
constexpr const char* kRiteSlots =
    "A one-handed weapon holds 3 rites, a two-handed weapon 6, an armor piece, ring or necklace 3.";

// Goes by the first letter, not the sound: "Offensive" gives "An", and an empty word gives "A".
// The cast matters because toupper is undefined for a negative char.
std::string article(std::string_view word) {
  const char c = word.empty() ? 'x' : char(std::toupper(static_cast<unsigned char>(word.front())));
  return std::string(c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U' ? "An" : "A");
}

// The material name of a gear group's tier: weapon names for weapon classes.
std::string tierName(const ForgeCraftClass* c, int64_t gearGroup) {
  const int64_t tier = items::GearTiers::tierOfGroup(gearGroup);
  // A null class counts as not a weapon and gets the armor name.
  const bool weapon = c && c->category == ForgeCraftCategory::weapon;
  return std::string(weapon ? weapon_upgrade::materialLabel(tier) : weapon_upgrade::armorMaterialLabel(tier));
}

std::string materialLandName(ForgeLand land) {
  switch (land) {
    case ForgeLand::mainland: return "Vyre Watch";
    case ForgeLand::kemet: return "Kemet";
    case ForgeLand::niflheim: return "Niflheim";
  }
  // Reached only by a value outside the enum; with no default case, compilers can warn when a new
  // land is left out.
  return "Vyre Watch";
}

std::string bandGroups(int64_t band) {
  switch (band) {
    case 1: return "groups 1-3";
    case 2: return "groups 4-6";
    case 3: return "groups 7-9";
    default: return "groups 10-19";
  }
}

const ForgePvpRite* pvpRiteOf(const ForgeRecipeDef& d) { return d.rite ? ForgePvpRite::byKey(*d.rite) : nullptr; }

}  // namespace

std::string forgeRiteSourceName(int64_t recipeId) {
  const ForgeRecipeDef* d = ForgeCrafting::recipeFor(recipeId);
  if (!d) return ItemDisplay::nameForId(recipeId);
  if (const ForgePvpRite* r = pvpRiteOf(*d)) {
    if (r->necromancerOnly) return "Holy Forge rite \u00B7 Necromancer only";
    if (r->pact) return "Holy Forge pact \u00B7 one per item";
    return "Holy Forge rite";
  }
  return ItemDisplay::nameForId(d->source);
}

std::string forgeRiteFitsNote(int64_t recipeId) {
  const std::string land = forgeRiteLandName(recipeId);
  const std::optional<RiteCategory> category = ForgeCrafting::riteCategory(recipeId);
  // Without a category there is no label, gear or tier to name, so the text stops at the land.
  if (!category) return "A rite of " + land + ".";
  const std::string label = riteCategoryLabel(*category);
  return article(label) + " " + label + " rite of " + land + ": goes on crafted " +
         riteCategoryDescription(*category) + " of tier " + std::to_string(ForgeCrafting::riteGearGroup(recipeId)) +
         " or higher.";
}

std::optional<std::string> forgeMineralFootnote(int64_t itemId) {
  if (!items::GearTiers::isMineral(itemId)) return std::nullopt;
  std::string parts;
  const int64_t weapons = items::GearTiers::groupOfMineral(items::GearMineralSet::weapon, itemId);
  const int64_t armor = items::GearTiers::groupOfMineral(items::GearMineralSet::armor, itemId);
  // The number printed as the tier is the gear group itself; only the material name goes through
  // tierOfGroup.
  const auto tier = [](int64_t g) { return items::GearTiers::tierOfGroup(g); };
  // The two sets are looked up separately, so a mineral at weapon group 2 and armor group 5 reads
  // "... weapons (tier 2) and ... armor and jewelry (tier 5)".
  if (weapons > 0)
    parts = std::string(weapon_upgrade::materialLabel(tier(weapons))) + " weapons (tier " + std::to_string(weapons) + ")";
  if (armor > 0)
    parts += (parts.empty() ? "" : " and ") + std::string(weapon_upgrade::armorMaterialLabel(tier(armor))) +
             " armor and jewelry (tier " + std::to_string(armor) + ")";
  // A mineral in neither set gets no footnote instead of a sentence with a gap.
  if (parts.empty()) return std::nullopt;
  return "Tier mineral. In the Holy Forge crucible it forges " + parts + ". An item keeps the tier it is forged at.";
}

std::optional<std::string> forgeItemFootnote(int64_t itemId) {
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(itemId);
  if (row && row->forgeRecipe) {
    const ForgeRecipeDef& d = *row->forgeRecipe;
    if (d.type == ForgeRecipeType::base) {
      const ForgeCraftClass* c = d.craftClass ? ForgeCraftClass::byKey(*d.craftClass) : nullptr;
      const int64_t gearGroup = ForgeCrafting::patternGearGroup(itemId);
      return "Learn to forge custom " + (c ? std::string(c->label) : std::string("items")) + " of the " +
             tierName(c, gearGroup) + " tier (tier " + std::to_string(gearGroup) +
             ") at the Holy Forge, wearing any look of that tier or below." + kLearnedOnce;
    }
    // Tested before the PvP and passive texts, since a legacy recipe that also names a rite would
    // otherwise get a longer one.
    if (d.legacy)
      return "An old rite of " + forgeRiteSourceName(itemId) + ". Learning it teaches every rite of that passive." +
             kLearnedOnce;
    if (const ForgePvpRite* r = pvpRiteOf(d)) {
      const std::string kind = r->pact ? " A pact: one per item." : r->necromancerOnly ? " Works for Necromancers only." : "";
      return "Learn the Holy Forge rite " + forgeRiteTitle(itemId) + ": " + forgeRiteDescription(itemId) + "." + kind +
             " " + forgeRiteFitsNote(itemId) + " " + kRiteSlots + kLearnedOnce;
    }
    const AbilityRef ability = ForgeCrafting::passiveAbility(itemId);
    return "Learn to infuse crafted items with " +
           PassiveFamilies::tagged(forgeRiteDescription(itemId), ability.get()) + " (from " +
           forgeRiteSourceName(itemId) + "). " + forgeRiteFitsNote(itemId) + " " + kRiteSlots + kLearnedOnce;
  }
  // The essence flag picks both the opening and the ending, and each ending closes the bracket: an
  // essence of Kemet in band 2 starts "Forge essence from Kemet (groups 4-6)."
  if (row && row->forgeMaterial) {
    const ForgeMaterialDef& m = *row->forgeMaterial;
    return std::string(m.essence ? "Forge essence from " : "Crafting material from ") + materialLandName(m.land) +
           " (" + bandGroups(m.band) +
           (m.essence ? "). Infusing a unique rite burns essences of two lands."
                      : "). Every forging needs the same amount from each land.");
  }
  if (row && row->keepsBagOnMonsterDeath)
    return "If a monster kills you while you wear it, you keep every item in your bag. It breaks on a death where it "
           "saves you.";
  return forgeMineralFootnote(itemId);
}

}  // namespace vorthune
