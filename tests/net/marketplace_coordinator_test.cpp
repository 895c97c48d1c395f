// The shard's auction house requests against the shared market store: racing
// fills, resent ids, refused requests that expired offers, and the store's
// all-or-nothing commits over the market, the stash and the sheet.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "net/marketplace_coordinator.h"
#include "platform/runtime/executor.h"
#include "save/account_stash_store.h"
#include "save/character_sheet_store.h"
#include "save/marketplace_store.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/items/inventory_sync.h"
#include "sim/items/item_catalogue_fixture.h"
#include "sim/items/item_row.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/intents.h"
#include "sim/shops/marketplace_authority.h"

namespace vorthune {
namespace marketplace_coordinator_test {

namespace bj = boost::json;
using SimEvents = std::vector<SimEventPtr>;
// Each listing in these tests sells kPotion, and kHeights is the floor that both shards open and
// put their characters on.
constexpr int64_t kPotion = 1004, kHeights = 101;

// Sheet loads wait while `hold` is set, so two shards' requests interleave.
class HeldSheetStore final : public MemoryCharacterSheetStore {
 public:
  // Both switches are read at the moment of a load. With both set a load fails, because failLoads
  // is looked at first; a load that is already waiting is not touched by setting failLoads later.
  bool hold = false;
  bool failLoads = false;
  engine::Future<std::optional<Sheet>> load(const std::string& accountId, const std::string& characterId,
                                            const std::string&) override {
    if (failLoads) return engine::Future<std::optional<Sheet>>::error(
        std::make_exception_ptr(SheetStoreException("account service down", 503)));
    if (!hold) return loadAsService(accountId, characterId);
    // The list keeps a copy of the completer while the caller gets the future of this one, so
    // release() relies on the copies sharing one state.
    engine::Completer<std::optional<Sheet>> c;
    _held.push_back({c, accountId, characterId});
    return c.future();
  }
  // Answers the waiting loads in the order they came in, each with the sheet as it is stored now,
  // not as it was when the load was asked for. The flag is cleared and the list moved out first,
  // so a load started by a completion is answered at once and cannot grow the list being walked.
  void release() {
    hold = false;
    auto held = std::move(_held);
    for (auto& h : held) h.c.complete(loadNow(h.accountId, h.characterId));
  }
  // Overwrites the whole sheet and its owner without a revision check, so a test can also set a
  // revision back.
  void put(const std::string& accountId, const std::string& characterId, Sheet sheet) {
    _sheets[characterId] = std::move(sheet);
    _owners[characterId] = accountId;
  }
  std::optional<Sheet> stored(const std::string& characterId) const {
    auto it = _sheets.find(characterId);
    return it == _sheets.end() ? std::nullopt : std::optional(it->second);
  }

 private:
  struct Held {
    engine::Completer<std::optional<Sheet>> c;
    std::string accountId, characterId;
  };
  std::vector<Held> _held;
};

// What one game server holds for itself. The locks are per shard and so cannot order requests of
// two shards; between those only the checks of the shared store's commit decide. The market comes
// last so that it is destroyed before the world and the locks it was built from.
struct Shard {
  test::WorldFixture world;
  ActorLockTable locks;
  std::unique_ptr<MarketplaceCoordinator> market;
};

struct MarketCoordinatorTest : items::test::ItemCatalogueTest {
  engine::VirtualExecutor ex;
  // Both coordinators read this clock through the lambda given in SetUp, so advancing it moves
  // time for both shards at once.
  int64_t nowMs = 1'800'000'000'000;
  HeldSheetStore sheets;
  MemoryAccountStashStore stashes;
  // Built over the two stores above and therefore declared after them. A commit here can change
  // the market, a stash and a sheet together.
  MemoryMarketplaceStore store{sheets, stashes};
  Shard one, two;
  int requests = 0;
  // What the checkpoint callback in send() answers. It is read when the coordinator calls back,
  // not when the request is sent.
  bool checkpointOk = true;

