/*
 * Turns a list of offered stacks into at most one HolyForgeRecipeMatch by trying matchers in a
 * fixed order and returning the first that accepts. The entry point first checks the number of
 * stacks and that no bag row appears twice, and the matchers behind it rely on that. The
 * single-piece rites sort the offering into gear and materials, choose a rite by the kinds present
 * and then demand exact amounts, so one unit too many is refused. A refusal is an empty optional.
 * A match only describes the rows, price, chance and outcome; nothing is taken or rolled while
 * matching.
 */
#include "sim/character_build/holy_forge_crucible.h"
#include "sim/character_build/wing_upgrade_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "imports/item_balance.h"
#include "sim/character_build/elemental_shards.h"
#include "sim/character_build/enhance_authority.h"
#include "sim/character_build/gear_defense.h"
#include "sim/character_build/wing_catalog.h"
#include "sim/forge/forge_crafting.h"
#include "sim/items/bag_rules.h"
#include "sim/items/crystal_sockets.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/wand_infusion.h"
#include "sim/salvage.h"

namespace vorthune {

namespace {

using R = HolyForgeRecipes;

// Unknown ids fall into group 0. tier1Accepts then refuses them, as it asks for group 1 to 3, and
// the scoring in WingCrafting::match can add the value without a null check.
int64_t groupOf(int64_t classId) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(classId);
  return e ? e->group : 0;
}

// Starts a match as an unchanged copy of the piece; a rite then overwrites just the part it
// alters. Level and sockets are thus carried over, while the gold cost stays 0, the chance 1 and
// consumes empty until a caller sets them.
HolyForgeRecipeMatch singlePiece(HolyForgeRecipeId recipe, const ForgeIngredient& piece) {
  HolyForgeRecipeMatch m;
  m.recipe = recipe;
  m.resultClassId = piece.itemClassId;
  m.resultEnhanceLevel = piece.enhanceLevel;
  m.resultShardClassIds = piece.appliedShardClassIds;
  m.targetIndex = piece.inventoryIndex;
  return m;
}

// Shared by both tempering rites, whose gem amounts are checked before they come here. From level
// 12 a success gives 13 and a failure 11, at a chance of 0.81.
std::optional<HolyForgeRecipeMatch> tempering(const ForgeIngredient& piece, HolyForgeRecipeId recipe,
                                              const std::map<int64_t, int64_t>& materials, int64_t group) {
  if (!HolyForgeCrucible::canTemper(piece.itemClassId, piece.enhanceLevel)) return std::nullopt;
  HolyForgeRecipeMatch m = singlePiece(recipe, piece);
  m.resultEnhanceLevel = piece.enhanceLevel + 1;
  m.goldCost = HolyForgeRites::temperGoldCost(piece.enhanceLevel, group);
  m.chance = HolyForgeRites::temperChance(piece.enhanceLevel);
  m.failureEnhanceLevel = HolyForgeRites::temperFailureLevel(piece.enhanceLevel);
  m.consumes = materials;
  return m;
}

// Both gems are owed at the full cost, not split between them: group 3 at level 10 takes 8 soul
// gems and also 8 blessed gems.
std::optional<HolyForgeRecipeMatch> soulTempering(const ForgeIngredient& piece, int64_t group,
                                                  const CrucibleOffering& o) {
  const int64_t cost = HolyForgeRites::temperGemCost(piece.enhanceLevel, group);
  // Soul shards may be left out, but if offered they must number exactly the group, with group 0
  // counted as 1. They sit in o.materials, so the match consumes them along with the gems.
  if (o.soulShards != 0 && o.soulShards != std::max<int64_t>(group, 1)) return std::nullopt;
  if (o.soulGems != cost || o.blessedGems != cost) return std::nullopt;
  return tempering(piece, HolyForgeRecipeId::soulTempering, o.materials, group);
}

// Only a lone, unstackable piece of gear is reforged: the rest of a stack
// or a potion would otherwise become gear with it.
bool reforgeablePiece(const ForgeIngredient& piece) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(piece.itemClassId);
  // rowCount is what the bag row holds, not what was offered, so one unit taken from a row of five
  // is refused although its count is 1.
  return e && piece.rowCount == 1 && !items::headlessStackableItem(piece.itemClassId) &&
         salvage::salvageGearKindAccepted(e->kind, e->unique);
}

