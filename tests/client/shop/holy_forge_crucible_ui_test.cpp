// The crucible's omen and its texts: what an offering foretells and how a
// recipe, its odds and a hint's requirements read.
#include <gtest/gtest.h>

#include "components/catalogs/item_import.h"
#include "components/ui/forge/holy_forge_crucible_ui.h"
#include "imports/item_balance.h"
#include "sim/items/crystal_sockets.h"
#include "sim/items/item_row.h"
#include "sim/protocol/event_items.h"

namespace vorthune {
namespace {

using UI = HolyForgeCrucibleUi;

class HolyForgeCrucibleUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ItemImport::reset();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":8504,"name":"Soul Gem","kind":"generic","stackSize":100},
      {"id":8505,"name":"Blessed Gem","kind":"generic","stackSize":100},
      {"id":700,"name":"Oath Mail","kind":"armor","group":3,"unique":true,"armorSubclass":"armor"},
      {"id":701,"name":"Guard Mail","kind":"armor","group":3,"armorSubclass":"armor"}]})",
                                 false);
  }
  void TearDown() override { ItemImport::reset(); }

  static ForgeIngredient ing(int64_t row, int64_t classId, int64_t count, int64_t level = 0, bool synced = true) {
    ForgeIngredient i;
    i.inventoryIndex = row;
    i.itemClassId = classId;
    i.count = i.rowCount = count;
    i.enhanceLevel = level;
    if (synced) i.itemInstanceId = items::ItemInstanceIds::generate();
    return i;
  }
  // A unique +12 of group 3 with the 9 and 9 gems its soul tempering takes.
  static std::vector<ForgeIngredient> soulTempering(bool synced = true) {
    return {ing(0, 700, 1, 12), ing(1, 8504, 9, 0, synced), ing(2, 8505, 9)};
  }
};

TEST_F(HolyForgeCrucibleUiTest, TheOmenOfAnOffering) {
  EXPECT_EQ(UI::evaluate(0, {}).omen, CrucibleOmen::cold);
  EXPECT_TRUE(UI::evaluate(0, {}).hints.empty());
  const CruciblePreview alone = UI::evaluate(0, {ing(0, 8504, 3)});
  EXPECT_EQ(alone.omen, CrucibleOmen::dormant);
  EXPECT_FALSE(alone.match);
  EXPECT_FALSE(alone.hints.empty());

  const int64_t price = HolyForgeCrucible::match(soulTempering())->goldCost;
  ASSERT_GT(price, 0);
  const CruciblePreview ready = UI::evaluate(price, soulTempering());
  EXPECT_EQ(ready.omen, CrucibleOmen::ready);
  EXPECT_EQ(ready.match->recipe, HolyForgeRecipeId::soulTempering);
  EXPECT_FALSE(ready.message);
  const CruciblePreview poor = UI::evaluate(price - 1, soulTempering());
  EXPECT_EQ(poor.omen, CrucibleOmen::blocked);
  EXPECT_NE(poor.message->find("gold"), std::string::npos);
  // A stack without its id from the world waits, whatever the gold.
  const CruciblePreview syncing = UI::evaluate(price * 10, soulTempering(false));
  EXPECT_EQ(syncing.omen, CrucibleOmen::blocked);
  EXPECT_EQ(syncing.message, UI::kSyncing);
}

TEST_F(HolyForgeCrucibleUiTest, RecipeLinesOddsAndConsumption) {
  const std::vector<ForgeIngredient> offered = soulTempering();
  HolyForgeRecipeMatch temper = *HolyForgeCrucible::match(offered);
  EXPECT_EQ(UI::successLine(temper), "The flame tempers it to +13.");
  EXPECT_EQ(UI::consumptionLine(temper, offered), "9 Soul Gem \u00b7 9 Blessed Gem");
  HolyForgeRecipeMatch at9;
  at9.recipe = HolyForgeRecipeId::tempering;
  at9.chance = 0.9;
  at9.failureEnhanceLevel = 8;
  EXPECT_EQ(UI::chanceLabel(at9.chance), "90%");
  EXPECT_EQ(UI::failureLine(at9), "On failure the offering is consumed and the item falls to +8.");
  EXPECT_EQ(UI::chanceLabel(1.7), "100%");
  EXPECT_EQ(UI::chanceLabel(0.005), "1%");

  HolyForgeRecipeMatch reforge;
  reforge.recipe = HolyForgeRecipeId::reforge;
  reforge.reforgeCandidates = {701, 701, 701, 701};
  EXPECT_EQ(UI::successLine(reforge),
            "Reborn as one of 4 others of its group. Its +level, tier and sockets carry over.");
  EXPECT_EQ(UI::resultName(reforge), "A random group 3 item");
  EXPECT_FALSE(UI::failureLine(reforge));  // a sure thing
  reforge.recipe = HolyForgeRecipeId::soulReforge;
  EXPECT_EQ(UI::resultName(reforge), "A random group 3 unique");
  EXPECT_FALSE(UI::consumptionLine(reforge, offered));  // it consumes nothing listed

  EXPECT_EQ(UI::elementLabel(std::nullopt), "no element");
  EXPECT_EQ(UI::elementLabel("lightning"), "Lightning");
  EXPECT_EQ(UI::elementLabel("void"), "void");
}

