// What the item details card says about an item: its kind label, its stat
// lines, its footnote and unique ability cards, the binding of a stash entry,
// and the gear section's slot names and hint. Headless.
#include <gtest/gtest.h>

#include "support/local_runtime.h"
#include "sim/character_build/wing_catalog.h"

#include <filesystem>

#include "client/items/item_catalogue_fixture.h"
#include "client/sim_bridge/bridge_fakes.h"
#include "audio/game_sfx.h"
#include "components/ui/hud_widgets.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/inventory/item_detail_lines.h"
#include "components/ui/inventory/item_details_view.h"
#include "platform/gfx/image.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/client_runtime.h"
#include "sim/protocol/intents.h"
#include "sim/items/pets.h"
#include "sim/spells/spell_power_mana.h"
#include "utils/currency_format.h"

namespace vorthune::items_test {
namespace item_details_card_test {

namespace fs = std::filesystem;
using namespace inventory_ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

const fs::path kShots = fs::path(VORTHUNE_BUILD_DIR) / "screenshots" / "item_details";

// A unique weapon whose ability cleaves, a fire wand and a bound chart, on
// top of the shared small catalogue.
constexpr int64_t kCleaver = 8752, kWand = 7106, kLongSpear = 7107;
struct CardCatalogue : ItemCatalogueFixture {
  CardCatalogue() {
    ItemImport::ingestJsonString(R"({"items":[
      {"id":8752,"name":"Reaver","kind":"weapon","damage":30,"unique":true},
      {"id":7106,"name":"Ember Wand","kind":"weapon","damage":9,"manaPerShot":3,"attackElement":"fire","range":4},
      {"id":7107,"name":"Long Spear","kind":"weapon","damage":11,"range":3}
    ]})",
                                 false);
  }
};

std::shared_ptr<Weapon> wand() {
  Weapon::Options o;
  o.attackElement = DamageElement::fire;
  o.manaPerShot = 3;
  o.range = 4;
  return std::make_shared<Weapon>(kWand, 9, false, engine::e2d::Vector2{}, nullptr, o);
}
std::shared_ptr<Weapon> spear() {
  Weapon::Options o;
  o.range = 3;
  return std::make_shared<Weapon>(kLongSpear, 11, false, engine::e2d::Vector2{}, nullptr, o);
}

// The two rules differ: a client item of range 3 is a distance weapon, its
// bare catalogue entry (no ammunition, no mana) a one-handed one; a gem is a
// "Soul Gem" in hand and a "Gem" in the catalogue.
TEST(ItemKindLabelTest, ItemsAndBareEntries) {
  CardCatalogue catalogue;
  struct Case {
    const char* name;
    ItemPtr item;
    const char* asItem;
    const char* asEntry;
  };
  const Case cases[] = {
      {"sword", weapon(kSword), "One-handed weapon", "One-handed weapon"},
      {"great axe", weapon(kAxe2h, true), "Two-handed weapon", "One-handed weapon"},
      {"bow", weapon(kBow, true, true), "Distance weapon", "Distance weapon"},
      {"spear of range 3", spear(), "Distance weapon", "One-handed weapon"},
      {"wand", wand(), "Wand", "Wand"},
      {"soul gem", item(kEnhanceScroll), "Soul Gem", "Gem"},
      {"blessed gem", item(kBlessedGem), "Blessed Gem", "Gem"},
      {"god jewel", item(kGodJewel), "Jewel of God", "Gem"},
      {"rank scroll", item(kRankScroll), "Scroll", "Gem"},
      {"potion", item(kPotion, 2), "Potion", "Potion"},
      {"arrows", item(kArrow, 5), "Ammunition", "Ammunition"},
      {"ring", item(kRing), "Ring", "Ring"},
      {"helmet", item(kHelmet), "Helmet", "Helmet"},
      {"pet", item(kBat), "Item", "Item"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.item) << c.name;
    const ItemData* def = ItemImport::byId(c.item->classId);
    EXPECT_EQ(_kindLabel(*c.item, def), c.asItem) << c.name;
    EXPECT_EQ(_kindFromDef(def), c.asEntry) << c.name;
  }
  EXPECT_EQ(_kindFromDef(nullptr), "Item");
}

