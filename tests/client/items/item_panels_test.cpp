// The chest transfer state and view, the amount dialog, dragging between
// the bag panel's cells, the stash panel and runes used from the bag,
// headless. The panels render their PNGs under the build tree.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>

#include "support/local_runtime.h"
#include "client/items/bag_world_recorder.h"
#include "client/items/item_catalogue_fixture.h"
#include "client/sim_bridge/bridge_fakes.h"
#include "components/game/items/container_transfer_state.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/stash_state_manager.h"
#include "components/ui/inventory/amount_dialog.h"
#include "components/ui/inventory/container_transfer_view.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/inventory/item_cells.h"
#include "components/ui/stash/stash_panel.h"
#include "platform/testing/tester.h"
#include "platform/ui/keys.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "sim/items/pets.h"
#include "sim/protocol/intents.h"
#include "sim/client_runtime.h"
#include "sim/items/pets.h"

namespace vorthune::item_panels_test {
namespace {

namespace fs = std::filesystem;
using namespace items_test;
using engine::testing::Tester;
namespace find = engine::testing::find;
using inventory_ui::ItemDragData;

// Screenshots go under the build tree. The folder is not there from the start, so each writer
// calls create_directories before it saves.
const fs::path kPanelShots = fs::path(VORTHUNE_BUILD_DIR) / "screenshots" / "inventory";

// The equipment callback is overridden to do nothing, so changes to the gear need no further
// reaction from this stand-alone hero.
struct PanelHero : bridge_test::FakeCharacter {
  void onEquipmentChange() override {}
};

// A hero on an open floor, bound to a manager, and a tester to mount in.
struct HeroWorld : ItemCatalogueFixture, OpenFloorFixture {
  // The floor is built first because initState is handed *world. The default size of 1280 by 720
  // matters to tests that drop at fixed points; the scrollbar test passes a smaller one.
  explicit HeroWorld(engine::ui::Size size = {1280, 720}) : t(size) {
    buildFloor();
    // This is the 25 behind readouts such as "2 / 25".
    hero.bag.capacity = 25;
    manager.initState(*world, hero);
    manager.ports.world = bag;
  }
  // Gives the world a session whose runtime only appends each intent to `sent`. Nothing carries
  // the intents out, so the bag stays as it was after a request, and a test can drag the same cell
  // again. Without this call the manager acts on the bag itself. The lambda holds `this`, so the
  // fixture must stay where it was built.
  void hook() {
    world->clientRuntime = vorthune::test::localClientRuntime([this](const SimIntentPtr& i) { sent.push_back(i); });
  }
  // Picks the intents of one type out of `sent`, in the order they were sent. The pointers are
  // borrowed from `sent`, so read them while it still holds those intents.
  template <class T>
  std::vector<const T*> sentOf() const {
    std::vector<const T*> out;
    for (const auto& i : sent)
      if (const T* x = intentAs<T>(*i)) out.push_back(x);
    return out;
  }
  // A failed screenshot is reported with its name but does not end the test.
  void shot(const char* name) {
    fs::create_directories(kPanelShots);
    EXPECT_TRUE(t.screenshot((kPanelShots / name).string())) << name;
  }
  PanelHero hero;
  EquipmentStateManager manager;
  std::vector<SimIntentPtr> sent;
  std::shared_ptr<BagWorldRecorder> bag = std::make_shared<BagWorldRecorder>();
  // An alias into the recorder, so it has to be declared after `bag`. Pointing `bag` at another
  // recorder would not move it along.
  std::vector<std::string>& banners = bag->banners;
  Tester t;  // last: the mounted panels go before the managers they listen to
};

// ---- chest transfers ------------------------------------------------------------------------

struct ChestWorld : HeroWorld {
  // The chest starts with two of its three places taken: potions (2) at 0 and the sword at 1. The
  // bag starts with a potion at 0 and the ring at 1. The tests below count on these places and on
  // the one free place in the chest.
  ChestWorld() {
    chest->id = "Chest";
    chest->capacity = 3;
    chest->addItem(item(kPotion, 2));
    chest->addItem(weapon(kSword));
    hero.bag.addItem(item(kPotion, 1));
    hero.bag.addItem(item(kRing));
    transfer.initState(*world, manager);
  }
  std::shared_ptr<vorthune::Inventory> chest = std::make_shared<vorthune::Inventory>(3);
  InventoryTransferStateManager transfer;
};

// Runs one chest through a merge, a bad index and a refusal on each side. After every refusal it
// checks that the item is still where it was, so a transfer that removes first and then fails to
// add would be caught.
TEST(ContainerTransferTest, MovesMergeOrAppendAndAFullSideKeepsTheItem) {
  ChestWorld f;
  ASSERT_TRUE(f.transfer.open(f.chest));
  // 1 potion joins 2 to make 3, and the chest still uses two places. The ring moves up to bag
  // place 0, which is the place the next import names.
  ASSERT_TRUE(f.transfer.importItem(0));  // the bag's potion joins the chest's stack
  EXPECT_EQ(f.chest->at(0)->count(), 3);
  EXPECT_EQ(f.hero.bag.len(), 1);
  // A place past the end is refused without a banner; the list checked below holds only the three
  // refusals for lack of room.
  EXPECT_FALSE(f.transfer.exportItem(7)) << "no item at that place";
  EXPECT_EQ(f.chest->len(), 2);
  EXPECT_EQ(f.hero.bag.len(), 1);

  f.chest->addItem(weapon(kAxe2h, true));  // the chest is full now
  // The pointer is kept to prove identity: the very same ring must still lie in the bag, not an
  // equal one put back.
  ItemPtr ring = f.hero.bag.at(0);
  EXPECT_FALSE(f.transfer.importItem(0));
  EXPECT_EQ(f.hero.bag.at(0), ring) << "refused before it left the bag";
  EXPECT_EQ(f.chest->len(), 3);

  // The bag holds just the ring, so a capacity of 1 leaves no room, and neither the sword nor the
  // potions can merge into it.
  f.hero.bag.capacity = 1;  // the bag is full too
  ItemPtr sword = f.chest->at(1);
  EXPECT_FALSE(f.transfer.exportItem(1));
  EXPECT_EQ(f.chest->at(1), sword);
  EXPECT_FALSE(f.transfer.exportItem(0)) << "a potion stack does not merge into a ring";
  EXPECT_EQ(f.banners, (std::vector<std::string>{"The chest is full", "Inventory is full", "Inventory is full"}));

  f.transfer.close();
  EXPECT_FALSE(f.transfer.isOpen());
  EXPECT_EQ(f.transfer.currentInventory(), f.chest.get()) << "the last chest stays named until the next open";
}

// With a session the local chest transfer stays shut. The import then has no open chest to work
// on, so both bag items remain.
TEST(ContainerTransferTest, AWorldWithASessionNeverOpensAChest) {
  ChestWorld f;
  f.hook();
  EXPECT_FALSE(f.transfer.open(f.chest));
  EXPECT_FALSE(f.transfer.isOpen());
  EXPECT_FALSE(f.transfer.importItem(0));
  EXPECT_EQ(f.hero.bag.len(), 2);
}

// The tester lives in the HeroWorld base, while `transfer` belongs to the derived ChestWorld and
// is destroyed earlier. The declaration order inside HeroWorld therefore cannot protect the view,
// and the destructor has to unmount it by hand while `transfer` still exists.
struct ChestViewWorld : ChestWorld {
  // The view goes before the transfer state it listens to.
  ~ChestViewWorld() { t.mount(engine::ui::emptyBox()); }
  // Call this after opening the transfer, as the tests do, so that the first frame already has a
  // chest to show. `closed` counts how often the view's close callback runs.
  void mount() {
    t.mount(engine::ui::make<inventory_ui::InventoryTransfer>(transfer, manager, [this] { ++closed; }));
    t.pump();
  }
  int closed = 0;
};

TEST(InventoryTransferViewTest, TitlesCountsTapsAndDrags) {
  ChestViewWorld f;
  // Raised from 3 so that the grid has a place 24 to look for, although only two places are
  // filled.
  f.chest->capacity = 25;
  f.transfer.open(f.chest);
  f.mount();
  EXPECT_EQ(f.t.count(find::text("Chest")), 2u) << "the panel title and the chest card";
  EXPECT_EQ(f.t.textOf(find::byKey("transfer-bag-count")), "2 / 25");
  EXPECT_EQ(f.t.count(find::byKey("transfer-chest-slot-24")), 1u) << "every place of the chest shows";
  f.shot("transfer_view.png");

  f.t.tap(find::byKey("transfer-bag-slot-0"));  // the potion passes across and merges
  f.t.pump(engine::milliseconds(400));
  f.t.pump();
  EXPECT_EQ(f.chest->at(0)->count(), 3);
  // The counts are of occupied places, not of units: three potions and a sword in the chest read
  // as 2.
  EXPECT_EQ(f.t.textOf(find::byKey("transfer-bag-count")), "1 / 25");
  EXPECT_EQ(f.t.textOf(find::byKey("transfer-chest-count")), "2 / 25");

  // The chest's sword dropped on any bag place comes to the bag's end.
  ItemPtr sword = f.chest->at(1);
  // dragFrom takes a start point and an offset, so the target's centre is turned into a difference
  // from the start.
  const auto from = f.t.centerOf(find::byKey("transfer-chest-slot-1"));
  const auto to = f.t.centerOf(find::byKey("transfer-bag-slot-7"));
  f.t.dragFrom(from, {to.x - from.x, to.y - from.y});
  f.t.pump();
  // The bag held only the ring at 0, so the sword lands at 1 even though it was dropped on place
  // 7.
  EXPECT_EQ(f.hero.bag.at(1), sword);
  EXPECT_EQ(f.chest->len(), 1);

  // The close button must do both things: close the transfer state and tell the owner through the
  // callback, once.
  f.t.tap(find::byKey("inventory-close"));
  EXPECT_FALSE(f.transfer.isOpen());
  EXPECT_EQ(f.closed, 1);
}

TEST(InventoryTransferViewTest, AChestWithoutAnIdIsATreasure) {
  ChestViewWorld f;
  // An empty id changes the panel's title to "Treasure", while the card over the chest's grid
  // still reads "Chest".
  f.chest->id.clear();
  f.transfer.open(f.chest);
  f.mount();
  EXPECT_TRUE(f.t.exists(find::text("Treasure")));
  EXPECT_TRUE(f.t.exists(find::text("Chest")));
  // Here the state is closed from outside the view, so the panel can only vanish because it
  // listens to the state.
  f.transfer.close();
  f.t.pump();
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("transfer-panel")));
}