  void SetUp() override {
    ItemCatalogueTest::SetUp();
    for (Shard* s : {&one, &two}) {
      s->world.floor(kHeights, 120);
      NpcAuthority::ensureCatalogRegistered(*s->world.w);
      s->market = std::make_unique<MarketplaceCoordinator>(s->locks, *s->world.w, store, sheets, stashes,
                                                           [this] { return nowMs; });
    }
    // The seller and one buyer share a shard and the other buyer sits on the second, so x against
    // y is a race across shards. A listing of ten at 40 costs 400, which either buyer can pay.
    join(one, "s", 500);
    join(one, "x", 1000);
    join(two, "y", 1000);
  }
  // A character at the Auctioneer whose stored sheet holds its bag.
  void join(Shard& shard, const std::string& id, int64_t gold,
            std::vector<HeadlessInventoryEntry> bag = {}) {
    HeadlessActor& a = shard.world.add(id, kHeights, 101, 100, HeadlessActorOptions{.accountId = "acc-" + id});
    a.npcAccessRemaining.set("auctioneer", 1e9);
    a.gold = gold;
    a.inventory = bag;
    // The live actor and the stored sheet start out equal, at revision 1. Tests count from there:
    // 2 means one commit went through, and still 1 means none did.
    bj::object sheet{{"gold", gold}, {"sheetRevision", 1}};
    sheet["inventory"] = items::inventoryToSheet(bag);
    sheets.put("acc-" + id, "chr-" + id, sheet);
  }
  static Shard& shardOf(Shard& one, Shard& two, const std::string& id) { return id == "y" ? two : one; }
  HeadlessActor& actor(const std::string& id) { return shardOf(one, two, id).world.actor(id); }

