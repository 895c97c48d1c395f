// The equipment state manager's bag and gear actions and item uses, and the
// stash state manager's requests, checked through the intents they send.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <functional>

#include "support/local_runtime.h"
#include "client/items/bag_world_recorder.h"
#include "client/items/item_catalogue_fixture.h"
#include "client/sim_bridge/bridge_fakes.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/stash_state_manager.h"
#include "platform/runtime/executor.h"
#include "platform/runtime/frame_pacing.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/protocol/sim_intent_wire.h"
#include "sim/client_runtime.h"

namespace vorthune::items_test {
namespace equipment_manager_test {

// Stands in for a character whose worn gear can change. It counts the change callbacks, so a test
// can tell one recompute per gear action from one per slot touched.
struct WornCharacter : bridge_test::FakeCharacter {
  std::optional<std::string> hunter;
  int recomputes = 0;
  std::optional<std::string> hunterClassId() const override { return hunter; }
  void onEquipmentChange() override { ++recomputes; }
};

// A 12 by 12 open floor, a character on it and a manager bound to both.
struct ManagerFixture : ItemCatalogueFixture, OpenFloorFixture {
  // Puts the hero at pixel (80, 80), which is tile (5, 5) with 16-pixel tiles. The flag goes to
  // the floor builder: in the full-bag test below, a paved floor takes a refused item and an
  // unpaved one does not. The bag world reads `now` through a pointer, so a test moves time by
  // adding to that field.
  explicit ManagerFixture(bool paved = false) {
    buildFloor(paved);
    hero.bag.capacity = 25;
    hero.x = hero.y = 5 * 16;
    manager.initState(*world, hero);
    manager.ports.world = bag;
    bag->clock = &now;
  }
  // Without this call the manager carries out bag and gear actions itself; with it, they become
  // intents collected in `sent`. Nothing here ever answers an intent, so hooked tests see the
  // state as it is before the simulation replies. The callback captures `this`, so the fixture
  // must stay where it was built.
  void hook() {
    world->clientRuntime = vorthune::test::localClientRuntime([this](const SimIntentPtr& i) { sent.push_back(i); });
  }
  // Returns the single recorded intent as the type asked for. The count check lets the test go on,
  // but a wrong type throws, because a reference cannot stand for "none". The intent is owned by
  // `sent`, so don't use the result after clearing that list.
  template <class T>
  const T& only() {
    EXPECT_EQ(sent.size(), 1u);
    const T* t = sent.empty() ? nullptr : intentAs<T>(*sent.back());
    if (!t) throw std::runtime_error("no such intent");
    return *t;
  }

