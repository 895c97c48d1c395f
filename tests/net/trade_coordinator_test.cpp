// A shard's trades end to end over memory stores: the invite, the opening,
// offers, the two confirmations and the commit into both stored sheets, with
// the races the coordinator has to get right.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <set>

#include "net/trade_coordinator.h"
#include "platform/runtime/executor.h"
#include "save/account_stash_store.h"
#include "save/character_sheet_store.h"
#include "save/trade_transaction_store.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/items/inventory_sync.h"
#include "sim/items/item_catalogue_fixture.h"
#include "sim/items/item_row.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/intents.h"

namespace vorthune {
namespace trade_coordinator_test {

constexpr int64_t kPotion = 1004, kSword = 8700, kFloor = 100;

// The sheet store the trades are written into, as in a co-op world.
struct SharedSheets : MemoryCharacterSheetStore {
  std::map<std::string, Sheet>& sheets() { return _sheets; }
  std::map<std::string, std::string>& owners() { return _owners; }
};

// The co-op world's trade store, noting the key of every commit it is asked for.
struct KeyedTrades : TradeTransactionStore {
  explicit KeyedTrades(CharacterSheetStore& sheets) : live(sheets) {}
  SheetTradeTransactionStore live;
  std::vector<std::string> keys;
  engine::Future<TradeCommitResult> commitTransaction(const Side& initiator, const Side& partner,
                                                      const std::string& transactionId) override {
    keys.push_back(transactionId);
    return live.commitTransaction(initiator, partner, transactionId);
  }
};

// It stands for the shard's players too.
struct TradeCoordinatorTest : items::test::ItemCatalogueTest, TradeParties {
  engine::VirtualExecutor ex;
  test::WorldFixture world;
  ActorLockTable locks;
  SharedSheets sheetStore;
  MemoryAccountStashStore stashes;
  KeyedTrades store{sheetStore};
  int64_t nowUs = 1'800'000'000'000'000;
  std::map<std::string, bool> connected{{"a", true}, {"b", true}};
  std::set<std::string> withoutToken;
  std::function<void()> duringCheckpoint;
  std::unique_ptr<TradeCoordinator> trades;

  void SetUp() override {
    ItemCatalogueTest::SetUp();
    world.floor(kFloor, 40);
    world.add("a", kFloor, 10, 10, HeadlessActorOptions{.accountId = "acc-a"});
    world.add("b", kFloor, 11, 10, HeadlessActorOptions{.accountId = "acc-b"});
    for (const char* id : {"a", "b"}) {
      sheetStore.owners()["chr-" + std::string(id)] = "acc-" + std::string(id);
      actor(id).gold = 100;
    }
    trades = std::make_unique<TradeCoordinator>(locks, *world.w, sheetStore, stashes, store, *this,
                                                [this] { return nowUs; });
  }
  std::optional<TradeParticipant> participant(const std::string& id) const override {
    const auto it = connected.find(id);
    if (it == connected.end()) return std::nullopt;
    return TradeParticipant{"acc-" + id, "chr-" + id, it->second};
  }
  std::optional<std::string> sessionToken(const std::string& characterId) const override {
    if (withoutToken.contains(characterId)) return std::nullopt;
    return "tok";
  }
  // The live actor written into its stored sheet, one revision on.
  engine::Future<bool> checkpoint(const std::string& id) override {
    if (duringCheckpoint) std::exchange(duringCheckpoint, nullptr)();
    boost::json::object& sheet = sheetStore.sheets()["chr-" + id];
    if (const HeadlessActor* a = world.w->actorState(id)) {
      sheet["inventory"] = items::inventoryToSheet(a->inventory);
      sheet["gold"] = a->gold;
    }
    items::bumpSheetRevision(sheet);
    return engine::Future<bool>::value(true);
  }
  HeadlessActor& actor(const std::string& id) { return world.actor(id); }

