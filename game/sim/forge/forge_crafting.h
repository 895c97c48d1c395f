#pragma once
// The forge's shared rules: craft classes, costs, elemental runes, the recipe
// catalogue, the gates and the crucible planner. Pure functions of the item
// balance table and their arguments, so the simulation and the forge panels
// answer every cost and refusal alike.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/ordered_map.h"
#include "imports/forge_defs.h"
#include "sim/items/forge_cost.h"
#include "sim/forge/forge_rites.h"
#include "sim/protocol/intent_records.h"

namespace vorthune {

struct ItemBalanceEntry;
enum class ArmorSubclass;

namespace items {
struct CraftedItemData;
}

enum class ForgeCraftCategory { weapon, armor, jewelry };

struct ForgeCraftClass {
  std::string_view key;
  std::string_view label;
  ForgeCraftCategory category;

  static const std::vector<ForgeCraftClass>& all();
  static const ForgeCraftClass* byKey(std::string_view key);
  static const ForgeCraftClass* ofItem(int64_t itemClassId);
  bool takesElement() const { return key == "wand"; }
  // Rings and necklaces are drawn from their class's templates.
  bool picksBaseItem() const { return category != ForgeCraftCategory::jewelry; }
};

// The refusal codes of the forge gates; the wire carries the name.
enum class ForgeCraftBlock {
  unknownRecipe, recipeNotLearned, badTemplate, badLook, badElement, elementRequired, badName, notCrafted,
  notOwner, passiveLimit, duplicatePassive, familyTaken, pactLimit, wrongCategory, recipeGroupTooHigh,
  notEnoughGold, missingMaterials, badOffering, bagFull, skinLocked
};
std::string_view forgeCraftBlockName(ForgeCraftBlock b);

enum class ForgeSkinRarity { common, uncommon, rare, epic, legendary };
// "common" .. "legendary", as the forge's log writes it.
std::string_view forgeSkinRarityKey(ForgeSkinRarity r);

using HeldCount = std::function<int64_t(int64_t itemClassId)>;
using FitsAfter = std::function<bool(const ForgeCost&)>;
using FitsMany = std::function<bool(const ForgeCost&, int64_t rows)>;
using Codex = std::set<int64_t>;

struct ForgeCrafting {
  // --- Groups, bands and material ids.
  static int64_t gearGroupOfGroup(int64_t group);
  static int64_t band(int64_t gearGroup);
  static int64_t bandPosition(int64_t gearGroup);
  static int64_t topItemGroup(int64_t gearGroup);
  static int64_t commonMaterialId(ForgeLand land, int64_t band);
  static int64_t essenceId(ForgeLand land, int64_t band);
  static bool isCommonMaterialId(int64_t id);
  static bool isEssenceId(int64_t id);
  static ForgeLand homeLand(ForgeCraftCategory c);

  // --- Costs.
  static ForgeCost baseCraftCost(const ForgeCraftClass& c, int64_t group, const std::optional<std::string>& element,
                                 int64_t templateClassId = 0);
  static ForgeCost infusionCost(const ForgeCraftClass& c, int64_t group, int64_t nth);
  // Gold is checked before any material.
  static std::optional<ForgeCraftBlock> costBlock(const ForgeCost& cost, int64_t gold, const HeldCount& held);
  static std::map<int64_t, int64_t> shortfall(const ForgeCost& cost, const HeldCount& held);

  // --- Elemental runes: element name -> the lowest rune id of that element.
  static std::map<std::string, int64_t> runeIdsByElement();
  static std::optional<int64_t> runeIdFor(std::string_view element);
  static std::optional<std::string> elementForRune(int64_t id);
  static InsertionOrderedMap<int64_t, int64_t> wandElementMaterials(int64_t itemGroup, std::string_view element);