  // Continuations of asynchronous work run when a test drains this executor, which lets a test act
  // between a request and its completion.
  engine::VirtualExecutor ex;
  WornCharacter hero;
  EquipmentStateManager manager;
  std::vector<SimIntentPtr> sent;
  std::shared_ptr<BagWorldRecorder> bag = std::make_shared<BagWorldRecorder>();
  // Refers into the recorder, so `bag` has to be declared above it: members are initialized in
  // declaration order.
  std::vector<std::string>& banners = bag->banners;
  std::chrono::microseconds now{1'000'000'000};
};

// A manager that never had initState called must refuse with a logic_error rather than touch a
// missing character. The exact text is checked once; the drop then shows that another action has
// the same guard.
TEST(EquipmentStateManagerTest, UnboundUseFailsWithTheStateText) {
  EquipmentStateManager m;
  try {
    m.getInventoryItem(0);
    FAIL() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "EquipmentStateManager.character used before world init");
  }
  EXPECT_THROW(m.dropEquipmentItem(0), std::logic_error);
  EXPECT_FALSE(m.worldReady.value());
}

// Both weapon slots are filled, so the client would have to choose which one to replace. It sends
// -2 instead of a slot number and leaves the choice to the simulation, naming the weapon by both
// bag row and instance id.
TEST(EquipmentStateManagerTest, AnEquipTapWithAHookLetsTheSimulationPickTheSlot) {
  ManagerFixture f;
  f.hook();
  f.hero.gear.slots[1] = weapon(kSword);
  f.hero.gear.slots[3] = weapon(kSwordB);
  f.hero.bag.addItem(weapon(kSword));
  f.hero.bag.at(0)->instanceId = "itm_s";
  ASSERT_TRUE(f.manager.equipInventoryItem(0));
  const auto& e = f.only<EquipItemIntent>();
  EXPECT_EQ(e.slotIndex, -2);
  EXPECT_EQ(e.inventoryIndex, 0);
  EXPECT_EQ(e.itemInstanceId, "itm_s");
  EXPECT_EQ(e.actorId, "local");
  EXPECT_EQ(f.hero.gear.destinedSlot(*f.hero.bag.at(0), false), 1) << "the client rotation did not move";
  EXPECT_EQ(f.hero.bag.len(), 1) << "nothing changes before the answer";
  // The wire form carries the same slot.
  const boost::json::object wire = simIntentToJson(*f.sent.back());
  EXPECT_EQ(wire.at("slotIndex").as_int64(), -2);
  // The sword has not left row 0, so the potion lands in row 1. Its refusal must add no intent,
  // which is why the count below is still 1.
  f.hero.bag.addItem(item(kPotion, 2));
  EXPECT_FALSE(f.manager.equipInventoryItem(1)) << "a potion has no slot";
  EXPECT_EQ(f.sent.size(), 1u);
}

// No hook is set, so the manager makes the swap itself. The bag starts as ring, axe; putting the
// two-hander in slot 1 also empties slot 3, and the bag ends as ring, old main hand, old off hand.
// Two slots changed, but the character recomputes once.
TEST(EquipmentStateManagerTest, LocalEquipReturnsTheReplacedWeaponToItsRow) {
  ManagerFixture f;
  auto left = weapon(kSword), right = weapon(kSwordB), axe = weapon(kAxe2h, true);
  f.hero.gear.slots[1] = left;
  f.hero.gear.slots[3] = right;
  f.hero.bag.addItem(item(kRing));
  f.hero.bag.addItem(axe);
  f.manager.moveFromInventoryToEquipment(1, 1);
  EXPECT_EQ(f.hero.gear.at(1), axe);
  EXPECT_FALSE(f.hero.gear.at(3));
  ASSERT_EQ(f.hero.bag.len(), 3);
  EXPECT_EQ(f.hero.bag.at(1), left) << "the old main hand takes the axe's row";
  EXPECT_EQ(f.hero.bag.at(2), right) << "the off hand is appended";
  EXPECT_EQ(f.hero.recomputes, 1);
}

// Every way out of the gear into a full bag: what the bag refuses lies on
// the ground beside the character, and what already lay there stays. Where
// no tile takes it, it stays in the bag beyond its capacity: never lost.
TEST(EquipmentStateManagerTest, AnItemTheBagRefusesLandsOnTheGround) {
  struct Case {
    const char* name;
    std::function<void(EquipmentStateManager&)> act;
    bool paved;
  };
  auto twoHander = [](EquipmentStateManager& m) { m.moveFromInventoryToEquipment(0, 1); };
  auto unequip = [](EquipmentStateManager& m) { m.unequipEquipmentItem(3); };
  auto dragToBag = [](EquipmentStateManager& m) { m.moveFromEquipmentToInventory(3, 0); };
  // In the two-hander cases the axe frees its row and the old main hand takes it, so the off hand
  // is the item left without a place. In the other cases the axe stays put and fills the bag.
  const Case cases[] = {
      {"a two-hander pushes the off hand out", twoHander, true},
      {"an unequip tap", unequip, true},
      {"a drag from the gear onto the bag", dragToBag, true},
      {"a two-hander, no tile free", twoHander, false},
      {"an unequip tap, no tile free", unequip, false},
  };
  for (const auto& c : cases) {
    ManagerFixture f(c.paved);
    auto left = weapon(kSword), right = weapon(kSwordB), axe = weapon(kAxe2h, true);
    f.hero.gear.slots[1] = left;
    f.hero.gear.slots[3] = right;
    // One row, already held by the axe, makes the bag full before the action starts.
    f.hero.bag.capacity = 1;
    f.hero.bag.addItem(axe);
    auto lying = std::make_shared<ClientItem>(kRing);
    // The ring occupies the hero's own tile beforehand, so a drop that reused this tile would show
    // up as a lost or replaced ring.
    f.world->putItemOnGround(lying, {f.hero.x, f.hero.y});
    c.act(f.manager);
    EXPECT_FALSE(f.hero.gear.at(3)) << c.name;
    EXPECT_TRUE(lying->onGround) << c.name << ": what lay there was not pushed out";
    EXPECT_EQ(f.world->getItem(GridPosition::fromXY(5, 5)), lying) << c.name;
    // The next checks follow the off hand to exactly one place. Paved: it lies on the ground,
    // giving two ground items and one bag row. Unpaved: it is in the bag, giving one ground item
    // and two rows against a capacity of one.
    EXPECT_EQ(right->onGround, c.paved) << c.name;
    EXPECT_EQ(f.world->groundItems.size(), c.paved ? 2u : 1u) << c.name;
    EXPECT_EQ(f.hero.bag.indexOf(right.get()) >= 0, !c.paved) << c.name;
    EXPECT_EQ(f.hero.bag.len(), c.paved ? 1 : 2) << c.name;
  }
}

TEST(EquipmentStateManagerTest, DropCountsAreClampedToTheStack) {
  struct Case {
    std::optional<int64_t> asked;
    int64_t sent;
  };
  // With a stack of 12, asking for 50 sends 12, asking for 0 sends 1, and giving no count sends
  // the whole stack.
  for (const Case c : {Case{50, 12}, Case{0, 1}, Case{std::nullopt, 12}}) {
    ManagerFixture f;
    f.hook();
    f.hero.bag.addItem(item(kArrow, 12));
    f.manager.dropInventoryItem(0, c.asked);
    EXPECT_EQ(f.only<DropItemIntent>().count, c.sent) << c.asked.value_or(-1);
  }
}

// Without a hook the split happens at once: 5 of the 12 arrows become a separate ground item and 7
// stay in the same row. Checking both counts catches arrows being lost or doubled.
TEST(EquipmentStateManagerTest, ALocalDropLeavesTheRestOfTheStack) {
  ManagerFixture f;
  f.hero.bag.addItem(item(kArrow, 12));
  f.manager.dropInventoryItem(0, 5);
  ASSERT_EQ(f.hero.bag.len(), 1);
  EXPECT_EQ(f.hero.bag.at(0)->count(), 7);
  ASSERT_EQ(f.world->groundItems.size(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<Item>(f.world->groundItems.begin()->second)->count(), 5);
}

// The other tests wear the helmet in slot 8; slot 10 does not take it. The client must turn the
// move down before an intent is made, not leave the refusal to the simulation.
TEST(EquipmentStateManagerTest, AHelmetThatDoesNotFitSendsNothing) {
  ManagerFixture f;
  f.hook();
  f.hero.bag.addItem(item(kHelmet));
  f.manager.moveFromInventoryToEquipment(0, 10);
  EXPECT_TRUE(f.sent.empty());
}

TEST(ItemUseTest, TheTomeAsksTwiceWithinSixSeconds) {
  ManagerFixture f;
  f.hook();
  f.hero.bag.addItem(item(EquipmentStateManager::kUnlearningTomeClassId));
  struct Step {
    int64_t afterMs;
    bool sends;
  };
  // First read asks, 3 s later sends; then a read, and 7 s later it asks again.
  const Step steps[] = {{0, false}, {3000, true}, {1000, false}, {7000, false}};
  size_t expectedSent = 0, expectedBanners = 0;
  for (const auto& s : steps) {
    f.now += std::chrono::milliseconds(s.afterMs);
    EXPECT_TRUE(f.manager.useInventoryItem(0));
    // A bool adds 0 or 1, so each step raises exactly one of the two totals, and a read that both
    // sent and asked would fail.
    expectedSent += s.sends;
    expectedBanners += !s.sends;
    EXPECT_EQ(f.sent.size(), expectedSent) << s.afterMs;
    EXPECT_EQ(f.banners.size(), expectedBanners) << s.afterMs;
  }
  EXPECT_TRUE(intentAs<UseUnlearningTomeIntent>(*f.sent.front()));
  EXPECT_EQ(f.banners.front(), "Read the tome again to unlearn every skill you have learned.");
}

// The scroll is named by its bag row, the target by the item itself. Since the helmet is worn, the
// intent must carry its slot and leave the target's bag row empty; the two ways of naming a target
// exclude each other here.
TEST(ItemUseTest, AScrollOnTheWornHelmetNamesTheSlot) {
  ManagerFixture f;
  f.hook();
  f.hero.gear.slots[8] = item(kHelmet);
  f.hero.gear.slots[8]->instanceId = "itm_h";
  f.hero.bag.addItem(item(kEnhanceScroll, 3));
  EXPECT_EQ(f.manager.useEnhanceGemOnItem(f.hero.gear.at(8), 0), EnhanceGemUseResult::submitted);
  const auto& e = f.only<EnhanceItemIntent>();
  EXPECT_EQ(e.targetSlotIndex, 8);
  EXPECT_EQ(e.targetInventoryIndex, std::nullopt);
  EXPECT_EQ(e.gemKind, "blessed");
  EXPECT_EQ(e.targetItemInstanceId, "itm_h");
}

// The bag's world names the hero in its intents and rolls the gems no
// simulation answers; without a world the hero is "local" and every draw 0.
TEST(ItemUseTest, TheBagWorldNamesTheHeroAndRollsLocalGems) {
  {
    ManagerFixture f;
    f.hook();
    f.bag->actor = "act-7";
    f.hero.gear.slots[8] = item(kHelmet);
    f.hero.bag.addItem(item(kEnhanceScroll));
    EXPECT_EQ(f.manager.useEnhanceGemOnItem(f.hero.gear.at(8), 0), EnhanceGemUseResult::submitted);
    EXPECT_EQ(f.only<EnhanceItemIntent>().actorId, "act-7");
  }
  struct Case {
    const char* name;
    bool world;
    double draw;
    EnhanceGemUseResult result;
    int64_t level;
  };
  // Success needs a draw below 0.75: 0.7 lifts the helmet from level 2 to 3, and 0.8 leaves it at
  // 2. In the last case 0.99 would fail if it were read, so success shows that the missing world's
  // draw of 0 was used.
  const Case cases[] = {
      {"a draw under three in four", true, 0.7, EnhanceGemUseResult::soulGemSuccess, 3},
      {"a draw above it", true, 0.8, EnhanceGemUseResult::soulGemFailure, 2},
      {"no world: a draw of 0", false, 0.99, EnhanceGemUseResult::soulGemSuccess, 3},
  };
  for (const auto& c : cases) {
    ManagerFixture f;
    // Only the manager's port is cleared. The fixture still owns the recorder, so setting its next
    // draw below remains valid.
    if (!c.world) f.manager.ports.world = nullptr;
    f.bag->nextDraw = c.draw;
    f.hero.gear.slots[8] = item(kHelmet);
    f.hero.gear.at(8)->enhanceLevel = 2;
    f.hero.bag.addItem(item(kEnhanceScroll));
    EXPECT_EQ(f.manager.useEnhanceGemOnItem(f.hero.gear.at(8), 0), c.result) << c.name;
    EXPECT_EQ(f.hero.gear.at(8)->enhanceLevel, c.level) << c.name;
    EXPECT_EQ(f.hero.bag.len(), 0) << c.name << ": the scroll is spent";
  }
}

TEST(ItemUseTest, GemDropsWorkFromTheBagOnly) {
  ManagerFixture f;
  f.hook();
  f.hero.bag.addItem(item(kBlessedGem, 2));
  struct Case {
    const char* name;
    ItemPtr dragged;
    InventorySource from;
    ItemPtr target;
    InventorySource targetFrom;
    int64_t draggedAt, targetAt;
    bool used;
  };
  // A worn ring takes the blessed gem.
  ItemPtr ring = item(kRing);
  f.hero.gear.slots[4] = ring;
  // A gem can be dropped on an item or an item on a gem; both count as using the gem, and the
  // indexes swap roles with the items. What matters is that the gem itself comes from the bag. The
  // cases can share one gem stack because hooked uses leave the bag unchanged.
  const Case cases[] = {
      {"gem from the bag onto a worn ring", f.hero.bag.at(0), InventorySource::inventory, ring,
       InventorySource::equipment, 0, 4, true},
      {"gem from a container onto the ring", f.hero.bag.at(0), InventorySource::transfer, ring,
       InventorySource::equipment, 0, 4, false},
      {"a ring dropped on a gem in the bag", ring, InventorySource::equipment, f.hero.bag.at(0),
       InventorySource::inventory, 4, 0, true},
  };
  for (const auto& c : cases) {
    f.sent.clear();
    auto r = f.manager.tryEnhanceGemDrop(c.dragged, c.draggedAt, c.from, c.target, c.targetFrom, c.targetAt);
    // An empty result means the drop was not treated as a gem use at all, which differs from a use
    // that was tried and failed.
    EXPECT_EQ(r.has_value(), c.used) << c.name;
    EXPECT_EQ(f.sent.size(), c.used ? 1u : 0u) << c.name;
  }
}

// Both calls return true: the drop counts as a feeding attempt even when the pet is full, so the
// result alone does not tell whether food was sent. At 28800 seconds left the pet refuses with a
// banner; at 100 an intent goes out naming its slot.
TEST(ItemUseTest, FoodForAFedPetIsRefusedWithABanner) {
  ManagerFixture f;
  f.hook();
  f.hero.gear.slots[7] = item(kBat);
  f.hero.gear.slots[7]->wearRemainingSeconds = 28800;
  f.hero.bag.addItem(item(kBatFood));
  EXPECT_TRUE(f.manager.tryFeedPetDrop(f.hero.bag.at(0), 0, InventorySource::inventory, f.hero.gear.at(7)));
  EXPECT_EQ(f.banners, (std::vector<std::string>{"Your pet is not hungry"}));
  EXPECT_TRUE(f.sent.empty());
  f.hero.gear.at(7)->wearRemainingSeconds = 100;
  EXPECT_TRUE(f.manager.tryFeedPetDrop(f.hero.bag.at(0), 0, InventorySource::inventory, f.hero.gear.at(7)));
  const auto& feed = f.only<FeedPetIntent>();
  EXPECT_EQ(feed.targetSlotIndex, 7);
  EXPECT_EQ(feed.targetInventoryIndex, std::nullopt);
}

// No intent spends these scrolls, so the bag spends them itself: the rank
// scroll at once, the dungeon scroll only once its instance has opened.
TEST(ItemUseTest, ScrollsWithoutAnIntentAreSpentLocally) {
  {
    ManagerFixture f;
    f.hook();
    f.hero.bag.addItem(item(kRankScroll, 2));
    ASSERT_TRUE(dynamic_cast<RankRevealScroll*>(f.hero.bag.at(0).get()));
    EXPECT_TRUE(f.manager.useInventoryItem(0));
    EXPECT_EQ(f.hero.bag.at(0)->count(), 1);
    EXPECT_TRUE(f.manager.useInventoryItem(0));
    EXPECT_EQ(f.hero.bag.len(), 0) << "the last scroll leaves the bag";
    EXPECT_TRUE(f.sent.empty());
  }
  struct Case {
    const char* name;
    bool allowed;
    std::optional<bool> opened;  // none: the opening is still running
    int64_t countAfter;
    int closes;
  };
  // The scroll is spent and the panel closed only in the first case. A failed or unfinished
  // opening keeps both as they were, and a closed dungeon is refused before the door is asked to
  // open anything.
  const Case cases[] = {
      {"the instance opens", true, true, 0, 1},
      {"the opening fails", true, false, 1, 0},
      {"the opening still runs", true, std::nullopt, 1, 0},
      {"the dungeon is not open to this hero", false, true, 1, 0},
  };
  for (const auto& c : cases) {
    ManagerFixture f;
    auto scroll = std::make_shared<DungeonScroll>(9801, 1, "rat_warrens", true, "Warren Scroll", false,
                                                  engine::e2d::Vector2{}, nullptr);
    // Placed straight into the row list, so the scroll under test is this very object in row 0 and
    // can later be looked up by pointer.
    f.hero.bag.items.push_back(scroll);
    f.hero.bag.addItem(item(kRing));
    // A door whose opening stays pending until the test completes it. That gap is what allows the
    // bag to be rearranged in the middle of an opening.
    struct Door final : DungeonScrollDoor {
      bool canOpen(const std::string&) const override { return allowed; }
      engine::Future<bool> open(const std::string& id, bool toBoss, int64_t) override {
        asked.emplace_back(id, toBoss);
        return opening.future();
      }
      bool allowed = false;
      std::vector<std::pair<std::string, bool>> asked;
      engine::Completer<bool> opening;
    };
    auto door = std::make_shared<Door>();
    door->allowed = c.allowed;
    f.manager.ports.scrolls = door;
    auto& asked = door->asked;
    auto& opening = door->opening;
    struct Panels : InventoryPanelCloser {
      int closes = 0;
      void closeInventory() override { ++closes; }
    } panels;
    f.manager.inventoryPanel = &panels;
    // The use reports success as soon as the opening has begun, so even the failing and the
    // unfinished cases return true here.
    EXPECT_EQ(f.manager.useInventoryItem(0), c.allowed) << c.name;
    // The ring moves ahead of the scroll while the instance opens: the
    // scroll is found again by identity, not by its old row.
    f.manager.moveInventoryItem(f.hero.bag.at(1), 1, 0);
    // Completing comes after the move, and the drain after both. In the opposite order the scroll
    // would be spent from its old row and the identity lookup would go untested.
    if (c.opened) opening.complete(*c.opened);
    f.ex.runUntilIdle();
    EXPECT_EQ(asked.size(), c.allowed ? 1u : 0u) << c.name;
    if (c.allowed) {
      EXPECT_EQ(asked[0], (std::pair<std::string, bool>{"rat_warrens", true})) << c.name;
    }
    EXPECT_EQ(scroll->count(), c.countAfter) << c.name;
    EXPECT_EQ(f.hero.bag.indexOf(scroll.get()) >= 0, c.countAfter > 0) << c.name;
    EXPECT_EQ(f.hero.bag.len(), c.countAfter + 1) << c.name << ": the ring stays";
    EXPECT_EQ(panels.closes, c.closes) << c.name;
    // `panels` is destroyed before the fixture, so the manager's raw pointer to it is cleared
    // while both still exist.
    f.manager.inventoryPanel = nullptr;
  }
}

TEST(ItemUseTest, PotionsWaitForTheCooldownAndTheArena) {
  ManagerFixture f;
  f.hook();
  f.hero.bag.addItem(item(kPotion, 3));
  // The cooldown is reached through a function and is not part of the fixture, so it is set back
  // by hand below; left running, it would refuse the potion before the arena rule could be seen. A
  // cooldown refusal shows no banner, as the single arena banner confirms.
  potionCooldown().start();
  EXPECT_FALSE(f.manager.useInventoryItem(0));
  potionCooldown().remaining = 0;
  f.bag->arena = true;
  EXPECT_FALSE(f.manager.useInventoryItem(0));
  EXPECT_EQ(f.banners, (std::vector<std::string>{"Potions cannot be used in the arena"}));
  f.bag->arena = false;
  EXPECT_TRUE(f.manager.useInventoryItem(0));
  EXPECT_EQ(f.only<UseHealingItemIntent>().itemClassId, kPotion);
}

// ---- stash -----------------------------------------------------------------------------------

AccountStashSnapshot stashWith(std::vector<boost::json::value> slots, int tabs = 1) {
  boost::json::array tabList;
  for (int t = 0; t < tabs; ++t) {
    // Each tab is a 10 by 10 grid of nulls, null being an empty slot. The rows given go into tab 0
    // from its first slot on, so pass at most 100 of them.
    boost::json::array s(100);
    if (t == 0)
      for (size_t i = 0; i < slots.size(); ++i) s[i] = slots[i];
    tabList.push_back(boost::json::object{{"tabId", t}, {"width", 10}, {"height", 10}, {"slots", s}});
  }
  AccountStashSnapshot snap;
  snap.object = OpaqueJsonObject(boost::json::object{{"version", 1}, {"gold", 0}, {"tabs", tabList}});
  return snap;
}

// Builds a row through the entry's own wire form, so the stash parses what a real entry would
// produce. Rows made here share one instance id and can't be told apart by it.
boost::json::value stashRow(int64_t classId, int64_t count) {
  HeadlessInventoryEntry e;
  e.itemClassId = classId;
  e.count = count;
  e.itemInstanceId = "itm_row";
  return e.toWire();
}

// The frame clock standing still for one test: every request reads one
// microsecond.
struct StillFrameClock {
  // The frame clock is static state. The destructor has to undo the start, or later tests in the
  // same process would also read a clock that stands still.
  StillFrameClock() { engine::FramePacing::start(60); }
  ~StillFrameClock() { engine::FramePacing::start(0); }
};

struct StashFixture : ItemCatalogueFixture {
  StillFrameClock clock;
  StashFixture() {
    // The manager keeps a bare pointer to the runtime. The body runs after the member
    // initializers, so `door` already exists although it is declared further down.
    stash.runtime = door.get();
    stash.addListener([this] { ++notified; });
  }
  engine::VirtualExecutor ex;
  StashStateManager stash;
  std::vector<std::shared_ptr<const StashIntent>> sent;
  // The cast is unchecked: it holds because the stash manager is the sender on this runtime and
  // its requests are stash intents. Don't route other intents through this fixture.
  std::shared_ptr<ClientRuntime> door = vorthune::test::localClientRuntime(
      [this](const SimIntentPtr& i) { sent.push_back(std::static_pointer_cast<const StashIntent>(i)); });
  int notified = 0;
};

// Opening the stash is itself a request and takes number 1, so the deposit gets number 2. With the
// clock still, the counter is the only part that keeps the ids apart. No answer arrives, so the
// manager is still loading at the end.
TEST(StashStateManagerTest, RequestIdsCountFromOneAndCarryThePlace) {
  StashFixture f;
  f.stash.openAt(100, 4, 5);
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(f.sent[0]->requestId, "stash-" + std::to_string(engine::FramePacing::kFixedEpochMicros) + "-1");
  EXPECT_EQ(f.sent[0]->floorId, 100);
  EXPECT_EQ(f.sent[0]->actorId, "");
  f.stash.depositGold(10);
  EXPECT_EQ(f.sent[1]->requestId, "stash-" + std::to_string(engine::FramePacing::kFixedEpochMicros) + "-2")
      << "the same microsecond still differs";
  EXPECT_TRUE(f.stash.isLoading);
}

// With no runtime set, loading must be off again after the call; otherwise the panel would wait
// for an answer that cannot come.
TEST(StashStateManagerTest, WithoutASinkTheRequestFailsVisibly) {
  StashStateManager stash;
  stash.openAt(1, 2, 3);
  EXPECT_FALSE(stash.isLoading);
  EXPECT_EQ(stash.error, "Not connected to server");
}

// Until openAt gives a place, requests have nowhere to refer to. They are ignored without an error
// or a notification, unlike a request that lacks a connection.
TEST(StashStateManagerTest, RequestsBeforeAnyPlaceAreDropped) {
  StashFixture f;
  f.stash.deposit(0, std::nullopt, 3);
  f.stash.withdrawGold(5);
  EXPECT_TRUE(f.sent.empty());
  EXPECT_EQ(f.notified, 0);
}

TEST(StashStateManagerTest, WithdrawAsksForTheAmountThatFits) {
  struct Case {
    const char* name;
    int64_t stackCount;
    std::vector<HeadlessInventoryEntry> bag;
    int64_t bagSize;
    std::optional<int64_t> asked;  // the dialog's maximum; none: not asked
    bool sent;
    std::optional<std::string> error;
  };
  HeadlessInventoryEntry carried;
  carried.itemClassId = kPotion;  // a health potion: the carry cap counts it
  carried.count = 97;
  // With 97 potions carried, 3 more reach the cap of 100, so the dialog's maximum is 3 and not the
  // stack's 5. A stack of one leaves nothing to choose and skips the dialog. With all 25 rows
  // taken, the withdrawal ends in an error before asking.
  const Case cases[] = {
      {"5 potions with 97 carried", 5, {carried}, 25, 3, true, std::nullopt},
      {"one unit goes without asking", 1, {carried}, 25, std::nullopt, true, std::nullopt},
      {"no room at all", 5, std::vector<HeadlessInventoryEntry>(25, carried), 25, std::nullopt, false,
       std::string("Inventory is full")},
  };
  for (const auto& c : cases) {
    StashFixture f;
    f.stash.openAt(100, 4, 5);
    f.stash.applyEvent(StashUpdatedEvent{});  // clears loading
    StashUpdatedEvent u;
    u.stash = stashWith({stashRow(kPotion, c.stackCount)});
    f.stash.applyEvent(u);
    std::optional<int64_t> askedMax;
    // Plays the amount dialog and accepts the maximum at once. `askedMax` stays empty when the
    // dialog is never reached, which is how the cases tell the two paths apart.
    f.stash.withdrawAmountResolver = [&](const HeadlessInventoryEntry&, int64_t max, std::optional<int64_t>) {
      askedMax = max;
      return engine::Future<std::optional<int64_t>>::value(max);
    };
    // Removes the request made by openAt, so whatever is found afterwards came from the
    // withdrawal.
    f.sent.clear();
    auto done = f.stash.withdrawFromUi(0, c.bag, std::nullopt, c.bagSize);
    f.ex.runUntilIdle();
    EXPECT_EQ(askedMax, c.asked) << c.name;
    EXPECT_EQ(!f.sent.empty(), c.sent) << c.name;
    EXPECT_EQ(f.stash.error, c.error) << c.name;
    if (c.asked && !f.sent.empty()) {
      EXPECT_EQ(intentAs<StashWithdrawIntent>(*f.sent.back())->count, c.asked) << c.name;
    }
  }
}

TEST(StashStateManagerTest, EventsSetSnapshotOrErrorAndTabsChangeQuietly) {
  StashFixture f;
  f.stash.openAt(100, 4, 5);
  StashUpdatedEvent u;
  u.stash = stashWith({stashRow(7101, 1)}, 2);
  f.stash.applyEvent(u);
  ASSERT_TRUE(f.stash.activeTab());
  EXPECT_TRUE(f.stash.entryForStashSlot(0));
  // Three ways to find nothing: below the range, just past the last slot of a 100-slot tab, and a
  // valid slot that is empty.
  for (int64_t bad : {-1, 100, 5}) EXPECT_FALSE(f.stash.entryForStashSlot(bad)) << bad;
  const int before = f.notified;
  f.stash.setActiveTabId(0);
  EXPECT_EQ(f.notified, before) << "the same tab does not notify";
  StashErrorEvent err;
  err.code = StashResultCode::inventoryFull;
  f.stash.applyEvent(err);
  EXPECT_EQ(f.stash.error, "inventoryFull");
  EXPECT_TRUE(f.stash.snapshot) << "an error keeps the snapshot";
  // The chosen tab outlives the stash: after closing there is no tab to show, but the id 1 is
  // kept.
  f.stash.setActiveTabId(1);
  f.stash.close();
  EXPECT_FALSE(f.stash.activeTab());
  EXPECT_EQ(f.stash.activeTabId(), 1);
}

TEST(StashRulesTest, ExpansionCostsAndLabels) {
  struct Case {
    int tabs;
    std::optional<int64_t> cost;
    const char* label;
  };
  // The cost depends on how many tabs are already owned. Six is the limit, so no cost is given and
  // the empty label is never compared.
  const Case cases[] = {{1, 50000, "Expand for 50k"}, {5, 5000000, "Expand for 5m"}, {6, std::nullopt, ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(nextStashExpansionCost(stashWith({}, c.tabs)), c.cost) << c.tabs;
    if (c.cost) {
      EXPECT_EQ(stashExpansionButtonLabel(*c.cost), c.label);
    }
  }
  // Labels shorten by thousands and millions: 1000000 becomes 1m, 1500 keeps its fraction as 1.5k,
  // and 999 is below the first step and stays whole.
  EXPECT_EQ(stashExpansionButtonLabel(1000000), "Expand for 1m");
  EXPECT_EQ(stashExpansionButtonLabel(999), "Expand for 999");
  EXPECT_EQ(stashExpansionButtonLabel(1500), "Expand for 1.5k");
}

}  // namespace equipment_manager_test
}  // namespace vorthune::items_test