std::vector<std::pair<std::string, std::string>> pairs(const std::vector<ItemStatLine>& lines) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& l : lines) out.emplace_back(l.label, l.value);
  return out;
}

TEST(ItemStatLinesTest, LinesByKindInCardOrder) {
  CardCatalogue catalogue;
  struct Case {
    const char* name;
    ItemPtr item;
    std::vector<std::pair<std::string, std::string>> want;
  };
  const Case cases[] = {
      {"a melee weapon shows range 1", weapon(kSword), {{"Atk", "10"}, {"Range", "1"}}},
      {"a two-handed bow shows hands and ammunition",
       weapon(kBow, true, true),
       {{"Atk", "6"}, {"Range", "1"}, {"Hands", "2H"}, {"Ammo", "Arrows"}}},
      {"a wand shows its mana and element together",
       wand(),
       {{"Atk", "9"}, {"Range", "4"}, {"Mana", "3/shot"}, {"Element", "Fire"}}},
      {"a single soul gem has no count",
       item(kEnhanceScroll),
       {{"Effect", "75% chance to upgrade items +0\u2026+6. Failure keeps the item level"}}},
      {"three potions show their count", item(kPotion, 3), {{"Heal", "+50 HP"}, {"Count", "x3"}}},
      {"one arrow always counts, without the x", item(kArrow, 1), {{"Atk", "2"}, {"Count", "1"}, {"Atk", "+3"}}},
      {"a charm multiplies experience", item(kExpCharm), {{"Exp", "2x"}}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.item) << c.name;
    EXPECT_EQ(pairs(_statLines(*c.item, ItemImport::byId(c.item->classId))), c.want) << c.name;
  }
  // Neutral facts are plain, effects accented.
  const auto bow = _statLines(*weapon(kBow, true, true), ItemImport::byId(kBow));
  EXPECT_TRUE(bow[0].accent);
  EXPECT_FALSE(bow[1].accent);
}

// The ability lines of a unique class are its own lines, its surcharges and
// the notes of its families; the cleave notice joins them on a worn item only
// while no melee weapon is worn.
TEST(ItemDetailsViewDataTest, AbilityLinesAndTheCleaveNotice) {
  CardCatalogue catalogue;
  const AbilityRef ability = UniqueItemRules::abilityFor(kCleaver);
  ASSERT_TRUE(ability);
  const std::vector<std::string> lines = SpellPowerMana::abilityLines(*ability);
  ASSERT_GT(lines.size(), ability->lines.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + std::ptrdiff_t(ability->lines.size())),
            ability->lines);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Cleave works with melee weapons only"), lines.end());

  const ItemPtr cleaver = ItemFactory::create(kCleaver, false);
  const std::string notice = "Cleave is inactive: equip a melee weapon";
  auto has = [&](const ItemDetailsViewData& v) {
    return std::find(v.abilityLines.begin(), v.abilityLines.end(), notice) != v.abilityLines.end();
  };
  const ItemDetailsViewData inBag = ItemDetailsViewData::fromItem(*cleaver, false, {kBow});
  EXPECT_EQ(inBag.abilityLines, lines);
  EXPECT_TRUE(inBag.unique);
  EXPECT_FALSE(has(inBag)) << "the bag never shows the notice";
  EXPECT_TRUE(has(ItemDetailsViewData::fromItem(*cleaver, true, {kBow})));
  EXPECT_FALSE(has(ItemDetailsViewData::fromItem(*cleaver, true, {kSword, kBow})));
  EXPECT_TRUE(ItemDetailsViewData::fromItem(*item(kArrow, 4), false).abilityLines.empty());
}