  template <class I>
  std::vector<SimEventPtr> send(const std::string& who, I intent, const std::string& requestId = "r") {
    intent.actorId = who;
    intent.requestId = requestId;
    auto f = trades->handle("acc-" + who, who, std::make_shared<I>(std::move(intent)));
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.isReady() ? f.get() : std::vector<SimEventPtr>{};
  }
  void open() {
    RequestTradeIntent r;
    r.targetActorId = "b";
    ASSERT_EQ(send("a", r).size(), 1u);
    ASSERT_EQ(send("b", AcceptTradeIntent{}).size(), 4u);
  }
  std::vector<SimEventPtr> offer(const std::string& who, const HeadlessInventoryEntry& row, int64_t quantity) {
    UpdateTradeOfferIntent u;
    u.expectedRevision = trades->authority().sessionFor(who)->offerRevision;
    u.items = {TradeOfferLine{.itemInstanceId = *row.itemInstanceId, .quantity = quantity}};
    return send(who, u);
  }
  static SimIntentPtr confirmOf(const std::string& who, const std::string& requestId) {
    ConfirmTradeIntent c;
    c.actorId = who;
    c.requestId = requestId;
    return std::make_shared<ConfirmTradeIntent>(std::move(c));
  }
  static std::optional<TradeResultCode> errorOf(const std::vector<SimEventPtr>& events) {
    auto e = events.size() == 1 ? eventAs<TradeErrorEvent>(events[0]) : nullptr;
    return e ? std::optional(e->code) : std::nullopt;
  }
  int64_t units(const std::string& id, int64_t classId) {
    int64_t n = 0;
    for (const auto& e : actor(id).inventory)
      if (e.itemClassId == classId) n += e.count;
    return n;
  }
};

TEST_F(TradeCoordinatorTest, TwoConfirmationsCommitOnceAndARepeatReplays) {
  actor("a").inventory = {HeadlessInventoryEntry::instantiate(kPotion, {.count = 10})};
  open();
  ASSERT_EQ(offer("a", actor("a").inventory[0], 3).size(), 2u);

  // Both at once: the first answers the updates, the second commits.
  auto first = trades->handle("acc-a", "a", confirmOf("a", "ca"));
  auto second = trades->handle("acc-b", "b", confirmOf("b", "cb"));
  ex.runUntilIdle();
  ASSERT_TRUE(first.isReady() && second.isReady());
  ASSERT_EQ(first.get().size(), 2u);
  EXPECT_TRUE(eventAs<TradeUpdatedEvent>(first.get()[0]));
  const auto done = second.get();
  ASSERT_EQ(done.size(), 2u);
  ASSERT_TRUE(eventAs<TradeCompletedEvent>(done[0]));
  EXPECT_EQ(units("a", kPotion), 7);
  EXPECT_EQ(units("b", kPotion), 3);
  EXPECT_FALSE(trades->authority().sessionFor("a"));
  const boost::json::object stored = sheetStore.sheets()["chr-b"];

  // The same confirmation again: the same events, nothing moves.
  const auto again = send("b", ConfirmTradeIntent{}, "cb");
  ASSERT_EQ(again.size(), done.size());
  for (size_t i = 0; i < done.size(); ++i) EXPECT_EQ(*again[i], *done[i]);
  EXPECT_EQ(units("b", kPotion), 3);
  EXPECT_EQ(sheetStore.sheets()["chr-b"], stored);

  // Another account sending b's request id gets its own answer, and so does
  // b's account's other character; b's replay still answers b.
  EXPECT_EQ(errorOf(send("a", ConfirmTradeIntent{}, "cb")), TradeResultCode::notInTrade);
  world.add("b2", kFloor, 12, 10, HeadlessActorOptions{.accountId = "acc-b"});
  auto other = trades->handle("acc-b", "b2", confirmOf("b2", "cb"));
  ex.runUntilIdle();
  ASSERT_TRUE(other.isReady());
  EXPECT_EQ(errorOf(other.get()), TradeResultCode::notInTrade);
  const auto replay = send("b", ConfirmTradeIntent{}, "cb");
  ASSERT_EQ(replay.size(), done.size());
  for (size_t i = 0; i < done.size(); ++i) EXPECT_EQ(*replay[i], *done[i]);
}

// The commit's key is the server's (trade, session, revision), never the
// request id a player sends: b confirming a later trade of the same pair
// with the id a's committing confirmation carried commits that trade, and
// a's own resend is still answered with a's first outcome.
TEST_F(TradeCoordinatorTest, APartnerSendingTheOthersRequestIdCommitsItsOwnTrade) {
  actor("a").inventory = {HeadlessInventoryEntry::instantiate(kPotion, {.count = 10})};
  open();
  ASSERT_EQ(offer("a", actor("a").inventory[0], 3).size(), 2u);
  ASSERT_EQ(send("b", ConfirmTradeIntent{}, "b-1").size(), 2u);
  const auto firstDone = send("a", ConfirmTradeIntent{}, "a-1");
  ASSERT_EQ(firstDone.size(), 2u);
  ASSERT_TRUE(eventAs<TradeCompletedEvent>(firstDone[0]));
  ASSERT_EQ(units("b", kPotion), 3);

  // The same pair again: the trade id repeats, the session does not.
  open();
  ASSERT_EQ(offer("a", actor("a").inventory[0], 2).size(), 2u);
  ASSERT_EQ(send("a", ConfirmTradeIntent{}, "a-2").size(), 2u);
  const auto secondDone = send("b", ConfirmTradeIntent{}, "a-1");
  ASSERT_EQ(secondDone.size(), 2u);
  const auto completed = eventAs<TradeCompletedEvent>(secondDone[1]);
  ASSERT_TRUE(completed) << "b's confirmation was answered with another's outcome";
  EXPECT_EQ(completed->actorId, "b");
  EXPECT_EQ(units("a", kPotion), 5) << "the second trade moved its own potions";
  EXPECT_EQ(units("b", kPotion), 5);
  ASSERT_EQ(store.keys.size(), 2u);
  EXPECT_NE(store.keys[0], store.keys[1]) << "two transactions, neither taken for the other";
  for (const std::string& key : store.keys) EXPECT_EQ(key.find("a-1"), std::string::npos) << key;

  // b's resend replays b's outcome; a's resend still answers a's first one.
  const auto bAgain = send("b", ConfirmTradeIntent{}, "a-1");
  ASSERT_EQ(bAgain.size(), secondDone.size());
  for (size_t i = 0; i < bAgain.size(); ++i) EXPECT_EQ(*bAgain[i], *secondDone[i]);
  const auto aAgain = send("a", ConfirmTradeIntent{}, "a-1");
  ASSERT_EQ(aAgain.size(), firstDone.size());
  for (size_t i = 0; i < aAgain.size(); ++i) EXPECT_EQ(*aAgain[i], *firstDone[i]);
  EXPECT_EQ(units("a", kPotion), 5);
  EXPECT_EQ(units("b", kPotion), 5);
}

TEST_F(TradeCoordinatorTest, AnOfferChangedDuringTheLoadsIsNotCommitted) {
  actor("a").inventory = {HeadlessInventoryEntry::instantiate(kPotion, {.count = 10}),
                          HeadlessInventoryEntry::instantiate(kSword, {})};
  open();
  offer("a", actor("a").inventory[0], 3);
  send("a", ConfirmTradeIntent{}, "ca");
  // While b's confirmation saves the sheets, a offers the sword instead.
  duringCheckpoint = [this] { offer("a", actor("a").inventory[1], 1); };
  auto f = trades->handle("acc-b", "b", confirmOf("b", "cb"));
  ex.runUntilIdle();
  ASSERT_TRUE(f.isReady());
  const auto answer = f.get();
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_TRUE(eventAs<TradeUpdatedEvent>(answer[0]));
  EXPECT_EQ(units("b", kPotion), 0);
  EXPECT_EQ(units("b", kSword), 0);
  EXPECT_TRUE(trades->authority().sessionFor("a"));
}

TEST_F(TradeCoordinatorTest, APartnerLeavingMidCommitSendsNothingAndTheCommitGoesOn) {
  actor("a").inventory = {HeadlessInventoryEntry::instantiate(kSword, {})};
  const std::string sword = *actor("a").inventory[0].itemInstanceId;
  open();
  offer("a", actor("a").inventory[0], 1);
  send("b", ConfirmTradeIntent{}, "cb");
  std::vector<SimEventPtr> leaving;
  duringCheckpoint = [&] { leaving = trades->cancelForDisconnected("b"); };
  const auto done = send("a", ConfirmTradeIntent{}, "ca");
  EXPECT_TRUE(leaving.empty());
  ASSERT_EQ(done.size(), 2u);
  EXPECT_TRUE(eventAs<TradeCompletedEvent>(done[0]));
  ASSERT_EQ(actor("b").inventory.size(), 1u);
  EXPECT_EQ(actor("b").inventory[0].itemInstanceId, sword);
  EXPECT_TRUE(actor("a").inventory.empty());

  // Outside a commit, the one who stays is told.
  open();
  const auto told = trades->cancelForDisconnected("b");
  ASSERT_EQ(told.size(), 1u);
  auto c = eventAs<TradeCancelledEvent>(told[0]);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->actorId, "a");
  EXPECT_EQ(c->reason, "partner_disconnected");
}

TEST_F(TradeCoordinatorTest, StoreRefusalsLeaveSheetsAndActorsAsTheyWere) {
  actor("a").inventory = {HeadlessInventoryEntry::instantiate(kPotion, {.count = 1})};
  actor("b").inventory = {HeadlessInventoryEntry::instantiate(kPotion, {.count = 100})};
  open();
  offer("a", actor("a").inventory[0], 1);
  send("a", ConfirmTradeIntent{}, "ca");
  const auto capped = send("b", ConfirmTradeIntent{}, "cb");
  ASSERT_EQ(errorOf(capped), TradeResultCode::mergeFailed);
  EXPECT_EQ(eventAs<TradeErrorEvent>(capped[0])->message, "partner potion cap");
  EXPECT_EQ(units("a", kPotion), 1);
  EXPECT_EQ(units("b", kPotion), 100);
  // Refusals are not remembered: the same id runs again.
  EXPECT_EQ(errorOf(send("b", ConfirmTradeIntent{}, "cb")), TradeResultCode::mergeFailed);

  // A sheet owned by another account: refused, nothing stored.
  sheetStore.owners()["chr-b"] = "acc-x";
  const auto mismatch = send("b", ConfirmTradeIntent{}, "cb2");
  ASSERT_EQ(errorOf(mismatch), TradeResultCode::mergeFailed);
  EXPECT_EQ(eventAs<TradeErrorEvent>(mismatch[0])->message, "character account mismatch");
  // A character whose connection has no session token: no message.
  sheetStore.owners()["chr-b"] = "acc-b";
  withoutToken.insert("chr-b");
  const auto tokenless = send("b", ConfirmTradeIntent{}, "cb3");
  ASSERT_EQ(errorOf(tokenless), TradeResultCode::mergeFailed);
  EXPECT_FALSE(eventAs<TradeErrorEvent>(tokenless[0])->message);
  EXPECT_EQ(units("a", kPotion), 1);
  // A cancel arriving during a commit would report a trade that completes.
  trades->authority().beginTradeCommit(trades->authority().sessionFor("a")->tradeId);
  EXPECT_EQ(errorOf(send("a", CancelTradeIntent{})), TradeResultCode::notAvailable);
}

}  // namespace trade_coordinator_test
}  // namespace vorthune