// The outcome stays open: resultClassId is set to 0 and the possible classes go into
// reforgeCandidates, so whoever carries out the match must choose from that list. An empty pool
// refuses the rite, so a match made here has at least one candidate.
std::optional<HolyForgeRecipeMatch> reforge(const ForgeIngredient& piece, HolyForgeRecipeId recipe,
                                            const std::map<int64_t, int64_t>& materials) {
  if (piece.crafted || !reforgeablePiece(piece)) return std::nullopt;
  std::vector<int64_t> pool = HolyForgeRites::reforgePool(piece.appliedShardClassIds, piece.itemClassId,
                                                          piece.enhanceLevel, piece.materialTier);
  if (pool.empty()) return std::nullopt;
  HolyForgeRecipeMatch m = singlePiece(recipe, piece);
  m.resultClassId = 0;
  m.reforgeCandidates = std::move(pool);
  m.consumes = materials;
  return m;
}

// Opens one more socket, left empty, at the end of the list. Filling it is a separate recipe,
// shardSocketing.
std::optional<HolyForgeRecipeMatch> soulSocket(const ForgeIngredient& piece, int64_t group,
                                               const CrucibleOffering& o) {
  if (o.crystals.size() != 1 || o.crystals[0].count != 1) return std::nullopt;
  const auto kind = ItemBalanceData::kindFor(piece.itemClassId);
  if (!kind || !ElementalShardCatalog::targetKindAcceptsShards(*kind)) return std::nullopt;
  const int64_t n = int64_t(piece.appliedShardClassIds.size());
  // The list holds empty sockets as well as filled ones, so a piece with nothing in its sockets
  // can still be at its limit.
  if (n >= items::CrystalSlotRules::slotCountFor(piece.itemClassId)) return std::nullopt;
  // Crystal ids run in threes: 9604 gives (9604 - 9600) % 3 = 1, which fits a piece that has one
  // socket already. A piece with none needs remainder 0, and one with two or more needs 2.
  if ((o.crystals[0].itemClassId - R::kFirstCrystal) % 3 != HolyForgeRites::socketUnlockShardTier(n))
    return std::nullopt;
  if (o.soulShards != HolyForgeRites::socketUnlockShardCost(group, n)) return std::nullopt;
  HolyForgeRecipeMatch m = singlePiece(HolyForgeRecipeId::soulSocket, piece);
  m.resultShardClassIds.push_back(R::kEmptySocket);
  m.consumes = o.materials;
  return m;
}

std::optional<HolyForgeRecipeMatch> attunement(const ForgeIngredient& piece, int64_t group,
                                               const CrucibleOffering& o) {
  // Runes of two elements make two entries, so a mixed offering is refused whatever its total.
  if (!items::SimWandInfusion::rollsOnCreate(piece.itemClassId) || o.runesByElement.size() != 1)
    return std::nullopt;
  const auto& [element, runes] = o.runesByElement[0];
  // attackElement is optional. A piece without one never equals the offered element and passes,
  // while a piece that already has that element is refused.
  if (piece.attackElement == element || runes != HolyForgeRites::attunementRuneCost(group)) return std::nullopt;
  const int64_t gems = HolyForgeRites::attunementGemCost(group);
  if (o.soulGems != gems || o.blessedGems != gems) return std::nullopt;
  HolyForgeRecipeMatch m = singlePiece(HolyForgeRecipeId::elementalAttunement, piece);
  m.attuneElement = element;
  m.consumes = o.materials;
  return m;
}