// The tome, a pet and its food explain themselves; a given footnote wins.
TEST(ItemDetailsViewDataTest, FootnotesOfSpecialItems) {
  CardCatalogue catalogue;
  EXPECT_EQ(_itemFootnote(kUnlearningTomeClassId, 0),
            "Read it to unlearn every skill you have learned, anywhere. Every skill point comes back to spend again. "
            "The tome is used up.");
  const items::PetSpec* bat = items::PetCatalog::forItem(kBat);
  ASSERT_TRUE(bat);
  const std::optional<std::string> pet = _itemFootnote(kBat, 0);
  ASSERT_TRUE(pet);
  EXPECT_EQ(pet->substr(0, pet->find('\n')), _petBonusLine(*bat));
  EXPECT_NE(pet->find("Wear it in the pet slot. It flies to loot up to " + std::to_string(bat->reachTiles) + " tiles"),
            std::string::npos);
  EXPECT_NE(pet->find(bat->sweepTiles <= 1 ? "all next to it" : "within " + std::to_string(bat->sweepTiles) + " tiles"),
            std::string::npos);
  EXPECT_EQ(_itemFootnote(bat->foodItemId, 0),
            "Pet food for the Bat. Drop it on your Bat to fill half its hunger bar.");
  EXPECT_EQ(_itemFootnote(kSword, 0), std::nullopt);
  EXPECT_EQ(ItemDetailsViewData::fromItem(*item(kBlessedGem), false, {}, std::string(kGemHintFootnote)).footnote,
            kGemHintFootnote);
}

// Wings tell their tier, their bonuses at their level and what they forge
// into next; the three jewels tell how they forge wings.
TEST(ItemDetailsViewDataTest, WingsAndWingJewelsExplainThemselves) {
  CardCatalogue catalogue;
  const std::vector<int64_t> firstTier = WingCatalog::idsOfTier(1), lastTier = WingCatalog::idsOfTier(3);
  ASSERT_FALSE(firstTier.empty());
  ASSERT_FALSE(lastTier.empty());
  const std::optional<std::string> low = _itemFootnote(firstTier.front(), 4);
  ASSERT_TRUE(low);
  EXPECT_NE(low->find(" wings, tier 1.\n+"), std::string::npos) << *low;
  EXPECT_NE(low->find("% damage dealt\n"), std::string::npos) << *low;
  EXPECT_NE(low->find("% damage absorbed"), std::string::npos) << *low;
  EXPECT_NE(low->find("\nTemper them at the Holy Forge up to +20: every bonus grows.\nAt +9 they can be forged into "
                      "tier 2 wings with a "),
            std::string::npos)
      << *low;
  const WingBonuses at4 = WingCatalog::bonusesFor(firstTier.front(), 4),
                    at12 = WingCatalog::bonusesFor(firstTier.front(), 12);
  EXPECT_LT(at4.damageDealtPercent, at12.damageDealtPercent);
  EXPECT_NE(_itemFootnote(firstTier.front(), 12), low) << "the lines follow the level";
  const std::optional<std::string> high = _itemFootnote(lastTier.front(), 0);
  ASSERT_TRUE(high);
  EXPECT_NE(high->find(" wings, tier 3."), std::string::npos) << *high;
  EXPECT_EQ(high->find("they can be forged into"), std::string::npos) << "no wings above tier 3 are forged";

  EXPECT_EQ(_itemFootnote(12376, 0),
            "Offer it at the Holy Forge with a crafted weapon or armor piece of group 1-3 at +9 to forge random tier 1 "
            "wings (40%). Up to three more crafted pieces at +7 or more raise the chance to at most 70%. Rarer pieces "
            "and pieces with shards or rites count as higher.");
  EXPECT_EQ(_itemFootnote(12377, 0),
            "Offer it at the Holy Forge with tier 1 wings at +9 or more to forge random tier 2 wings. Higher wings and "
            "up to three gear pieces of group 4+ at +11 or more raise the chance to at most 60%. Rarer pieces and "
            "pieces with shards or rites count as higher.");
  EXPECT_NE(_itemFootnote(12378, 0)->find("with tier 2 wings at +11 or more to forge random tier 3 wings. Higher "
                                          "wings and up to three gear pieces of group 8+ at +11 or more raise the "
                                          "chance to at most 40%."),
            std::string::npos);
}

