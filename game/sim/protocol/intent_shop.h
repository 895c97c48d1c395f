/*
 * Data records for buying, selling, forging, enhancing and salvaging items. Items are named by bag
 * index, by instance id or by both, and the records do not check that the two agree. An index of
 * -1 marks a slot that was not filled in, while optional fields keep "not given" apart from 0 or
 * an empty string.
 */
#pragma once
// Shop and forge intents.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/protocol/intent.h"
#include "sim/protocol/intent_records.h"

namespace vorthune {

struct ShopBuyCartIntent : SimIntentOf<SimIntentKind::shopBuyCart> {
  std::string actorId;
  // A map holds one count per item class, so a cart cannot list the same class on two lines, and
  // iteration runs in ascending class id.
  std::map<int64_t, int64_t> quantities;  // item class id -> count
  std::string vendorId = "ulf";
  std::string requestId;
  // Uses the same key as quantities, so one cart can give only one element to all wands of a
  // class. Nothing here ties the two maps together: an entry may have no matching quantity.
  std::map<int64_t, std::string> wandElements;  // item class id -> element
  VORTHUNE_EQ(ShopBuyCartIntent);
};

struct SellInventorySlotIntent : SimIntentOf<SimIntentKind::sellInventorySlot> {
  std::string actorId;
  int64_t inventoryIndex = 0;
  bool sellAll = false;
  std::optional<std::string> itemInstanceId;
  std::optional<int64_t> itemClassId;
  VORTHUNE_EQ(SellInventorySlotIntent);
};

struct BuyNightReignIntent : SimIntentOf<SimIntentKind::buyNightReign> {
  std::string actorId;
  std::string requestId;
  VORTHUNE_EQ(BuyNightReignIntent);
};

struct ForgeLearnRecipeIntent : SimIntentOf<SimIntentKind::forgeLearnRecipe> {
  std::string actorId;
  int64_t inventoryIndex = -1;
  std::string itemInstanceId;
  VORTHUNE_EQ(ForgeLearnRecipeIntent);
};

// Names the recipe by item id and holds its choices flat, whereas HolyForgeCookIntent carries
// similar choices in a ForgeCraftChoice.
struct ForgeCraftIntent : SimIntentOf<SimIntentKind::forgeCraft> {
  std::string actorId;
  int64_t recipeItemId = 0;
  int64_t templateClassId = 0;
  std::string name;
  int64_t lookClassId = 0;
  std::optional<std::string> element;
  VORTHUNE_EQ(ForgeCraftIntent);
};

struct ForgeInfuseIntent : SimIntentOf<SimIntentKind::forgeInfuse> {
  std::string actorId;
  std::string itemInstanceId;
  int64_t recipeItemId = 0;
  int64_t uniqueTemplateClassId = 0;
  VORTHUNE_EQ(ForgeInfuseIntent);
};

// The three lists run in parallel, one ingredient per index.
struct HolyForgeCookIntent : SimIntentOf<SimIntentKind::holyForgeCook> {
  // These two optional fields stand before actorId, unlike in the other shop records, so code that
  // fills the record by position has to list them first.
  std::optional<ForgeCraftChoice> craft;
  std::optional<int64_t> expectedGoldCost;
  std::string actorId;
  std::vector<int64_t> inventoryIndices;
  std::vector<std::string> itemInstanceIds;
  // Entry i belongs to entry i of the index and id lists. With indices 3, 7 and counts 2, 5, two
  // come from slot 3 and five from slot 7. Nothing here forces equal lengths, so a reader must
  // compare the sizes before indexing.
  std::vector<int64_t> counts;
  VORTHUNE_EQ(HolyForgeCookIntent);
};

struct HolyForgeLifeRingIntent : SimIntentOf<SimIntentKind::holyForgeLifeRings> {
  std::string actorId;
  // Both start at -1, so an unfilled pair also holds equal indices; a reader has to consider both
  // range and equality.
  int64_t inventoryIndexA = -1;
  int64_t inventoryIndexB = -1;
  std::string itemInstanceIdA;
  std::string itemInstanceIdB;
  VORTHUNE_EQ(HolyForgeLifeRingIntent);
};

struct HighForgeCombineIntent : SimIntentOf<SimIntentKind::highForgeCombine> {
  std::string actorId;
  int64_t inventoryIndexA = -1;
  int64_t inventoryIndexB = -1;
  VORTHUNE_EQ(HighForgeCombineIntent);
};

struct EnhanceItemIntent : SimIntentOf<SimIntentKind::enhanceItem> {
  std::string actorId;
  int64_t gemInventoryIndex = -1;
  // The target can be given as a bag index or as a slot index. Both are optional and may be set or
  // absent together, so choosing between them falls to the handler.
  std::optional<int64_t> targetInventoryIndex;
  std::optional<int64_t> targetSlotIndex;
  std::optional<std::string> gemItemInstanceId;
  std::optional<std::string> targetItemInstanceId;
  std::string gemKind;
  VORTHUNE_EQ(EnhanceItemIntent);
};

struct SalvageItemIntent : SimIntentOf<SimIntentKind::salvageItem> {
  std::string actorId;
  int64_t inventoryIndex = -1;
  // Optional, so a single salvage without a batch differs from one whose batch id is empty.
  std::optional<std::string> batchId;
  std::optional<std::string> itemInstanceId;
  std::optional<int64_t> itemClassId;
  bool salvageAll = false;
  VORTHUNE_EQ(SalvageItemIntent);
};

struct TemperIntent : SimIntentOf<SimIntentKind::temper> {
  std::string actorId;
  std::string itemInstanceId;
  VORTHUNE_EQ(TemperIntent);
};

// Has the same fields as TemperIntent, so mixing up the two kinds would not show in the data.
struct TemperUpIntent : SimIntentOf<SimIntentKind::temperUp> {
  std::string actorId;
  std::string itemInstanceId;
  VORTHUNE_EQ(TemperUpIntent);
};

struct RiteUnbindIntent : SimIntentOf<SimIntentKind::riteUnbind> {
  std::string actorId;
  std::string itemInstanceId;
  int64_t recipeItemId = 0;
  VORTHUNE_EQ(RiteUnbindIntent);
};

}  // namespace vorthune
