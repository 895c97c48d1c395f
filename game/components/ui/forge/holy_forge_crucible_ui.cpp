/*
 * Turns an offering into a preview, and recipe matches, hints and finished rites into English
 * lines. ingredientFor builds the rows that the matcher reads; evaluate matches them once and
 * settles the omen from the match, the row ids and the gold. The text functions then take that
 * match, or one of the hints with its requirements, and return a line or nothing when there is
 * nothing to say. They keep no changing state between calls, so the order of calls does not
 * matter.
 */
#include "components/ui/forge/holy_forge_crucible_ui.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "components/catalogs/item_import.h"
#include "components/game/items/item.h"
#include "components/game/items/shard_blessing_texts.h"
#include "components/game/items/weapon.h"
#include "imports/item_balance.h"
#include "sim/character_build/holy_forge_crucible.h"
#include "sim/forge/forge_crafting.h"
#include "sim/items/crystal_sockets.h"
#include "sim/items/item_row.h"
#include "sim/protocol/event_items.h"
#include "utils/currency_format.h"

namespace vorthune {

const char* crucibleOmenName(CrucibleOmen o) {
  switch (o) {
    case CrucibleOmen::cold: return "cold";
    case CrucibleOmen::dormant: return "dormant";
    case CrucibleOmen::ready: return "ready";
    case CrucibleOmen::blocked: return "blocked";
  }
  // Each of the four enumerators returns above, so only a value outside the enum gets here.
  return "cold";
}

CruciblePreview HolyForgeCrucibleUi::evaluate(int64_t gold, const std::vector<ForgeIngredient>& ingredients) {
  CruciblePreview p;
  // An empty offering keeps the defaults: omen cold, with no match, hint or message.
  if (ingredients.empty()) return p;
  p.match = HolyForgeCrucible::match(ingredients);
  if (!p.match) {
    // Hints are worked out only here, so a preview holds either a match or hints, never both.
    p.omen = CrucibleOmen::dormant;
    p.hints = HolyForgeHints::forOffering(ingredients);
    return p;
  }
  // A freshly looted row has no id from the world yet: the forge could not
  // find it again, so the kindling waits for it.
  if (std::any_of(ingredients.begin(), ingredients.end(),
                  [](const ForgeIngredient& i) { return !items::ItemInstanceIds::isValid(i.itemInstanceId); }))
    p.message = kSyncing;
  else if (gold < p.match->goldCost)
    p.message = ShardForgeUi::insufficientGoldMessage(gold, p.match->goldCost);
  // Any message blocks. An invalid id is tested before the gold, so an offering with both problems
  // shows kSyncing. With a cost of 500, holding 300 gold blocks and holding exactly 500 is ready.
  // The match stays filled in, so a blocked preview can still show its recipe.
  p.omen = p.message ? CrucibleOmen::blocked : CrucibleOmen::ready;
  return p;
}

ForgeIngredient HolyForgeCrucibleUi::ingredientFor(int64_t inventoryIndex, const Item& item, int64_t count) {
  ForgeIngredient i;
  i.inventoryIndex = inventoryIndex;
  i.itemClassId = item.classId;
  // A missing id is stored as an empty string; evaluate checks each ingredient's id before it
  // reports ready.
  i.itemInstanceId = item.instanceId.value_or("");
  // count is the amount offered, while rowCount below is everything the row holds.
  i.count = count;
  i.rowCount = item.count();
  i.enhanceLevel = item.enhanceLevel;
  i.materialTier = item.materialTier;
  i.appliedShardClassIds = item.appliedShardClassIds;
  i.wearRemainingSeconds = item.wearRemainingSeconds;
  // Without craft data the crafted fields keep their defaults.
  if (const auto& craft = item.craft()) {
    i.crafted = true;
    i.craftSkin = craft->skin;
    i.craftPassiveCount = int64_t(craft->passives.size());
  }
  // The cast gives null for anything but a Weapon, so the element stays unset for other items and
  // for weapons that have none.
  if (const auto* w = dynamic_cast<const Weapon*>(&item); w && w->attackElement)
    i.attackElement = std::string(damage_element::name(*w->attackElement));
  return i;
}

std::string HolyForgeCrucibleUi::riteOutcomeMessage(const HolyForgeRiteEvent& e) {
  // Failure is settled first, so the item fields are read only for a rite that succeeded.
  if (!e.success) return e.rite == "wingCrafting" ? "The wings burned away with the offering" : "The forge refused the offering";
  const std::string name = ItemDisplay::nameForId(e.itemClassId, e.enhanceLevel);
  // A socketCount of 2 on an item whose class allows three slots ends the line with "(2/3)".
  if (e.rite == "soulSocket")
    return "A socket opens in " + name + " (" + std::to_string(e.socketCount) + "/" +
           std::to_string(items::CrystalSlotRules::slotCountFor(e.itemClassId)) + ")";
  if (e.rite == "sigilBinding") return "The relics are bound into " + name;
  if (e.rite == "wingCrafting") return "The forge gives you " + name;
  if (e.rite == "elementalAttunement") return name + " is now attuned to " + elementLabel(e.attackElement);
  // Every rite name not tested above is worded as a reforge, so a new kind of rite needs its own
  // branch before this line.
  return ItemDisplay::nameForId(e.itemClassIdBefore) + " was reforged into " + name;
}

std::string HolyForgeCrucibleUi::elementLabel(const std::optional<std::string>& element) {
  if (!element) return "no element";
  static const std::pair<const char*, const char*> kLabels[] = {
      {"physical", "Physical"}, {"blood", "Blood"}, {"fire", "Fire"},  {"ice", "Ice"},
      {"lightning", "Lightning"}, {"earth", "Earth"}, {"death", "Death"}};
  for (const auto& [name, label] : kLabels)
    if (*element == name) return label;
  // An element missing from the table is shown by its raw name instead of being dropped.
  return *element;
}

std::optional<std::string> HolyForgeCrucibleUi::consumptionLine(const HolyForgeRecipeMatch& match,
                                                                const std::vector<ForgeIngredient>& ingredients) {
  if (match.consumes.empty()) return std::nullopt;
  // Sums by class, not by row: 2 units from one row and 1 from another of the same class read as a
  // single entry of 3. The ordered map lists the classes by ascending id, whatever the order of
  // the offering.
  std::map<int64_t, int64_t> byClass;
  for (const ForgeIngredient& i : ingredients)
    if (const auto it = match.consumes.find(i.inventoryIndex); it != match.consumes.end())
      byClass[i.itemClassId] += it->second;
  // The match names inventory indexes; when none of them is among the given ingredients there is
  // nothing to list.
  if (byClass.empty()) return std::nullopt;
  std::string out;
  for (const auto& [classId, amount] : byClass) {
    if (!out.empty()) out += " \u00b7 ";
    out += formatExactCurrency(amount) + " " + ItemDisplay::nameForId(classId);
  }
  return out;
}

std::string HolyForgeCrucibleUi::resultName(const HolyForgeRecipeMatch& m) {
  // Wings are tested first because their result is named by tier, not by a class or a candidate
  // list.
  if (m.recipe == HolyForgeRecipeId::wingCrafting)
    return "Random tier " + std::to_string(WingCrafting::resultTier(m)) + " wings";
  if (m.reforgeCandidates.empty()) return ItemDisplay::nameForId(m.resultClassId, m.resultEnhanceLevel);
  // The first candidate stands for the whole list, as only its group is shown. A class without a
  // balance entry reads as group 0.
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(m.reforgeCandidates.front());
  return "A random group " + std::to_string(e ? e->group : 0) + " " +
         (m.recipe == HolyForgeRecipeId::soulReforge ? "unique" : "item");
}

std::string HolyForgeCrucibleUi::successLine(const HolyForgeRecipeMatch& m) {
  using H = HolyForgeRecipeId;
  switch (m.recipe) {
    case H::shardSocketing: {
      int64_t last = 0;
      // The last filled socket is taken as the shard being bound: with sockets 5, empty, 8, empty
      // the line previews shard 8.
      for (int64_t s : m.resultShardClassIds)
        if (s != HolyForgeRecipes::kEmptySocket) last = s;
      return "Binds " + ShardForgeUi::effectPreviewForShardId(last) + " into the gear.";
    }
    case H::lifeRingFusion: return "Both rings are reforged into " + resultName(m) + ".";
    case H::tempering:
    case H::soulTempering: return "The flame tempers it to +" + std::to_string(m.resultEnhanceLevel) + ".";
    case H::reforge:
    case H::soulReforge:
      return "Reborn as one of " + std::to_string(m.reforgeCandidates.size()) +
             " others of its group. Its +level, tier and sockets carry over.";
    case H::soulSocket:
      // The length of the resulting socket list is the number of the opened socket: two entries
      // with three slots for the class read "Opens socket 2 of 3".
      return "Opens socket " + std::to_string(m.resultShardClassIds.size()) + " of " +
             std::to_string(items::CrystalSlotRules::slotCountFor(m.resultClassId)) + ". Bind a shard into it next.";
    case H::elementalAttunement:
      return "The wand is attuned to " + elementLabel(m.attuneElement) + ". Its +level, tier and sockets stay.";
    case H::sigilBinding:
      return "The relics are bound into " + resultName(m) + ". Offer it at its Summon Altar to call its guardian.";
    case H::wingCrafting:
      return "Becomes random tier " + std::to_string(WingCrafting::resultTier(m)) +
             " wings. Higher +levels and unique passives raise the chance. Add up to 3 more items to raise it "
             "further.";
  }
  return {};
}

std::optional<std::string> HolyForgeCrucibleUi::failureLine(const HolyForgeRecipeMatch& m) {
  using H = HolyForgeRecipeId;
  // A certain rite has no failure line. Below that, recipes without a case of their own also
  // return none, whatever their chance.
  if (m.chance >= 1) return std::nullopt;
  switch (m.recipe) {
    case H::shardSocketing: return "On failure the shard is lost.";
    case H::lifeRingFusion: return "On failure both rings are consumed.";
    case H::tempering:
    case H::soulTempering:
      // A match that carries no failure level is worded as a fall to +0.
      return "On failure the offering is consumed and the item falls to +" +
             std::to_string(m.failureEnhanceLevel.value_or(0)) + ".";
    case H::wingCrafting: return "On failure everything offered is consumed.";
    default: return std::nullopt;
  }
}

std::string HolyForgeCrucibleUi::chanceLabel(double chance) {
  // The finite test must come before the clamp: NaN would pass through clamp, and converting it to
  // an integer is undefined. Infinity therefore reads "0%", not "100%". In range, 0.125 becomes
  // 12.5 and rounds to "13%", and 0.996 already reads "100%".
  const double c = std::isfinite(chance) ? std::clamp(chance, 0.0, 1.0) : 0.0;
  return std::to_string(int64_t(std::round(c * 100))) + "%";
}

// Only the sameElement line reads the hint; the others depend on the problem alone.
std::string HolyForgeCrucibleUi::problemLine(RiteProblem p, const RiteHint& hint) {
  switch (p) {
    case RiteProblem::tooManyPieces: return "The forge works on one item at a time.";
    case RiteProblem::levelOutOfRange: return "Only gear at +9 to +19 can be tempered.";
    case RiteProblem::socketsFull: return "This item holds no more shards or sockets.";
    case RiteProblem::noOpenSocket: return "This unique has no open socket. Open one with Soul Socket first.";
    case RiteProblem::crafted: return "Crafted items keep their identity: they cannot be reforged.";
    case RiteProblem::noReforgeResult: return "No other item of its group can hold its upgrades.";
    case RiteProblem::sameElement:
      return "The wand is already " + elementLabel(hint.currentElement) + ". Offer runes of another element.";
    case RiteProblem::mixedElements: return "Offer runes of one element only.";
    case RiteProblem::wornRing: return "Only rings that were never worn can be fused.";
  }
  return {};
}

std::string HolyForgeCrucibleUi::requirementLabel(const RiteRequirement& r, const RiteHint& hint) {
  switch (r.material) {
    case RiteMaterial::piece:
      if (!r.piece) return "An item";
      switch (*r.piece) {
        case RitePiece::wand: return "A wand";
        case RitePiece::regularGear: return "A regular weapon or armor";
        case RitePiece::uniqueGear: return "A unique item";
        case RitePiece::temperableGear: return "Gear at +9 to +19";
        case RitePiece::socketableGear: return "A weapon, armor or helmet";
        case RitePiece::unusedRing:
          return r.labelClassId ? "Unused " + ItemDisplay::nameForId(*r.labelClassId) : "Unused rings";
      }
      return "An item";
    case RiteMaterial::blessedGem: return ItemDisplay::nameForId(HolyForgeRecipes::kBlessedGem);
    case RiteMaterial::soulGem: return ItemDisplay::nameForId(HolyForgeRecipes::kSoulGem);
    case RiteMaterial::anyGem: return "Gems (Blessed or Soul, any mix)";
    case RiteMaterial::soulShard: return "Soul Shard";
    case RiteMaterial::rune:
      // An element without a matching rune falls through to the general rune wording below.
      if (r.element)
        if (const std::optional<int64_t> rune = ForgeCrafting::runeIdFor(*r.element))
          return ItemDisplay::nameForId(*rune);
      if (!hint.currentElement) return "Runes of one element";
      return "Runes of one element (not " + elementLabel(hint.currentElement) + ")";
    case RiteMaterial::crystalShard: {
      if (!r.shardTier) return "Elemental crystal shard (any)";
      static const char* kTiers[] = {"Small", "Medium", "Large"};
      // The clamp keeps the index inside the three names: tier 5 reads "Large" and tier -1 reads
      // "Small".
      return std::string(kTiers[std::clamp<int64_t>(*r.shardTier, 0, 2)]) + " elemental crystal shard (any element)";
    }
    case RiteMaterial::relic: return ItemDisplay::nameForId(r.labelClassId.value_or(0));
  }
  return {};
}

// A needed amount of zero means the amount depends on the item group. Gems at 3 of 5 read "3 / 5";
// with needed at 0, holding 4 reads "4 · amount by group" and holding none reads "by group".
// Pieces show "missing" instead of a count that falls short.
std::string HolyForgeCrucibleUi::requirementProgress(const RiteRequirement& r) {
  if (r.material == RiteMaterial::piece)
    return r.have < r.needed ? "missing" : std::to_string(r.have) + " / " + std::to_string(r.needed);
  if (r.needed > 0) return formatExactCurrency(r.have) + " / " + formatExactCurrency(r.needed);
  return r.have < 1 ? "by group" : formatExactCurrency(r.have) + " \u00b7 amount by group";
}

std::string HolyForgeCrucibleUi::requirementStatus(const RiteRequirement& r) {
  if (r.met()) return "\u2713";
  // Tested before the excess, so a requirement without a fixed amount is never called too many.
  // With 5 needed and 3 held, the last line gives "need 2 more".
  if (r.needed < 1) return "";
  if (r.excess() > 0) return formatExactCurrency(r.excess()) + " too many";
  return "need " + formatExactCurrency(std::max<int64_t>(r.needed - r.have, 0)) + " more";
}

}  // namespace vorthune
