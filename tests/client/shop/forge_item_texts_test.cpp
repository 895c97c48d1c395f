// The forge's footnotes on item cards: what a pattern teaches, a rite's
// source and where it goes, a material's land and groups, a mineral's tiers.
#include <gtest/gtest.h>

#include "components/catalogs/item_import.h"
#include "components/ui/forge_item_texts.h"
#include "components/ui/forge/high_forge_codex.h"
#include "components/ui/inventory/item_details_view.h"
#include "components/ui/rite_texts.h"
#include "sim/protocol/inventory_entry.h"
#include "sim/forge/forge_texts.h"

namespace vorthune {
namespace {

// Gives each test a small item catalog with one item per kind of footnote, plus a plain potion
// that must have none. The ids matter: tests look items up by them, so a changed id here has to
// change in the case tables too.
class ForgeItemTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The catalog is shared by the whole process, so it is emptied first; otherwise items another
    // test loaded could answer for ids this one expects to be unknown.
    ItemImport::reset();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":600,"name":"Sword Pattern","kind":"scroll","forgeRecipe":{"type":"base","group":2,"class":"sword"}},
      {"id":601,"name":"Odd Pattern","kind":"scroll","forgeRecipe":{"type":"base","group":3,"class":"nosuch"}},
      {"id":610,"name":"Blood Rite","kind":"scroll","forgeRecipe":{"type":"passive","group":3,"rite":"bloodPact"}},
      {"id":611,"name":"Leech Rite","kind":"scroll","forgeRecipe":{"type":"passive","group":3,"rite":"leechSigil"}},
      {"id":612,"name":"Old Rite","kind":"scroll","forgeRecipe":{"type":"passive","group":3,"source":700,"legacy":true}},
      {"id":700,"name":"Oath Blade","kind":"weapon","damage":20,"group":3,"unique":true},
      {"id":10001,"name":"Timber","kind":"generic","forgeMaterial":{"type":"material","land":"mainland","band":1}},
      {"id":11013,"name":"Sand Essence","kind":"generic","forgeMaterial":{"type":"essence","land":"kemet","band":4}},
      {"id":620,"name":"Warding Charm","kind":"necklace","keepsBagOnMonsterDeath":true},
      {"id":288,"name":"Potion","kind":"healing","healHp":50}]})",
                                 false);
  }
  // Leaves no items behind for whichever test runs next in the same process.
  void TearDown() override { ItemImport::reset(); }
};

TEST_F(ForgeItemTextsTest, FootnotesOfPatternsRitesMaterialsAndMinerals) {
  // Shared endings of the expected texts. Each begins with a space because it is appended straight
  // after a full stop.
  const std::string once = " Bound to your account; learned once.";
  const std::string slots =
      " A one-handed weapon holds 3 rites, a two-handed weapon 6, an armor piece, ring or necklace 3.";
  struct Case {
    int64_t id;
    // nullopt means the item has no footnote at all, which differs from an empty text.
    std::optional<std::string> footnote;
  };
  // The tier named for a pattern is one below its group: group 2 reads tier 1, group 3 reads tier
  // 2. Item 601 has a class nobody knows and falls back to "custom items". Rite titles and
  // descriptions come from the rite functions, so only the sentence around them is pinned here.
  // Minerals 10021 and 10023 are not in the loaded catalog yet still get their text, while 999999,
  // equally absent, gets none.
  const std::vector<Case> cases = {
      {600, "Learn to forge custom Sword of the Wooden tier (tier 1) at the Holy Forge, wearing any look of that "
            "tier or below." + once},
      {601, "Learn to forge custom items of the Iron tier (tier 2) at the Holy Forge, wearing any look of that "
            "tier or below." + once},
      {610, "Learn the Holy Forge rite " + forgeRiteTitle(610) + ": " + forgeRiteDescription(610) +
                ". A pact: one per item. An Offensive rite of Vyre Watch: goes on crafted weapons of tier 2 or "
                "higher." + slots + once},
      {611, "Learn the Holy Forge rite " + forgeRiteTitle(611) + ": " + forgeRiteDescription(611) +
                ". Works for Necromancers only. " + forgeRiteFitsNote(611) + slots + once},
      {612, "An old rite of Oath Blade. Learning it teaches every rite of that passive." + once},
      {10001, "Crafting material from Vyre Watch (groups 1-3). Every forging needs the same amount from each land."},
      {11013, "Forge essence from Kemet (groups 10-19). Infusing a unique rite burns essences of two lands."},
      {620, "If a monster kills you while you wear it, you keep every item in your bag. It breaks on a death where "
            "it saves you."},
      {10023, "Tier mineral. In the Holy Forge crucible it forges Copper weapons (tier 3) and Copper armor and "
              "jewelry (tier 4). An item keeps the tier it is forged at."},
      {10021, "Tier mineral. In the Holy Forge crucible it forges Wooden weapons (tier 1). An item keeps the tier "
              "it is forged at."},
      {288, std::nullopt},
      {999999, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(forgeItemFootnote(c.id), c.footnote) << c.id;
  // A pattern has a footnote, but not a mineral's: this function answers nothing for it.
  EXPECT_EQ(forgeMineralFootnote(600), std::nullopt);

  EXPECT_EQ(forgeRiteSourceName(610), "Holy Forge pact \u00B7 one per item");
  EXPECT_EQ(forgeRiteSourceName(611), "Holy Forge rite \u00B7 Necromancer only");
  // The old rite names the item its source id points to, 700, so that item must stay in the
  // catalog.
  EXPECT_EQ(forgeRiteSourceName(612), "Oath Blade");
  EXPECT_EQ(forgeRiteSourceName(288), "Potion") << "no recipe: its own name";
  EXPECT_EQ(ForgeTexts::forgeKindLabel(10023), std::optional<std::string>("Tier Mineral"));
}

// The item card names a forge item's kind and says what it teaches.
TEST_F(ForgeItemTextsTest, TheItemCardNamesTheForgeKindAndItsFootnote) {
  struct Case {
    int64_t id;
    std::string kind;
  };
  for (const Case& c : std::vector<Case>{{600, "Forge Pattern"}, {610, "Forge Rite"}, {10001, "Crafting Material"},
                                         {11013, "Forge Essence"}, {288, "Potion"}}) {
    // Only the class id is set, so the subtitle and footnote must follow from it and not from
    // anything rolled on the item.
    HeadlessInventoryEntry e;
    e.itemClassId = c.id;
    const inventory_ui::ItemDetailsViewData card = inventory_ui::ItemDetailsViewData::fromStashEntry(e);
    EXPECT_EQ(card.subtitle, c.kind) << c.id;
    // Compared with the function, not a literal, since the wording is pinned in the test above.
    // For the potion both sides are empty.
    EXPECT_EQ(card.footnote, forgeItemFootnote(c.id)) << c.id;
  }
}

}  // namespace
}  // namespace vorthune
