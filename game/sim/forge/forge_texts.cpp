/*
 * Turns forge refusals, costs and result events into the English text a player reads. A result
 * event is matched on its action first and its success second; refusals then go through a reason
 * lookup, and any shortage is appended as extra lines under the message. The crucible's messages
 * take the same block table but replace a few entries with wording that names the craft class.
 * Nothing here keeps state: item names and kinds are looked up in the balance data on each call,
 * and rune and shard counts come from the forge's own cost calculation.
 */
#include "sim/forge/forge_texts.h"

#include <array>

#include "imports/item_balance.h"
#include "sim/character_build/holy_forge_authority.h"
#include "sim/character_build/temper_desk.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/wand_infusion.h"

namespace vorthune {

namespace {

// Indexed by the numeric value of ForgeCraftBlock, so the order must follow that enum and a new
// block needs its text at the same position. Adjacent literals join into one entry: a lost comma
// would merge two messages, shift the later ones and leave the last slot empty.
constexpr std::array<std::string_view, 20> kBlockMessages = {
    "The forge does not know that recipe",
    "Learn that recipe first",
    "Pick a base item for the stats",
    "That look is not available for this group",
    "Only wands can be forged with an element",
    "Pick an element for the wand",
    "Names need 3-32 letters, digits, spaces, ' or -",
    "Only crafted items take unique passives",
    "That item is bound to another account",
    "This item holds no more rites. A one-handed weapon holds 3 rites, a two-handed weapon 6, an armor piece, "
    "ring or necklace 3.",
    "The item already has that rite",
    "The item already has a rite of that kind",
    "An item holds only one pact",
    "That rite does not go on this item. Offensive rites go on weapons, Defensive rites on armor, helmets, "
    "trousers and boots, Utility rites on rings and necklaces.",
    "The rite is stronger than the item can hold",
    "Not enough gold",
    "Missing materials",
    "Part of the offering does not belong in this forging",
    "Your satchel is full",
    "That skin is not unlocked yet. Bosses unlock skins."};

std::string withLines(std::string message, const std::string& lines) {
  if (lines.empty()) return message;
  return message + "\n" + lines;
}

}  // namespace

// An id with no balance row, or a row with an empty name, still gets readable text: 42 becomes
// "Item 42".
std::string ForgeTexts::itemName(int64_t id) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(id);
  if (e && !e->name.empty()) return e->name;
  return "Item " + std::to_string(id);
}

// The index is not range checked, so b must be one of the blocks the table covers.
std::string ForgeTexts::blockMessage(ForgeCraftBlock b) { return std::string(kBlockMessages[size_t(b)]); }

// Codes that are not craft blocks are tried first, then the name of each block, so a block's
// refusal reads the same whether it arrives as text or as an enum value.
std::string ForgeTexts::reasonMessage(std::string_view reason) {
  static constexpr std::pair<std::string_view, std::string_view> kReasons[] = {
      {"already_known", "You already know that recipe"},
      {"not_at_forge", "You are too far from the forge. Step up to it and try again."},
      {"stale_offering", "Your satchel changed. Empty the crucible and offer the items again."},
      {"forge_failed", "The forging failed. The flame consumed the offering."},
      {"already_forging", "The forge is still working on your last offering."},
      {"not_a_forging", "The forge cannot make gear from this offering. Offer only forge materials."}};
  for (const auto& [code, text] : kReasons)
    if (code == reason) return std::string(text);
  // Finds the enum value from its name by walking the table's indices, which is why the table must
  // be exactly as long as the enum.
  for (size_t i = 0; i < kBlockMessages.size(); ++i)
    if (forgeCraftBlockName(ForgeCraftBlock(i)) == reason) return std::string(kBlockMessages[i]);
  // An unknown or empty code ends here, so the player still sees a refusal.
  return "The forge refused";
}

// An empty map gives an empty string, which withLines takes as nothing to append. The line break
// goes before each entry but the first, so the text never ends in one.
std::string ForgeTexts::missingLines(const std::map<int64_t, int64_t>& missing) {
  std::string out;
  for (const auto& [id, n] : missing) {
    if (!out.empty()) out += "\n";
    out += itemName(id) + ": " + std::to_string(n) + " more needed";
  }
  return out;
}