// A chart entry bound to an account; charts bind while this lives.
struct BoundChart {
  struct ShardStackChart final : items::ChartItems {
    bool isChartItem(int64_t id) const override { return id == kShardStack; }
  } chart;
  BoundChart() {
    items::ItemPorts::current().charts = &chart;
    entry.itemClassId = kShardStack;
    entry.boundPlayerName = "acct-7";
  }
  ~BoundChart() { items::ItemPorts::current().charts = nullptr; }
  HeadlessInventoryEntry entry;
};

TEST(ItemDetailsViewDataTest, AStashEntryNamesItsAccount) {
  CardCatalogue catalogue;
  BoundChart bound;
  const HeadlessInventoryEntry& chart = bound.entry;
  HeadlessInventoryEntry sword;
  sword.itemClassId = kSword;
  sword.boundPlayerName = "acct-7";
  sword.count = 2;
  EXPECT_EQ(ItemDetailsViewData::fromStashEntry(chart).boundTo, "acct-7");
  const ItemDetailsViewData s = ItemDetailsViewData::fromStashEntry(sword);
  EXPECT_EQ(s.boundTo, std::nullopt) << "only classes that bind keep a binding";
  EXPECT_FALSE(s.equipped);
  EXPECT_EQ(s.element, std::nullopt);
  EXPECT_EQ(pairs(s.statLines), (std::vector<std::pair<std::string, std::string>>{{"Atk", "10"}, {"Count", "x2"}}));
}

// ---- the card, mounted ------------------------------------------------------------------------

struct CardScreen : CardCatalogue {
  // Each case's pictures land in the folder, whichever shard plays it first.
  CardScreen() { fs::create_directories(kShots); }
  Tester t{{1280, 720}};
  int closed = 0;
  void show(const ItemDetailsViewData& data) {
    t.mount(itemDetailsPopup(data, {}, [this] { ++closed; }));
    t.pump();
  }
};

TEST(ItemDetailsCardTest, CardsShowTheirLinesFor) {
  CardScreen s;
  struct Case {
    const char* png;
    ItemPtr item;
    bool equipped;
    std::vector<std::string> texts;
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"unique_weapon.png",
       ItemFactory::create(kCleaver, false),
       false,
       {"Unique item", "EPIC UNIQUE ABILITY", "Cleave works with melee weapons only"},
       {"No combat stats"}},
      {"soul_gem.png", item(kEnhanceScroll), false, {"Soul Gem"}, {"EPIC UNIQUE ABILITY"}},
      {"worn_ring.png", item(kRing), true, {"Ring - Equipped", "Armor"}, {"Unique item"}},
      {"pet.png", item(kBat), false, {"No combat stats"}, {}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.item) << c.png;
    const ItemDetailsViewData data = ItemDetailsViewData::fromItem(*c.item, c.equipped);
    s.show(data);
    ASSERT_TRUE(s.t.exists(find::byKey("item-details-card"))) << c.png;
    EXPECT_EQ(s.t.textOf(find::byKey("item-details-card")), data.subtitle + (c.equipped ? " - Equipped" : ""))
        << "the header leads with the kind label";
    for (const auto& text : c.texts) EXPECT_TRUE(s.t.exists(find::text(text))) << c.png << ": " << text;
    for (const auto& text : c.absent) EXPECT_FALSE(s.t.exists(find::text(text))) << c.png << ": " << text;
    for (const auto& line : data.abilityLines) EXPECT_TRUE(s.t.exists(find::byKey("unique-ability-card-" + line)));
    EXPECT_TRUE(s.t.screenshot((kShots / c.png).string()));
  }
  EXPECT_TRUE(s.t.exists(find::text("Close item details"))) << "the close button reads as its tooltip";
  s.t.tap(find::byKey("item-details-close"));
  EXPECT_EQ(s.closed, 1);
}

