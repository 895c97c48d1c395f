// What an item slot and a potion slot of the bar show (look, number,
// tooltip, tap) and the cooldown sweep's wedge, drawn into an image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/controls/bar_world_recorder.h"
#include "client/controls/slot_facts_recorder.h"
#include "components/ui/action_bar/action_bar_view_model.h"
#include "components/ui/controls/controls_views.h"
#include "imports/item_balance.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/runtime/executor.h"

using namespace vorthune;

namespace action_slot_facts_test {

constexpr int64_t kSlotPotion = 991288;
constexpr int64_t kSlotSword = 991500;
// Has neither a name nor a row in the item table, so the tooltip falls back to "Item 991600".
constexpr int64_t kSlotRune = 991600;

// One health potion row in the item table for the length of a test.
struct SlotPotionRow {
  // Only the potion needs a row; the kinds of the sword and the rune come from the view's answers.
  SlotPotionRow() {
    ItemBalanceEntry e;
    e.id = kSlotPotion;
    e.kind = ItemKind::healing;
    e.healHp = 50;
    ItemBalanceData::byId().set(kSlotPotion, e);
  }
  ~SlotPotionRow() { ItemBalanceData::byId().erase(kSlotPotion); }
};

// A carried bag and worn equipment without any doors: using, casting, saving and sending stay
// unset, as these tests only read what a slot shows.
struct SlotWorld {
  engine::VirtualExecutor ex;
  SlotPotionRow row;
  std::vector<ActionBarItem> bag, equipment;
  bool arenaBlocks = false;
  BarWorldRecorder world{ports()};
  ActionBarState bar{&world};
  TestBarPorts ports() {
    TestBarPorts p;
    p.characterBound = [] { return true; };
    p.bag = [this] { return bag; };
    p.equipment = [this] { return equipment; };
    return p;
  }
  // Builds a new recorder on each call. Its arena answer captures this and reads the field when
  // asked, so the recorder must not outlive the SlotWorld.
  SlotFactsRecorder view() {
    SlotAnswers v;
    v.itemName = [](int64_t id) {
      return id == kSlotSword ? std::string("Short Sword") : id == kSlotPotion ? std::string("Health Potion")
                                                                              : std::string();
    };
    v.itemKind = [](int64_t id) {
      return id == kSlotPotion ? std::string("healing") : id == kSlotRune ? std::string("rune") : std::string("weapon");
    };
    v.arenaBlocksPotions = [this] { return arenaBlocks; };
    return SlotFactsRecorder(std::move(v));
  }
};

TEST(ActionSlotFacts, ItemSlotsByWhatIsCarried) {
  struct Case {
    const char* name;
    int64_t id;
    std::vector<ActionBarItem> bag, equipment;
    bool arenaBlocks;
    std::string tooltip;
    std::string number;
    bool bright, equipped, tapSelects;
  };
  // Every case sits in slot 3, whose key is 4, hence the "(4)" in each tooltip. A tap selects the
  // slot only in the two cases with an empty bag; a blocked potion or a rune without a target goes
  // dim but does not select.
  const Case cases[] = {
      {"no longer owned", kSlotSword, {}, {}, false, "Short Sword (4)\nNone owned", "", false, false, true},
      {"equipped, none in the bag", kSlotSword, {}, {{kSlotSword, "Weapon", 1}}, false, "Short Sword (4)\nEquipped",
       "1", true, true, true},
      // Item slots count from one; only the potion slots hide a lone potion.
      {"one in the bag", kSlotSword, {{kSlotSword, "Weapon", 1}}, {}, false,
       "Short Sword (4)\n1 in bag \u2014 tap to use", "1", true, false, false},
      {"a stack of potions", kSlotPotion, {{kSlotPotion, "HealingItem", 3}}, {}, false,
       "Health Potion (4)\n3 in bag \u2014 tap to use", "3", true, false, false},
      {"potions in an arena that blocks them", kSlotPotion, {{kSlotPotion, "HealingItem", 3}}, {}, true,
       "Health Potion (4)\nCannot use potions in the arena", "3", false, false, false},
      {"a plain rune without a target", kSlotRune, {{kSlotRune, "ElementalRune", 2}}, {}, false,
       "Item 991600 (4)\nNo target", "2", false, false, false},
  };
  for (const Case& c : cases) {
    SlotWorld w;
    w.bag = c.bag;
    w.equipment = c.equipment;
    w.arenaBlocks = c.arenaBlocks;
    // Written straight into the slot: bindItem would send the potion to the potion binding and
    // leave slot 3 empty.
    w.bar.slots[3] = c.id;
    const HotbarSlotFacts f = hotbarSlotFacts(w.bar, w.view(), 3);
    EXPECT_EQ(f.tooltip, c.tooltip) << c.name;
    EXPECT_EQ(f.number, c.number) << c.name;
    EXPECT_EQ(f.bright, c.bright) << c.name;
    EXPECT_EQ(f.equipped, c.equipped) << c.name;
    EXPECT_EQ(f.tapSelects, c.tapSelects) << c.name;
    // The potion cooldown port is unset and answers 0, so no case may look as if it were cooling.
    EXPECT_FALSE(f.cooling) << c.name;
  }
}

TEST(ActionSlotFacts, APotionSlotShowsNoNumberForOnePotion) {
  // No potion and one potion both show a blank number; usable is what tells them apart.
  const std::pair<int64_t, const char*> cases[] = {{0, ""}, {1, ""}, {2, "2"}, {14, "14"}};
  for (auto [count, number] : cases) {
    SlotWorld w;
    // Zero leaves the bag without a row rather than with a row of count 0.
    if (count > 0) w.bag = {{kSlotPotion, "HealingItem", count}};
    // No potion is bound here, so the slot has to find the carried one by its kind.
    const PotionSlotFacts f = potionSlotFacts(w.bar, w.view(), PotionCarryKind::health, "R");
    EXPECT_EQ(f.number, number) << count;
    EXPECT_EQ(f.usable, count >= 1) << count;
    EXPECT_EQ(f.tooltip, "Health potion (R)");
  }
}

namespace {

// The sweep over a 100 px square slot: which quarters it darkens.
std::vector<bool> sweptQuarters(double fraction) {
  engine::gfx::Image img = engine::gfx::Image::create(100, 100);
  engine::gfx::Canvas canvas(img);
  paintCooldownSweep(canvas, {100, 100}, fraction, 8);
  // Top right, bottom right, bottom left, top left: clockwise from 12 o'clock.
  const std::pair<int, int> probes[] = {{75, 25}, {75, 75}, {25, 75}, {25, 25}};
  std::vector<bool> out;
  // The image starts out transparent, so any alpha at all comes from the sweep.
  for (auto [x, y] : probes) out.push_back(img.pixel(x, y).alpha() != 0);
  return out;
}

}  // namespace

TEST(CooldownSweep, TheWedgeRunsClockwiseFromTwelveOClock) {
  EXPECT_EQ(sweptQuarters(0.25), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(sweptQuarters(0.5), (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(sweptQuarters(1), (std::vector<bool>{true, true, true, true}));
  // A fraction above 1 darkens the whole slot and goes no further round.
  EXPECT_EQ(sweptQuarters(3), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(sweptQuarters(0), (std::vector<bool>{false, false, false, false}));
  // NaN compares false with everything, so range checks alone can let it through; it has to draw
  // nothing, like 0.
  EXPECT_EQ(sweptQuarters(NAN), (std::vector<bool>{false, false, false, false}));
  // The quarter's edges: just right of 12 o'clock is dark, just left is not,
  // and the wedge stops above 3 o'clock.
  engine::gfx::Image img = engine::gfx::Image::create(100, 100);
  engine::gfx::Canvas canvas(img);
  paintCooldownSweep(canvas, {100, 100}, 0.25, 8);
  // The wedge's edges run along x = 50 and y = 50. The probes stay three or four pixels to either
  // side, so smoothing at the edge cannot decide the result.
  EXPECT_NE(img.pixel(53, 10).alpha(), 0);
  EXPECT_EQ(img.pixel(46, 10).alpha(), 0);
  EXPECT_NE(img.pixel(90, 46).alpha(), 0);
  EXPECT_EQ(img.pixel(90, 54).alpha(), 0);
  // The rounded corner is clipped away.
  engine::gfx::Image full = engine::gfx::Image::create(100, 100);
  engine::gfx::Canvas fullCanvas(full);
  paintCooldownSweep(fullCanvas, {100, 100}, 1, 8);
  EXPECT_EQ(full.pixel(0, 0).alpha(), 0);
  // The middle of the top edge is dark, so the clip takes only the corner and not a strip along
  // the whole border.
  EXPECT_NE(full.pixel(50, 0).alpha(), 0);
}

}  // namespace action_slot_facts_test