// Picks the rite from the kinds of material present and then lets that rite judge the amounts. A
// chosen rite's answer is final: when it refuses, no other rite is tried.
std::optional<HolyForgeRecipeMatch> rite(const std::vector<ForgeIngredient>& ingredients) {
  const CrucibleOffering o = CrucibleOffering::of(ingredients);
  // Whatever is not a recognised material lands in gear, so any such item beside the piece makes
  // the size 2 and ends the matching here.
  if (o.gear.size() != 1 || o.gear[0].count != 1) return std::nullopt;
  const ForgeIngredient& piece = o.gear[0];
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(piece.itemClassId);
  if (!e) return std::nullopt;
  const bool wings = WingCatalog::isWings(piece.itemClassId);
  // Wings take the group assigned to their tier in place of their balance group, and the costs
  // below are worked out from it.
  const int64_t group = HolyForgeRites::wingTemperGroup(piece.itemClassId).value_or(e->group);
  const int64_t gems = o.soulGems + o.blessedGems;
  if (!o.runesByElement.empty()) {
    if (o.soulShards == 0 && o.crystals.empty()) return attunement(piece, group, o);
    return std::nullopt;
  }
  if (e->unique) {
    if (!o.crystals.empty()) return gems == 0 ? soulSocket(piece, group, o) : std::nullopt;
    if (gems > 0) return soulTempering(piece, group, o);
    // For group 0 this holds with no shards offered at all. No free reforge follows, because
    // reforgePool is empty for a group of 0 or less.
    if (o.soulShards == std::max<int64_t>(group, 0)) return reforge(piece, HolyForgeRecipeId::soulReforge, o.materials);
    return std::nullopt;
  }
  if (o.soulShards != 0 || !o.crystals.empty() || gems <= 0) return std::nullopt;
  // The gem total decides between the two rites, soul and blessed gems counting alike. For group 4
  // at level 10, 4 gems mean a reforge and 10 mean tempering. Within the temperable levels 9 to 19
  // the two amounts cannot coincide, as tempering then costs more than twice the group.
  if (!wings && gems == std::max<int64_t>(group, 0)) return reforge(piece, HolyForgeRecipeId::reforge, o.materials);
  if (gems == HolyForgeRites::temperGemCost(piece.enhanceLevel, group))
    return tempering(piece, HolyForgeRecipeId::tempering, o.materials, group);
  return std::nullopt;
}

// Accepts the two stacks in either order. Exactly one must be a crystal; two crystals or none make
// the comparison equal and are refused.
std::optional<HolyForgeRecipeMatch> shardSocketing(const ForgeIngredient& a, const ForgeIngredient& b) {
  if (R::isCrystal(a.itemClassId) == R::isCrystal(b.itemClassId)) return std::nullopt;
  const ForgeIngredient& shard = R::isCrystal(a.itemClassId) ? a : b;
  const ForgeIngredient& target = R::isCrystal(a.itemClassId) ? b : a;
  if (shard.count != 1 || target.count != 1) return std::nullopt;
  if (!items::CrystalSlotRules::canSocket(shard.itemClassId, target.appliedShardClassIds, target.itemClassId))
    return std::nullopt;
  const int64_t gold =
      ElementalShardCatalog::applyGoldCostForRegularShard(shard.itemClassId, groupOf(target.itemClassId));
  // A price of 0 or less counts as a refusal, so no socketing comes out free.
  if (gold <= 0) return std::nullopt;
  HolyForgeRecipeMatch m = singlePiece(HolyForgeRecipeId::shardSocketing, target);
  m.resultShardClassIds = ElementalShardCatalog::withShardSocketed(target.appliedShardClassIds, shard.itemClassId);
  m.goldCost = gold;
  // The crystal is named by its row here and consumes stays empty, so code that carries out the
  // match has to take the shard through secondIndex.
  m.secondIndex = shard.inventoryIndex;
  return m;
}

// Needs two single units of one class, both with an untouched timer. Two stacks that name the same
// non-empty instance id are refused, so a ring cannot be fused with itself. Rings without an id
// are told apart by their bag rows, which HolyForgeCrucible::match has already checked.
std::optional<HolyForgeRecipeMatch> lifeRingFusion(const ForgeIngredient& a, const ForgeIngredient& b) {
  if (a.itemClassId != b.itemClassId || a.count != 1 || b.count != 1) return std::nullopt;
  if (!HolyForgeCrucible::isUnusedLifeRing(a) || !HolyForgeCrucible::isUnusedLifeRing(b)) return std::nullopt;
  if (!a.itemInstanceId.empty() && a.itemInstanceId == b.itemInstanceId) return std::nullopt;
  const auto rule = R::ringFusionFor(a.itemClassId);
  if (!rule || ItemBalanceData::kindFor(rule->resultClassId) != ItemKind::ring) return std::nullopt;
  HolyForgeRecipeMatch m;
  m.recipe = HolyForgeRecipeId::lifeRingFusion;
  m.resultClassId = rule->resultClassId;
  m.chance = rule->chance;
  m.targetIndex = a.inventoryIndex;
  m.secondIndex = b.inventoryIndex;
  return m;
}