// A shard bound into an item, or an open socket, shows as a violet banner
// under the stats: caption in capitals, the passive's name and what it does;
// the bind popup's line names it after the stats. A stash entry shows the same.
TEST(ItemDetailsCardTest, ShardPassivesShowAsBanners) {
  CardScreen s;
  ItemPtr mail = item(kMediumChest);
  mail->appliedShardClassIds = {9599};
  const ItemDetailsViewData data = ItemDetailsViewData::fromItem(*mail, false);
  ASSERT_EQ(data.passiveLines.size(), 1u);
  s.show(data);
  EXPECT_TRUE(s.t.exists(find::byKey("item-details-passive-Unbound Socket")));
  EXPECT_TRUE(s.t.exists(find::text("OPEN SOCKET")));
  EXPECT_TRUE(s.t.exists(find::text("Unbound Socket")));
  EXPECT_TRUE(s.t.exists(find::textContaining("Bind an elemental shard here")));
  EXPECT_NE(data.bindSubtitle().find("Unbound Socket"), std::string::npos) << data.bindSubtitle();
  EXPECT_TRUE(s.t.screenshot((kShots / "shard_passive_banner.png").string()));

  HeadlessInventoryEntry entry;
  entry.itemClassId = kMediumChest;
  entry.count = 1;
  entry.appliedShardClassIds = {9599};
  EXPECT_EQ(ItemDetailsViewData::fromStashEntry(entry).passiveLines, data.passiveLines);
  // No shard, no banner.
  s.show(ItemDetailsViewData::fromItem(*item(kMediumChest), false));
  EXPECT_FALSE(s.t.exists(find::text("OPEN SOCKET")));
}

TEST(ItemDetailsCardTest, FootnoteAndBindingShow) {
  CardScreen s;
  BoundChart bound;
  const HeadlessInventoryEntry& chart = bound.entry;
  s.show(ItemDetailsViewData::fromStashEntry(chart));
  EXPECT_EQ(s.t.textOf(find::byKey("item-details-bound-name")), "Bound to account acct-7");
  s.show(ItemDetailsViewData::fromItem(*item(kBlessedGem), false, {}, std::string(kGemHintFootnote)));
  EXPECT_EQ(s.t.textOf(find::byKey("item-details-footnote")), kGemHintFootnote);
}

// The card's frame: 520 wide on a desktop screen, a 3-pixel rim around the
// inner panel and the body 22 in from it, so a short value's chip is 156
// and a long one spans the body; the icon plaque is 104 square; the card's
// own picture is the item's own bytes.
TEST(ItemDetailsCardTest, TheCardsRimInsetsAndChipWidths) {
  CardScreen s;
  ItemDetailsViewData data = ItemDetailsViewData::fromItem(*item(kRing), false);
  data.statLines = {{"Armor", "12"}, {"Effect", std::string(29, 'x')}, {"Edge", std::string(28, 'y')}};
  std::vector<uint8_t> rgba;
  for (int i = 0; i < 16 * 16; ++i) rgba.insert(rgba.end(), {0x20, 0xC0, 0x40, 0xFF});
  data.iconBytes = makeImageBytes(engine::gfx::Image::fromRgba(rgba, 16, 16).encodePng());
  ItemDetailAction bind;
  bind.kind = ItemActionKind::bind;
  bind.label = "Bind";
  bind.icon = "grid";
  bind.onPressed = [] {};
  s.t.mount(itemDetailsPopup(data, {bind}, [] {}));
  s.t.pump();
  const auto card = s.t.rectOf(find::byKey("item-details-card"));
  EXPECT_DOUBLE_EQ(card.width(), 520);
  const auto plaque = s.t.rectOf(find::byKey("item-details-icon"));
  EXPECT_DOUBLE_EQ(plaque.width(), 104);
  EXPECT_DOUBLE_EQ(plaque.height(), 104);
  EXPECT_DOUBLE_EQ(plaque.left - card.left, 3 + 22) << "the rim, then the body's inset";
  EXPECT_DOUBLE_EQ(s.t.rectOf(find::byKey("item-stat-Armor")).width(), 156);
  EXPECT_DOUBLE_EQ(s.t.rectOf(find::byKey("item-stat-Edge")).width(), 156) << "28 characters still fit";
  EXPECT_DOUBLE_EQ(s.t.rectOf(find::byKey("item-stat-Effect")).width(), 520 - 2 * 3 - 2 * 22);
  const auto actions = s.t.rectOf(find::byKey("item-details-actions"));
  EXPECT_DOUBLE_EQ(actions.width(), 520 - 2 * 3) << "the action strip spans the inner panel";
  const engine::gfx::Image frame = s.t.renderImage();
  const auto mid = s.t.centerOf(find::byKey("item-details-icon"));
  EXPECT_EQ(frame.premultipliedPixel(int(mid.x), int(mid.y)), 0xFF20C040u) << "the item's own picture";
  EXPECT_TRUE(s.t.screenshot((kShots / "card_rim_and_chips.png").string()));
  // Its buttons and its close click.
  struct Cues : UiSoundSink {
    std::vector<std::string> played;
    void play(std::string_view cue) override { played.emplace_back(cue); }
  };
  auto cues = std::make_shared<Cues>();
  GameSfx::setSink(cues);
  s.t.tap(find::byKey("item-action-Bind"));
  s.t.tap(find::byKey("item-details-close"));
  GameSfx::setSink(nullptr);
  EXPECT_EQ(cues->played, (std::vector<std::string>{"ui/click", "ui/click"}));
}

