// The bag and the character window in the running game over the bundle's
// solo world: the bag's figures whole in the smallest desktop window, its
// phone forms, the docked gear that marks where a dragged sword may go, an
// item card's pictured actions, the Skins tab's locked looks and the
// rebirth emblem of an inspected player.
// Writes build/screenshots/ingame_world_controls_*.png.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>

#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/item_factory.h"
#include "components/game/player/character.h"
#include "components/game/world/solo_world.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/hud_control_ports.h"
#include "components/ui/ingame/hud_rules.h"
#include "components/ui/inspect/player_inspect.h"
#include "components/ui/inventory/inventory_panel.h"
#include "components/ui/item_icons.h"
#include "components/ui/party/party_states.h"
#include "platform/testing/tester.h"
#include "platform/ui/text.h"
#include "world_screen.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;
using ingametest::WorldScreen;

namespace {

constexpr int64_t kShortSword = 8700;
constexpr int64_t kPotionArt = 289;  // a Health Potion: its picture lent to a sword

bool inside(const engine::ui::Rect& inner, const engine::ui::Rect& outer) {
  return inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 && inner.top >= outer.top - 0.5 &&
         inner.bottom <= outer.bottom + 0.5;
}

// That one element.
engine::testing::Finder only(const engine::ui::Element* one) {
  return engine::testing::Finder("that element", [one](const engine::ui::Element& x) { return &x == one; });
}

engine::testing::Finder byKeyPrefix(const std::string& prefix) {
  return engine::testing::Finder("key prefix \"" + prefix + "\"", [prefix](const engine::ui::Element& e) {
    const auto& k = e.view().key;
    return k.isSet() && !k.isGlobal() && k.value().starts_with(prefix);
  });
}

// An icon somewhere under the element keyed `key`.
engine::testing::Finder iconUnder(const std::string& key) {
  return engine::testing::Finder("icon under " + key, [key](const engine::ui::Element& e) {
    if (typeid(e.view()) != typeid(engine::ui::Icon)) return false;
    for (const engine::ui::Element* p = e.parent(); p; p = p->parent()) {
      const auto& k = p->view().key;
      if (k.isSet() && !k.isGlobal() && k.value() == key) return true;
    }
    return false;
  });
}

}  // namespace

// The game screen at 1280x720 over a bound hero.
class BagWindowWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    screen = std::make_unique<WorldScreen>(engine::ui::Size{1280, 720});
    if (!screen->bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
    ASSERT_TRUE(screen->ready) << "the world did not bind its hero";
  }
  void TearDown() override { screen.reset(); }
  std::unique_ptr<WorldScreen> screen;
};