// ---- the amount dialog ----------------------------------------------------------------------

struct AmountWorld {
  // Mounts the dialog widget directly and records its answer through the callback. `initial` is
  // passed on unclamped, which lets a test give a value above `max`.
  explicit AmountWorld(int64_t max, int64_t initial) {
    inventory_ui::AmountQuestion q;
    q.title = "Drop amount";
    q.itemName = "Health Potion";
    q.initial = initial;
    q.max = max;
    q.confirmLabel = "Drop";
    t.mount(engine::ui::make<inventory_ui::AmountSliderDialog>(q, [this](std::optional<int64_t> r) {
      done = true;
      result = r;
    }));
    t.pump();
  }
  void key(uint32_t keyval) {
    t.sendKey(keyval);
    t.pump();
  }
  std::string readout() const { return t.textOf(find::byKey("amount-slider-value")); }
  Tester t;
  // Needed beside `result`, because an empty `result` means either that the dialog was cancelled
  // or that it has not answered yet.
  bool done = false;
  std::optional<int64_t> result;
};

// One dialog is used throughout, so each step starts from the amount and the typed digits the
// previous one left. The pauses between steps are what separate one typed number from the next.
TEST(AmountDialogTest, DigitsPausesAndSteps) {
  AmountWorld f(250, 250);
  EXPECT_EQ(f.readout(), "250 / 250");
  fs::create_directories(kPanelShots);
  EXPECT_TRUE(f.t.screenshot((kPanelShots / "amount_dialog.png").string()));
  // The first digit replaces the preset 250 instead of being added to it, and the second joins the
  // first: 3, then 30.
  f.key('3');
  f.key('0');
  EXPECT_EQ(f.readout(), "30 / 250");
  // Without the pause the 2 would join the earlier digits and give 302, which is above the
  // maximum, instead of 2.
  f.t.pumpFor(engine::milliseconds(1100));  // a pause starts a new number
  f.key('2');
  EXPECT_EQ(f.readout(), "2 / 250");
  f.t.pumpFor(engine::milliseconds(1100));
  // The run goes 9, 99, 999. The third already exceeds 250, and further digits must neither wrap
  // round nor start a new number.
  for (int i = 0; i < 5; ++i) f.key(0xffb9);  // keypad 9: 999 and longer runs give the maximum
  EXPECT_EQ(f.readout(), "250 / 250");
  f.t.tap(find::byKey("amount-slider-plus"));
  EXPECT_EQ(f.readout(), "250 / 250") << "plus stops at the maximum";
  f.t.tap(find::byKey("amount-slider-minus"));
  EXPECT_EQ(f.readout(), "249 / 250");
  f.t.pumpFor(engine::milliseconds(1100));
  // The lowest amount is 1, whether reached by typing 0 or by pressing minus at 1 in the next
  // step.
  f.key('0');
  EXPECT_EQ(f.readout(), "1 / 250") << "0 gives 1";
  f.t.tap(find::byKey("amount-slider-minus"));
  EXPECT_EQ(f.readout(), "1 / 250");
  f.key(0xff08);  // backspace of an empty buffer keeps the amount
  EXPECT_EQ(f.readout(), "1 / 250");
  // None of the typing and stepping above may count as an answer; only the Enter key that follows
  // completes the dialog.
  EXPECT_FALSE(f.done);
  f.key(engine::ui::keys::enter.keyval);
  EXPECT_TRUE(f.done);
  EXPECT_EQ(f.result, 1);
}

