// The shard's stash requests against the account stash store: in line per
// account and under the actor lock, committed once, replies replayed per
// character, and the live world changed only by what the commit stored.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "net/scripted_stash_store.h"
#include "net/stash_coordinator.h"
#include "platform/runtime/executor.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/items/item_catalogue_fixture.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/intents.h"

namespace vorthune {
namespace stash_coordinator_test {

using test::ScriptedStore;
constexpr int64_t kSword = 8700, kPotion = 1004, kFloor = 100;

struct StashCoordinatorTest : items::test::ItemCatalogueTest {
  engine::VirtualExecutor ex;
  test::WorldFixture world;
  ActorLockTable locks;
  ScriptedStore store;
  int64_t now = 1'800'000'000'000;
  // The stash stands at (51, 50); the characters one tile west of it.
  StashCoordinator stash{locks, *world.w, store,
                         [](int64_t f, int64_t x, int64_t y) -> int64_t {
                           return f == kFloor && x == 51 && y == 50 ? StashAuthority::kStashGid : 0;
                         },
                         [this] { return now; }};

  void SetUp() override {
    ItemCatalogueTest::SetUp();
    world.floor(kFloor, 130);
    world.add("a", kFloor, 50, 50, HeadlessActorOptions{.accountId = "acc"});
    world.add("b", kFloor, 50, 50, HeadlessActorOptions{.accountId = "acc"});
    for (const char* id : {"a", "b"}) {
      actor(id).gold = 1000;
      actor(id).inventory = {HeadlessInventoryEntry::instantiate(kPotion, {.count = 5}),
                             HeadlessInventoryEntry::instantiate(kSword, {})};
    }
  }
  HeadlessActor& actor(const std::string& id = "a") { return world.actor(id); }

  template <class I>
  SimIntentPtr at(I intent, const std::string& requestId, const std::string& actorId = "a") {
    intent.actorId = actorId;
    intent.floorId = kFloor;
    intent.tileX = 51;
    intent.tileY = 50;
    intent.requestId = requestId;
    return std::make_shared<I>(std::move(intent));
  }
  SimIntentPtr deposit(const std::string& requestId, int64_t row = 0, int64_t slot = 0,
                       const std::string& actorId = "a") {
    StashDepositIntent d;
    d.inventoryIndex = row;
    d.tabId = 0;
    d.stashSlot = slot;
    return at(d, requestId, actorId);
  }
  SimIntentPtr goldDeposit(const std::string& requestId, int64_t amount) {
    StashGoldDepositIntent g;
    g.amount = amount;
    return at(g, requestId);
  }
  std::vector<SimEventPtr> run(const SimIntentPtr& intent, const std::string& actorId = "a",
                               const std::string& character = "c1") {
    auto f = stash.handle("acc", actorId, character, intent);
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.isReady() ? f.get() : std::vector<SimEventPtr>{};
  }
  static std::optional<StashResultCode> errorOf(const std::vector<SimEventPtr>& events) {
    if (events.size() != 1) return std::nullopt;
    auto e = eventAs<StashErrorEvent>(events[0]);
    return e ? std::optional(e->code) : std::nullopt;
  }
  static std::string messageOf(const std::vector<SimEventPtr>& events) {
    auto e = events.size() == 1 ? eventAs<StashErrorEvent>(events[0]) : nullptr;
    return e && e->message ? *e->message : "";
  }
  // Units of a class in the stored stash.
  int64_t stored(int64_t classId) {
    int64_t n = 0;
    const AccountStashSnapshot s = store.inner.load("acc").get();
    for (const auto& tab : s.object.object().at("tabs").as_array())
      for (const auto& slot : tab.as_object().at("slots").as_array())
        if (auto e = HeadlessInventoryEntry::fromWire(&slot); e && e->itemClassId == classId) n += e->count;
    return n;
  }
  int64_t carried(int64_t classId, const std::string& id = "a") {
    int64_t n = 0;
    for (const auto& e : actor(id).inventory)
      if (e.itemClassId == classId) n += e.count;
    return n;
  }
};

TEST_F(StashCoordinatorTest, ADepositCommitsOnceAndItsRepeatAnswersTheSame) {
  const auto first = run(deposit("dep-1"));
  ASSERT_EQ(first.size(), 2u);
  auto updated = eventAs<StashUpdatedEvent>(first[0]);
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->code, StashResultCode::ok);
  EXPECT_FALSE(updated->gold);  // an item move carries no gold
  EXPECT_EQ(updated->inventory.size(), 1u);
  EXPECT_TRUE(eventAs<EquipmentChangedEvent>(first[1]));
  EXPECT_EQ(stored(kPotion), 5);
  EXPECT_EQ(carried(kPotion), 0);
  EXPECT_EQ(stash_fields::version(store.inner.load("acc").get()), 2);