// ---- the gear section ---------------------------------------------------------------------------

TEST(GearSectionTest, SlotNamesAndDescriptions) {
  CardCatalogue catalogue;
  const std::vector<std::string> want = {"Necklace", "Main hand", "Armor",    "Off-hand", "Ring 1", "Ring 2",
                                         "Ammunition", "Pet",     "Helmet", "Trousers", "Boots",  "Wings"};
  for (int64_t slot = 0; slot < 12; ++slot) EXPECT_EQ(gearSlotLabel(slot), want[size_t(slot)]);
  EXPECT_EQ(gearSlotLabel(12), "");
  EXPECT_EQ(gearSlotLabel(-1), "");
  const ItemPtr ring = item(kRing);
  const auto axe = weapon(kAxe2h, true);
  EXPECT_EQ(gearSlotDescription(4, ring.get(), nullptr), "Ring 1: Ring");
  EXPECT_EQ(gearSlotDescription(5, ring.get(), nullptr), "Ring 2: Ring");
  EXPECT_EQ(gearSlotDescription(3, nullptr, axe.get()), "Off-hand: held by two-handed Great Axe");
  EXPECT_EQ(gearSlotDescription(5, nullptr, nullptr), "Empty Ring 2 slot");
}

struct GearPanel : CardCatalogue, OpenFloorFixture {
  struct Hero : bridge_test::FakeCharacter {
    void onEquipmentChange() override {}
  };
  GearPanel() {
    buildFloor();
    hero.bag.capacity = 10;
    hero.gear.slots[4] = item(kRing);
    hero.bag.addItem(item(kBlessedGem));
    manager.initState(*world, hero);
  }
  Hero hero;
  EquipmentStateManager manager;
  Tester t{{1280, 720}};
};

// The full panel's gear card names its empty slots and hints at dragging;
// with a gem armed the hint says where it goes.
TEST(GearSectionTest, EmptySlotsAndTheDragHint) {
  GearPanel f;
  inventory_ui::Inventory::Options o;
  o.onClose = [] {};
  f.t.mount(engine::ui::make<inventory_ui::Inventory>(f.manager, o));
  f.t.pump();
  // An empty slot draws what belongs there over its short name.
  EXPECT_EQ(f.t.textOf(find::byKey("gear-slot-label-5")), "RING") << "the free ring slot";
  EXPECT_TRUE(f.t.exists(find::byKey("gear-glyph-5")));
  EXPECT_FALSE(f.t.exists(find::byKey("gear-slot-label-4"))) << "the worn ring covers its label";
  EXPECT_EQ(f.t.textOf(find::byKey("gear-slot-label-3")), "OFF");
  EXPECT_EQ(f.t.textOf(find::byKey("gear-drag-hint")), "Drag to equip");
  f.t.tap(find::byKey("bag-slot-0"));
  f.t.pump(engine::milliseconds(400));
  EXPECT_EQ(f.t.textOf(find::byKey("gear-drag-hint")), "Drag gem to gear");
  f.t.mount(engine::ui::emptyBox());
}