// Keeps wings out of the gear places of wing crafting, where they may stand only as the target of
// an upgrade.
bool isGearPiece(int64_t classId) {
  return HolyForgeRites::supportsEnhance(classId) && !WingCatalog::isWings(classId);
}

}  // namespace

// The enum's numeric value is the index, so the names must stay in the declaration order of
// HolyForgeRecipeId. A recipe added to the enum needs its name at the same position, or events
// carry the wrong name or the read runs past the array.
std::string_view holyForgeRecipeName(HolyForgeRecipeId r) {
  static constexpr std::string_view k[] = {"shardSocketing", "lifeRingFusion", "tempering",  "soulTempering",
                                           "reforge",        "soulReforge",    "soulSocket", "elementalAttunement",
                                           "sigilBinding",   "wingCrafting"};
  return k[size_t(r)];
}

// ---------------------------------------------------------------- records

ForgeIngredient ForgeIngredient::fromEntry(int64_t inventoryIndex, const HeadlessInventoryEntry& row, int64_t count) {
  // count is what is offered and rowCount what the row holds: 2 units offered from a row of 5 give
  // 2 and 5. A row without craft data reads as uncrafted, with skin 0 and no passives.
  ForgeIngredient i;
  i.inventoryIndex = inventoryIndex;
  i.itemClassId = row.itemClassId;
  i.itemInstanceId = row.itemInstanceId.value_or("");
  i.count = count;
  i.enhanceLevel = row.enhanceLevel;
  i.materialTier = row.materialTier;
  i.appliedShardClassIds = row.appliedShardClassIds;
  i.wearRemainingSeconds = row.wearRemainingSeconds;
  i.crafted = row.craft.has_value();
  i.craftSkin = row.craft ? row.craft->skin : 0;
  i.craftPassiveCount = row.craft ? int64_t(row.craft->passives.size()) : 0;
  i.attackElement = row.attackElement;
  i.rowCount = row.count;
  return i;
}

// Gems, soul shards and runes are reduced to totals, so it does not matter how they are split over
// stacks. Crystals and gear stay whole, because their matchers need the class and count of the
// single stack.
CrucibleOffering CrucibleOffering::of(const std::vector<ForgeIngredient>& ingredients) {
  CrucibleOffering o;
  for (const auto& ing : ingredients) {
    const int64_t id = ing.itemClassId;
    bool material = true;
    if (id == R::kSoulShard) {
      o.soulShards += ing.count;
    } else if (id == R::kSoulGem) {
      o.soulGems += ing.count;
    } else if (id == R::kBlessedGem) {
      o.blessedGems += ing.count;
    } else if (auto element = ForgeCrafting::elementForRune(id)) {
      // Stacks of one element merge into a single entry, so the size of this list tells how many
      // different elements were offered.
      auto it = std::find_if(o.runesByElement.begin(), o.runesByElement.end(),
                             [&](const auto& p) { return p.first == *element; });
      if (it == o.runesByElement.end()) {
        o.runesByElement.emplace_back(*element, ing.count);
      } else {
        it->second += ing.count;
      }
    } else if (R::isCrystal(id)) {
      o.crystals.push_back(ing);
    } else {
      material = false;
      o.gear.push_back(ing);
    }
    // This is an assignment and not a sum, so it needs each bag row to occur once in the offering.
    if (material) o.materials[ing.inventoryIndex] = ing.count;
  }
  return o;
}

int64_t CrucibleOffering::crystalUnits() const {
  int64_t n = 0;
  for (const auto& c : crystals) n += c.count;
  return n;
}

std::optional<RingFusionRule> HolyForgeRecipes::ringFusionFor(int64_t id) {
  // The rules form a chain in which a result is the next ring to fuse: 523 becomes 9657, then
  // 9658, 9329 and finally 9674, which has no rule and ends it. The first and last steps are
  // certain; the middle two succeed at 0.6 and 0.7.
  static constexpr RingFusionRule kRules[] = {
      {523, 9657, 1.0}, {9657, 9658, 0.6}, {9658, 9329, 0.7}, {9329, 9674, 1.0}};
  for (const auto& r : kRules)
    if (r.fromClassId == id) return r;
  return std::nullopt;
}

// ---------------------------------------------------------------- tuning