  // --- Catalogue.
  static const ForgeRecipeDef* recipeFor(int64_t itemClassId);
  static bool isRecipeItem(int64_t itemClassId) { return recipeFor(itemClassId) != nullptr; }
  static std::vector<int64_t> baseRecipeIds();
  static int64_t patternGearGroup(int64_t recipeId);
  static std::vector<int64_t> basePatternsOf(std::string_view classKey, int64_t gearGroup);
  static std::optional<int64_t> baseRecipeId(std::string_view classKey, int64_t gearGroup);
  static bool knowsBasePattern(const Codex& codex, std::string_view classKey, int64_t gearGroup);
  static bool knowsRecipe(const Codex& codex, int64_t recipeId);
  // The strongest rows of the class at the gear group: unique rows for
  // jewellery, non-unique rows for everything else.
  static std::vector<int64_t> templatesFor(const ForgeCraftClass& c, int64_t gearGroup);
  static int64_t storedLook(int64_t templateId, int64_t lookId);
  // What makes two rows one look: their sheet cell, sprite path or sprite id.
  static std::string lookKey(const ItemBalanceEntry& row);
  // The weight class of a helmet, trousers or boots row; none otherwise.
  static std::optional<ArmorSubclass> pieceSubclassOf(int64_t itemClassId);
  // How many look-only rows without a group each gear group 1..8 takes.
  static std::array<int64_t, 9> customLookQuotas(int64_t count);
  // Look item id -> gear group 1..8, ids ascending: each distinct look once.
  static InsertionOrderedMap<int64_t, int64_t> lookGroups(const ForgeCraftClass& c);
  static std::optional<std::string> normalizeName(std::string_view text);
  static std::string suggestedName(const ForgeCraftClass& c, int64_t templateId);

  // --- Gates: the first refusal, none when allowed.
  static std::optional<ForgeCraftBlock> craftBlock(const Codex& codex, const std::optional<std::string>& element,
                                                   const FitsAfter& fits, int64_t gold, const HeldCount& held,
                                                   std::string_view name, int64_t recipeId, int64_t templateId);