TEST(AmountDialogTest, CancelGivesNothingAndSmallMaximaAskNothing) {
  // An initial amount of 9 with a maximum of 5 shows as 5.
  AmountWorld f(5, 9);
  EXPECT_EQ(f.readout(), "5 / 5") << "the caller clamps; the dialog shows what it got held to the maximum";
  f.t.tap(find::byKey("amount-slider-cancel"));
  EXPECT_TRUE(f.done);
  EXPECT_EQ(f.result, std::nullopt);

  Tester t;
  t.mount(engine::ui::keyed("host", engine::ui::sizedBox(10, 10)));
  // The two questions differ only in the maximum. With 1 there is nothing to choose, so the answer
  // is 1 at once; with 0 there is nothing to take, so the answer is empty. Both are ready without
  // a dialog ever appearing.
  auto one = inventory_ui::showAmountSliderDialog(t.find(find::byKey("host")), {"T", "I", 1, 1, "Go", {}});
  auto none = inventory_ui::showAmountSliderDialog(t.find(find::byKey("host")), {"T", "I", 1, 0, "Go", {}});
  t.pump();
  ASSERT_TRUE(one.isReady());
  EXPECT_EQ(one.get(), 1);
  ASSERT_TRUE(none.isReady());
  EXPECT_EQ(none.get(), std::nullopt);
  EXPECT_FALSE(t.exists(find::byKey("amount-slider-dialog")));
}

// ---- dragging in the bag panel --------------------------------------------------------------

struct BagPanelWorld : HeroWorld {
  // The "bag-slot-N" keys in the tests follow this order: 0 the sword, 1 five potions, 2 the
  // enhancing scroll, 3 the ring. Another sword is worn in gear slot 1. An item added by a test
  // comes at 4. The session is hooked, so panel actions show up in `sent` and leave the bag alone.
  BagPanelWorld() {
    hero.gear.slots[1] = weapon(kSheetSword);
    hero.bag.addItem(weapon(kSword));
    hero.bag.addItem(item(kPotion, 5));
    hero.bag.addItem(item(kEnhanceScroll));
    hero.bag.addItem(item(kRing));
    hook();
  }
  void mount() {
    inventory_ui::Inventory::Options o;
    o.onClose = [] {};
    t.mount(engine::ui::make<engine::ui::Navigator>(
        [this, o](engine::ui::BuildContext&) { return engine::ui::make<inventory_ui::Inventory>(manager, o); }));
    t.pump();
  }
  // Measures both cells at the moment of the call, so the panel must be mounted and the two cells
  // laid out. The pump afterwards lets the drop show in the tree before a test looks.
  void dragCell(const char* from, const char* to) {
    const auto a = t.centerOf(find::byKey(from));
    const auto b = t.centerOf(find::byKey(to));
    t.dragFrom(a, {b.x - a.x, b.y - a.y});
    t.pump();
  }
};

TEST(BagPanelDragTest, DropsMoveEnhanceOrAreRefused) {
  BagPanelWorld f;
  f.mount();
  // The move is only recorded, so the sword is still in cell 0 for the next drag and the ring
  // still in cell 3 for the last one.
  f.dragCell("bag-slot-0", "bag-slot-3");  // the sword onto the ring's place
  ASSERT_EQ(f.sentOf<ReorderInventoryIntent>().size(), 1u);
  EXPECT_EQ(f.sentOf<ReorderInventoryIntent>()[0]->fromIndex, 0);
  EXPECT_EQ(f.sentOf<ReorderInventoryIntent>()[0]->toIndex, 3);

  f.dragCell("bag-slot-0", "gear-slot-0");  // a sword never goes round the neck
  // Counts all intents, not one type, so a refused drop may not turn into any other request
  // either.
  EXPECT_EQ(f.sent.size(), 1u);

  f.dragCell("bag-slot-2", "gear-slot-1");  // the scroll onto the worn sword
  ASSERT_EQ(f.sentOf<EnhanceItemIntent>().size(), 1u);
  // The worn piece is named by its gear slot, here 1, where the fixture put the sword.
  EXPECT_EQ(f.sentOf<EnhanceItemIntent>()[0]->targetSlotIndex, 1);

  f.dragCell("bag-slot-3", "gear-slot-4");  // the ring into a ring slot
  EXPECT_EQ(f.sentOf<EquipItemIntent>().size(), 1u);
}

TEST(BagPanelDragTest, ADragShowsItsFeedbackAndTheAcceptingCell) {
  BagPanelWorld f;
  f.mount();
  const auto a = f.t.centerOf(find::byKey("bag-slot-2"));
  const auto b = f.t.centerOf(find::byKey("gear-slot-1"));
  f.t.pointerDown(a);
  // Eight even steps, the last exactly on the target, with the button still held so that the drag
  // can be examined midway. The product comes before the division on purpose: i / 8 on its own is
  // integer division and would stay 0 until the last step.
  for (int i = 1; i <= 8; ++i) f.t.pointerMove({a.x + (b.x - a.x) * i / 8, a.y + (b.y - a.y) * i / 8});
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::byKey("item-drag-feedback")));
  // The dragged item is the bag's own object. It must be null again after the release, or the
  // cells would go on treating it as being dragged.
  EXPECT_EQ(inventory_ui::inventoryDraggedItem().value(), f.hero.bag.at(2));
  f.shot("drag_gem_over_gear.png");
  f.t.pointerUp(b);
  f.t.pump();
  EXPECT_EQ(inventory_ui::inventoryDraggedItem().value(), nullptr);
  EXPECT_FALSE(f.t.exists(find::byKey("item-drag-feedback")));
}