double HolyForgeRites::temperChance(int64_t level) {
  // Falls by 0.03 for each level above 9: level 9 gives 0.9, level 14 gives 0.75 and level 19
  // gives 0.6. Levels below 9 count as 9. Rounding to three decimals removes the residue of the
  // floating-point subtraction.
  const double c = std::clamp(0.9 - 0.03 * double(std::clamp<int64_t>(level - 9, 0, 20)), 0.0, 1.0);
  return std::round(c * 1000) / 1000;
}

// A failure at level 9 leaves the piece at 8, below what canTemper accepts, so it cannot be
// tempered again until its level is raised.
int64_t HolyForgeRites::temperFailureLevel(int64_t level) { return std::clamp<int64_t>(level - 1, 0, 20); }

int64_t HolyForgeRites::temperGoldPerStep(int64_t group) { return salvage::temperGoldPerStep(group); }

int64_t HolyForgeRites::temperGoldCost(int64_t level, int64_t group) {
  // The group factor is at least 1, so a piece of group 0 does not cancel the price.
  return temperGoldPerStep(group) * std::max<int64_t>(group, 1) * level;
}

int64_t HolyForgeRites::temperGemCost(int64_t level, int64_t group) {
  // A quarter of group times level, rounded up by the + 3: group 3 at level 10 gives 33 / 4 = 8,
  // where the exact quarter is 7.5.
  return (std::max<int64_t>(group, 1) * level + 3) / 4;
}

int64_t HolyForgeRites::socketUnlockShardTier(int64_t socketCount) { return std::clamp<int64_t>(socketCount, 0, 2); }

int64_t HolyForgeRites::socketUnlockShardCost(int64_t group, int64_t socketCount) {
  // The factor is the number of the socket about to be opened, so group 5 with two sockets pays 5
  // * 3 = 15 shards for the third.
  return std::max<int64_t>(group, 1) * (socketCount + 1);
}

int64_t HolyForgeRites::attunementGemCost(int64_t group) { return std::max<int64_t>(group, 1) * 5; }

int64_t HolyForgeRites::attunementRuneCost(int64_t group) {
  static constexpr std::array<int64_t, 12> k = {4, 4, 16, 48, 128, 320, 768, 1792, 4096, 5000, 6500, 8000};
  // The group itself is the index, clamped to 1 to 11. Group 0 pays the 4 runes of group 1, group
  // 4 pays 128, and a group above 11 pays the 8000 of group 11.
  return k[size_t(std::clamp<int64_t>(std::max<int64_t>(group, 1), 1, 11))];
}

std::optional<int64_t> HolyForgeRites::wingTemperGroup(int64_t itemClassId) {
  static constexpr std::array<int64_t, 5> k = {0, 3, 6, 9, 11};
  const auto spec = WingCatalog::forItem(itemClassId);
  if (!spec) return std::nullopt;
  // The tier is the index, so the table must hold an entry for each tier the catalogue can return.
  // A new wing tier needs its group added here.
  return k[size_t(spec->tier)];
}

bool HolyForgeRites::supportsEnhance(int64_t itemClassId) {
  if (!EnhanceAuthority::acceptsEnhancement(itemClassId)) return false;
  const auto kind = ItemBalanceData::kindFor(itemClassId);
  // Once the general check has passed, necklaces are decided by NecklaceRegen and weapons need a
  // second test. Other kinds need nothing more.
  if (kind == ItemKind::necklace) return NecklaceRegen::supports(itemClassId);
  return kind != ItemKind::weapon || EnhanceAuthority::weaponAcceptsEnhancement(itemClassId);
}

// Collects the classes a reforge may turn the piece into, all from its own group and with the same
// unique flag. The piece's own class is left out, so a reforge always changes it.
std::vector<int64_t> HolyForgeRites::reforgePool(const std::vector<int64_t>& shards, int64_t itemClassId,
                                                 int64_t enhanceLevel, int64_t materialTier) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(itemClassId);
  if (!e || e->group <= 0) return {};
  std::vector<int64_t> out;
  for (int64_t id : items::item_groups::itemIdsInGroupPool(e->group, {}, e->unique)) {
    if (id != itemClassId && canReceiveReforge(shards, id, enhanceLevel, materialTier, e->unique)) out.push_back(id);
  }
  std::sort(out.begin(), out.end());
  // std::unique drops only neighbouring duplicates, so the sort must come first. Sorting also
  // frees the list from the order in which the pool is walked, so equal offerings give equal
  // matches.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// A candidate must be able to carry what the piece already has: its level, its shards and, for
