/*
 * Checks how boss chests are labelled, opened, reported and drawn, and how the death skull is
 * painted. Events enter a BossChestState through apply. A BossChestMark reads that state together
 * with a ChestWorld, asks the world to open a chest from update, and paints the viewed floor's
 * chests from render. Tests that depend on time create a VirtualExecutor first, so waits and
 * expiry times move only when the test advances the clock. The drawing tests paint into small
 * images and read single pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/game/sfx/boss_chest_mark.h"
#include "components/game/sfx/death_skull_mark.h"
#include "components/ui/boss_chest/boss_chest_state.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/runtime/executor.h"
#include "sim/protocol/event_items.h"

namespace vorthune {
namespace {

// The default of 60 seconds outlasts the 18 seconds that the longest opening test advances, so its
// chests do not run out halfway.
BossChestEvent chest(const std::string& key, int64_t floor, int64_t x, int64_t y, bool eligible, int64_t items,
                     double seconds = 60) {
  BossChestEvent e;
  e.actorId = "local";
  e.chestKey = key;
  e.floorId = floor;
  e.tileX = x;
  e.tileY = y;
  e.eligible = eligible;
  e.itemCount = items;
  e.secondsRemaining = seconds;
  return e;
}

// The world a mark reads: a floor, the hero's tile, and the chests asked open.
struct ChestWorld : BossChestWorld {
  int64_t floor = 5;
  std::pair<int64_t, int64_t> tile{0, 0};
  std::vector<std::string> opened;
  int64_t viewedFloorId() const override { return floor; }
  std::pair<int64_t, int64_t> heroTile() const override { return tile; }
  void openChest(const std::string& key) override { opened.push_back(key); }
};

TEST(BossChestLabels, CountsSealedEmptyAndSecondsRoundedUp) {
  struct Case {
    bool openable;
    int64_t items, millis;
    const char* label;
  };
  // Part seconds round up, so 1200 ms reads 2s and 10 ms still reads 1s. Time already past shows
  // as 0s, never as a negative number. A sealed chest hides its item count.
  const Case cases[] = {
      {true, 1, 1200, "1 item  2s"},  {true, 5, 60000, "5 items  60s"}, {true, 0, 500, "Empty  1s"},
      {false, 3, 10, "Sealed  1s"},   {true, 2, 0, "2 items  0s"},      {true, 2, -4000, "2 items  0s"},
  };
  for (const Case& c : cases) EXPECT_EQ(BossChestMark::labelFor(c.openable, c.items, c.millis), c.label);
}

TEST(BossChestOpening, StandingOnAnOpenableChestAsksOnceEveryThreeSeconds) {
  engine::VirtualExecutor ex;
  BossChestState state;
  state.apply(chest("a", 5, 3, 4, true, 2));
  state.apply(chest("sealed", 5, 6, 6, false, 2));
  state.apply(chest("empty", 5, 7, 7, true, 0));
  ChestWorld world;
  world.tile = {3, 4};
  // These are references into the world that the mark reads, so assigning to tile or floor moves
  // the hero or changes the view.
  std::vector<std::string>& opened = world.opened;
  std::pair<int64_t, int64_t>& tile = world.tile;
  int64_t& floor = world.floor;
  BossChestMark mark(state, world);
  mark.update(1 / 60.0);
  // A second frame at the same instant: without the wait, each frame spent on the tile would send
  // another request.
  mark.update(1 / 60.0);
  EXPECT_EQ(opened, std::vector<std::string>{"a"});
  ex.advanceMs(2999);
  mark.update(1 / 60.0);
  EXPECT_EQ(opened.size(), 1u);
  ex.advanceMs(1);
  mark.update(1 / 60.0);
  EXPECT_EQ(opened.size(), 2u);  // three whole seconds later

  for (auto t : {std::pair<int64_t, int64_t>{6, 6}, {7, 7}, {3, 5}}) {
    tile = t;
    // Longer than the three seconds, so the wait cannot be what keeps these tiles silent.
    ex.advanceMs(5000);
    mark.update(1 / 60.0);
  }
  EXPECT_EQ(opened.size(), 2u) << "sealed, empty and neighbouring tiles ask nothing";
  tile = {3, 4};
  // Back on the chest's tile with the wait long over, so only the floor number differs.
  floor = 6;
  mark.update(1 / 60.0);
  EXPECT_EQ(opened.size(), 2u) << "another floor";
}

TEST(BossChestOpening, ASecondChestOnTheTileIsNotHeldUpByTheFirstAndAReturnedKeyAsksAtOnce) {
  engine::VirtualExecutor ex;
  BossChestState state;
  state.apply(chest("first", 5, 3, 4, true, 2));
  state.apply(chest("second", 5, 3, 4, true, 1));
  // This call is not a plain query: returning a key also records the attempt, so an identical call
  // right after it gives a different answer.
  EXPECT_EQ(state.chestToOpen(5, 3, 4), "first");
  EXPECT_EQ(state.chestToOpen(5, 3, 4), "second") << "the first waits out its three seconds";
  EXPECT_EQ(state.chestToOpen(5, 3, 4), std::nullopt);

  BossChestRemovedEvent removed;
  removed.chestKey = "first";
  // The clock has not moved since the first attempt. Only forgetting that attempt on removal lets
  // the key be returned again below.
  state.apply(removed);
  state.apply(chest("first", 5, 3, 4, true, 2));
  EXPECT_EQ(state.chestToOpen(5, 3, 4), "first") << "a chest announced anew has no old attempt";
}

TEST(BossChestOpening, AnOpeningsAnswerReadsAsItsMessage) {
  struct Case {
    bool ok, expired;
    std::string reason;
    int64_t taken, left;
    std::optional<std::string> text;
  };
  // Expiry decides before ok does: the faded rows have ok false and still report what was taken. A
  // refusal speaks only for a full bag or a sealed chest, and a successful opening that took
  // nothing is silent.
  const std::vector<Case> cases{
      {false, false, "bag_full", 0, 2, "Your bag is full. Your loot waits in the boss chest."},
      {false, false, "sealed", 0, 0, "This chest is sealed for you."},
      {false, false, "gone", 0, 0, std::nullopt},
      {false, false, "too_far", 0, 0, std::nullopt},
      {true, false, "", 0, 0, std::nullopt},
      {true, false, "", 1, 0, "Boss chest: took 1 item."},
      {true, false, "", 2, 1, "Boss chest: took 2 items, 1 item left (bag full)."},
      {false, true, "", 1, 0, "The boss chest faded: 1 item sent to your bag."},
      {false, true, "", 3, 1, "The boss chest faded: 3 items sent to your bag, 1 item lost (bag full)."},
  };
  for (const Case& c : cases) {
    BossChestOpenedEvent e;
    e.chestKey = "k";
    e.ok = c.ok;
    e.expired = c.expired;
    e.reason = c.reason;
    e.takenCount = c.taken;
    e.remainingCount = c.left;
    EXPECT_EQ(BossChestState::openedMessage(e), c.text) << c.reason << " " << c.taken << " " << c.left;
  }
}

TEST(BossChestOpening, TheStateFollowsOpenedExpiringAndRemovedChests) {
  engine::VirtualExecutor ex;
  BossChestState state;
  state.apply(chest("a", 5, 3, 4, true, 3, 10));
  state.apply(chest("b", 5, 8, 8, false, 1, 10));
  state.apply(chest("c", 9, 1, 1, true, 1, 10));
  EXPECT_EQ(state.onFloor(5).size(), 2u);
  EXPECT_EQ(state.openableItems("a"), 3);
  EXPECT_EQ(state.openableItems("b"), std::nullopt);  // sealed for this player

  BossChestOpenedEvent opened;
  opened.chestKey = "a";
  opened.ok = true;
  // The answer's remaining count replaces the stored one, so 3 becomes 1.
  opened.remainingCount = 1;
  state.apply(opened);
  EXPECT_EQ(state.openableItems("a"), 1);
  BossChestOpenedEvent refused;
  refused.chestKey = "a";
  refused.ok = false;
  // A zero here would empty the chest if refused answers were applied too.
  refused.remainingCount = 0;
  state.apply(refused);
  EXPECT_EQ(state.openableItems("a"), 1) << "a refused open changes nothing";

  BossChestExpiringEvent expiring;
  expiring.chestKey = "a";
  expiring.secondsRemaining = 4.5;
  state.apply(expiring);
  // Exact equality works because the virtual clock stands still between apply and this line: 4.5 s
  // is 4,500,000 microseconds.
  EXPECT_EQ(state.onFloor(5)[0].expiresAtMicros, BossChestState::nowMicros() + 4'500'000);
  // Converting NaN to an integer is undefined in C++, so it has to be caught before the expiry
  // time is computed.
  expiring.secondsRemaining = std::nan("");
  state.apply(expiring);  // a broken number ends the chest now, never far off
  EXPECT_EQ(state.onFloor(5)[0].expiresAtMicros, BossChestState::nowMicros());

  BossChestRemovedEvent removed;
  removed.chestKey = "b";
  state.apply(removed);
  ASSERT_EQ(state.onFloor(5).size(), 1u);
  EXPECT_EQ(state.onFloor(5)[0].chestKey, "a");
  state.clear();
  // Floor 9 still held chest "c" until now, so this shows that clear reaches beyond the floor
  // tested above.
  EXPECT_TRUE(state.onFloor(9).empty());
}

TEST(BossChestDrawing, WithoutTheSpriteABoxShowsBrownOrGrey) {
  struct Case {
    bool sealed;
    uint32_t body, trim;
  };
  for (const Case& c : {Case{false, 0xFF8A5A2B, 0xFFE2B33C}, Case{true, 0xFF4A4038, 0xFF8C8478}}) {
    engine::gfx::Image img = engine::gfx::Image::create(32, 32);
    {
      engine::gfx::Canvas canvas(img);
      // A size of 20 around (16, 16) reaches from 6 to 26, which is why the pixel at x = 1 has to
      // stay clear.
      BossChestMark::paintChest(canvas, {16, 16}, c.sealed, 20);
    }
    EXPECT_EQ(img.pixel(10, 20), engine::gfx::Color(c.body));  // inside the body, clear of band and lock
    EXPECT_EQ(img.pixel(16, 16), engine::gfx::Color(c.trim));  // the lock plate
    EXPECT_EQ(img.pixel(1, 16).alpha(), 0);
  }
}

TEST(BossChestDrawing, ChestsOfTheFloorDrawWithTheirLabels) {
  engine::VirtualExecutor ex;
  BossChestState state;
  state.apply(chest("a", 5, 1, 1, true, 2));
  state.apply(chest("far", 6, 0, 0, true, 2));
  ChestWorld world;
  BossChestMark mark(state, world);
  engine::gfx::Image img = engine::gfx::Image::create(48, 48);
  {
    engine::gfx::Canvas canvas(img);
    mark.render(canvas);
  }
  // Tile (1, 1) covers pixels 16 to 32 with its middle at 24, so this reads just below the middle.
  EXPECT_GT(img.pixel(24, 26).alpha(), 0);  // the box on tile (1, 1)
  EXPECT_EQ(img.pixel(4, 7).alpha(), 0);    // nothing of the other floor's chest on tile (0, 0)
}

TEST(DeathSkull, ScalesWithItsSizeOutlinesOutsideAndLeavesTheCanvasAsFound) {
  // At size 13 the samples fall on whole pixels 29 and 25, at size 40 on 24 and 12. The side
  // sample lies 0.5 S out, past the ring's outer edge at 0.38 + 0.035 = 0.415 S.
  for (double s : {13.0, 40.0}) {
    engine::gfx::Image img = engine::gfx::Image::create(64, 64);
    engine::gfx::Canvas canvas(img);
    const int saves = canvas.getSaveCount();
    const auto before = canvas.getTransform();
    paintDeathSkull(canvas, {32, 32}, s);
    EXPECT_EQ(canvas.getSaveCount(), saves);
    EXPECT_EQ(canvas.getTransform(), before);
    // Bone between the eyes, clear beside the cranium.
    EXPECT_EQ(img.pixel(32, int(32 - 0.2 * s)), engine::gfx::Color(0xFFECE6D6)) << s;
    EXPECT_EQ(img.pixel(int(32 - 0.5 * s), 32).alpha(), 0);
  }
  // Large enough to read whole pixels: the cranium of radius 0.38 S about
  // (cx, cy - 0.08 S) wears a 0.07 S dark ring, only its outer half showing.
  engine::gfx::Image img = engine::gfx::Image::create(128, 128);
  {
    engine::gfx::Canvas canvas(img);
    paintDeathSkull(canvas, {64, 64}, 100);
  }
  // The cranium's centre is at y = 64 - 8 = 56, so the ring's outer edge is at 56 - 41.5 = 14.5
  // and the bone begins at 56 - 38 = 18. Row 12 is above both, row 16 between them, row 20 below.
  // The bone has to be filled after the ring is stroked, or row 20 would be dark.
  EXPECT_EQ(img.pixel(64, 12).alpha(), 0);                        // beyond 38 + 3.5 px above 56
  EXPECT_EQ(img.pixel(64, 16), engine::gfx::Color(0xFF120E0B));  // in the outer half of the stroke
  EXPECT_EQ(img.pixel(64, 20), engine::gfx::Color(0xFFECE6D6));  // the inner half is covered in bone
  EXPECT_EQ(img.pixel(49, 60), engine::gfx::Color(0xFF120E0B));  // an eye at (cx - 15, cy - 4)
}

}  // namespace
}  // namespace vorthune
