// The crucible's basin and omen cards: how bright the basin burns for what
// lies in it, which shards it takes, the slot side, the chance colours, and
// the card under it in the high forge panel (cold, hints, revelation).
#include <gtest/gtest.h>

#include "client/shop/shop_panel_world.h"
#include "components/catalogs/item_import.h"
#include "components/ui/forge/high_forge_stand_in.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/forge/crucible_omens.h"
#include "components/ui/forge/occultist_panel.h"
#include "sim/items/crystal_sockets.h"
#include "sim/items/item_row.h"
#include "sim/protocol/intent_shop.h"

namespace vorthune::crucible_omens_test {
namespace {

using namespace items_test;
namespace find = engine::testing::find;

TEST(CrucibleLookTest, TheBasinBurnsWithWhatItHolds) {
  struct Case {
    bool pending;
    std::optional<bool> forging;
    CrucibleOmen omen;
    size_t entries;
    double intensity;
  };
  const Case cases[] = {
      {false, std::nullopt, CrucibleOmen::cold, 0, 0.12},
      {false, std::nullopt, CrucibleOmen::dormant, 2, 0.3},
      {false, false, CrucibleOmen::dormant, 2, 0.3},  // a forging whose plan is blocked
      {false, true, CrucibleOmen::dormant, 2, 0.75},
      {false, std::nullopt, CrucibleOmen::ready, 3, 0.75},
      {false, std::nullopt, CrucibleOmen::blocked, 3, 0.75},
      {true, std::nullopt, CrucibleOmen::ready, 3, 1.0},
  };
  for (const Case& c : cases) {
    const bool lit = CrucibleLook::lit(c.pending, c.forging, c.omen);
    EXPECT_DOUBLE_EQ(CrucibleLook::basinIntensity(c.pending, lit, c.entries), c.intensity) << c.intensity;
  }
  // The flame breathes the glow by up to 18 %, never past 1.
  EXPECT_DOUBLE_EQ(CrucibleLook::glow(0.12, 0), 0.12 * 0.82);
  EXPECT_DOUBLE_EQ(CrucibleLook::glow(0.12, 1), 0.12);
  EXPECT_DOUBLE_EQ(CrucibleLook::glow(1.0, 1), 1.0);
  EXPECT_EQ(CrucibleLook::borderColor(0), 0xFF4A3828u);
  EXPECT_EQ(CrucibleLook::borderColor(1), 0xFFA8885Cu);
  EXPECT_EQ(CrucibleLook::capacityText(0), "0 / 12");
}

TEST(CrucibleLookTest, SlotSidesAndChanceColours) {
  // A column narrower than the gaps gives no negative side.
  for (const auto& [width, side] : std::vector<std::pair<double, double>>{{10, 0}, {24, 0}, {124, 25}, {1000, 72}})
    EXPECT_DOUBLE_EQ(CrucibleLook::slotSide(width), side) << width;
  for (const auto& [chance, colour] : std::vector<std::pair<double, uint32_t>>{
           {0.5, 0xFFD4A84B}, {0.4999, 0xFFC45C5C}, {0.999, 0xFF8FC46A}, {0.995, 0xFFD4A84B}, {1.0, 0xFF8FC46A}})
    EXPECT_EQ(CrucibleLook::chanceColor(chance), colour) << chance;
  EXPECT_EQ(HolyForgeCrucibleUi::chanceLabel(0.995), "100%") << "reads certain, stays gold";
}

// The high forge panel over a bag of a unique +12 mail, 9 Soul Gems, 9
// Blessed Gems and a plain mail.
struct OmenWorld : shop_test::PanelWorld {
  OmenWorld() {
    ItemImport::ingestJsonString(R"({"items":[
      {"id":8504,"name":"Soul Gem","kind":"generic","stackSize":100},
      {"id":8505,"name":"Blessed Gem","kind":"generic","stackSize":100},
      {"id":9600,"name":"Blood Shard","kind":"generic","stackSize":100},
      {"id":700,"name":"Oath Mail","kind":"armor","group":3,"unique":true,"armorSubclass":"armor"},
      {"id":701,"name":"Guard Mail","kind":"armor","group":3,"armorSubclass":"armor"}]})",
                                 false);
    highForgeDraft().reset();
    OccultistForgeNews::clear();
    ItemPtr mail = item(700);
    mail->enhanceLevel = 12;
    add(mail);
    add(item(8504, 9));
    add(item(8505, 9));
    add(item(701));
    hero.goldCount = 1000000;
    bindHero();
    highForgeOverlayStateManager().open();
    t.mount(
        highForgePanelView([this](SimIntentPtr i) { sent.push_back(i); }, [] {}, {}, HighForgeDraft::Tab::crucible));
    t.pump();
  }
  ~OmenWorld() {
    unmount();
    highForgeDraft().reset();
    OccultistForgeNews::clear();
  }
  void add(ItemPtr it) {
    it->instanceId = items::ItemInstanceIds::generate();
    hero.bag.addItem(it);
  }
  void offer(int64_t row) {
    EXPECT_FALSE(highForgeDraft().offering.offerStack(hero.bag, row));
    equipmentStateManager().notifier.notify();
    t.pump();
    t.pump();
  }
};