// regular gear, its material tier. A plain piece at level 0 without shards or tier skips those
// three tests. Timed items are refused as results in any case.
bool HolyForgeRites::canReceiveReforge(const std::vector<int64_t>& shards, int64_t candidate, int64_t enhanceLevel,
                                       int64_t materialTier, bool unique) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(candidate);
  if (!e || e->unused || e->unique != unique || e->wearDurationSeconds > 0) return false;
  if (!salvage::salvageGearKindAccepted(e->kind, unique)) return false;
  if (enhanceLevel > 0 && !supportsEnhance(candidate)) return false;
  if (!shards.empty() && !ElementalShardCatalog::targetKindAcceptsShards(e->kind)) return false;
  if (!unique && materialTier >= 1 && !items::GearTiers::hasTiers(candidate)) return false;
  return true;
}

// ---------------------------------------------------------------- matcher

bool HolyForgeCrucible::canTemper(int64_t itemClassId, int64_t enhanceLevel) {
  // Level 19 is the last start, because a success there reaches 20.
  return HolyForgeRites::supportsEnhance(itemClassId) && enhanceLevel >= 9 && enhanceLevel <= 19;
}

bool HolyForgeCrucible::isUnusedLifeRing(const ForgeIngredient& ing) {
  if (!R::ringFusionFor(ing.itemClassId)) return false;
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(ing.itemClassId);
  if (!e || e->wearDurationSeconds <= 0) return false;
  // A ring with no recorded time counts as unused. Otherwise the comparison is exact, so a ring
  // that has lost even a second is refused.
  return !ing.wearRemainingSeconds || *ing.wearRemainingSeconds == double(e->wearDurationSeconds);
}

// The two-stack recipes come first and the single-piece rites last. The first match wins, so
// moving a call could change the answer for an offering that two matchers accept.
std::optional<HolyForgeRecipeMatch> HolyForgeCrucible::match(const std::vector<ForgeIngredient>& ingredients) {
  if (ingredients.empty() || ingredients.size() > kMaxStacks) return std::nullopt;
  // Rows must be distinct because the matchers add units per kind but record consumption per row.
  // A repeated row would count twice towards the amount and be taken once.
  std::set<int64_t> rows;
  for (const auto& ing : ingredients)
    if (ing.count < 1 || !rows.insert(ing.inventoryIndex).second) return std::nullopt;
  if (ingredients.size() == 2) {
    if (auto m = lifeRingFusion(ingredients[0], ingredients[1])) return m;
    if (auto m = shardSocketing(ingredients[0], ingredients[1])) return m;
  }
  if (auto m = WingCrafting::match(ingredients)) return m;
  if (auto m = HolyForgeSigils::match(ingredients)) return m;
  return rite(ingredients);
}

// ---------------------------------------------------------------- sigils

std::map<int64_t, SigilRecipeDef> HolyForgeSigils::recipes() {
  // Read anew on each call: a catalogue reloaded with the same number of
  // rows must not leave an old table in force.
  std::map<int64_t, SigilRecipeDef> table;
  for (const auto& [id, entry] : ItemBalanceData::byId())
    if (entry.sigilRecipe && !entry.sigilRecipe->inputs.empty()) table.emplace(id, *entry.sigilRecipe);
  return table;
}

bool HolyForgeSigils::isRelic(int64_t classId) {
  // The whole table is built for a single lookup, so calling this in a loop scans the balance rows
  // once per item.
  const auto table = recipes();
  for (const auto& [sigil, def] : table)
    for (const auto& [relic, count] : def.inputs)
      if (relic == classId) return true;
  return false;
}

// Demands the exact set of relics with the exact counts. An offering of 3 where the recipe asks
// for 2 is refused, and so is one extra kind. If two sigils shared the same inputs, the lower
// sigil id would win, since the map is walked in ascending order.
std::optional<int64_t> HolyForgeSigils::sigilFor(const std::map<int64_t, int64_t>& counts) {
  if (counts.empty()) return std::nullopt;
  const auto table = recipes();
  for (const auto& [sigil, def] : table) {
    if (def.inputs.size() != counts.size()) continue;
    bool same = true;
    for (const auto& [relic, n] : def.inputs) {
      const auto it = counts.find(relic);
      if (it == counts.end() || it->second != n) {
        same = false;
        break;
      }
    }
    if (same) return sigil;
  }
  return std::nullopt;
}