TEST(PetHungerBarTest, OnlyAPetCellShowsItsFedShareInItsColour) {
  BagPanelWorld f;
  ItemPtr bat = item(kBat);
  // A pet's feeding is kept as remaining seconds, and the bar shows them as a share of
  // kPetFullSeconds.
  bat->wearRemainingSeconds = items::kPetFullSeconds / 4;  // a quarter fed
  f.hero.bag.addItem(bat);
  f.mount();
  ASSERT_EQ(f.t.count(find::byKey("pet-hunger-bar")), 1u) << "the bat alone has a bar, no other bag item";
  const auto cell = f.t.rectOf(find::byKey("bag-slot-4"));
  const auto bar = f.t.rectOf(find::byKey("pet-hunger-bar"));
  // Both corners are moved inwards by 1 before the test, so a bar lying exactly on the cell's edge
  // does not fail through the way contains treats borders.
  EXPECT_TRUE(cell.contains({bar.left + 1, bar.top + 1}) && cell.contains({bar.right - 1, bar.bottom - 1}));
  EXPECT_DOUBLE_EQ(bar.height(), 4);
  EXPECT_NEAR(bar.bottom, cell.bottom - 3, 1.5) << "3 from the cell's bottom";
  f.shot("pet_hunger_bar.png");

  // The colour depends on the fed share in three bands: above 0.5, above 0.2 up to and including
  // 0.5, and 0.2 or less. So 0.51 and 0.5 differ, as do 0.21 and 0.2.
  struct Case {
    double fraction;
    uint32_t colour;
  };
  // Shares outside the range take the nearest end's colour: -3 counts as empty and 7 as full. NaN
  // takes the empty colour as well.
  for (const Case& c : {Case{1.0, 0xFF4CAF50}, Case{0.51, 0xFF4CAF50}, Case{0.5, 0xFFFFB300}, Case{0.21, 0xFFFFB300},
                        Case{0.2, 0xFFE53935}, Case{0, 0xFFE53935}, Case{-3, 0xFFE53935}, Case{7, 0xFF4CAF50},
                        Case{NAN, 0xFFE53935}})
    EXPECT_EQ(inventory_ui::petHungerBarColor(c.fraction), c.colour) << c.fraction;
}