  const int commits = store.commits;
  const auto again = run(deposit("dep-1"));
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(*again[i], *first[i]);
  EXPECT_EQ(store.commits, commits);
  EXPECT_EQ(stored(kPotion), 5);

  // Forgotten after 600 s, the request runs again and the store's replay
  // keeps it from moving anything twice (here onto the potions looted since).
  now += AccountPurchaseChain::kRememberMs + 1;
  actor().inventory.push_back(HeadlessInventoryEntry::instantiate(kPotion, {.count = 2}));
  const auto late = run(deposit("dep-1", 1, 0));
  ASSERT_FALSE(late.empty());
  EXPECT_TRUE(eventAs<StashUpdatedEvent>(late[0]));
  EXPECT_EQ(stored(kPotion), 5);
  EXPECT_EQ(carried(kPotion), 2);
}

TEST_F(StashCoordinatorTest, GoldMovesAnswerOneEventWithTheNewGold) {
  const auto events = run(goldDeposit("g-1", 400));
  ASSERT_EQ(events.size(), 1u);
  auto updated = eventAs<StashUpdatedEvent>(events[0]);
  ASSERT_TRUE(updated);
  EXPECT_EQ(updated->gold, 600);
  EXPECT_EQ(actor().gold, 600);
  EXPECT_EQ(stash_fields::gold(store.inner.load("acc").get()), 400);
}

TEST_F(StashCoordinatorTest, RefusalsAndOpeningAreNeitherCommittedNorRemembered) {
  // Another actor's intent, or a blank id: refused before anything waits.
  EXPECT_EQ(errorOf(run(deposit("x", 0, 0, "b"))), StashResultCode::invalidItem);
  EXPECT_EQ(errorOf(run(deposit("   "))), StashResultCode::invalidItem);
  EXPECT_EQ(errorOf(run(deposit(std::string(StashCoordinator::kUndoPrefix) + "x"))), StashResultCode::invalidItem);
  EXPECT_EQ(store.loads, 0);

  // A refusal of the rules is not remembered: once the gold is there, the
  // same id goes through.
  EXPECT_EQ(errorOf(run(goldDeposit("g-1", 5000))), StashResultCode::insufficientGold);
  actor().gold = 6000;
  const auto ok = run(goldDeposit("g-1", 5000));
  ASSERT_EQ(ok.size(), 1u);
  EXPECT_TRUE(eventAs<StashUpdatedEvent>(ok[0]));

  const int commits = store.commits;
  OpenStashIntent open;
  EXPECT_TRUE(eventAs<StashUpdatedEvent>(run(at(open, "o-1")).at(0)));
  EXPECT_TRUE(eventAs<StashUpdatedEvent>(run(at(open, "o-1")).at(0)));
  EXPECT_EQ(store.loads, 4);  // two gold requests, two opens
  EXPECT_EQ(store.commits, commits);
}

TEST_F(StashCoordinatorTest, StoreFailuresLeaveTheCharacterAsItWas) {
  const auto bag = actor().inventory;
  store.commitFailures = {409, 500};
  EXPECT_EQ(errorOf(run(deposit("d-1"))), StashResultCode::mergeFailed);
  EXPECT_EQ(actor().inventory, bag);
  const auto failed = run(deposit("d-2"));
  EXPECT_EQ(errorOf(failed), StashResultCode::invalidItem);
  EXPECT_EQ(messageOf(failed), "disk full");
  EXPECT_EQ(actor().inventory, bag);
  EXPECT_EQ(stored(kPotion), 0);
}

// The stored stash is read by type: a negative gold reads as none, a number
// field holding text makes the stash unreadable, and then no request
// changes it or the character.
TEST_F(StashCoordinatorTest, AStoredStashReadsItsNumbersByType) {
  auto stored = [&](const char* text) {
    const boost::json::value v = boost::json::parse(text);
    (void)store.inner.replaceSnapshot("acc", *AccountStashSnapshot::fromWire(&v));
  };
  stored(R"({"version": 3, "gold": -5, "tabs": [{"tabId": 0, "slots": []}]})");
  const auto events = run(goldDeposit("g-1", 100));
  ASSERT_EQ(events.size(), 1u);
  ASSERT_TRUE(eventAs<StashUpdatedEvent>(events[0]));
  EXPECT_EQ(stash_fields::gold(store.inner.load("acc").get()), 100) << "-5 read as 0";

  const std::vector<const char*> unreadable = {
      R"({"version": 3, "gold": "many", "tabs": [{"tabId": 0}]})",
      R"({"version": "3", "tabs": [{"tabId": 0}]})",
      R"({"version": 3, "tabs": [{"tabId": 0, "width": "wide"}]})",
  };
  for (const char* text : unreadable) {
    stored(text);
    const AccountStashSnapshot before = store.inner.load("acc").get();
    const auto bag = actor().inventory;
    EXPECT_EQ(errorOf(run(deposit(std::string("d-") + text))), StashResultCode::invalidItem) << text;
    EXPECT_EQ(errorOf(run(goldDeposit(std::string("g-") + text, 10))), StashResultCode::invalidItem) << text;
    EXPECT_EQ(store.inner.load("acc").get(), before) << "the stash stays as stored: " << text;
    EXPECT_EQ(actor().inventory, bag);
    EXPECT_EQ(actor().gold, 900);
  }
}

TEST_F(StashCoordinatorTest, AnotherCharacterSendingTheSameIdGetsItsOwnAnswer) {
  const auto mine = run(deposit("same"), "a", "c1");
  ASSERT_EQ(mine.size(), 2u);
  const auto theirs = run(deposit("same", 0, 1, "b"), "b", "c2");
  EXPECT_EQ(errorOf(theirs), StashResultCode::invalidItem);
  EXPECT_EQ(messageOf(theirs), "request replay across characters");
  EXPECT_EQ(carried(kPotion, "b"), 5);
  EXPECT_EQ(stored(kPotion), 5);
  // Another player's account: its own deposit into its own stash.
  world.add("z", kFloor, 50, 50, HeadlessActorOptions{.accountId = "acc-z"});
  actor("z").inventory = {HeadlessInventoryEntry::instantiate(kPotion, {.count = 2})};
  auto other = stash.handle("acc-z", "z", "cz", deposit("same", 0, 0, "z"));
  ex.runUntilIdle();
  ASSERT_TRUE(other.isReady());
  ASSERT_EQ(other.get().size(), 2u);
  EXPECT_TRUE(eventAs<StashUpdatedEvent>(other.get()[0]));
  EXPECT_EQ(carried(kPotion, "z"), 0);
  EXPECT_EQ(stored(kPotion), 5) << "a's stash is untouched";
  const auto replay = run(deposit("same"), "a", "c1");
  ASSERT_EQ(replay.size(), mine.size());
  EXPECT_EQ(*replay[0], *mine[0]);
}

TEST_F(StashCoordinatorTest, RequestsOfOneAccountRunInArrivalOrder) {
  auto first = stash.handle("acc", "a", "c1", deposit("d-1", 0, 0));
  auto second = stash.handle("acc", "a", "c1", deposit("d-2", 0, 1));  // then the sword is row 0
  ex.runUntilIdle();
  ASSERT_TRUE(first.isReady() && second.isReady());
  EXPECT_EQ(first.get().size(), 2u);
  EXPECT_EQ(second.get().size(), 2u);
  EXPECT_EQ(stored(kPotion), 5);
  EXPECT_EQ(stored(kSword), 1);
  EXPECT_TRUE(actor().inventory.empty());
  EXPECT_EQ(stash_fields::version(store.inner.load("acc").get()), 3);
}

TEST_F(StashCoordinatorTest, WhatTheWorldDoesDuringTheCommitIsKept) {
  // A pick-up while the deposit commits: the new row stays in the bag.
  store.duringCommit = [this] {
    actor().inventory.push_back(HeadlessInventoryEntry::instantiate(kSword, {.enhanceLevel = 3}));
  };
  ASSERT_EQ(run(deposit("d-1")).size(), 2u);
  EXPECT_EQ(stored(kPotion), 5);
  EXPECT_EQ(carried(kPotion), 0);
  ASSERT_EQ(actor().inventory.size(), 2u);
  EXPECT_EQ(actor().inventory[1].enhanceLevel, 3);

  // The deposited row used up meanwhile: the stash is put back as it was,
  // so the units exist nowhere twice.
  actor().inventory.insert(actor().inventory.begin(), HeadlessInventoryEntry::instantiate(kPotion, {.count = 4}));
  store.duringCommit = [this] { actor().inventory.erase(actor().inventory.begin()); };
  EXPECT_EQ(errorOf(run(deposit("d-2"))), StashResultCode::mergeFailed);
  EXPECT_EQ(stored(kPotion), 5);
  EXPECT_EQ(carried(kPotion), 0);

  // Gold spent meanwhile: the deposit is decided again over the live gold.
  store.duringCommit = [this] { actor().gold -= 100; };
  ASSERT_EQ(run(goldDeposit("g-1", 500)).size(), 1u);
  EXPECT_EQ(actor().gold, 400);
  EXPECT_EQ(stash_fields::gold(store.inner.load("acc").get()), 500);
}

}  // namespace stash_coordinator_test
}  // namespace vorthune