std::optional<HolyForgeRecipeMatch> HolyForgeSigils::match(const std::vector<ForgeIngredient>& ingredients) {
  std::set<int64_t> relics;
  const auto table = recipes();
  for (const auto& [sigil, def] : table)
    for (const auto& [relic, n] : def.inputs) relics.insert(relic);
  if (relics.empty()) return std::nullopt;
  std::map<int64_t, int64_t> sums, consumes;
  for (const auto& ing : ingredients) {
    // A single crafted or foreign stack spoils the whole offering; it is not skipped.
    if (ing.crafted || !relics.count(ing.itemClassId)) return std::nullopt;
    // Amounts are summed by class while consumption is kept by row, so a recipe asking for 3 of a
    // relic can be met by rows of 2 and 1.
    sums[ing.itemClassId] += ing.count;
    consumes[ing.inventoryIndex] = ing.count;
  }
  const auto sigil = sigilFor(sums);
  if (!sigil) return std::nullopt;
  HolyForgeRecipeMatch m;
  m.recipe = HolyForgeRecipeId::sigilBinding;
  m.resultClassId = *sigil;
  m.consumes = std::move(consumes);
  return m;
}

// ---------------------------------------------------------------- wings

std::optional<int64_t> WingCrafting::jewelTier(int64_t id) {
  // The jewel also names the tier of the wings it makes: 12377 - 12375 = 2.
  if (id >= 12376 && id <= 12378) return id - 12375;
  return std::nullopt;
}

int64_t WingCrafting::goldCostForTier(int64_t tier) {
  switch (tier) {
    case 1: return 100000;
    case 2: return 4000000;
    case 3: return 50000000;
    case 4: return 400000000;
    default: return 0;
  }
}

// Tier 1 has no rule because it is made from crafted gear and not from older wings, so
// WingCrafting::match handles it on a separate path.
std::optional<WingUpgradeRule> WingUpgradeRule::forTier(int64_t tier) {
  if (tier == 2) return WingUpgradeRule{9, 0.25, 0.6, 4};
  if (tier == 3) return WingUpgradeRule{11, 0.2, 0.4, 8};
  return std::nullopt;
}

double WingCrafting::upgradeWingChance(int64_t resultTier, int64_t wingLevel) {
  const auto r = WingUpgradeRule::forTier(resultTier);
  if (!r || wingLevel < r->minWingLevel) return 0;
  const double l = double(std::clamp<int64_t>(wingLevel, r->minWingLevel, 20));
  // A straight line from baseChance at the lowest allowed wing level to maxChance at level 20.
  // Higher levels are clamped to 20, so the result never leaves that span.
  return r->baseChance + (r->maxChance - r->baseChance) * (l - double(r->minWingLevel)) / double(20 - r->minWingLevel);
}

// Turns skin, shards and passives into extra levels, 12 at most. Skin 2 gives 4, crystal 9602
// gives 2 + 1 = 3 and one passive gives 3, together 10. Empty sockets add nothing, and a shard
// outside the crystal range adds 2.
int64_t WingCrafting::bonusLevels(const ForgeIngredient& ing, bool withRites) {
  static constexpr std::array<int64_t, 5> kSkin = {0, 2, 4, 6, 10};
  int64_t sum = kSkin[size_t(std::clamp<int64_t>(ing.craftSkin, 0, 4))];
  for (int64_t id : ing.appliedShardClassIds) {
    if (id == R::kEmptySocket) continue;
    sum += R::isCrystal(id) ? (id - R::kFirstCrystal) % 3 + 1 : 2;
  }
  if (withRites) sum += 3 * ing.craftPassiveCount;
  return std::min<int64_t>(sum, 12);
}

int64_t WingCrafting::effectiveLevel(const ForgeIngredient& ing) { return ing.enhanceLevel + bonusLevels(ing); }

bool WingCrafting::tier1Accepts(const ForgeIngredient& ing) {
  const int64_t g = groupOf(ing.itemClassId);
  return ing.crafted && isGearPiece(ing.itemClassId) && g >= 1 && g <= 3 && ing.enhanceLevel >= 7;
}