// A bag cell draws the item's own picture (its bytes), a stack's count in
// outlined digits and an enhanced piece's shadowed "+n".
TEST(BagPanelFaceTest, ACellDrawsTheItemsOwnPictureCountAndBadge) {
  BagPanelWorld f;
  // Makes a 16 by 16 PNG in one colour. The colour comes as ARGB but the image wants the bytes as
  // RGBA, so 0xFFE02020 is written as E0, 20, 20, FF.
  auto solid = [](uint32_t argb) {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 16 * 16; ++i)
      rgba.insert(rgba.end(), {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
    return makeImageBytes(engine::gfx::Image::fromRgba(rgba, 16, 16).encodePng());
  };
  // Both are rings of the same class. A cell that drew the class's picture would show them alike,
  // so different colours prove that each item's own bytes are used.
  ItemPtr red = item(kRing), blue = item(kRing);
  red->replaceSpriteRawImage(solid(0xFFE02020));
  blue->replaceSpriteRawImage(solid(0xFF2040E0));
  blue->enhanceLevel = 3;
  // These land in cells 4 and 5, behind the fixture's four items.
  f.hero.bag.addItem(red);
  f.hero.bag.addItem(blue);
  f.mount();
  const engine::gfx::Image frame = f.t.renderImage();
  // Reads the pixel at a cell's centre from the one frame rendered above, so all the colour checks
  // see the same picture.
  auto middle = [&](const char* key) {
    const auto c = f.t.centerOf(find::byKey(key));
    return frame.premultipliedPixel(int(c.x), int(c.y));
  };
  // The second one's enhancement glow tints it a little.
  auto redOf = [](uint32_t p) { return int(p >> 16 & 0xFF); };
  auto blueOf = [](uint32_t p) { return int(p & 0xFF); };
  // An exact match is possible because the picture is opaque: at full alpha the premultiplied
  // colour equals the plain one.
  EXPECT_EQ(middle("bag-slot-4"), 0xFFE02020u) << "the first ring in its own red";
  // The picture's blue is 0xE0 and its red 0x20. The limits of 0xC0 and 0x60 leave room for the
  // glow yet still tell it clearly from the red ring.
  EXPECT_GT(blueOf(middle("bag-slot-5")), 0xC0) << "the second in its own blue";
  EXPECT_LT(redOf(middle("bag-slot-5")), 0x60);
  EXPECT_TRUE(f.t.exists(find::text("+3")));
  EXPECT_GE(f.t.count(find::byType<OutlinedNumberText>()), 1u) << "the potion stack's count is outlined";
  f.shot("bag_cells_own_pictures.png");
}

TEST(ItemGridScrollbarTest, AFullBagScrollsByItsThumbAndNoCellLiesUnderTheBar) {
  // A window only 360 high, together with sixty places that are all filled, makes the grid taller
  // than its view.
  HeroWorld f({720, 360});
  f.hero.bag.capacity = 60;
  for (int i = 0; i < 60; ++i) f.hero.bag.addItem(item(kRing));
  inventory_ui::Inventory::Options o;
  o.onClose = [] {};
  f.t.mount(engine::ui::make<engine::ui::Navigator>(
      [&f, o](engine::ui::BuildContext&) { return engine::ui::make<inventory_ui::Inventory>(f.manager, o); }));
  f.t.pump();
  ASSERT_TRUE(f.t.exists(find::byKey("scrollbar-thumb"))) << "sixty rings overflow a short window";
  const auto thumb = f.t.rectOf(find::byKey("scrollbar-thumb"));
  EXPECT_DOUBLE_EQ(thumb.width(), 6) << "the keyboard scheme's thin bar";
  EXPECT_GE(thumb.height(), 24);
  const auto first = f.t.rectOf(find::byKey("bag-slot-0"));
  EXPECT_LE(first.right, thumb.left) << "the gutter keeps the bar off the cells";

  // 400 is more than the window's whole height, so the thumb must stop at the end of its track and
  // the last row comes into view.
  f.t.drag(find::byKey("scrollbar-thumb"), {0, 400});
  f.t.pump();
  f.shot("bag_scrolled_by_its_bar.png");
  // The rows scrolled out of view are no longer built.
  EXPECT_TRUE(!f.t.exists(find::byKey("bag-slot-0")) || f.t.rectOf(find::byKey("bag-slot-0")).top < first.top)
      << "dragging the thumb scrolls the grid";
  EXPECT_TRUE(f.t.exists(find::byKey("bag-slot-59"))) << "down to the last ring";
}

TEST(BagPanelDragTest, GroundDropsAskForAStackAndKeepAChangedCell) {
  BagPanelWorld f;
  f.mount();
  // A single sword over the dimmed world drops at once.
  const auto sword = f.t.centerOf(find::byKey("bag-slot-0"));
  // The drop point is (4, 4), in the window's corner and away from the panel.
  f.t.dragFrom(sword, {4 - sword.x, 4 - sword.y});
  f.t.pump();
  ASSERT_EQ(f.sentOf<DropItemIntent>().size(), 1u);
  EXPECT_EQ(f.sentOf<DropItemIntent>()[0]->inventoryIndex, 0);

  // The potion stack asks, preset to all five; 2 typed drops two.
  const auto potion = f.t.centerOf(find::byKey("bag-slot-1"));
  f.t.dragFrom(potion, {4 - potion.x, 4 - potion.y});
  // The dialog opens over several frames, so the test waits until they have run before looking for
  // it.
  f.t.pumpAndSettle();
  ASSERT_TRUE(f.t.exists(find::byKey("amount-slider-dialog")));
  EXPECT_EQ(f.t.textOf(find::byKey("amount-slider-value")), "5 / 5");
  // Typed straight after opening, the 2 replaces the preset 5, as in the dialog's own tests.
  f.t.sendKey('2');
  f.t.pump();
  f.t.tap(find::byKey("amount-slider-confirm"));
  f.t.pumpAndSettle();
  // The second drop in total; the first was the sword's.
  ASSERT_EQ(f.sentOf<DropItemIntent>().size(), 2u);
  EXPECT_EQ(f.sentOf<DropItemIntent>()[1]->count, 2) << "the chosen amount, not the stack";

  // The stack is used up and replaced while the question is open: nothing drops.
  f.t.dragFrom(potion, {4 - potion.x, 4 - potion.y});
  f.t.pumpAndSettle();
  ASSERT_TRUE(f.t.exists(find::byKey("amount-slider-dialog")));
  // The new stack has the same class and the same count, so only its identity differs. The drop
  // must remember which object was dragged: comparing place, class or count would let this one
  // through.
  f.hero.bag.items[1] = item(kPotion, 5);
  f.t.tap(find::byKey("amount-slider-confirm"));
  f.t.pumpAndSettle();
  EXPECT_EQ(f.sentOf<DropItemIntent>().size(), 2u);
}

// Beside the world, the docked bag has no dimmed backdrop of its own: the
// HUD's ground target under it takes a bag item dragged onto the world and
// drops it, while a drop on another bag cell stays a move.
TEST(BagPanelDragTest, TheHudGroundTargetDropsWhatLeavesTheDockedBag) {
  BagPanelWorld f;
  inventory_ui::Inventory::Options o;
  // The docked view takes no onClose here and relies on the ground target beneath it for drops
  // outside.
  o.view = inventory_ui::InventoryView::backpack;
  f.t.mount(engine::ui::make<engine::ui::Navigator>([&f, o](engine::ui::BuildContext&) {
    // Order matters in the stack: the ground target fills the window and comes first, and the bag
    // lies over its top left, 300 wide and 420 high. The NAN entries leave the right and bottom
    // edges unset. Where the two overlap, the bag's cells get the drop first.
    return engine::ui::stack(
        {engine::ui::positionedFill(engine::ui::make<inventory_ui::InventoryGroundDropTarget>(f.manager, nullptr)),
         engine::ui::positioned({0, 0, NAN, NAN, 300, 420}, engine::ui::make<inventory_ui::Inventory>(f.manager, o))},
        {engine::ui::Alignment::topLeft(), engine::ui::StackFit::expand});
  }));
  f.t.pump();
  f.dragCell("bag-slot-0", "bag-slot-3");
  EXPECT_EQ(f.sentOf<ReorderInventoryIntent>().size(), 1u);
  EXPECT_TRUE(f.sentOf<DropItemIntent>().empty()) << "the cell above the ground target takes the drop";
  const auto sword = f.t.centerOf(find::byKey("bag-slot-0"));
  // The drop point (900, 300) lies to the right of the 300 wide panel, where only the ground
  // target is left.
  f.t.dragFrom(sword, {900 - sword.x, 300 - sword.y});
  f.t.pump();
  ASSERT_EQ(f.sentOf<DropItemIntent>().size(), 1u);
  EXPECT_EQ(f.sentOf<DropItemIntent>()[0]->inventoryIndex, 0);
  // A stack asks how many first.
  const auto potion = f.t.centerOf(find::byKey("bag-slot-1"));
  f.t.dragFrom(potion, {900 - potion.x, 300 - potion.y});
  f.t.pumpAndSettle();
  EXPECT_TRUE(f.t.exists(find::byKey("amount-slider-dialog")));
  // The question is still open at this point, so the panel and dialog are taken down while the
  // fixture is whole.
  f.t.mount(engine::ui::emptyBox());
}

// ---- the stash panel ------------------------------------------------------------------------

boost::json::value stashEntryRow(int64_t classId, int64_t count) {
  // The instance id is made from the class alone, so two rows of the same class share one id. Tell
  // such rows apart by their slot, not by the id.
  HeadlessInventoryEntry e;
  e.itemClassId = classId;
  e.count = count;
  e.itemInstanceId = "itm_" + std::to_string(classId);
  return e.toWire();
}

// Tabs of 100 slots; `slots[t]` fills tab t from slot 0.
AccountStashSnapshot stashOf(std::vector<std::vector<boost::json::value>> slots, int64_t gold) {
  boost::json::array tabs;
  for (size_t t = 0; t < slots.size(); ++t) {
    // Starts as 100 JSON nulls, which stand for empty slots. A tab may be given at most 100 rows,
    // since writing past the end through operator[] is not allowed.
    boost::json::array s(100);
    for (size_t i = 0; i < slots[t].size(); ++i) s[i] = slots[t][i];
    tabs.push_back(boost::json::object{{"tabId", int64_t(t)}, {"width", 10}, {"height", 10}, {"slots", s}});
  }
  AccountStashSnapshot snap;
  // Gold belongs to the stash as a whole and so sits beside the tabs, not inside one.
  snap.object = OpaqueJsonObject(boost::json::object{{"version", 1}, {"gold", gold}, {"tabs", tabs}});
  return snap;
}

// Stash requests go to a recorder of their own, apart from `sent`, so a test can tell a stash move
// from a use or an equip. As with the chest view, the tester is in the base and outlives `stash`,
// hence the unmounting in the destructor.
struct StashWorld : HeroWorld {
  StashWorld() {
    stash.runtime = stashDoor.get();
    // 97 potions leave room for only three more in the stack; the withdrawal test depends on it.
    hero.bag.addItem(item(kPotion, 97));
    hero.bag.addItem(weapon(kSword));
    // Opening may send a request and begins loading. The list is cleared afterwards so that tests
    // count from zero, and then the answer is put in by hand: a snapshot and the end of loading.
    stash.openAt(100, 4, 5);
    requests.clear();
    // Slot 0 holds five potions and slots 1 to 6 a ring each. That makes the 7 in "7/100", and
    // slot 7 is the first empty one.
    std::vector<boost::json::value> first{stashEntryRow(kPotion, 5)};
    for (int i = 0; i < 6; ++i) first.push_back(stashEntryRow(kRing, 1));
    stash.snapshot = stashOf({first}, 500);
    stash.isLoading = false;
  }
  // The panel goes before the stash state it listens to.
  ~StashWorld() { t.mount(engine::ui::emptyBox()); }
  void mount() {
    t.mount(engine::ui::make<engine::ui::Navigator>([this](engine::ui::BuildContext&) {
      return engine::ui::make<inventory_ui::StashPanel>(manager, stash, [this] { ++closed; });
    }));
    t.pump();
  }
  template <class T>
  std::vector<const T*> requestsOf() const {
    std::vector<const T*> out;
    for (const auto& i : requests)
      if (const T* x = intentAs<T>(*i)) out.push_back(x);
    return out;
  }
  StashStateManager stash;
  // Holds what the stash asked for, in order. Nothing answers these requests, so a stash that
  // waits for a reply stays loading until the test clears isLoading itself.
  std::vector<std::shared_ptr<const StashIntent>> requests;
  std::shared_ptr<ClientRuntime> stashDoor = vorthune::test::localClientRuntime(
      [this](const SimIntentPtr& i) { requests.push_back(std::static_pointer_cast<const StashIntent>(i)); });
  int closed = 0;
};

// Follows the panel through three states: loaded, waiting for the expansion, and loaded again.
// Only isLoading may switch the bulk buttons off; choosing a tab works throughout.
TEST(StashPanelTest, TabsBadgesAndTheExpansion) {
  StashWorld f;
  f.mount();
  EXPECT_TRUE(f.t.exists(find::text("Account Stash")));
  EXPECT_TRUE(f.t.exists(find::text("Tab 1")));
  EXPECT_TRUE(f.t.exists(find::text("7/100")));
  EXPECT_TRUE(f.t.exists(find::text("7 / 100"))) << "the stash card's badge";
  EXPECT_TRUE(f.t.exists(find::text("2 / 25"))) << "the bag card's badge";
  EXPECT_TRUE(f.t.exists(find::text(stashExpansionButtonLabel(50'000))));
  // The expansion sits in the tab row at the tabs' own height.
  EXPECT_NEAR(f.t.rectOf(find::byKey("stash-expand")).height(), f.t.rectOf(find::byKey("stash-tab-0")).height(), 0.5);
  f.shot("stash_panel.png");
  f.t.tap(find::byKey("stash-expand"));
  EXPECT_EQ(f.requestsOf<StashExpandIntent>().size(), 1u);
  // While that request runs the bulk buttons and the expansion are off, the tabs are not.
  f.t.pump();
  f.t.tap(find::byKey("stash-expand"));
  f.t.tap(find::byKey("stash-deposit-all"));
  f.t.tap(find::byKey("stash-withdraw-all"));
  // Still the single expansion request: the three taps made while waiting added none.
  EXPECT_EQ(f.requests.size(), 1u);
  // Still loading, the stash now shows six tabs: a tab can be chosen, bulk moves cannot.
  ASSERT_TRUE(f.stash.isLoading);
  // The snapshot is assigned directly, so the listeners have to be told by hand. Tab 3 gets two
  // rings, so that its badge differs from the one sword in tab 0.
  f.stash.snapshot =
      stashOf({{stashEntryRow(kSword, 1)}, {}, {}, {stashEntryRow(kRing, 1), stashEntryRow(kRing, 1)}, {}, {}}, 0);
  f.stash.notifyListeners();
  f.t.pump();
  EXPECT_TRUE(f.t.exists(find::text("Tab 6")));
  EXPECT_FALSE(f.t.exists(find::byKey("stash-expand"))) << "six tabs are the most";
  f.t.tap(find::byKey("stash-tab-3"));
  f.t.pump();
  EXPECT_EQ(f.stash.activeTabId(), 3);
  EXPECT_TRUE(f.t.exists(find::text("2 / 100"))) << "the chosen tab is shown";
  f.t.tap(find::byKey("stash-withdraw-all"));
  f.t.tap(find::byKey("stash-deposit-all"));
  EXPECT_EQ(f.requests.size(), 1u);
  // Clearing the flag is all that changes before the next tap, which shows that loading alone had
  // blocked the bulk moves.
  f.stash.isLoading = false;
  f.stash.notifyListeners();
  f.t.pump();
  f.t.tap(find::byKey("stash-withdraw-all"));
  EXPECT_EQ(f.requestsOf<StashWithdrawAllIntent>().size(), 1u) << "loaded, the bulk moves are on again";
}

// The stash holds potions and rings but no weapon, while the bag has one sword. The same category
// therefore turns one direction off and leaves the other on.
TEST(StashPanelTest, BulkMovesFollowTheCategory) {
  StashWorld f;
  f.mount();
  f.t.tap(find::byKey("stash-category-weapons"));
  f.t.pump();
  f.t.tap(find::byKey("stash-withdraw-all"));  // no weapon in the stash: off
  EXPECT_TRUE(f.requests.empty());
  f.t.tap(find::byKey("stash-deposit-all"));
  ASSERT_EQ(f.requestsOf<StashDepositAllIntent>().size(), 1u);
  EXPECT_EQ(f.requestsOf<StashDepositAllIntent>()[0]->category, ItemCategory::weapons);
  // Filtering hides cells without renumbering the rest. The sword is the only item shown but keeps
  // bag index 1, which is the number a deposit must send.
  EXPECT_TRUE(f.t.exists(find::byKey("stash-bag-slot-1")));
  EXPECT_FALSE(f.t.exists(find::byKey("stash-bag-slot-0"))) << "the potion is filtered out";
}

// A refused amount has to leave the dialog open and send nothing; an accepted one closes it and
// sends one request.
TEST(StashPanelTest, GoldGoesBothWaysThroughItsDialog) {
  StashWorld f;
  f.mount();
  f.t.tap(find::byKey("stash-gold-deposit"));  // nothing carried: off
  f.t.pumpFor(engine::milliseconds(600));  // the caret and the loading line never settle
  EXPECT_FALSE(f.t.exists(find::byKey("stash-gold-dialog")));
  f.t.tap(find::byKey("stash-gold-withdraw"));
  f.t.pumpFor(engine::milliseconds(600));  // the caret and the loading line never settle
  ASSERT_TRUE(f.t.exists(find::byKey("stash-gold-dialog")));
  EXPECT_TRUE(f.t.exists(find::text("Amount (max 500)")));
  f.shot("stash_gold_dialog.png");
  // The limit shown is 500, so 0 is refused for being too small and 250 goes through.
  f.t.enterText(find::byKey("stash-gold-field"), "0");
  f.t.tap(find::byKey("stash-gold-confirm"));
  f.t.pumpFor(engine::milliseconds(600));  // the caret and the loading line never settle
  EXPECT_TRUE(f.t.exists(find::byKey("stash-gold-dialog"))) << "0 is not an amount";
  f.t.enterText(find::byKey("stash-gold-field"), "250");
  f.t.tap(find::byKey("stash-gold-confirm"));
  f.t.pumpFor(engine::milliseconds(600));  // the caret and the loading line never settle
  EXPECT_FALSE(f.t.exists(find::byKey("stash-gold-dialog")));
  ASSERT_EQ(f.requestsOf<StashGoldWithdrawIntent>().size(), 1u);
  EXPECT_EQ(f.requestsOf<StashGoldWithdrawIntent>()[0]->amount, 250);
}

TEST(StashPanelTest, DoubleTapsDepositAndWithdrawWithTheAmountAsked) {
  StashWorld f;
  f.mount();
  f.t.doubleTap(find::byKey("stash-bag-slot-1"));  // the sword: first empty slot
  f.t.pump();
  ASSERT_EQ(f.requestsOf<StashDepositIntent>().size(), 1u);
  // Slots 0 to 6 are taken, so the sword goes to 7.
  EXPECT_EQ(f.requestsOf<StashDepositIntent>()[0]->stashSlot, 7);
  EXPECT_EQ(f.requestsOf<StashDepositIntent>()[0]->inventoryIndex, 1);
  // No reply to the deposit arrives in this fixture, so the test ends the loading state itself
  // before the next move.
  f.stash.isLoading = false;
  // 5 potions in the stash with 97 carried: at most 3 come back.
  f.t.doubleTap(find::byKey("stash-slot-0"));
  f.t.pumpFor(engine::milliseconds(600));  // the caret and the loading line never settle
  ASSERT_TRUE(f.t.exists(find::byKey("amount-slider-dialog")));
  // The stack tops out at 100: with 97 carried, 3 fit, which is less than the 5 in the stash. The
  // dialog is preset to that smaller number.
  EXPECT_EQ(f.t.textOf(find::byKey("amount-slider-value")), "3 / 3");
  f.t.tap(find::byKey("amount-slider-confirm"));
  f.t.pumpFor(engine::milliseconds(600));  // the caret and the loading line never settle
  ASSERT_EQ(f.requestsOf<StashWithdrawIntent>().size(), 1u);
  EXPECT_EQ(f.requestsOf<StashWithdrawIntent>()[0]->count, 3);
  // A drop of a stash cell on itself sends nothing; double-tapping an empty slot neither.
  f.t.doubleTap(find::byKey("stash-slot-50"));
  f.t.pump();
  // The total stays at the one deposit and the one withdrawal.
  EXPECT_EQ(f.requests.size(), 2u);
}

// The stash keeps its own rule beside the bag's and says it, and its two
// gestures never do each other's work: a tap on a bag item only opens its
// card (nothing is put on, used or moved), a double tap only moves it and
// leaves no card behind.
TEST(StashPanelTest, ATapOnlyLooksADoubleTapOnlyMoves) {
  StashWorld f;
  // Without the session a use or an equip would act locally and never reach `sent`, and the empty
  // checks on it below would prove nothing.
  f.hook();
  f.mount();
  EXPECT_TRUE(f.t.exists(find::text("Tap to inspect  \u00b7  double-tap or drag to move")));
  f.t.tap(find::byKey("stash-bag-slot-1"));  // the sword
  f.t.pump(engine::milliseconds(400));
  EXPECT_TRUE(f.t.exists(find::byKey("item-details-card")));
  // Two lists are checked because the two gestures have different outlets: bag actions go to
  // `sent` and stash moves to `requests`.
  EXPECT_TRUE(f.sent.empty()) << "nothing put on or used";
  EXPECT_TRUE(f.requests.empty()) << "nothing moved";
  f.t.tap(find::byKey("item-details-close"));
  f.t.pump();
  f.t.doubleTap(find::byKey("stash-bag-slot-1"));
  f.t.pump(engine::milliseconds(400));
  EXPECT_EQ(f.requestsOf<StashDepositIntent>().size(), 1u);
  EXPECT_FALSE(f.t.exists(find::byKey("item-details-card"))) << "the double tap did not inspect too";
  EXPECT_TRUE(f.sent.empty()) << "nor put the sword on";
}

TEST(StashPanelTest, InspectionShowsTheCardAndClosingClosesTheStash) {
  StashWorld f;
  f.mount();
  // Slot 1 is a ring, something that could be equipped from the bag, so the missing Equip action
  // is due to the stash.
  f.t.tap(find::byKey("stash-slot-1"));
  f.t.pump(engine::milliseconds(400));
  ASSERT_TRUE(f.t.exists(find::byKey("item-details-card")));
  EXPECT_TRUE(f.t.exists(find::byKey("item-action-Withdraw")));
  EXPECT_FALSE(f.t.exists(find::byKey("item-action-Equip"))) << "no use or equip from the stash";
  f.t.tap(find::byKey("item-details-close"));
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("item-details-card")));
  f.t.tap(find::byKey("inventory-close"));
  // Closing has to reach both the stash state and the owner's callback; the panel itself goes with
  // the next frame.
  EXPECT_FALSE(f.stash.isOpen);
  EXPECT_EQ(f.closed, 1);
  f.t.pump();
  EXPECT_FALSE(f.t.exists(find::byKey("stash-panel")));
}

TEST(StashDepositSlotTest, StacksJoinOrTakeAnEmptySlot) {
  ItemCatalogueFixture catalogue;
  engine::VirtualExecutor ex;
  StashStateManager s;
  ItemPtr potion = item(kPotion, 3);
  ItemPtr sword = weapon(kSword);
  // `item` is a bare pointer, so `potion` and `sword` above must outlive the table.
  struct Case {
    const char* name;
    std::vector<std::vector<boost::json::value>> tabs;
    int64_t activeTab;
    const Item* item;
    std::optional<int64_t> slot;
  };
  std::vector<boost::json::value> fullTab(100, stashEntryRow(kRing, 1));
  // A matching stack in the active tab wins over an empty slot. Failing that, the first empty slot
  // of the active tab is used: with a ring at 0 that is 1. If the active tab is full but another
  // tab has a matching stack, the answer is 0, still a value, so the deposit is not refused. Only
  // a full tab with nothing to join gives no slot.
  const Case cases[] = {
      {"a stack in the active tab", {{stashEntryRow(kRing, 1), stashEntryRow(kPotion, 2)}}, 0, potion.get(), 1},
      {"a stack in another tab: the first empty slot here",
       {{stashEntryRow(kRing, 1)}, {stashEntryRow(kPotion, 2)}}, 0, potion.get(), 1},
      {"a stack in another tab with this one full: 0", {fullTab, {stashEntryRow(kPotion, 2)}}, 0, potion.get(), 0},
      {"no stack: the first empty slot", {{stashEntryRow(kRing, 1)}}, 0, sword.get(), 1},
      {"a full tab and nothing stacks", {fullTab}, 0, sword.get(), std::nullopt},
  };
  for (const auto& c : cases) {
    s.snapshot = stashOf(c.tabs, 0);
    s.setActiveTabId(c.activeTab);
    EXPECT_EQ(inventory_ui::stashDepositSlotFor(s, c.item), c.slot) << c.name;
  }
  // Without a snapshot there are no tabs to search, and the answer is empty instead of slot 0.
  s.snapshot.reset();
  EXPECT_EQ(inventory_ui::stashDepositSlotFor(s, sword.get()), std::nullopt) << "no tab";
}

TEST(StashRulesTest, GoldFieldAndCategoryTexts) {
  struct Case {
    const char* typed;
    int64_t max;
    std::optional<int64_t> amount;
  };
  // Spaces round the number are ignored, but the rest must be digits only, from 1 up to the
  // maximum. Too much is refused, not reduced: 250 with a maximum of 249 gives nothing. The twenty
  // nines do not fit in 64 bits; with INT64_MAX as the limit, that row checks that overflow is
  // refused and does not wrap into a valid amount.
  const Case cases[] = {{" 250 ", 250, 250}, {"250", 249, std::nullopt}, {"0", 10, std::nullopt},
                        {"abc", 10, std::nullopt}, {"", 10, std::nullopt}, {"-5", 10, std::nullopt},
                        {"99999999999999999999", INT64_MAX, std::nullopt}, {"12x", 100, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(inventory_ui::goldDialogAmount(c.typed, c.max), c.amount) << c.typed;
  EXPECT_EQ(inventory_ui::stashCategoryText(ItemCategory::all), "all items");
  EXPECT_EQ(inventory_ui::stashCategoryText(ItemCategory::weapons), "all weapons");
}

// ---- runes from the bag ---------------------------------------------------------------------

// The hero's spells as a recorder: what the bag asked of them.
struct RuneSpellsRecorder final : RuneCaster {
  bool useMagicWallRune(int64_t id) override {
    walls.push_back(id);
    return true;
  }
  std::optional<Target> target() const override { return aimedAt; }
  // Records the call before answering, so a shot that is turned down appears in `fired` too.
  bool fireMissile(const std::string& element, bool damage) override {
    fired.emplace_back(element, damage);
    return fireAnswer;
  }
  std::vector<std::pair<std::string, bool>> fired;
  std::vector<int64_t> walls;
  // By default a missile fires although `aimedAt` is empty, so the local test needs no target.
  bool fireAnswer = true;
  std::optional<Target> aimedAt;
};

struct RuneWorld : HeroWorld {
  RuneWorld() {
    // The cooldown is reached through a free function and outlives the fixture. It is cleared here
    // and again in the destructor, so that no test starts with another's cooldown running.
    runeCooldown().remaining = 0;
    manager.ports.runes = spells;
  }
  ~RuneWorld() { runeCooldown().remaining = 0; }
  std::shared_ptr<ElementalRune> rune(int64_t classId, int64_t count) {
    auto r = std::make_shared<ElementalRune>(classId, count, DamageElement::fire, "Fire Rune", false,
                                             engine::e2d::Vector2{}, nullptr);
    // Put straight into the list, past addItem, so the rune always becomes the last entry and the
    // tests can name its index.
    hero.bag.items.push_back(r);
    return r;
  }
  std::shared_ptr<RuneSpellsRecorder> spells = std::make_shared<RuneSpellsRecorder>();
};

// With a session a use needs a target that both has an entity id and is in range. The other three
// rows each lack something and must send nothing.
TEST(RuneUseTest, WithAHookTheTargetDecides) {
  using RT = RuneCaster::Target;
  struct Case {
    const char* name;
    std::optional<RT> target;
    bool sent;
  };
  const Case cases[] = {
      {"no target", std::nullopt, false},
      {"out of the missile's range", RT{42, false}, false},
      {"no simulation entity", RT{std::nullopt, true}, false},
      {"a target in range", RT{42, true}, true},
  };
  for (const auto& c : cases) {
    // A new world for each row also clears the cooldown, which the successful use starts.
    RuneWorld f;
    f.hook();
    f.spells->aimedAt = c.target;
    auto r = f.rune(kRune, 3);
    EXPECT_EQ(f.manager.useInventoryItem(0), c.sent) << c.name;
    ASSERT_EQ(f.sentOf<UseRuneIntent>().size(), c.sent ? 1u : 0u) << c.name;
    EXPECT_EQ(r->count(), 3) << c.name << ": the simulation spends the unit";
    if (!c.sent) continue;
    const UseRuneIntent& i = *f.sentOf<UseRuneIntent>()[0];
    EXPECT_EQ(i.entityId, 42);
    EXPECT_EQ(i.element, "fire");
    EXPECT_EQ(i.itemClassId, kRune);
    EXPECT_EQ(f.spells->fired, (std::vector<std::pair<std::string, bool>>{{"fire", false}}))
        << "shown, no local damage";
    // The target is unchanged and units are left, so the cooldown started by the first use is what
    // refuses the second.
    EXPECT_FALSE(f.manager.useInventoryItem(0)) << "the rune cooldown runs";
  }
}

// Without a session the manager does the whole job: the missile carries damage, and the unit is
// spent only if the shot was accepted.
TEST(RuneUseTest, LocallyTheRuneFiresAndSpendsAUnit) {
  RuneWorld f;
  auto r = f.rune(kRune, 2);
  ASSERT_TRUE(f.manager.useInventoryItem(0));
  EXPECT_EQ(r->count(), 1);
  EXPECT_EQ(f.spells->fired, (std::vector<std::pair<std::string, bool>>{{"fire", true}}));
  // Cleared by hand so that the second use is not refused; the count then goes from 1 to none and
  // the stack is removed.
  runeCooldown().remaining = 0;
  ASSERT_TRUE(f.manager.useInventoryItem(0));
  EXPECT_EQ(f.hero.bag.len(), 0) << "the last unit leaves the bag";
  runeCooldown().remaining = 0;
  // The bag is empty again, so this new stack lies at index 0.
  f.rune(kRune, 2);
  f.spells->fireAnswer = false;  // no target: nothing is spent
  EXPECT_FALSE(f.manager.useInventoryItem(0));
  EXPECT_EQ(f.hero.bag.at(0)->count(), 2);
  // The magic wall rune enters its aiming mode, whatever the cooldown.
  runeCooldown().start();
  // The refused fire runes still lie at 0, which puts this one at index 1.
  f.rune(8607, 1);
  EXPECT_TRUE(f.manager.useInventoryItem(1));
  EXPECT_EQ(f.spells->walls, (std::vector<int64_t>{8607}));
}

}  // namespace
}  // namespace vorthune::item_panels_test