TEST(CrucibleOmenCardTest, ColdThenHintsThenTheRevelation) {
  OmenWorld f;
  EXPECT_EQ(f.t.textOf(find::byKey("holy-forge-capacity")), "0 / 12");
  EXPECT_TRUE(f.t.exists(find::byKey("holy-forge-basin")));
  EXPECT_TRUE(f.t.exists(find::byKey("holy-forge-omen-cold")));
  f.shot("crucible_cold.png");

  // The mail and 9 Soul Gems: one soul tempering short of its Blessed Gems.
  f.offer(0);
  f.offer(1);
  ASSERT_TRUE(f.t.exists(find::byKey("holy-forge-omen-dormant")));
  EXPECT_TRUE(f.t.exists(find::byKey("holy-forge-hint-soulTempering")));
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-revelation")));
  f.shot("crucible_hints.png");

  // And 9 Blessed Gems: the rite is revealed, with its odds and what it takes.
  f.offer(2);
  ASSERT_TRUE(f.t.exists(find::byKey("holy-forge-revelation")));
  EXPECT_EQ(f.t.textOf(find::byKey("holy-forge-recipe-title")), "Soul Tempering");
  // (The separator's glyph is the text layer's to draw; the amounts are ours.)
  const std::string consumes = f.t.textOf(find::byKey("holy-forge-consumption"));
  EXPECT_EQ(consumes.rfind("Consumes 9 Soul Gem ", 0), 0u) << consumes;
  EXPECT_NE(consumes.find(" 9 Blessed Gem"), std::string::npos) << consumes;
  EXPECT_TRUE(f.t.exists(find::byKey("holy-forge-chance")));
  EXPECT_TRUE(f.t.exists(find::byKey("holy-forge-failure-line")));
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-blocker")));
  f.shot("crucible_revelation.png");
  EXPECT_TRUE(f.sent.empty()) << "the cards only show";

  // Kindled, the rite is cooked as offered, at the price the card showed.
  f.t.tap(find::byKey("holy-forge-kindle"));
  f.t.pump();
  ASSERT_EQ(f.sent.size(), 1u);
  const auto* cook = intentAs<HolyForgeCookIntent>(*f.sent[0]);
  ASSERT_TRUE(cook);
  EXPECT_FALSE(cook->craft) << "a rite, not a forging";
  EXPECT_EQ(cook->inventoryIndices, (std::vector<int64_t>{0, 1, 2}));
  EXPECT_EQ(cook->counts, (std::vector<int64_t>{1, 9, 9}));
  std::vector<ForgeIngredient> offered = crucibleIngredients(highForgeDraft().offering.resolve(f.hero.bag));
  EXPECT_EQ(cook->expectedGoldCost, HolyForgeCrucible::match(offered)->goldCost);
  EXPECT_TRUE(highForgeDraft().pending) << "the rite waits for the forge's answer";
  EXPECT_TRUE(f.t.exists(find::byKey("holy-forge-pending")));
  // Unanswered, the waiting ends with the offering as it was.
  f.t.pumpFor(HighForgeDraft::kRiteTimeout + engine::milliseconds(250), engine::milliseconds(250));
  EXPECT_FALSE(highForgeDraft().pending);

  // A second piece: the forge works on one item at a time.
  f.offer(3);
  EXPECT_FALSE(f.t.exists(find::byKey("holy-forge-revelation")));
  EXPECT_TRUE(f.t.exists(find::byKey("holy-forge-hint-soulTempering")));
  EXPECT_TRUE(f.t.exists(find::textContaining("The forge works on one item at a time.")));
  f.shot("crucible_two_pieces.png");
  EXPECT_EQ(f.sent.size(), 1u);
}

TEST(CrucibleOmenCardTest, AShardFitsOnlyWhereTheOnePlainPieceHasRoom) {
  OmenWorld f;
  ItemPtr plain = item(701);
  plain->instanceId = items::ItemInstanceIds::generate();
  std::vector<CrucibleEntry> entries;
  EXPECT_TRUE(CrucibleLook::fitsGear(9600, entries)) << "no gear yet";
  EXPECT_TRUE(CrucibleLook::fitsGear(8504, entries));
  entries.push_back({1, *plain->instanceId, 0, plain});
  const bool room = items::CrystalSlotRules::canSocket(9600, {}, 701);
  EXPECT_EQ(CrucibleLook::fitsGear(9600, entries), room);
  plain->appliedShardClassIds.assign(size_t(items::CrystalSlotRules::slotCountFor(701)), 9600);
  EXPECT_FALSE(CrucibleLook::fitsGear(9600, entries)) << "every socket filled";
  ItemPtr unique = item(700);
  entries = {{1, "u", 0, unique}};
  EXPECT_TRUE(CrucibleLook::fitsGear(9600, entries)) << "a unique's sockets are the hints' to explain";
}

}  // namespace
}  // namespace vorthune::crucible_omens_test