  // --- Rites on forged gear.
  // Passive recipes that are not legacy, ascending.
  static std::vector<int64_t> passiveRecipeIds();
  // The rites a quest hands out with its reward, ascending.
  static std::vector<int64_t> passiveRecipesForQuest(std::string_view questId);
  static int64_t riteGearGroup(int64_t recipeId);
  static AbilityRef passiveAbility(int64_t recipeId);
  static std::optional<RiteCategory> riteCategory(int64_t recipeId);
  static std::optional<RiteCategory> riteCategoryFor(int64_t itemClassId);
  static bool isPact(int64_t recipeId);
  // What makes two rites the same rite: "rite:<key>", or "<source>:<facet>"
  // for each facet the rite takes from its source.
  static std::set<std::string> passiveKeys(int64_t recipeId);
  // Rite slots: 3, or the two-handed weapon's 6.
  static int64_t maxPassivesFor(int64_t itemClassId);
  // The next rite's cost; only for items that have a craft class.
  static ForgeCost infusionCostFor(const items::CraftedItemData& data, int64_t itemClassId);
  static std::vector<int64_t> uniqueTemplatesFor(const ForgeCraftClass& c, int64_t gearGroup);
  // The unique bases a first rite may turn a non-jewellery item into.
  static std::vector<int64_t> uniqueLooksFor(int64_t itemClassId, const items::CraftedItemData& data);
  // The rites the codex can offer to the item, weaker rites of the same
  // families pushed out by stronger ones the item can hold.
  static std::vector<int64_t> offeredRites(const Codex& codex, int64_t itemClassId);
  static std::optional<ForgeCraftBlock> passiveBlock(const items::CraftedItemData& data, int64_t itemClassId,
                                                     int64_t recipeId);
  static std::optional<ForgeCraftBlock> infuseBlock(const Codex& codex, const items::CraftedItemData* data,
                                                    int64_t gold, const HeldCount& held, int64_t itemClassId,
                                                    bool ownsBinding, int64_t recipeId, int64_t uniqueTemplateId);
};

// Patterns and rites found on kills. The draws come from the world's source.
struct ForgeDrops {
  using NextDouble = std::function<double()>;
  using NextInt = std::function<int64_t(int64_t bound)>;
  // A creature group as the drop tables read it: 10..14 as 10, above as 11.
  static std::optional<int64_t> dropGroup(std::optional<int64_t> creatureGroup);
  static std::vector<int64_t> baseRecipesForGroup(int64_t gearGroup);
  static std::optional<int64_t> rollBaseRecipe(bool boss, const Codex& excluded, int64_t dropGroup,
                                               const NextDouble& nextDouble, const NextInt& nextInt);
  static double passiveRecipeChance(int64_t group, bool champion = false);
  static std::vector<int64_t> passiveRecipesForGroup(int64_t group);
  // The recipe groups a boss's rite comes from, the main group among them.
  static std::vector<int64_t> passiveRecipeGroupsForBoss(int64_t group);
  static int64_t passiveRecipeGroupForBoss(int64_t group);
  // A boss without sigil groups: one rite of its land that is no scaling rite.
  static std::optional<int64_t> rollPassiveRecipe(int64_t group, bool champion, const Codex& excluded,
                                                  std::string_view land, const NextDouble& nextDouble,
                                                  const NextInt& nextInt);
  // One rite per distinct group at most, never the same rite twice, never a scaling rite.
  static std::vector<int64_t> rollSigilBossRites(const Codex& excluded, std::string_view land,
                                                 const NextDouble& nextDouble, const NextInt& nextInt,
                                                 std::vector<int64_t> riteGroups);
  // Scaling rites drop only from bosses of group 10 and up.
  static double scalingRiteChance(int64_t group, bool champion, bool namedBoss, bool sigilBoss);
  static std::vector<int64_t> scalingRitesForGroup(int64_t group);
  static std::optional<int64_t> rollScalingRite(int64_t group, bool champion, const Codex& excluded,
                                                std::string_view land, bool namedBoss, const NextDouble& nextDouble,
                                                const NextInt& nextInt, bool sigilBoss);
  static bool isScalingRite(int64_t recipeId);
  static std::string riteLand(int64_t recipeId);
};

struct ForgeCruciblePlan {
  int64_t amount = 1;
  std::optional<ForgeCraftBlock> block;
  std::map<int64_t, int64_t> missing;
  int64_t lookClassId = 0;
  ForgeSkinRarity rarity = ForgeSkinRarity::common;
  int64_t recipeItemId = 0;
  int64_t group = 0;
  std::optional<std::string> element;
  ForgeCost cost;  // one item
  ForgeCost totalCost() const { return cost.times(amount); }
};

// Bag rows offered to the crucible, as the planner and the panels see them.
struct CrucibleRow {
  int64_t inventoryIndex = 0;
  int64_t itemClassId = 0;
  int64_t count = 0;
};

struct ForgeCrucibleCraft {
  // Item id -> offered count in first-met order; none when the offering holds
  // anything that is no forge ingredient, or no mineral or material at all.
  static std::optional<InsertionOrderedMap<int64_t, int64_t>> materialsOf(const std::vector<CrucibleRow>& rows);
  static std::vector<int64_t> mineralsOf(const InsertionOrderedMap<int64_t, int64_t>& materials);
  static int64_t groupFor(const ForgeCraftClass& c, const InsertionOrderedMap<int64_t, int64_t>& materials);
  static std::optional<std::string> elementOf(const InsertionOrderedMap<int64_t, int64_t>& materials);
  static ForgeCruciblePlan plan(const ForgeCraftChoice& request, const Codex& codex, const FitsAfter& fitsOne,
                                const FitsMany& fitsMany, int64_t gold,
                                const InsertionOrderedMap<int64_t, int64_t>& materials, const Codex& skins);
  // Look to wear: 0 for the template's own, none when the asked look is locked.
  static std::optional<int64_t> resolveLook(int64_t templateClassId, int64_t lookClassId, const Codex& skins);
  // Bag row index -> units, taking each need from the rows in order.
  static std::map<int64_t, int64_t> allocate(const std::vector<CrucibleRow>& rows,
                                             const std::map<int64_t, int64_t>& needs);
  // Bag index -> units left in the crucible after `consumed`, the highest
  // index used up first.
  static std::map<int64_t, int64_t> leftovers(const std::vector<CrucibleRow>& rows,
                                              const std::map<int64_t, int64_t>& consumed);
  using NextInt = std::function<int64_t(int64_t bound)>;
  static int64_t rollStat(const NextInt& nextInt) { return 80 + nextInt(41); }
  static int64_t rollTemplate(int64_t templateClassId, const NextInt& nextInt);
  // The art the forged item shows; a look below 1 is the template's base look.
  static int64_t forgedArt(int64_t templateClassId, int64_t lookClassId);
};

// Who may use the holy forge by place: floor 100 near its tiles.
struct HolyForgeAccess {
  static bool placeAllows(int64_t floorId, double worldX, double worldY);
};

}  // namespace vorthune
