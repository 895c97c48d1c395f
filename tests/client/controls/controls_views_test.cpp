/*
 * Mounts the control views in a Tester and checks them by key, shown text, rectangle and pixel.
 * ControlsWorld holds a bar, a bag and a log, and its controls() wraps them in a ControlsPort
 * whose answers a test can replace through answersOf and hostOf, even after mounting. Input goes
 * in as taps, drags and keys and comes out as log entries, changed slots or callbacks. A change to
 * the world reaches the screen once the bar has notified and frames have been pumped. The views
 * hold pointers and references into the world, so it is declared before the Tester and outlives
 * the tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "client/controls/bar_world_recorder.h"
#include "client/controls/auto_hunt_recorders.h"
#include "client/controls/controls_host_recorder.h"
#include "client/controls/slot_facts_recorder.h"
#include "components/ui/controls/controls_views.h"
#include "imports/item_balance.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"

using namespace vorthune;
using engine::testing::Tester;
namespace find = engine::testing::find;
namespace ui = engine::ui;

namespace controls_views_test {

std::filesystem::path controlsShotDir() {
  auto dir = std::filesystem::path(VORTHUNE_BUILD_DIR) / "screenshots" / "controls";
  // Does nothing when the directory is already there, so each test may call this without regard to
  // order.
  std::filesystem::create_directories(dir);
  return dir;
}

// A small square picture per id, coloured by the id, with a lighter corner.
engine::gfx::Image controlsIcon(int64_t id) {
  std::vector<uint8_t> px(16 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint8_t* p = &px[size_t((y * 16 + x) * 4)];
      const bool corner = x < 6 && y < 6;
      // The sums stay within a byte: red reaches at most 60 + 179 + 15 = 254. For id 9001 the
      // remainder is 53, which gives 113 and 128 in the corner.
      p[0] = uint8_t(60 + (id * 53) % 180 + (corner ? 15 : 0));
      p[1] = uint8_t(60 + (id * 97) % 160);
      p[2] = uint8_t(80 + (id * 31) % 150);
      p[3] = 255;
    }
  return engine::gfx::Image::fromRgba(px, 16, 16);
}

// The answers behind a port the fixture made, for a test to change.
SlotAnswers& answersOf(const ControlsPort& c) {
  // The port holds its facts as a pointer to const, so the cast finds the recorder and drops the
  // const. It needs a port made with a SlotFactsRecorder, as any other kind would give null here.
  // Copies of a port share the recorder, so a change made through one is seen by views mounted
  // with another.
  return std::const_pointer_cast<SlotFactsRecorder>(std::dynamic_pointer_cast<const SlotFactsRecorder>(c.facts))->a;
}

// A bar with spells cooling, a bag and the facts the views read.
struct ControlsWorld {
  // These two sit in slots 1 and 3. Both the bar's own cooldown question and the views' remaining
  // time read this set, so erasing an id ends its cooldown for both.
  std::set<int64_t> cooling = {9002, 9004};
  std::vector<ActionBarItem> bag = {{990288, "HealingItem", 3}, {990700, "Weapon", 1}};
  std::vector<std::string> log;
  // Declared before bar, which takes its address, and after the bag, set and log that its
  // callbacks use. The callbacks capture this world, so it must not be copied or moved while they
  // are in use.
  BarWorldRecorder world{barPorts()};
  ActionBarState bar{&world};
  ControlsWorld() {
    // Slots 0 to 5 hold spells 9001 to 9006, followed by the potion, the weapon and an item
    // missing from the bag. Slot 9 stays empty, and the bind popup test relies on that.
    for (int64_t i = 0; i < 6; ++i) bar.slots[size_t(i)] = 9001 + i;
    bar.slots[6] = 990288;
    bar.slots[7] = 990700;
    bar.slots[8] = 990701;  // no longer owned
    // The item table is shared by the process. The row marks 990288 as a healing item that
    // restores health, and the destructor takes it out again.
    ItemBalanceEntry e;
    e.id = 990288;
    e.kind = ItemKind::healing;
    e.healHp = 40;
    ItemBalanceData::byId().set(e.id, e);
  }
  ~ControlsWorld() { ItemBalanceData::byId().erase(990288); }
  TestBarPorts barPorts() {
    TestBarPorts p;
    p.characterBound = [] { return true; };
    p.bag = [this] { return bag; };
    p.spellKnown = [](int64_t) { return true; };
    // Returning true reports the cast as done. The log entry is how a test tells a cast from a
    // mere selection.
    p.cast = [this](int64_t id) {
      log.push_back("cast " + std::to_string(id));
      return true;
    };
    p.isOnCooldown = [this](int64_t id) { return cooling.count(id) > 0; };
    p.useInventoryItem = [this](int64_t i) {
      log.push_back("use " + std::to_string(i));
      return true;
    };
    return p;
  }
  // Builds a new port on each call, with its own facts and host but the same bar. A test that
  // wants to change answers keeps the port it mounted, since changing another call's port would
  // have no effect on the view.
  ControlsPort controls() {
    ControlsPort c;
    c.bar = &bar;
    SlotAnswers f;
    f.spellName = [](int64_t id) { return "Spell " + std::to_string(id); };
    f.spellDescription = [](int64_t) { return std::string("Does something useful."); };
    f.spellKnown = [](int64_t) { return true; };
    // Gives a cooling spell 1.5 of the 6 seconds set below, so its sweep has a quarter left and
    // its countdown reads 1.5.
    f.cooldownRemaining = [this](int64_t id) { return cooling.count(id) ? 1.5 : 0.0; };
    f.cooldownTotal = [](int64_t) { return 6.0; };
    // The last two digits times 5: 9004 costs 20, which the 20 mana below just covers, and 9005
    // costs 25, which it does not.
    f.manaCost = [](int64_t id) { return double(id % 100) * 5; };
    f.mana = [] { return 20.0; };
    f.itemKind = [](int64_t id) { return id == 990288 ? std::string("healing") : std::string("weapon"); };
    // Other items have an empty name, so a view also meets an item it cannot name.
    f.itemName = [](int64_t id) { return id == 990288 ? std::string("Health Potion") : std::string(); };
    c.facts = slotFacts(std::move(f));
    HostAnswers h;
    h.iconImage = [](int64_t id) -> std::optional<engine::gfx::Image> { return controlsIcon(id); };
    h.iconSourcePixels = [](int64_t) { return int64_t(16); };
    h.hudScalePercent = [] { return 100.0; };
    h.uiSound = [this](const std::string& s) { log.push_back(s); };
    h.lootPull = [this] { log.push_back("pull"); };
    h.presentLootFilter = [this] { log.push_back("filter"); };
    c.host = std::make_shared<ControlsHostRecorder>(std::move(h));
    return c;
  }
  // The builder takes the child and the colour by value, because it may run again long after this
  // call has returned.
  ui::V host(ui::V child, ui::Color background = ui::Color(0xFF3A4A3A)) {
    return ui::make<ui::Navigator>([child, background](ui::BuildContext&) { return ui::coloredBox(background, child); });
  }
};

// The spellbook's hero as a test fills it: an unset call answers none.
struct BookHero final : SpellbookHero {
  std::function<std::vector<SpellbookSpell>()> visible;
  std::function<bool(int64_t)> casts;
  std::function<std::string(int64_t)> describe;
  std::function<int64_t(int64_t)> cost;
  std::function<std::optional<SpellDef>(int64_t)> def;
  std::function<int64_t()> mana;
  std::vector<SpellbookSpell> visibleSpells() const override {
    return visible ? visible() : std::vector<SpellbookSpell>{};
  }
  std::optional<std::string> castRefusal(int64_t) const override { return std::nullopt; }
  // Without a callback the cast counts as failed.
  bool cast(int64_t id) override { return casts && casts(id); }
  std::string castDiagnostics(int64_t) const override { return {}; }
  void debugLine(const std::string&) override {}
  std::string description(int64_t id) const override { return describe ? describe(id) : std::string(); }
  int64_t manaCost(int64_t id) const override { return cost ? cost(id) : 0; }
  std::optional<SpellDef> spell(int64_t id) const override { return def ? def(id) : std::nullopt; }
  int64_t currentMana() const override { return mana ? mana() : 0; }
};

// The touch controls' hero as a test fills it: walks and the stored layout.
struct TouchTestHero final : TouchHero {
  std::function<void(int64_t, int64_t)> walk;
  std::function<HudLayoutOffsets()> stored;
  std::function<void(const HudLayoutOffsets&)> store;
  void setJoystickDirection(int64_t x, int64_t y) override {
    if (walk) walk(x, y);
  }
  void stopHeldWalk() override {}
  void handleSpaceAction() override {}
  std::optional<TargetPortraitSnapshot> readTarget() const override { return std::nullopt; }
  // May be null because readTarget reports no target, so there is no portrait to draw.
  ui::V portraitView(const TargetPortraitSpec&, double) const override { return nullptr; }
  void afterSpaceAction() override {}
  bool useArrows() const override { return false; }
  int64_t hotkeySpacing() const override { return 2; }
  // Without a callback the layout is empty, which leaves the controls at their default places.
  HudLayoutOffsets hudLayout() const override { return stored ? stored() : HudLayoutOffsets{}; }
  void setHudLayout(const HudLayoutOffsets& o) override {
    if (store) store(o);
  }
};

TEST(ControlsViews, BarAndGridMidCooldown) {
  ControlsWorld w;
  Tester t({1280, 720});
  // NAN leaves an edge or a size open: the bar is held to the right and bottom edges, the grid to
  // the left and top.
  t.mount(w.host(ui::stack({ui::positioned({NAN, NAN, 0, 0, NAN, NAN}, ui::sizedBox(1280, 200, actionBar(w.controls()))),
                            ui::positioned({20, 20, NAN, NAN, NAN, NAN}, actionBarGrid(w.controls(), 4, 48))},
                           {.fit = ui::StackFit::expand})));
  t.pump();
  EXPECT_TRUE(t.exists(find::byKey("action-bar-slot-9")));
  EXPECT_TRUE(t.exists(find::byKey("action-grid-slot-0")));
  EXPECT_TRUE(t.exists(find::byKey("potion-hotkey-health")));
  EXPECT_TRUE(t.exists(find::text("1.5")));  // a cooling spell's seconds
  ASSERT_TRUE(t.screenshot((controlsShotDir() / "action_bar_and_grid.png").string()));
  // A tap on the unowned item selects its slot instead of using it.
  t.tap(find::byKey("action-bar-slot-8"));
  EXPECT_EQ(w.bar.selectedSlot, 8);
  // Drops what the tap on slot 8 may have logged, since the next comparison is of the whole log:
  // the cast first, then the click.
  w.log.clear();
  t.tap(find::byKey("action-bar-slot-0"));
  EXPECT_EQ(w.log, (std::vector<std::string>{"cast 9001", "ui/click"}));
}

// A slot follows its bar: a notification redraws the countdown it shows
// (a sweep that kept its first reading would stand still).
TEST(ControlsViews, SlotsFollowTheBarsNotifications) {
  ControlsWorld w;
  double remaining = 4.5;
  auto c = w.controls();
  // Reads remaining by reference, so the test can move the clock without touching the port again.
  // Ids that are not cooling still have to answer 0.
  answersOf(c).cooldownRemaining = [&](int64_t id) { return w.cooling.count(id) ? remaining : 0.0; };
  Tester t({1280, 720});
  t.mount(w.host(ui::stack({ui::positioned({NAN, NAN, 0, 0, NAN, NAN}, ui::sizedBox(1280, 200, actionBar(c))),
                            ui::positioned({20, 20, NAN, NAN, NAN, NAN}, actionBarGrid(c, 4, 48))},
                           {.fit = ui::StackFit::expand})));
  t.pump();
  // Two cooling spells, each in the bar and in the grid.
  EXPECT_EQ(t.count(find::text("4.5")), 4u);
  remaining = 2.5;
  // Changing the variable alone tells the view nothing. The notification goes out after the first
  // pumped frame and the second pump shows its result, hence the two pumps.
  w.bar.notify();
  t.pump();
  t.pump();
  EXPECT_EQ(t.count(find::text("4.5")), 0u);
  EXPECT_EQ(t.count(find::text("2.5")), 4u);
  // A spell that cools down no longer shows a countdown.
  w.cooling.erase(9002);
  w.bar.notify();
  t.pump();
  t.pump();
  // Of the four countdowns, the two for 9002 are gone, and 9004 keeps one in the bar and one in
  // the grid.
  EXPECT_EQ(t.count(find::text("2.5")), 2u);
}

// The bar notifies every 0.1 s while anything cools. A slot whose look did
// not change keeps its view and draws nothing; one that changed redraws its
// own area alone, and the screen it leaves is the one a whole paint makes.
TEST(ControlsViews, AChangedSlotRedrawsItsAreaAsAWholePaintWould) {
  ControlsWorld w;
  double remaining = 4.5, potion = 0;
  bool swapped = false;
  std::map<int64_t, engine::gfx::Image> icons;  // decoded once, as the game's are
  auto c = w.controls();
  answersOf(c).cooldownRemaining = [&](int64_t id) { return w.cooling.count(id) ? remaining : 0.0; };
  answersOf(c).potionCooldownRemaining = [&] { return potion; };
  // The progress is taken over 2 seconds, so the 1.0 set in a later case puts the potions halfway.
  answersOf(c).potionCooldownProgress = [&] { return potion / 2; };
  hostOf(c).iconImage = [&](int64_t id) -> std::optional<engine::gfx::Image> {
    // Swaps the picture behind 9006, the spell in slot 5, while its id stays the same. The slot
    // has to notice the new image, as nothing else about it changes.
    const int64_t shown = swapped && id == 9006 ? 9050 : id;
    if (!icons.count(shown)) icons[shown] = controlsIcon(shown);
    return icons[shown];
  };
  Tester t({1280, 720});
  t.mount(w.host(ui::stack({ui::positioned({NAN, NAN, 0, 0, NAN, NAN}, ui::sizedBox(1280, 200, actionBar(c)))},
                           {.fit = ui::StackFit::expand})));
  // Settles the tree after mounting, so that the first case does not find redraws left over from
  // the build.
  t.pump();
  t.pump();
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> redrawn;  // keys of the slots whose areas are drawn again
  };
  const double shadow = 3 * engine::gfx::blurRadiusToSigma(8) + 3 + 2;  // the potion slots' shadow reach
  // The cases run in order on one tree and their changes add up. When the last one ends the sweep
  // of 9002, 9004 still stands at 3.2 and must not redraw. Cooling potions also redraw slot 6,
  // because it holds a health potion.
  const std::vector<Case> cases = {
      {"nothing changed", [] {}, {}},
      {"two sweeps move", [&] { remaining = 3.2; }, {"action-bar-slot-1", "action-bar-slot-3"}},
      {"a slot is selected", [&] { w.bar.selectedSlot = 5; }, {"action-bar-slot-5"}},
      {"a picture changes", [&] { swapped = true; }, {"action-bar-slot-5"}},
      {"the potions cool", [&] { potion = 1.0; }, {"potion-hotkey-health", "potion-hotkey-mana", "action-bar-slot-6"}},
      {"a sweep ends", [&] { w.cooling.erase(9002); }, {"action-bar-slot-1"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    k.change();
    w.bar.notify();
    t.pump();  // the notification goes out after this frame
    // Build and layout are run by hand, without painting, because the pending damage can be
    // examined only before a frame has used it up. The pump further down then paints it.
    t.root().buildDirty();
    t.root().layout();
    const ui::UiRoot::Damage d = t.root().pendingDamage();
    // Full damage would cover the whole screen and make the checks of single rectangles
    // meaningless.
    ASSERT_FALSE(d.full);
    EXPECT_EQ(d.rects.empty(), k.redrawn.empty());
    for (const ui::Rect& r : d.rects) {
      bool inside = false;
      for (const auto& key : k.redrawn) {
        // Potion slots are widened by the reach of their shadow, the others must keep to their
        // exact bounds. The rfind at position 0 is a test for the prefix. A rectangle has to lie
        // within one listed slot, so one that spans two of them fails.
        const ui::Rect slot = t.rectOf(find::byKey(key)).inflate(key.rfind("potion", 0) == 0 ? shadow : 0);
        inside = inside || (r.left >= slot.left && r.top >= slot.top && r.right <= slot.right && r.bottom <= slot.bottom);
      }
      EXPECT_TRUE(inside) << r.left << "," << r.top << " " << r.width() << "x" << r.height();
    }
    t.pump();
    EXPECT_EQ(t.lastFramePainted(), !k.redrawn.empty());
    // The first image is what the partial redraws have built up over the cases so far, the second
    // a fresh paint of everything. An area missed in an earlier case would therefore still show in
    // a later one.
    const std::vector<uint8_t> kept = t.frameImage().toRgba(), whole = t.renderImage().toRgba();
    ASSERT_EQ(kept.size(), whole.size());
    size_t differing = 0;
    // Steps through the bytes by whole RGBA pixels, and each pixel that differs in some channel
    // adds one.
    for (size_t i = 0; i < kept.size(); i += 4) differing += !std::equal(&kept[i], &kept[i] + 4, &whole[i]);
    EXPECT_EQ(differing, 0u);
  }
}

// A picture with what the blends round on: a clear margin, edge pixels at
// two partial alphas, an opaque core with a stripe; `side` pixels square.
engine::gfx::Image translucentIcon(int64_t id, int side) {
  std::vector<uint8_t> px(size_t(side * side * 4));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      uint8_t* p = &px[size_t((y * side + x) * 4)];
      // The distance to the nearest border picks the alpha: 0 on the outermost ring, then 90, then
      // 171, and inside that 255 with a stripe of 213. With side 16 and id 9001 the stripe falls
      // on columns 4 and 9, while column 14 lies on the second ring and stays at 90.
      const int edge = std::min({x, y, side - 1 - x, side - 1 - y});
      p[0] = uint8_t(40 + (id * 53 + x * 7) % 200);
      p[1] = uint8_t(30 + (id * 97 + y * 11) % 210);
      p[2] = uint8_t(50 + (id * 31 + (x ^ y) * 5) % 190);
      p[3] = edge == 0 ? 0 : edge == 1 ? 90 : edge == 2 ? 171 : (x + id) % 5 == 0 ? 213 : 255;
    }
  return engine::gfx::Image::fromRgba(px, side, side);
}

// The slots draw from pixels prepared once per picture, size and opacity;
// the frames they leave are the ones drawing from the decoded pictures
// leaves, pixel for pixel: bright, dimmed ("None owned", cooling spells,
// potions out of the bag), under sweeps that move, at HUD scales and grid
// positions that put the icons between device pixels. A rebuild of the
// moving slots prepares nothing again.
TEST(ControlsViews, PreparedSlotIconsDrawTheFramesTheDecodedPicturesDraw) {
  struct Case {
    const char* what;
    double width, hudPercent;
    engine::gfx::Offset grid;
    int64_t spellSide, itemSide, itemSource;
  };
  const std::vector<Case> cases = {
      {"full bar, 32 px spells, 16 px items", 1280, 100, {20, 20}, 32, 16, 16},
      {"HUD at 115 %, grid between pixels", 1280, 115, {20.3, 17.6}, 32, 16, 16},
      {"narrow bar of 48 px slots, odd sizes", 400, 100, {11.5, 9.25}, 24, 20, 32},
      {"HUD at 87 %", 900, 87, {33.7, 5.5}, 64, 16, 16},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Frames drawn one way: the cooling sweeps, then a rebuild at a later point of them.
    auto frames = [&](bool prepared, size_t* preparedAfterFirst, size_t* preparedAfterRebuild) {
      // The switch belongs to the process, not to a tree, so it is set before anything is mounted.
      // Turning it off also has to bring the count to 0: from the second case on, the plain run
      // follows a prepared one and still expects none.
      setPreparedHotbarIcons(prepared);
      ControlsWorld w;
      double remaining = 4.5;
      std::map<int64_t, engine::gfx::Image> icons;  // decoded once, as the game's are
      auto c = w.controls();
      hostOf(c).hudScalePercent = [&] { return k.hudPercent; };
      answersOf(c).cooldownRemaining = [&](int64_t id) { return w.cooling.count(id) ? remaining : 0.0; };
      hostOf(c).iconImage = [&](int64_t id) -> std::optional<engine::gfx::Image> {
        if (!icons.count(id))
          icons[id] = translucentIcon(id, int(ActionBarState::isSpellId(id) ? k.spellSide : k.itemSide));
        return icons[id];
      };
      // The reported source size need not match the picture: spells answer 32 although some cases
      // hand out 24 or 64 pixel pictures. Both ways of drawing have to treat that alike.
      hostOf(c).iconSourcePixels = [&](int64_t id) {
        return ActionBarState::isSpellId(id) ? int64_t(32) : k.itemSource;
      };
      // Assigns the health potion slot, while the mana potion slot is left unassigned.
      w.bar.healthPotionItemId = 990288;
      Tester t({k.width, 720});
      t.mount(w.host(ui::stack({ui::positioned({NAN, NAN, 0, 0, NAN, NAN}, ui::sizedBox(k.width, 260, actionBar(c))),
                                ui::positioned({k.grid.x, k.grid.y, NAN, NAN, NAN, NAN}, actionBarGrid(c, 4, 48))},
                               {.fit = ui::StackFit::expand})));
      t.pump();
      // The first frame is painted whole. The one after the notification is taken as the kept
      // frame, so it also covers redraws of single slots from prepared pixels.
      std::vector<std::vector<uint8_t>> out{t.renderImage().toRgba()};
      *preparedAfterFirst = preparedHotbarIconCount();
      remaining = 2.2;
      w.bar.notify();
      t.pump();
      t.pump();
      out.push_back(t.frameImage().toRgba());
      *preparedAfterRebuild = preparedHotbarIconCount();
      return out;
    };
    // Both runs build their own world from the same numbers, so the switch is the one difference
    // between the frames compared.
    size_t offFirst = 0, offRebuild = 0, onFirst = 0, onRebuild = 0;
    const auto fromDecoded = frames(false, &offFirst, &offRebuild);
    const auto fromPrepared = frames(true, &onFirst, &onRebuild);
    EXPECT_EQ(offRebuild, 0u);
    EXPECT_GT(onFirst, 0u);
    // Moving sweeps must not prepare icons again, as the picture, size and opacity they are
    // prepared for have not changed.
    EXPECT_EQ(onRebuild, onFirst);
    ASSERT_EQ(fromDecoded.size(), fromPrepared.size());
    for (size_t f = 0; f < fromDecoded.size(); ++f) {
      ASSERT_EQ(fromDecoded[f].size(), fromPrepared[f].size());
      size_t differing = 0, first = SIZE_MAX;
      // Compares four bytes at a time, so i / 4 is the pixel's index. The message turns it into a
      // position: at width 400, index 805 is pixel (5, 2).
      for (size_t i = 0; i < fromDecoded[f].size(); i += 4)
        if (!std::equal(&fromDecoded[f][i], &fromDecoded[f][i] + 4, &fromPrepared[f][i])) {
          ++differing;
          first = std::min(first, i / 4);
        }
      EXPECT_EQ(differing, 0u) << "frame " << f << ", first at pixel (" << (first % size_t(k.width)) << ", "
                               << (first / size_t(k.width)) << ")";
    }
  }
  // The touch HUD: the landscape bar and the portrait arc, whose icons are
  // clipped to circles.
  for (bool portrait : {false, true}) {
    SCOPED_TRACE(portrait ? "touch arc" : "touch bar");
    // Each call mounts a new tree under the given setting and returns one whole frame of it.
    auto frame = [&](bool prepared) {
      setPreparedHotbarIcons(prepared);
      ControlsWorld w;
      std::map<int64_t, engine::gfx::Image> icons;
      ui::ValueNotifier<bool> editing(false);
      TouchPort tp;
      tp.controls = w.controls();
      hostOf(tp.controls).iconImage = [&](int64_t id) -> std::optional<engine::gfx::Image> {
        if (!icons.count(id)) icons[id] = translucentIcon(id, 16);
        return icons[id];
      };
      tp.hero = std::make_shared<TouchTestHero>();
      tp.editing = &editing;
      Tester t(portrait ? ui::Size{720, 1280} : ui::Size{1280, 720});
      t.mount(w.host(mobileHudControls(tp), ui::Color(0xFF2E3B2C)));
      t.pump();
      // Makes sure the touch views really took the intended way. Without this, two frames drawn by
      // the same path would match and prove nothing.
      EXPECT_EQ(preparedHotbarIconCount() > 0, prepared);
      return t.renderImage().toRgba();
    };
    const auto fromDecoded = frame(false), fromPrepared = frame(true);
    ASSERT_EQ(fromDecoded.size(), fromPrepared.size());
    size_t differing = 0;
    for (size_t i = 0; i < fromDecoded.size(); i += 4)
      differing += !std::equal(&fromDecoded[i], &fromDecoded[i] + 4, &fromPrepared[i]);
    EXPECT_EQ(differing, 0u);
  }
  // Turns the process-wide switch back on for the tests that run after this one.
  setPreparedHotbarIcons(true);
}

TEST(ControlsViews, BarSlotSizesByWidth) {
  // The frame's inner width is the screen's less its 2 x 10 margins (at most
  // 620): narrow rows keep square slots, a wide row shares its width among
  // ten slots 56 high.
  struct Case {
    double width;
    double slotWidth, slotHeight;
  };
  // An inner width of 500 still counts as narrow, with slots of 44 taking 494 of it. At 380 the
  // slots are 48 and the row scrolls. At 520 the row is wide: less nine gaps of 6 that leaves 46.6
  // for each slot. The screens of 640 and 1280 both end at 620 and so at 56.6.
  for (const Case& c :
       {Case{500 + 20, 44, 44}, Case{380 + 20, 48, 48}, Case{540, (520 - 54) / 10.0, 56},
        Case{600, (580 - 54) / 10.0, 56}, Case{640, (620 - 54) / 10.0, 56}, Case{1280, (620 - 54) / 10.0, 56}}) {
    ControlsWorld w;
    Tester t({c.width, 300});
    t.mount(w.host(actionBar(w.controls(), {.framed = true, .showPullLoot = false})));
    t.pump();
    const auto r = t.rectOf(find::byKey("action-bar-slot-0"));
    EXPECT_NEAR(r.width(), c.slotWidth, 1e-9) << c.width;
    EXPECT_NEAR(r.height(), c.slotHeight, 1e-9) << c.width;
  }
}

TEST(ControlsViews, BindPopupTakesKeysAndLongPress) {
  ControlsWorld w;
  Tester t({1280, 720});
  bool closed = false;
  t.mount(w.host(
      hotbarBindPopupBody(w.controls(), HotbarBindPreview{9050, "Fire Wave", "A spell"}, [&] { closed = true; })));
  t.pump();
  ASSERT_TRUE(t.screenshot((controlsShotDir() / "bind_popup.png").string()));
  // Clearing leaves the popup open, so the user can go on to bind. Slots 0 to 8 are filled by the
  // world, which leaves this one for Enter to find.
  t.longPress(find::byKey("bind-popup-slot-9"));
  t.pump();
  EXPECT_TRUE(t.exists(find::text("Cleared slot 0")));
  EXPECT_FALSE(closed);
  t.sendKey(0xff0d);  // Enter: the first empty slot (the tenth, just cleared)
  EXPECT_TRUE(closed);
  EXPECT_EQ(w.bar.slots[9], 9050);
}

TEST(ControlsViews, SpellbookDragsSlotsAndHoldsBind) {
  ControlsWorld w;
  Tester t({1280, 720});
  SpellbookPort sp;
  sp.controls = w.controls();
  auto book = std::make_shared<BookHero>();
  book->visible = [] {
    return std::vector<SpellbookSpell>{{9001, "Light Healing", true}, {9002, "Fire Bolt", false}, {9003, "Frost", false}};
  };
  // Logs under a different wording than the bar's own cast, so the log shows which of the two ways
  // a cast took.
  book->casts = [&](int64_t id) {
    w.log.push_back("book cast " + std::to_string(id));
    return true;
  };
  book->describe = [](int64_t) { return std::string("A spell of the book."); };
  book->cost = [](int64_t id) { return id % 100 * 5; };
  sp.hero = book;
  t.mount(w.host(spellbookPanel(sp)));
  t.pump();
  ASSERT_TRUE(t.screenshot((controlsShotDir() / "spellbook.png").string()));
  // The drag wants a distance, not a target, hence the difference of the two centres.
  t.drag(find::byKey("spellbook-slot-2"), t.centerOf(find::byKey("spellbook-slot-6")) - t.centerOf(find::byKey("spellbook-slot-2")));
  t.pump();
  EXPECT_TRUE(t.exists(find::text("Moved slot 3 to 7")));
  // Slot 2 held 9003, and the move puts it where the potion was.
  EXPECT_EQ(w.bar.slots[6], 9003);
  // A 1 s hold on an entry binds it without casting.
  const auto at = t.centerOf(find::byKey("spellbook-spell-9003"));
  w.log.clear();
  // The press is kept down over a full second of pumped time, so the hold has fired before the
  // finger lifts.
  t.pointerDown(at);
  t.pump(engine::milliseconds(1000));
  t.pointerUp(at);
  t.pump();
  EXPECT_TRUE(t.exists(find::textContaining("Bound Frost to")));
  // The search for the word finds both the bar's casts and the book's.
  for (const auto& l : w.log) {
    EXPECT_EQ(l.find("cast"), std::string::npos) << l;
    EXPECT_NE(l, "ui/click") << "a hold binds without the tap's click";
  }
  // Digits bind while the book is open.
  t.sendKey('4');
  t.pump();
  EXPECT_EQ(w.bar.slots[3], 9003);
}

// The detail pane shows the selected spell's kind and chips; mana the
// character lacks shows red, a bound spell its hotkey.
TEST(ControlsViews, SpellbookDetailShowsTheSpellsChips) {
  ControlsWorld w;
  Tester t({1280, 720});
  SpellbookPort sp;
  sp.controls = w.controls();
  auto book = std::make_shared<BookHero>();
  sp.hero = book;
  book->visible = [] {
    return std::vector<SpellbookSpell>{{9001, "Light Healing", true}, {9002, "Chain Bolt", false}};
  };
  book->describe = [](int64_t) { return std::string("A spell of the book."); };
  // Against 25 mana, 10 can be paid and 40 cannot.
  book->cost = [](int64_t id) -> int64_t { return id == 9002 ? 40 : 10; };
  book->mana = [] { return int64_t(25); };
  // Both spells get a range and jumps, so a chip missing from the heal is missing because of its
  // kind and not for want of a number.
  book->def = [](int64_t id) -> std::optional<SpellDef> {
    SpellDef d;
    d.id = id;
    d.kind = id == 9002 ? SpellKind::attackChain : SpellKind::heal;
    d.range = 5;
    d.chainJumps = 3;
    d.needsTarget = id == 9002;
    return d;
  };
  t.mount(w.host(spellbookPanel(sp)));  // the world binds 9002 to slot 2
  t.pump();
  // The first spell is selected on opening, without a tap.
  EXPECT_EQ(t.textOf(find::byKey("spellbook-kind")), "Healing");
  EXPECT_TRUE(t.exists(find::byKey("spellbook-chip-Mana 10")));
  EXPECT_FALSE(t.exists(find::byKey("spellbook-chip-Range 5"))) << "a heal has no range chip";
  t.tap(find::byKey("spellbook-spell-9002"));
  // The 400 ms outlast the time in which a second tap would count as a double.
  t.pump(engine::milliseconds(400));
  EXPECT_EQ(t.textOf(find::byKey("spellbook-kind")), "Chain attack");
  // Three jumps and the first target make Chains 4, and slot index 1 is key 2.
  for (const char* chip : {"Mana 40", "Needs target", "Range 5", "Chains 4", "Hotkey 2"})
    EXPECT_TRUE(t.exists(find::text(chip))) << chip;
  ASSERT_TRUE(t.screenshot((controlsShotDir() / "spellbook_chips.png").string()));
}

TEST(ControlsViews, LootFilterColumnsAndReset) {
  // One width on either side of the change from one column to two.
  for (double width : {600.0, 1280.0}) {
    ControlsWorld w;
    Tester t({width, 720});
    LootFilterConfig stored;
    stored.minGroup = 4;
    stored.excludedWandElements = {"fire", "death"};
    std::optional<LootFilterConfig> changed;
    t.mount(w.host(lootFilterPanel(stored, [&](const LootFilterConfig& c) { changed = c; }, [] {})));
    t.pump();
    EXPECT_TRUE(t.exists(find::byKey(width < 700 ? "loot-filter-one-column" : "loot-filter-two-columns")));
    EXPECT_TRUE(t.exists(find::text("Group 4 and higher")));
    EXPECT_TRUE(t.exists(find::text("4 / 6 picked up")));
    EXPECT_EQ(t.count(find::byKey("struck")), 6u) << "Any to 3 and the two excluded wands are struck through";
    ASSERT_TRUE(t.screenshot((controlsShotDir() / (width < 700 ? "loot_filter_one_column.png" : "loot_filter_two_columns.png")).string()));
    t.tap(find::byKey("loot-filter-group-4"));  // the selected step does nothing
    EXPECT_FALSE(changed);
    // Fire starts out excluded, so the tap includes it again. The panel hands the new config to
    // the callback, and changed staying empty up to here shows that the tap before reported
    // nothing.
    t.tap(find::byKey("loot-filter-wand-fire"));
    ASSERT_TRUE(changed);
    EXPECT_TRUE(lootFilterPicksWand(*changed, "fire"));
  }
}

TEST(ControlsViews, AutoHuntPanelDraftAndSave) {
  ControlsWorld w;
  Tester t({1280, 900});
  std::optional<AutoHuntSettings> saved;
  auto world = std::make_shared<DialogWorldRecorder>();
  world->names = {{9001, "Light Healing"}};
  AutoHuntPanelPort p;
  p.world = world;
  // Offers a healing spell without choosing it. The threshold row depends on the choice, so it
  // must be absent.
  p.offered.healing = {9001};
  p.offered.damage = {9002, 9003};
  p.initial.areaSpellId = 9002;
  p.initial.areaFallbackSpellIds = {9077};  // no longer offered
  p.onSave = [&](const AutoHuntSettings& s) { saved = s; };
  p.onClose = [] {};
  t.mount(w.host(autoHuntSettingsPanel(p)));
  t.pump();
  EXPECT_TRUE(t.exists(find::text("Unavailable spell")));
  EXPECT_FALSE(t.exists(find::byKey("auto-hunt-heal-threshold")));
  ASSERT_TRUE(t.screenshot((controlsShotDir() / "auto_hunt_dialog.png").string()));
  // Scrolls much further than the content is long, so the list stops at its end and the button can
  // be tapped.
  t.scrollAt(t.centerOf(find::byKey("auto-hunt-range")), 5000);  // Save sits at the foot
  t.pump();
  t.tap(find::byKey("auto-hunt-save"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->areaFallbackSpellIds, std::vector<int64_t>{9077});  // saved unchanged
  EXPECT_FALSE(world->exp);
}

TEST(ControlsViews, TouchHudBothWaysAndTheEditor) {
  for (bool portrait : {false, true}) {
    SCOPED_TRACE(portrait);
    ControlsWorld w;
    // All of these outlive the tree, which calls them as it goes.
    ui::ValueNotifier<bool> editing(false);
    HudLayoutOffsets stored;
    int writes = 0;
    std::vector<std::pair<int64_t, int64_t>> walks;
    TouchPort tp;
    tp.controls = w.controls();
    auto hero = std::make_shared<TouchTestHero>();
    hero->walk = [&](int64_t x, int64_t y) { walks.push_back({x, y}); };
    hero->stored = [&] { return stored; };
    tp.hero = hero;
    hero->store = [&](const HudLayoutOffsets& v) {
      // Storing an equal layout is not counted, so writes tells how often the layout really
      // changed.
      if (v == stored) return;
      stored = v;
      ++writes;
    };
    tp.editing = &editing;
    Tester t(portrait ? ui::Size{720, 1280} : ui::Size{1280, 720});
    t.mount(w.host(mobileHudControls(tp), ui::Color(0xFF2E3B2C)));
    t.pump();
    EXPECT_EQ(t.exists(find::byKey("mobile-arc-slot-0")), portrait);
    EXPECT_EQ(t.exists(find::byKey("mobile-action-bar")), !portrait);
    ASSERT_TRUE(t.screenshot((controlsShotDir() / (portrait ? "touch_hud_portrait.png" : "touch_hud_landscape.png")).string()));

    // The joystick: a drag down-right at 44 degrees walks diagonally.
    const auto stick = t.centerOf(find::byKey("mobile-joystick"));
    t.pointerDown(stick);
    // At 44 degrees the stick moves about 21.6 across and 20.8 down, near enough to the diagonal
    // to walk both ways at once.
    t.pointerMove({stick.x + 30 * std::cos(44 * M_PI / 180), stick.y + 30 * std::sin(44 * M_PI / 180)});
    t.pointerUp({stick.x, stick.y});
    t.pump();
    // Press, move and release each report a direction, so index 1 is the move. The release has to
    // end with (0, 0), or the character would walk on.
    ASSERT_GE(walks.size(), 3u);
    EXPECT_EQ(walks[1], (std::pair<int64_t, int64_t>{1, 1}));
    EXPECT_EQ(walks.back(), (std::pair<int64_t, int64_t>{0, 0}));

    // The editor: Done without a move writes nothing; a drag stops mid-screen; Cancel restores.
    editing.setValue(true);
    t.pump();
    ASSERT_TRUE(t.exists(find::byKey("hud-layout-done")));
    if (!portrait) {
      ASSERT_TRUE(t.screenshot((controlsShotDir() / "hud_layout_editor.png").string()));
    }
    t.tap(find::byKey("hud-layout-done"));
    t.pump();
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(editing.value());
    editing.setValue(true);
    t.pump();
    const ui::Size screen = portrait ? ui::Size{720, 1280} : ui::Size{1280, 720};
    // Drags far past any allowed place, a whole screen to the right and up, so the handle comes to
    // rest at its limits: half the width and a fifth of the height. In landscape that is a right
    // edge at 640 and a top at 144, in portrait 360 and 256.
    t.drag(find::byKey("hud-layout-handle-walk"), {screen.width, -screen.height}, 12);
    t.pump();
    const ui::Rect moved = t.rectOf(find::byKey("hud-layout-handle-walk"));
    EXPECT_NEAR(moved.right, screen.width / 2, 0.5);
    EXPECT_NEAR(moved.top, 0.2 * screen.height, 0.5);
    t.tap(find::byKey("hud-layout-cancel"));
    t.pump();
    // The move lived in the editor's draft alone, so Cancel has nothing to undo in the stored
    // layout.
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(stored.offsets().empty());
    // Reset touches only the orientation in view.
    stored = stored.withOffset(HudControl::walk, {5, -5}, !portrait).withOffset(HudControl::walk, {5, -5}, portrait);
    // Opened after the offsets were stored for both orientations, so that the editor starts from
    // them.
    editing.setValue(true);
    t.pump();
    t.tap(find::byKey("hud-layout-reset"));
    t.tap(find::byKey("hud-layout-done"));
    t.pump();
    // Reset changes the draft and Done stores it, which makes one write for the two taps.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(stored.of(HudControl::walk, portrait), (HudOffset{}));
    EXPECT_EQ(stored.of(HudControl::walk, !portrait), (HudOffset{5, -5}));
  }
}
}  // namespace controls_views_test