// A finished rite tells what became of the piece; a refusal says so, and
// burned wings in their own words.
TEST_F(HolyForgeCrucibleUiTest, ARitesOutcomeNamesWhatBecameOfThePiece) {
  const std::string mail = ItemDisplay::nameForId(700, 4);
  const std::string slots = std::to_string(items::CrystalSlotRules::slotCountFor(700));
  struct Case {
    std::string rite;
    bool success;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"soulSocket", true, "A socket opens in " + mail + " (2/" + slots + ")"},
      {"sigilBinding", true, "The relics are bound into " + mail},
      {"wingCrafting", true, "The forge gives you " + mail},
      {"elementalAttunement", true, mail + " is now attuned to Fire"},
      {"reforge", true, ItemDisplay::nameForId(701) + " was reforged into " + mail},
      {"wingCrafting", false, "The wings burned away with the offering"},
      {"tempering", false, "The forge refused the offering"},
  };
  for (const Case& c : cases) {
    HolyForgeRiteEvent e;
    e.rite = c.rite;
    e.success = c.success;
    e.itemClassIdBefore = 701;
    e.itemClassId = 700;
    e.enhanceLevel = 4;
    e.socketCount = 2;
    e.attackElement = "fire";
    EXPECT_EQ(UI::riteOutcomeMessage(e), c.text) << c.rite;
  }
}

TEST_F(HolyForgeCrucibleUiTest, RequirementTexts) {
  struct Case {
    RiteMaterial material;
    int64_t needed, have;
    const char* progress;
    const char* status;
  };
  const Case cases[] = {
      {RiteMaterial::anyGem, 0, 3, "3 \u00b7 amount by group", ""},
      {RiteMaterial::anyGem, 0, 0, "by group", ""},
      {RiteMaterial::soulGem, 9, 9, "9 / 9", "\u2713"},
      {RiteMaterial::blessedGem, 9, 8, "8 / 9", "need 1 more"},
      {RiteMaterial::blessedGem, 1200, 1500, "1,500 / 1,200", "300 too many"},
      {RiteMaterial::piece, 1, 0, "missing", "need 1 more"},
  };
  for (const Case& c : cases) {
    RiteRequirement r;
    r.material = c.material;
    r.needed = c.needed;
    r.have = c.have;
    EXPECT_EQ(UI::requirementProgress(r), c.progress) << c.progress;
    EXPECT_EQ(UI::requirementStatus(r), c.status) << c.progress;
  }
  RiteHint attune;
  attune.currentElement = "fire";
  RiteRequirement runes;
  runes.material = RiteMaterial::rune;
  EXPECT_EQ(UI::requirementLabel(runes, attune), "Runes of one element (not Fire)");
  EXPECT_EQ(UI::problemLine(RiteProblem::sameElement, attune),
            "The wand is already Fire. Offer runes of another element.");
  RiteRequirement crystal;
  crystal.material = RiteMaterial::crystalShard;
  EXPECT_EQ(UI::requirementLabel(crystal, {}), "Elemental crystal shard (any)");
  crystal.shardTier = 1;
  EXPECT_EQ(UI::requirementLabel(crystal, {}), "Medium elemental crystal shard (any element)");
  RiteRequirement ring;
  ring.material = RiteMaterial::piece;
  ring.piece = RitePiece::unusedRing;
  EXPECT_EQ(UI::requirementLabel(ring, {}), "Unused rings");
  ring.labelClassId = 700;
  EXPECT_EQ(UI::requirementLabel(ring, {}), "Unused Oath Mail");
}

}  // namespace
}  // namespace vorthune