// The hint's tooltip tells the two gestures as the worn tiles answer them:
// a double tap on the worn ring opens its card and takes nothing off, a
// single tap sends it back to the bag.
TEST(GearSectionTest, TheHintsTooltipSaysWhatATapAndADoubleTapDo) {
  GearPanel f;
  std::vector<SimIntentPtr> sent;
  f.world->clientRuntime = vorthune::test::localClientRuntime([&](const SimIntentPtr& i) { sent.push_back(i); });
  inventory_ui::Inventory::Options o;
  o.onClose = [] {};
  // A tooltip shows in the navigator's overlay, as in the game.
  f.t.mount(engine::ui::make<engine::ui::Navigator>(
      [&](engine::ui::BuildContext&) { return engine::ui::make<inventory_ui::Inventory>(f.manager, o); }));
  f.t.pump();
  f.t.hover(f.t.centerOf(find::byKey("gear-drag-hint")));
  f.t.pump(engine::milliseconds(500));
  EXPECT_TRUE(f.t.exists(find::text("Tap an equipped item to unequip it. Double-tap it for details.")));
  f.t.hover({4, 4});
  f.t.pump(engine::milliseconds(400));

  f.t.doubleTap(find::byKey("gear-slot-4"));
  f.t.pump(engine::milliseconds(400));
  EXPECT_TRUE(f.t.exists(find::byKey("item-details-card"))) << "a double tap opens the card";
  EXPECT_TRUE(sent.empty()) << "a double tap takes nothing off";
  f.t.tap(find::byKey("item-details-close"));
  f.t.pump(engine::milliseconds(400));

  f.t.tap(find::byKey("gear-slot-4"));
  f.t.pump(engine::milliseconds(400));  // past the double-tap window
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(intentAs<UnequipItemIntent>(*sent[0])) << "a tap unequips";
  f.t.mount(engine::ui::emptyBox());
}

// The docked gear view has no stats row: its first spare cell sums up the
// worn damage and armour, and the gold cell names the exact amount.
TEST(GearSectionTest, TheDockedGearSumsUpDamageAndArmour) {
  GearPanel f;
  f.hero.gear.slots[1] = weapon(kSword);
  f.hero.gear.slots[2] = item(kHeavyChest);
  f.hero.goldCount = 1234567;
  inventory_ui::Inventory::Options o;
  o.view = InventoryView::gear;
  f.t.mount(engine::ui::center(engine::ui::sizedBox(
      240, 420,
      dockedPanelContent(engine::ui::Size{240, 420}, engine::ui::make<inventory_ui::Inventory>(f.manager, o)))));
  f.t.pump();
  ASSERT_TRUE(f.t.exists(find::byKey("gear-combat-summary")));
  const Equipment& e = f.manager.character().equipment();
  EXPECT_TRUE(f.t.exists(find::text(std::to_string(e.equippedDamage()))));
  EXPECT_TRUE(f.t.exists(find::text(std::to_string(e.equippedArmor()))));
  EXPECT_FALSE(f.t.exists(find::byKey("gear-drag-hint"))) << "the hint is the full panel's";
  EXPECT_TRUE(f.t.exists(find::text(formatCompactCurrency(1234567))));
  fs::create_directories(kShots);
  EXPECT_TRUE(f.t.screenshot((kShots / "docked_gear.png").string()));
  f.t.mount(engine::ui::emptyBox());
}

}  // namespace item_details_card_test
}  // namespace vorthune::items_test