int64_t WingCrafting::resultTier(const HolyForgeRecipeMatch& m) {
  // The first candidate speaks for the whole list, because match fills it from one tier.
  if (m.reforgeCandidates.empty()) return 0;
  const auto spec = WingCatalog::forItem(m.reforgeCandidates[0]);
  return spec ? spec->tier : 0;
}

// Needs exactly one jewel and one to four other items, each offered as a single unit. The jewel's
// tier selects the path: tier 1 consumes crafted gear and picks the best piece as target, while
// higher tiers raise one pair of wings and treat the rest as optional boosts.
std::optional<HolyForgeRecipeMatch> WingCrafting::match(const std::vector<ForgeIngredient>& ingredients) {
  const ForgeIngredient* jewel = nullptr;
  std::vector<const ForgeIngredient*> others;
  for (const auto& ing : ingredients) {
    if (jewelTier(ing.itemClassId)) {
      if (jewel) return std::nullopt;
      jewel = &ing;
    } else {
      others.push_back(&ing);
    }
  }
  if (!jewel || jewel->count != 1 || others.empty() || others.size() > 4) return std::nullopt;
  for (const auto* o : others)
    if (o->count != 1) return std::nullopt;
  const int64_t c = *jewelTier(jewel->itemClassId);
  const ForgeIngredient* target = nullptr;
  double chance = 0;
  if (c == 1) {
    int64_t best = 0;
    for (const auto* o : others) {
      if (!tier1Accepts(*o)) return std::nullopt;
      // The weights rank by enhance level first, then by effective level, then by group. Bonus
      // levels stop at 12 and so add at most 120, which cannot outweigh the 1000 of one enhance
      // level. On a tie the earlier piece stays.
      const int64_t score = o->enhanceLevel * 1000 + effectiveLevel(*o) * 10 + groupOf(o->itemClassId);
      if (!target || score > best) target = o, best = score;
    }
    // Helpers may be at level 7 or 8, but the best piece needs 9.
    if (target->enhanceLevel < 9) return std::nullopt;
    chance = 0.4;
    for (const auto* o : others) {
      // Passives have their own term here, so bonusLevels is called without them to avoid counting
      // them twice. A bare piece adds 0.1 at level 9 and 0.04 at level 7. The target is counted
      // too, so alone at level 9 it gives 0.4 + 0.1 = 0.5.
      chance += std::clamp(double(o->enhanceLevel + bonusLevels(*o, false) - 9) * 0.03 + 0.1 +
                               double(o->craftPassiveCount) * 0.05,
                           0.0, 0.3);
    }
    chance = std::min(chance, 0.7);
  } else {
    const auto rule = WingUpgradeRule::forTier(c);
    if (!rule) return std::nullopt;
    for (const auto* o : others) {
      if (!WingCatalog::isWings(o->itemClassId)) continue;
      if (target) return std::nullopt;
      target = o;
    }
    // The wings must be exactly one tier below the result, so no tier can be skipped.
    if (!target || WingCatalog::forItem(target->itemClassId)->tier != c - 1 ||
        target->enhanceLevel < rule->minWingLevel)
      return std::nullopt;
    chance = upgradeWingChance(c, target->enhanceLevel);
    for (const auto* o : others) {
      if (o == target) continue;
      if (!isGearPiece(o->itemClassId) || groupOf(o->itemClassId) < rule->minGearGroup || o->enhanceLevel < 7 ||
          effectiveLevel(*o) < 11)
        return std::nullopt;
      // Effective level 11 adds 0.05, level 14 adds 3 * 0.35 / 9 + 0.05, about 0.167, and level 20
      // or more adds 0.40. Wings at level 20 already stand at maxChance, so gear then adds
      // nothing.
      chance += double(std::clamp<int64_t>(effectiveLevel(*o), 11, 20) - 11) * 0.35 / 9 + 0.05;
    }
    chance = std::min(chance, rule->maxChance);
  }
  HolyForgeRecipeMatch m;
  m.recipe = HolyForgeRecipeId::wingCrafting;
  m.goldCost = goldCostForTier(c);
  m.chance = chance;
  m.targetIndex = target->inventoryIndex;
  m.reforgeCandidates = WingCatalog::idsOfTier(c);
  // target points into ingredients, so comparing addresses finds its stack. Its row is kept out of
  // consumes and named by targetIndex alone.
  for (const auto& ing : ingredients)
    if (&ing != target) m.consumes[ing.inventoryIndex] = 1;
  return m;
}

}  // namespace vorthune