std::string ForgeTexts::crucibleBlockMessage(ForgeCraftBlock b, const ForgeCraftClass& c,
                                             const std::map<int64_t, int64_t>& missing, int64_t gearGroup) {
  const std::string label(c.label);
  switch (b) {
    case ForgeCraftBlock::recipeNotLearned: return "Pattern not learned: " + label + " of this tier.";
    case ForgeCraftBlock::missingMaterials:
      return withLines("Not enough material for a " + label + ".", missingLines(missing));
    // Without a caption, as with the default gear group 0, the message stays a single line.
    case ForgeCraftBlock::elementRequired:
      return withLines("A wand needs runes of one element.", elementCaption(c, gearGroup).value_or(""));
    case ForgeCraftBlock::unknownRecipe: return "No " + label + " can be forged at this strength.";
    default: return blockMessage(b);
  }
}

std::optional<std::string> ForgeTexts::elementCaption(const ForgeCraftClass& c, int64_t gearGroup) {
  if (c.key != "wand" || gearGroup < 1) return std::nullopt;
  // The first element that has a rune stands for them all: each costs the same.
  const auto runes = ForgeCrafting::runeIdsByElement();
  // Elements without a rune are skipped; if none has one, the loop ends and there is no caption.
  for (std::string_view element : items::SimWandInfusion::kElements) {
    const auto rune = runes.find(std::string(element));
    if (rune == runes.end()) continue;
    // The cost needs a base item, so the first template stands in, or 0 when the group has none.
    const std::vector<int64_t> templates = ForgeCrafting::templatesFor(c, gearGroup);
    const ForgeCost cost =
        ForgeCrafting::baseCraftCost(c, gearGroup, std::string(element), templates.empty() ? 0 : templates.front());
    const int64_t* runeCount = cost.materials.find(rune->second);
    std::string out = "Element: " + std::to_string(runeCount ? *runeCount : 0) + " runes";
    std::optional<std::pair<int64_t, int64_t>> shard;
    // Ids 9600 to 9617 are the crystal shards. Should the cost hold several, the last one visited
    // is named.
    for (const auto& [id, n] : cost.materials)
      if (id >= 9600 && id <= 9617) shard = std::make_pair(id, n);
    if (shard) {
      static constexpr const char* kSizes[] = {"small", "medium", "large"};
      // Sizes repeat every three ids: 9604 - 9600 = 4, and 4 % 3 = 1, so it is a medium shard.
      const std::string size = kSizes[(shard->first - 9600) % 3];
      out += shard->second == 1 ? " and 1 " + size + " crystal shard"
                                : " and " + std::to_string(shard->second) + " " + size + " crystal shards";
    }
    return out + " of the element you pick";
  }
  return std::nullopt;
}

std::string ForgeTexts::passiveName(int64_t recipeId) {
  std::string name = itemName(recipeId);
  // rfind with position 0 tests only the start of the name, and 6 is the length of "Rite: ". A
  // name without the prefix is returned unchanged.
  if (name.rfind("Rite: ", 0) == 0) name.erase(0, 6);
  return name;
}

// The order of the checks matters. Tempering and unbinding have their own reason texts, so they
// must be handled before the general failure line, and everything after that line may assume
// success.
std::string ForgeTexts::resultMessage(const ForgeCraftResultEvent& e) {
  const std::string reason = e.reason.value_or("");
  // Only a refused rise comes as a forge result; a rise that took is an enhanced item.
  if (e.action == "temperUp") return withLines(TemperDesk::reasonMessage(reason), missingLines(e.missing));
  if (e.action == "temper")
    return e.success ? "Tempered to +9." : withLines(TemperDesk::reasonMessage(reason), missingLines(e.missing));
  if (e.action == "unbind")
    return e.success
               ? "The rite " + passiveName(e.recipeItemId) + " is burned out of " + e.name.value_or("the item") + "."
               : RiteUnbinding::reasonMessage(reason);
  if (!e.success) return withLines(reasonMessage(reason), missingLines(e.missing));
  // Must come before the single craft line, which would otherwise claim one item for a whole
  // batch. With 3 forged of 5 attempts it reads "Forged 3 of 5 items".
  if (e.action == "craft" && e.attempts > 1)
    return "Forged " + std::to_string(e.forged) + " of " + std::to_string(e.attempts) + " items";
  if (e.action == "learn") return "Learned: " + itemName(e.recipeItemId);
  // The name the event carries wins over the catalogue name of the item class.
  if (e.action == "craft") return "Forged " + (e.name ? *e.name : itemName(e.itemClassId));
  if (e.action == "infuse") return e.name.value_or("The item") + " takes the rite " + passiveName(e.recipeItemId);
  return "The forge answers";
}