// At 1280x720 the panel keeps its 920 by 600 and the stats column its 286:
// every chip's label is whole and inside its chip, and the category tabs
// are pictures with the chosen one named.
TEST_F(BagWindowWorld, TheStatsRowIsWholeInTheSmallestDesktopWindow) {
  WorldScreen& w = *screen;
  Tester& t = w.t;
  w.tapKey('i');
  t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(t.exists(find::byKey("inventory-desktop-body")));
  for (const char* chip : {"hp", "mana", "gold", "vyre-coins", "damage", "armor"}) {
    const std::string key = std::string("stat-chip-label-") + chip;
    ASSERT_TRUE(t.exists(find::byKey(key))) << chip;
    auto* paragraph = dynamic_cast<engine::ui::RenderParagraph*>(t.find(find::byKey(key)).renderBox());
    ASSERT_NE(paragraph, nullptr) << chip;
    EXPECT_FALSE(paragraph->didOverflow()) << chip << " is cut short";
    EXPECT_TRUE(inside(t.rectOf(find::byKey(key)), t.rectOf(find::byKey(std::string("stat-chip-") + chip))))
        << chip << " spills out of its chip";
  }
  EXPECT_TRUE(t.exists(find::text("All"))) << "the chosen tab is named";
  EXPECT_FALSE(t.exists(find::text("Weapons"))) << "the others are pictures";
  w.shot("bag_stats_row_1280");
  // The docked bag has tabs of its own: the panel's is the one inside it.
  const auto panel = t.rectOf(find::byKey("inventory-panel"));
  std::optional<engine::ui::Offset> weapons;
  for (engine::ui::Element* e : t.findAll(find::byKey("item-category-tab-weapons"))) {
    const auto r = t.rectOf(only(e));
    if (inside(r, panel)) weapons = engine::ui::Offset{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  ASSERT_TRUE(weapons);
  t.tapAt(*weapons);
  t.pumpFor(engine::milliseconds(100));
  EXPECT_TRUE(t.exists(find::text("Weapons")));
}

// Under the touch controls the bag takes its phone forms: on a window held
// on its side the gear beside a six-wide bag, held upright the gear's square
// cells over the vitals and a five-wide bag.
TEST(BagWindowPhone, TheTouchSchemeGetsThePhoneBags) {
  for (const bool upright : {false, true}) {
    WorldScreen w(upright ? engine::ui::Size{720, 1280} : engine::ui::Size{1280, 720});
    if (!w.bundled) GTEST_SKIP() << "no drawn bundle beside the test binary";
    ASSERT_TRUE(w.ready) << "the world did not bind its hero";
    Tester& t = w.t;
    gameUiSettings().setScheme(ControlScheme::mobile);
    t.pumpFor(engine::milliseconds(200));
    ASSERT_TRUE(t.exists(find::byKey("top-bar-inventory")));
    t.tap(find::byKey("top-bar-inventory"));
    t.pumpFor(engine::milliseconds(300));
    EXPECT_TRUE(t.exists(find::byKey(upright ? "inventory-phone-portrait" : "inventory-phone-landscape")));
    EXPECT_EQ(t.exists(find::byKey("gear-intrinsic-grid")), upright);
    EXPECT_EQ(t.exists(find::byKey("stat-chip-damage")), !upright) << "upright shows the vitals and purse only";
    w.shot(upright ? "bag_phone_portrait" : "bag_phone_landscape");
    gameUiSettings().setScheme(ControlScheme::keyboard);
  }
}

// The right pane's gear is a grid of the pane's slot size; a sword dragged
// out of the docked bag lights the hands and fades the other slots, and a
// release leaves them plain.
TEST_F(BagWindowWorld, TheDockedGearMarksWhereADraggedSwordMayGo) {
  WorldScreen& w = *screen;
  Tester& t = w.t;
  const int64_t at = w.carry(kShortSword);
  ASSERT_GE(at, 0);
  ASSERT_TRUE(t.exists(find::byKey("gear-intrinsic-grid"))) << "the docked gear has square cells";
  const auto boots = t.rectOf(find::byKey("gear-slot-10")), neck = t.rectOf(find::byKey("gear-slot-0"));
  // Square to layout rounding (a pane height under the compact bar is no
  // whole number of slots).
  EXPECT_NEAR(boots.width(), boots.height(), 1e-6);
  EXPECT_NEAR(boots.width(), neck.width(), 1e-6);
  const engine::ui::Offset start = t.centerOf(find::byKey("bag-slot-" + std::to_string(at)));
  t.pointerDown(start);
  for (int i = 1; i <= 6; ++i) t.pointerMove({start.x + 10.0 * i, start.y + 4.0 * i});
  t.pumpFor(engine::milliseconds(200));
  EXPECT_TRUE(t.exists(find::byKey("gear-fit-1-accepts"))) << "the main hand takes the sword";
  EXPECT_TRUE(t.exists(find::byKey("gear-fit-0-rejects"))) << "the necklace slot does not";
  w.shot("docked_gear_sword_dragged");
  t.pointerUp({start.x + 60, start.y + 24});
  t.pumpFor(engine::milliseconds(300));
  EXPECT_TRUE(t.exists(find::byKey("gear-fit-1-idle")));
  EXPECT_TRUE(t.exists(find::byKey("gear-fit-0-idle")));
}

// A sword lifted out of the docked bag rides on a raised surface: the
// ground just under its picture is darker than when the picture has moved
// on, and more so below it than above (the light falls from above).
TEST_F(BagWindowWorld, ADraggedItemCastsARaisedShadow) {
  WorldScreen& w = *screen;
  Tester& t = w.t;
  const int64_t at = w.carry(kShortSword);
  ASSERT_GE(at, 0);
  const engine::ui::Offset start = t.centerOf(find::byKey("bag-slot-" + std::to_string(at)));
  t.pointerDown(start);
  for (int i = 1; i <= 6; ++i) t.pointerMove({start.x + 4.0 * i, start.y + 3.0 * i});
  t.pumpFor(engine::milliseconds(100));
  ASSERT_TRUE(t.exists(find::byKey("item-drag-feedback")));
  const auto box = t.rectOf(find::byKey("item-drag-feedback"));
  EXPECT_DOUBLE_EQ(box.width(), 56);
  const engine::gfx::Image lifted = t.renderImage();
  w.shot("bag_drag_raised_shadow");
  // The picture moves far off; nothing else changes in a frame of no time.
  t.pointerMove({start.x + 24, start.y + 260});
  t.pump();
  const engine::gfx::Image moved = t.renderImage();
  auto light = [](const engine::gfx::Image& img, double top, double bottom, double left, double right) {
    double sum = 0;
    int n = 0;
    for (int y = int(top); y < int(bottom); ++y)
      for (int x = int(left); x < int(right); ++x, ++n) {
        const auto c = img.pixel(x, y);
        sum += 0.3 * c.red() + 0.59 * c.green() + 0.11 * c.blue();
      }
    return n ? sum / n : 0;
  };
  const double inset = 8;
  const double belowLifted = light(lifted, box.bottom + 2, box.bottom + 9, box.left + inset, box.right - inset);
  const double belowMoved = light(moved, box.bottom + 2, box.bottom + 9, box.left + inset, box.right - inset);
  const double aboveLifted = light(lifted, box.top - 6, box.top - 1, box.left + inset, box.right - inset);
  const double aboveMoved = light(moved, box.top - 6, box.top - 1, box.left + inset, box.right - inset);
  ASSERT_GT(belowMoved, 8) << "the ground under the picture is light enough to show a shadow";
  EXPECT_LT(belowLifted, belowMoved * 0.93) << "a shadow falls under the lifted picture";
  EXPECT_GT(belowMoved - belowLifted, aboveMoved - aboveLifted) << "more of it below than above";
  t.pointerUp({start.x + 24, start.y + 260});
  t.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(t.exists(find::byKey("item-drag-feedback")));
}

// The card of a worn piece: its buttons carry their pictures, and Unequip
// takes it off.
TEST_F(BagWindowWorld, AWornPiecesCardShowsPicturedActions) {
  WorldScreen& w = *screen;
  Tester& t = w.t;
  InventoryHolder& hero = equipmentStateManager().character();
  int64_t worn = -1;
  for (int64_t slot = 0; slot < Equipment::kSlotCount && worn < 0; ++slot)
    if (hero.equipment().at(slot)) worn = slot;
  ASSERT_GE(worn, 0) << "the hero starts with gear on";
  w.tapKey('i');
  t.pumpFor(engine::milliseconds(300));
  hudControlPorts().bagSelection->select(InventorySource::equipment, worn, true);
  t.pumpFor(engine::milliseconds(200));
  ASSERT_TRUE(t.exists(find::byKey("item-action-Unequip")));
  for (const char* action : {"item-action-Unequip", "item-action-Bind"})
    EXPECT_TRUE(t.exists(iconUnder(action))) << action;
  w.shot("bag_card_actions");
  t.tap(find::byKey("item-action-Unequip"));
  t.pumpFor(engine::milliseconds(300));
  EXPECT_FALSE(hero.equipment().at(worn)) << "Unequip took it off";
}

// The bind popup pictures the very item whose card opened it, not the first
// carried item of its class.
TEST_F(BagWindowWorld, TheBindPopupShowsTheVeryItemItBinds) {
  WorldScreen& w = *screen;
  Tester& t = w.t;
  Character& hero = *w.solo()->hero();
  hero.inventory.addItem(ItemFactory::create(kShortSword, false, {}));
  hero.inventory.addItem(ItemFactory::create(kShortSword, false, {}));
  std::vector<int64_t> swords;
  for (size_t i = 0; i < hero.inventory.items.size(); ++i)
    if (hero.inventory.items[i] && hero.inventory.items[i]->classID() == kShortSword) swords.push_back(int64_t(i));
  ASSERT_EQ(swords.size(), 2u);
  // The second sword wears another picture of its own.
  hero.inventory.items[size_t(swords[1])]->replaceSpriteRawImage(ItemSprites::bytesFor(kPotionArt));
  equipmentStateManager().notifyUI();
  w.tapKey('i');
  t.pumpFor(engine::milliseconds(300));
  auto preview = [&](int64_t index) {
    hudControlPorts().bagSelection->select(InventorySource::inventory, index, true);
    t.pumpFor(engine::milliseconds(200));
    EXPECT_TRUE(t.exists(find::byKey("item-action-Bind")));
    t.tap(find::byKey("item-action-Bind"));
    t.pumpFor(engine::milliseconds(300));
    EXPECT_TRUE(t.exists(find::byKey("bind-popup-preview")));
    const auto r = t.rectOf(find::byKey("bind-popup-preview"));
    const engine::gfx::Image frame = t.renderImage();
    std::vector<uint32_t> px;
    for (int y = int(r.top + 12); y < int(r.bottom - 12); ++y)
      for (int x = int(r.left + 12); x < int(r.right - 12); ++x) px.push_back(frame.premultipliedPixel(x, y));
    if (index == swords[1]) w.shot("bind_popup_own_picture");
    t.tap(find::byKey("bind-popup-close"));
    t.pumpFor(engine::milliseconds(300));
    return px;
  };
  const auto first = preview(swords[0]), second = preview(swords[1]);
  ASSERT_EQ(first.size(), second.size());
  ASSERT_FALSE(first.empty());
  size_t differing = 0;
  for (size_t i = 0; i < first.size(); ++i) differing += first[i] != second[i];
  EXPECT_GT(double(differing) / double(first.size()), 0.3) << "the second sword's popup shows its own picture";
}

// The Skins tab frames each look in its rarity: a locked one is a dark
// shape under a padlock, every tile 48 wide (40 and its frame).
TEST_F(BagWindowWorld, TheSkinsTabShowsLockedLooksUnderAPadlock) {
  WorldScreen& w = *screen;
  Tester& t = w.t;
  w.tapKey('c');
  t.pumpFor(engine::milliseconds(300));
  t.tap(find::byKey("character-tab-skins"));
  t.pumpFor(engine::milliseconds(300));
  ASSERT_TRUE(t.exists(find::byKey("character-skins-count")));
  EXPECT_TRUE(t.exists(find::byKey("forge-skin-lock"))) << "a new hero has looks still locked";
  const auto tiles = t.findAll(byKeyPrefix("character-skin-"));
  ASSERT_FALSE(tiles.empty());
  for (engine::ui::Element* tile : tiles) EXPECT_DOUBLE_EQ(t.rectOf(only(tile)).width(), 48);
  w.shot("character_skins_tiles");
}

// An inspected player of 23 rebirths shows the phoenix emblem beside the
// count, turning through its frames; one of no rebirths shows none.
TEST_F(BagWindowWorld, AnInspectedPlayerShowsItsRebirthEmblem) {
  WorldScreen& w = *screen;
  Tester& t = w.t;
  PlayerInspectedEvent e;
  e.actorId = socialIntentPorts().actorId();
  ASSERT_FALSE(e.actorId.empty());
  e.targetActorId = "chr-other";
  e.targetName = "Bo";
  e.result = PlayerInspectResult::ok;
  e.rebirths = 23;
  playerInspectState().apply(e);
  t.pumpFor(engine::milliseconds(100));
  ASSERT_TRUE(t.exists(find::byKey("player-inspect-rebirth-emblem")));
  const auto emblem = t.rectOf(find::byKey("player-inspect-rebirth-emblem"));
  EXPECT_DOUBLE_EQ(emblem.width(), 34) << "17 cells at 2 pixels";
  EXPECT_DOUBLE_EQ(emblem.height(), 36);
  std::set<int> frames;
  for (int i = 0; i < 12; ++i) {
    t.pump(engine::milliseconds(60));
    for (int f = 0; f < 4; ++f)
      if (t.exists(find::byKey("rebirth-emblem-frame-" + std::to_string(f)))) frames.insert(f);
  }
  EXPECT_EQ(frames.size(), 4u) << "the emblem turns through its four frames";
  w.shot("inspect_rebirth_emblem");
  e.rebirths = 0;
  e.targetName = "Dee";
  playerInspectState().apply(e);
  t.pumpFor(engine::milliseconds(100));
  EXPECT_FALSE(t.exists(find::byKey("player-inspect-rebirth-emblem")));
  playerInspectState().close();
}