  // Starts a request without running the executor, so several can be under way together. Account
  // and character ids are derived from the actor's id: "x" belongs to "acc-x" and "chr-x".
  engine::Future<SimEvents> send(const std::string& id, SimIntentPtr intent, const std::string& account = "") {
    Shard& s = shardOf(one, two, id);
    return s.market->handle(account.empty() ? "acc-" + id : account, id, "chr-" + id, intent,
                            [this] { return engine::Future<bool>::value(checkpointOk); }, "token-" + id);
  }
  // Sends one request and runs it to its end. A request that never finishes gives an empty list,
  // which refusal() reads as "not refused", so the readiness check here is what reports it.
  SimEvents run(const std::string& id, SimIntentPtr intent) {
    auto f = send(id, std::move(intent));
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f.isReady() ? f.get() : SimEvents{};
  }
  template <class I>
  std::shared_ptr<I> intent(const std::string& who, std::string requestId = "") {
    auto i = std::make_shared<I>();
    i->actorId = who;
    // The counter is shared by both shards, so generated ids (mkt-1, mkt-2 and on) do not repeat
    // within a test. Only a test that passes its own id can cause a replay.
    i->requestId = requestId.empty() ? "mkt-" + std::to_string(++requests) : requestId;
    return i;
  }
  std::shared_ptr<CreateMarketplaceSellOfferIntent> listing(const std::string& who, int64_t quantity, int64_t price) {
    auto i = intent<CreateMarketplaceSellOfferIntent>(who);
    i->itemClassId = kPotion;
    i->quantity = quantity;
    i->unitPriceGold = price;
    return i;
  }
  std::shared_ptr<FillMarketplaceOfferIntent> filling(const std::string& who, const std::string& offer,
                                                      int64_t quantity, std::string requestId = "") {
    auto i = intent<FillMarketplaceOfferIntent>(who, std::move(requestId));
    i->offerId = offer;
    i->quantity = quantity;
    return i;
  }
  // Gives the reason of the first rejection, or "" when there is none. An empty answer also gives
  // "", so tests that need more than "not refused" look at the stores as well.
  static std::string refusal(const SimEvents& out) {
    for (const SimEventPtr& e : out)
      if (auto r = eventAs<MarketplaceRejectedEvent>(e)) return r->reason;
    return "";
  }
  std::string onlyOffer() const {
    // The loop keeps the last key it meets. With one offer that is its id, with none it is "", and
    // with several it depends on the container's order, so a caller with more than one offer has
    // to check which it got.
    std::string id;
    for (const auto& [k, o] : store.stored().offers) id = k;
    return id;
  }
  // Puts ten potions into the seller's stored sheet only, not into the live actor's bag, and lists
  // them at 40 each. A second call sets the sheet back to revision 1 with ten new potions, so it
  // can list again.
  std::string listTenPotions() {
    sheets.put("acc-s", "chr-s",
               bj::object{{"gold", 500},
                          {"sheetRevision", 1},
                          {"inventory", items::inventoryToSheet({HeadlessInventoryEntry::instantiate(kPotion, {.count = 10})})}});
    EXPECT_EQ(refusal(run("s", listing("s", 10, 40))), "");
    return onlyOffer();
  }
};

TEST_F(MarketCoordinatorTest, AListingMovesTheBagFromTheSheetIntoEscrow) {
  const std::string offer = listTenPotions();
  EXPECT_TRUE(actor("s").inventory.empty()) << "the bag came from the sheet";
  const auto sheet = sheets.stored("chr-s");
  ASSERT_TRUE(sheet);
  // One commit on top of the starting revision 1.
  EXPECT_EQ(sheet->at("sheetRevision").as_int64(), 2);
  EXPECT_TRUE(sheet->at("inventory").as_array().empty());
  const MarketplaceOffer& o = *store.stored().offers.find(offer);
  // An offer belongs to the character and account ids, not to the actor id "s" that the intent
  // carried.
  EXPECT_EQ(o.ownerId, "chr-s");
  EXPECT_EQ(o.ownerAccountId, "acc-s");
  EXPECT_EQ(o.escrowItems.at(0).count, 10);
}

TEST_F(MarketCoordinatorTest, TwoShardsFillingOneOfferGetOneFillAndOneConflict) {
  const std::string offer = listTenPotions();
  // Set only after the listing, which needs a sheet load of its own to finish.
  sheets.hold = true;
  auto first = send("x", filling("x", offer, 3));
  auto second = send("y", filling("y", offer, 3));
  ex.runUntilIdle();
  ASSERT_FALSE(first.isReady()) << "both wait on their sheets, both loaded the market at 10";
  // The load of x is answered first, so its commit finds the expected 10 and leaves 7. The commit
  // of y still expects 10 and is turned down.
  sheets.release();
  ex.runUntilIdle();
  ASSERT_TRUE(first.isReady() && second.isReady());
  EXPECT_EQ(refusal(first.get()), "");
  EXPECT_EQ(refusal(second.get()), "account_state_conflict");
  EXPECT_EQ(store.stored().offers.find(offer)->remainingQuantity, 7);
  // Three potions at 40 each.
  EXPECT_EQ(actor("x").gold, 1000 - 120);
  EXPECT_EQ(actor("y").gold, 1000) << "the loser's gold is as before";
  EXPECT_TRUE(actor("y").inventory.empty());
  EXPECT_EQ(sheets.stored("chr-y")->at("sheetRevision").as_int64(), 1) << "nothing of it was stored";
  // Bought goods could also arrive as a parcel, so an empty bag alone would not prove that the
  // loser got nothing. Each match adds one to the sum.
  int64_t parcelsForY = 0;
  for (const auto& [id, p] : store.stored().inbox) parcelsForY += p.ownerId == "chr-y";
  EXPECT_EQ(parcelsForY, 0);
}

TEST_F(MarketCoordinatorTest, AResentIdIsAnsweredPerAccountAndCharacter) {
  const std::string offer = listTenPotions();
  const SimEvents a = run("x", filling("x", offer, 2, "mkt-dup"));
  ASSERT_EQ(refusal(a), "");
  // The lists hold event pointers, so equality means the very same events came back and not a new
  // answer with the same content.
  EXPECT_EQ(run("x", filling("x", offer, 2, "mkt-dup")), a) << "the remembered answer";
  EXPECT_EQ(store.stored().offers.find(offer)->remainingQuantity, 8);

  // Another account sending the same id has its own outcome.
  EXPECT_EQ(refusal(run("y", filling("y", offer, 2, "mkt-dup"))), "");
  EXPECT_EQ(store.stored().offers.find(offer)->remainingQuantity, 6);

  // Past ten minutes the store still knows the id: a fresh snapshot, no fill.
  nowMs += 11 * 60 * 1000;
  // Eleven minutes are past the coordinator's memory, so this answer depends on the id kept by the
  // store. It is not a refusal, yet the quantity stays at 6.
  const SimEvents late = run("x", filling("x", offer, 2, "mkt-dup"));
  ASSERT_EQ(refusal(late), "");
  EXPECT_EQ(store.stored().offers.find(offer)->remainingQuantity, 6);
  // Two potions at 40 were paid for once, although the request was sent three times.
  EXPECT_EQ(actor("x").gold, 1000 - 80) << "read back from the sheet";
}

TEST_F(MarketCoordinatorTest, ARefusedRequestCommitsItsExpiriesButNotItsId) {
  const std::string offer = listTenPotions();
  // Seven days of 86,400,000 ms. The clock has not moved since the listing, so this is exactly the
  // due moment, and an offer counts as over from that moment on.
  nowMs += 604'800'000;  // a week: the offer is due
  const SimEvents refused = run("x", filling("x", offer, 3, "mkt-late"));
  EXPECT_EQ(refusal(refused), "offer_not_found");
  EXPECT_EQ(store.stored().offers.find(offer)->status, MarketplaceOfferStatus::expired);
  bool returned = false;
  for (const auto& [id, p] : store.stored().inbox) returned |= p.ownerId == "chr-s" && p.reason == "expired";
  EXPECT_TRUE(returned) << "the expiry was committed";
  // Starts as true so that a callback that never runs fails the test instead of passing it.
  bool committed = true;
  store.isRequestCommitted("acc-x", "mkt-late").then([&](bool c) { committed = c; });
  ex.runUntilIdle();
  EXPECT_FALSE(committed) << "the refused id stays free";

  // The seller collects the returned potions into its bag and sheet.
  const SimEvents got = run("s", intent<CollectMarketplaceInboxIntent>("s"));
  ASSERT_EQ(refusal(got), "");
  EXPECT_EQ(items::InventoryRowLookup::heldUnits(actor("s").inventory, kPotion), 10);
  // The bag and the sheet are checked apart, since the live actor and the stored character are
  // written separately and must agree.
  EXPECT_EQ(items::inventoryFromSheet(*sheets.stored("chr-s")).at(0).count, 10);
  EXPECT_TRUE(store.stored().inbox.empty());
}

// A request works on its own part of the market, yet answers with the whole
// of it: every other listed offer, its own changes in their place, and no
// offer that finished or whose time is up.
TEST_F(MarketCoordinatorTest, EverySnapshotShowsTheWholeListingWithTheRequestsChanges) {
  // Flattens the snapshot events into pairs of id and remaining quantity, in the order shown, so
  // one comparison covers which offers appear, their order and their amounts.
  const auto offersOf = [](const SimEvents& out) {
    std::vector<std::pair<std::string, int64_t>> shown;
    for (const SimEventPtr& e : out)
      if (auto s = eventAs<MarketplaceSnapshotEvent>(e))
        for (const MarketplaceOffer& o : s->offers) shown.emplace_back(o.id, o.remainingQuantity);
    return shown;
  };
  const std::string first = listTenPotions();
  nowMs += 1000;
  const std::string second = listTenPotions();
  // onlyOffer() returned one of two ids here; this makes sure it was the new one before the rest
  // of the test relies on it.
  ASSERT_NE(second, first);
  using Shown = std::vector<std::pair<std::string, int64_t>>;
  // The request names only the second offer, but the first must be in the answer too, and the
  // second must already show 10 - 3 = 7.
  EXPECT_EQ(offersOf(run("y", filling("y", second, 3))), (Shown{{first, 10}, {second, 7}}));
  EXPECT_EQ(offersOf(run("x", intent<BrowseMarketplaceIntent>("x"))), (Shown{{first, 10}, {second, 7}}));
  EXPECT_EQ(offersOf(run("x", filling("x", first, 10))), (Shown{{second, 7}})) << "a filled offer leaves";
  EXPECT_EQ(store.listed().size(), 1u);

  // Its week over, the offer is shown to nobody and expired by the next
  // change anyone makes, though no request names it.
  nowMs += 604'800'000;
  // Browsing hides the offer by the clock alone; the status is checked only after the next change.
  EXPECT_EQ(offersOf(run("x", intent<BrowseMarketplaceIntent>("x"))), Shown{});
  ASSERT_EQ(refusal(run("y", intent<CollectMarketplaceInboxIntent>("y"))), "");
  // An expired offer stays in stored() with its final status and is gone only from listed().
  EXPECT_EQ(store.stored().offers.find(second)->status, MarketplaceOfferStatus::expired);
  EXPECT_TRUE(store.listed().empty());
  bool returned = false;
  for (const auto& [id, p] : store.stored().inbox) returned |= p.ownerId == "chr-s" && p.reason == "expired";
  EXPECT_TRUE(returned);
}

TEST_F(MarketCoordinatorTest, StoreOutagesAnswerUnavailableAndApplyNothing) {
  const std::string offer = listTenPotions();
  // Each outage is switched on alone, first a failed checkpoint and then a failed sheet load, so
  // that one cannot hide the other. Both must give the same reason.
  checkpointOk = false;
  EXPECT_EQ(refusal(run("x", filling("x", offer, 1))), "account_service_unavailable");
  checkpointOk = true;
  sheets.failLoads = true;
  EXPECT_EQ(refusal(run("x", filling("x", offer, 1))), "account_service_unavailable");
  sheets.failLoads = false;
  EXPECT_EQ(store.stored().offers.find(offer)->remainingQuantity, 10);
  EXPECT_EQ(actor("x").gold, 1000);

  // A caller that is not the connection's actor, or has no character.
  auto spoofed = filling("s", offer, 1);
  // The connection is that of x while the intent names s as its actor. It goes to handle()
  // directly, so the ids of both sides stand side by side.
  auto f = one.market->handle("acc-x", "x", "chr-x", spoofed, {}, "t");
  ex.runUntilIdle();
  EXPECT_EQ(refusal(f.get()), "invalid_request");
  // Everything else in this request is valid; the id's prefix alone gets it refused.
  auto internal = filling("x", offer, 1, std::string(MarketplaceCoordinator::kExpiryPrefix) + "1");
  EXPECT_EQ(refusal(run("x", internal)), "invalid_request");
}

// ---- the store alone ----------------------------------------------------------------

struct MarketStoreTest : MarketCoordinatorTest {
  // A listed potion offer of chr-s with as many units in escrow as it has left. The tests from
  // here on hand commits straight to the store, with the sheets from SetUp still at revision 1.
  MarketplaceOffer active(const std::string& id, int64_t remaining) {
    return MarketplaceOffer{.id = id, .ownerId = "chr-s", .ownerAccountId = "acc-s", .key = MarketplaceItemKey::item(kPotion),
                            .unitPriceGold = 5, .remainingQuantity = remaining, .originalQuantity = remaining,
                            .escrowItems = {HeadlessInventoryEntry::instantiate(kPotion, {.count = remaining})}};
  }
  // Returns the failure instead of throwing it, so null means the commit went through and
  // ASSERT_FALSE(commit(...)) asserts success. The result is filled in on success only.
  std::exception_ptr commit(MarketplaceCommitRequest r, MarketplaceCommitResult* out = nullptr) {
    auto f = store.commit(std::move(r));
    ex.runUntilIdle();
    if (f.hasError()) return f.exception();
    if (out) *out = f.get();
    return nullptr;
  }
  // Only the market store's own exception becomes text. Any other type escapes and fails the test.
  static std::string messageOf(std::exception_ptr e) {
    try {
      if (e) std::rethrow_exception(e);
    } catch (const MarketplaceStoreException& x) {
      return x.what();
    }
    return "";
  }
};

TEST_F(MarketStoreTest, RefusedCommitsChangeNothingAnywhere) {
  MarketplaceCommitRequest create{.accountId = "acc-s", .characterId = "chr-s", .requestId = "r1"};
  // A mutation pairs the new offer with the remaining quantity the store is expected to hold. No
  // expected quantity means the offer must not exist yet.
  create.offerMutations = {{active("mkt_a", 10), std::nullopt}};
  ASSERT_FALSE(commit(create));
  MarketplaceCommitResult again;
  ASSERT_FALSE(commit(create, &again));
  // The same id from the same character is a replay, not a conflict over the taken offer id, so
  // request ids are looked up before the mutations are checked.
  EXPECT_TRUE(again.replayed);

  auto base = [] { return MarketplaceCommitRequest{.accountId = "acc-x", .characterId = "chr-x", .requestId = "r2"}; };
  struct Case {
    const char* name;
    std::function<void(MarketplaceCommitRequest&)> shape;
    std::string want;
  };
  MarketplaceOffer seven = active("mkt_a", 10);
  seven.remainingQuantity = 7;
  // Messages with 409 are for state that moved under the caller, those with null for a request
  // that is wrong in itself. Filling an offer of chr-s is allowed to chr-x, but creating one in
  // its name is not.
  const std::vector<Case> cases = {
      {"stale quantity", [&](auto& r) { r.offerMutations = {{seven, 9}}; }, "MarketplaceStoreException(409): revision conflict"},
      {"taken id", [&](auto& r) { r.offerMutations = {{active("mkt_a", 3), std::nullopt}}; },
       "MarketplaceStoreException(409): revision conflict"},
      {"foreign new offer", [&](auto& r) { r.offerMutations = {{active("mkt_b", 3), std::nullopt}}; },
       "MarketplaceStoreException(null): offer owner mismatch"},
      {"negative burn", [](auto& r) { r.goldBurnedDelta = -1; },
       "MarketplaceStoreException(null): goldBurnedDelta cannot be negative"},
      {"stash moved", [](auto& r) { r.vyreCoins = 5, r.expectedStashVersion = 7; },
       "MarketplaceStoreException(409): stash version conflict"},
      {"sheet moved", [](auto& r) { r.gold = 5, r.expectedSheetRevision = 0; },
       "MarketplaceStoreException(409): revision conflict"},
  };
  for (const Case& c : cases) {
    MarketplaceCommitRequest r = base();
    // Each case starts from a valid fill from 10 to 7, a burn of 3 and a parcel, and shape() then
    // spoils one part. When the stash or sheet check fails, the market part was good, so an
    // unchanged market shows that nothing is written before all checks pass.
    r.offerMutations = {{seven, 10}};
    r.goldBurnedDelta = 3;
    r.inboxUpserts = {MarketplaceInboxEntry{.id = "ibx_1", .ownerId = "chr-x", .ownerAccountId = "acc-x", .gold = 9}};
    c.shape(r);
    EXPECT_EQ(messageOf(commit(r)), c.want) << c.name;
    EXPECT_EQ(store.stored().offers.find("mkt_a")->remainingQuantity, 10) << c.name;
    EXPECT_TRUE(store.stored().inbox.empty()) << c.name;
    EXPECT_EQ(store.stored().goldBurned, 0) << c.name;
    EXPECT_EQ(sheets.stored("chr-x")->at("sheetRevision").as_int64(), 1) << c.name;
  }
  // The request id is the one the refused cases used. That it commits now shows that a refusal
  // does not use up its id.
  MarketplaceCommitRequest fill = base();
  fill.offerMutations = {{seven, 10}};
  // Three potions at 5 gold from a balance of 1000.
  fill.gold = 985;
  fill.expectedSheetRevision = 1;
  ASSERT_FALSE(commit(fill));
  EXPECT_EQ(store.stored().offers.find("mkt_a")->remainingQuantity, 7);
  EXPECT_EQ(sheets.stored("chr-x")->at("gold").as_int64(), 985);
  // The request names only the revision it expects; the store raises it by one itself.
  EXPECT_EQ(sheets.stored("chr-x")->at("sheetRevision").as_int64(), 2);
}

}  // namespace marketplace_coordinator_test
}  // namespace vorthune