// The first match wins: recipe, then material, then mineral. A recipe of neither listed type falls
// through to the later checks.
std::optional<std::string> ForgeTexts::forgeKindLabel(int64_t itemId) {
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(itemId);
  if (row && row->forgeRecipe) {
    if (row->forgeRecipe->type == ForgeRecipeType::base) return "Forge Pattern";
    if (row->forgeRecipe->type == ForgeRecipeType::passive) return "Forge Rite";
  }
  if (row && row->forgeMaterial) return row->forgeMaterial->essence ? "Forge Essence" : "Crafting Material";
  if (items::GearTiers::isMineral(itemId)) return "Tier Mineral";
  return std::nullopt;
}

std::string ForgeTexts::craftedKindLabel(int64_t itemClassId, const items::CraftedItemData& data) {
  const ForgeCraftClass* c = ForgeCraftClass::ofItem(itemClassId);
  std::string out = std::string(data.isUnique() ? "Unique crafted" : "Crafted") + " " +
                    (c ? std::string(c->label) : std::string("Item"));
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(itemClassId);
  // Stays 0 for an item without a row or a positive group, and the tier is then left out of the
  // label.
  const int64_t gearGroup = row && row->group > 0 ? ForgeCrafting::gearGroupOfGroup(row->group) : 0;
  if (gearGroup > 0) out += " \u00B7 Tier " + std::to_string(gearGroup);
  return out;
}

std::string ForgeTexts::stripRitePrefix(std::string_view title) {
  // Up to and including the first ':' or full-width colon, then the blanks.
  static constexpr std::string_view kWide = "\xEF\xBC\x9A";
  // Positions and lengths count bytes: the full-width colon takes three in UTF-8, the ASCII one
  // takes one.
  size_t cut = std::string_view::npos, len = 0;
  const size_t ascii = title.find(':');
  const size_t wide = title.find(kWide);
  // Whichever colon comes first ends the prefix, so a later colon inside the title survives.
  if (ascii != std::string_view::npos && (wide == std::string_view::npos || ascii < wide)) {
    cut = ascii;
    len = 1;
  } else if (wide != std::string_view::npos) {
    cut = wide;
    len = kWide.size();
  }
  if (cut == std::string_view::npos) return std::string(title);
  // For "Rite: Ward" cut is 4 and len is 1, so at starts at 5, skips the blank and leaves "Ward".
  // A title ending in its colon gives an empty string.
  size_t at = cut + len;
  while (at < title.size() && (title[at] == ' ' || title[at] == '\t')) ++at;
  return std::string(title.substr(at));
}

bool ForgeTexts::resultBelongsTo(const ForgeCraftResultEvent& e, std::string_view action,
                                 const std::optional<std::string>& itemInstanceId, std::optional<int64_t> recipeId) {
  if (e.action != action) return false;
  const bool itemAction = action == "infuse" || action == "unbind" || action == "temper" || action == "temperUp";
  // Once the answer names an item, the recipe no longer counts. A panel with no item selected does
  // not match, because an empty optional never equals a filled one.
  if (itemAction && e.itemInstanceId) return e.itemInstanceId == itemInstanceId;
  // Also reached by item actions whose answer names no item. Without a recipe id the answer is not
  // the panel's.
  return recipeId && *recipeId == e.recipeItemId;
}

}  // namespace vorthune
