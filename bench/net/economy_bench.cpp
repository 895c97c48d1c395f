// The player economy's rules under load: a stash deposit that searches six
// full tabs for its stack, a trade offer change while 100 other trades are
// open (its ids tested against every offered id of the shard), and a market
// fill over 5,000 active and 100,000 finished offers, and that fill's commit
// into a hosted world's SQLite file.
#include <benchmark/benchmark.h>

#include "../common/once_run.h"

#include <boost/json.hpp>
#include <filesystem>

#include "imports/item_balance.h"
#include "net/stash_coordinator.h"
#include "sim/items/item_row.h"
#include "sim/protocol/intents.h"
#include "platform/runtime/executor.h"
#include "save/character_sheet_store.h"
#include "save/marketplace_store.h"
#include "save/sqlite_account_stash_store.h"
#include "save/sqlite_marketplace_store.h"
#include "sim/quests/npc_authority.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/sim_event_wire.h"
#include "sim/shops/marketplace_authority.h"
#include "sim/shops/stash_authority.h"
#include "sim/shops/trade_authority.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;

namespace {

constexpr int64_t kSword = 8700, kPotion = 1004;

void loadCatalogue() {
  ItemBalanceData::byId().clear();
  ItemBalanceData::ingestDecoded(boost::json::parse(R"({"items":[
    {"id":8700,"name":"Iron Sword","kind":"weapon","group":3,"weaponFamily":"sword"},
    {"id":1004,"name":"Health Potion","kind":"healing","healHp":50,"stackSize":100}]})"));
}

// Six tabs of 100 swords, but for one potion stack in the very last slot.
AccountStashSnapshot sixFullTabs() {
  boost::json::array tabs;
  for (int t = 0; t < 6; ++t) {
    boost::json::array slots;
    for (int s = 0; s < 100; ++s) {
      const bool last = t == 5 && s == 99;
      slots.push_back(items::inventoryEntryToSheet(
          HeadlessInventoryEntry::instantiate(last ? kPotion : kSword, {.count = last ? 5 : 1})));
    }
    tabs.push_back(boost::json::object{{"tabId", t}, {"width", 10}, {"height", 10}, {"slots", std::move(slots)}});
  }
  AccountStashSnapshot s;
  s.object = OpaqueJsonObject(boost::json::object{{"version", 3}, {"gold", 0}, {"vyreCoins", 0}, {"tabs", tabs}});
  return s;
}

void BM_StashDepositIntoSixFullTabs(benchmark::State& state) {
  loadCatalogue();
  HeadlessActor actor("a", 100, 10 * 16, 10 * 16, HeadlessActorOptions{.accountId = "acc"});
  actor.inventory = {HeadlessInventoryEntry::instantiate(kPotion, {.count = 3})};
  const AccountStashSnapshot stash = sixFullTabs();
  const StashAuthority::TileGid gid = [](int64_t, int64_t x, int64_t y) -> int64_t {
    return x == 11 && y == 10 ? StashAuthority::kStashGid : 0;
  };
  StashDepositIntent deposit;
  deposit.actorId = "a";
  deposit.floorId = 100;
  deposit.tileX = 11;
  deposit.tileY = 10;
  deposit.requestId = "d";
  deposit.inventoryIndex = 0;
  deposit.tabId = 0;
  deposit.stashSlot = 0;
  for (auto _ : state) {
    StashMutationCandidate c = StashAuthority::applyIntent(actor, deposit, 25, stash, gid);
    if (c.code != StashResultCode::ok) state.SkipWithError("deposit refused");
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_StashDepositIntoSixFullTabs)->Unit(benchmark::kMicrosecond);

// The same deposit through a shard's stash coordinator, over a store in
// memory: the load, the rules, the stash the commit stores and the answer,
// all on the main thread. Each round starts from the six full tabs again.
void BM_StashCoordinatorDepositIntoSixFullTabs(benchmark::State& state) {
  loadCatalogue();
  engine::VirtualExecutor ex;
  HeadlessDungeonState world;
  world.addActor(HeadlessActor("a", 100, 10 * 16, 10 * 16, HeadlessActorOptions{.accountId = "acc"}));
  ActorLockTable locks;
  MemoryAccountStashStore store;
  StashCoordinator coordinator(
      locks, world, store,
      [](int64_t, int64_t x, int64_t y) -> int64_t { return x == 11 && y == 10 ? StashAuthority::kStashGid : 0; },
      [] { return int64_t(1'800'000'000'000); });
  const AccountStashSnapshot full = sixFullTabs();
  const HeadlessInventoryEntry potions = HeadlessInventoryEntry::instantiate(kPotion, {.count = 3});
  int64_t n = 0;
  for (auto _ : state) {
    world.actorState("a")->inventory = {potions};
    (void)store.replaceSnapshot("acc", full);
    auto deposit = std::make_shared<StashDepositIntent>();
    deposit->actorId = "a";
    deposit->floorId = 100;
    deposit->tileX = 11;
    deposit->tileY = 10;
    deposit->requestId = "d" + std::to_string(++n);
    deposit->inventoryIndex = 0;
    deposit->tabId = 0;
    deposit->stashSlot = 0;
    auto done = coordinator.handle("acc", "a", "c1", deposit);
    ex.runUntilIdle();
    if (!done.isReady() || done.hasError() || !eventAs<StashUpdatedEvent>(done.get().front())) {
      state.SkipWithError("deposit refused");
      break;
    }
  }
}
// Each deposit leaves its answer with the coordinator for ten minutes of
// the frozen clock, so the run is held to a fixed count.
BENCHMARK(BM_StashCoordinatorDepositIntoSixFullTabs)->Unit(benchmark::kMicrosecond)->Iterations(bench_once::iterations(500));

void BM_TradeOfferUpdateWith100OpenTrades(benchmark::State& state) {
  loadCatalogue();
  HeadlessDungeonState world;
  TradeAuthority trades([] { return int64_t(1'000'000); });
  const TradeParticipantLookup who = [](const std::string& id) -> std::optional<TradeParticipant> {
    return TradeParticipant{"acc-" + id, "chr-" + id, true};
  };
  std::vector<TradeOfferLine> mine;
  for (int t = 0; t < 101; ++t) {
    const std::string a = "i" + std::to_string(t), b = "p" + std::to_string(t);
    // Each pair on a tile of its own, the two side by side.
    world.addActor(HeadlessActor(a, 100, t * 80.0, 0, HeadlessActorOptions{.accountId = "acc-" + a}));
    world.addActor(HeadlessActor(b, 100, t * 80.0 + 16, 0, HeadlessActorOptions{.accountId = "acc-" + b}));
    HeadlessActor& ia = *world.actorState(a);  // taken after both: adding moves the actors
    std::vector<TradeOfferLine> lines;
    for (int i = 0; i < 10; ++i) {
      ia.inventory.push_back(HeadlessInventoryEntry::instantiate(kSword, {}));
      lines.push_back(TradeOfferLine{.itemInstanceId = *ia.inventory.back().itemInstanceId, .quantity = 1});
    }
    RequestTradeIntent r;
    r.actorId = a;
    r.requestId = "r";
    r.targetActorId = b;
    trades.requestTrade(r, who, true, world);
    AcceptTradeIntent accept;
    accept.actorId = b;
    accept.requestId = "x";
    trades.acceptTrade(accept, who, true, true, world);
    if (t == 100) {
      mine = std::move(lines);
      continue;  // the trade that changes its offer
    }
    UpdateTradeOfferIntent u;
    u.actorId = a;
    u.items = std::move(lines);
    trades.updateOffer(u, world);
  }
  UpdateTradeOfferIntent u;
  u.actorId = "i100";
  u.items = mine;
  for (auto _ : state) {
    TradeSession* s = trades.sessionFor("i100");
    u.expectedRevision = s->offerRevision;
    const TradeResultCode c = trades.updateOffer(u, world);
    if (c != TradeResultCode::ok) state.SkipWithError("offer refused");
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_TradeOfferUpdateWith100OpenTrades)->Unit(benchmark::kMicrosecond);

// What a shard's market request costs on the main thread: the working copy
// (own offers and parcels, the offer filled) out of a store of 5,000 active
// and 100,000 finished offers, the rules' fill, and the snapshot it answers
// with, read over the store's listing of the active offers.
void BM_MarketFillOver5000ActiveOffers(benchmark::State& state) {
  loadCatalogue();
  HeadlessDungeonState world;
  LayerMatrix ground(120, 120), obstacles(120, 120);
  for (int64_t y = 0; y < 120; ++y)
    for (int64_t x = 0; x < 120; ++x) ground.set(x, y, 1);
  LayerMap layers;
  layers[std::string(layer_names::ground)] = ground;
  layers[std::string(layer_names::obstacles)] = obstacles;
  static const TileCollision kNoOverrides;
  world.ensureFloorMap(101, CachedFloorMap(120, 120, std::move(layers)), {}, &kNoOverrides);
  NpcAuthority::ensureCatalogRegistered(world);
  world.addActor(HeadlessActor("buyer", 101, 101 * 16, 100 * 16, HeadlessActorOptions{.accountId = "acc-b"}));
  HeadlessActor& buyer = *world.actorState("buyer");
  buyer.npcAccessRemaining.set("auctioneer", 1e12);

  MarketplaceState stored;
  MarketplaceOffers listed;
  const codec::WireTime created{int64_t(1'800'000'000) * 1'000'000};
  for (int i = 0; i < 105'000; ++i) {
    MarketplaceOffer o;
    o.id = "mkt_" + std::to_string(i);
    o.ownerId = "chr-" + std::to_string(i % 500);
    o.ownerAccountId = "acc-" + std::to_string(i % 500);
    o.key = MarketplaceItemKey::item(i % 2 ? kSword : kPotion, std::nullopt, i % 7);
    o.unitPriceGold = 10 + i % 90;
    o.remainingQuantity = o.originalQuantity = 3;
    o.createdAt = created;
    o.expiresAt = codec::WireTime{created.epochMicros + kMarketplaceOfferLifetimeMicros};
    if (i >= 5'000) {
      o.status = MarketplaceOfferStatus::filled;
      o.remainingQuantity = 0;
    } else {
      o.escrowItems = {HeadlessInventoryEntry::instantiate(o.key.itemClassId, {.count = 3, .enhanceLevel = o.key.enhanceLevel})};
    }
    const std::string id = o.id;  // not o.id: the move below empties it first
    if (o.status == MarketplaceOfferStatus::active) listed.set(id, o);
    stored.offers.set(id, std::move(o));
  }
  int64_t bytes = 0;
  int64_t n = 0;
  for (auto _ : state) {
    FillMarketplaceOfferIntent fill;
    fill.actorId = "buyer";
    fill.requestId = "fill-" + std::to_string(++n);
    fill.offerId = "mkt_" + std::to_string(n % 5'000);
    fill.quantity = 1;
    MarketplaceState working = MarketplaceCommitRule::loadFor(listed, stored, "chr-buyer", {fill.offerId, created});
    buyer.gold = 1'000'000;
    MarketplaceAuthority rules(working, [created] { return created; }, &listed);
    const std::vector<SimEventPtr> out = rules.apply(fill, world, "acc-b", "chr-buyer");
    if (out.empty() || out.front()->kind() != SimEventKind::marketplaceSnapshot) {
      const auto* r = out.empty() ? nullptr : eventAs<MarketplaceRejectedEvent>(*out.front());
      state.SkipWithError(("fill refused: " + (r ? r->reason : std::string("nothing"))).c_str());
      break;
    }
    benchmark::DoNotOptimize(out);
    if (n == 1) bytes = int64_t(boost::json::serialize(simEventToJson(*out.front())).size());
  }
  state.counters["snapshot_bytes"] = double(bytes);
}
BENCHMARK(BM_MarketFillOver5000ActiveOffers)->Unit(benchmark::kMillisecond);

// One market fill made durable in a hosted world's file: the buyer's coins,
// its sheet (gold and bag) and the market rows (the offer, a parcel, the
// burned total, the request key) in one transaction, synced in full, from
// the request to its answer. The world file lives in a temporary folder.
void BM_SqliteFillCommitOfSheetStashAndMarket(benchmark::State& state) {
  engine::VirtualExecutor ex;
  char pattern[] = "/tmp/vorthune-bench-world-XXXXXX";
  const std::filesystem::path dir(mkdtemp(pattern));
  const std::string file = (dir / "world.sqlite").string();
  {
    CoopCharacterSheetStore sheets(file, nullptr);
    SqliteAccountStashStore stashes(sheets, file + ".stash");
    SqliteMarketplaceStore market(sheets, stashes, file + ".market");
    const HeadlessInventoryEntry potion = HeadlessInventoryEntry::instantiate(kPotion, {.count = 5});
    boost::json::object sheet{{"sheetRevision", 1}, {"gold", int64_t(1) << 40}, {"inventory", boost::json::array{}}};
    sheets.seed("acc-b", "chr-b", sheet);
    (void)stashes.replaceVyreCoins("acc-b", int64_t(1) << 40, std::nullopt);
    ex.runUntilIdle();
    int64_t n = 0;
    for (auto _ : state) {
      ++n;
      MarketplaceCommitRequest r{.accountId = "acc-b", .characterId = "chr-b", .requestId = "fill-" + std::to_string(n)};
      r.expectedSheetRevision = n;
      r.expectedStashVersion = n + 1;
      r.inventory = std::vector<boost::json::object>{items::inventoryEntryToSheet(potion)};
      r.gold = (int64_t(1) << 40) - n * 40;
      r.vyreCoins = (int64_t(1) << 40) - n;
      MarketplaceOffer o;
      o.id = "mkt_" + std::to_string(n);
      o.ownerId = "chr-b";
      o.ownerAccountId = "acc-b";
      o.key = MarketplaceItemKey::item(kPotion);
      o.unitPriceGold = 40;
      o.remainingQuantity = o.originalQuantity = 1;
      o.escrowItems = {potion};
      r.offerMutations = {{o, std::nullopt}};
      r.inboxUpserts = {MarketplaceInboxEntry{.id = "ibx_" + std::to_string(n), .ownerId = "chr-b",
                                              .ownerAccountId = "acc-b", .gold = 39, .reason = "sale_proceeds"}};
      r.goldBurnedDelta = 1;
      auto done = market.commit(std::move(r));
      ex.runUntilIdle();
      if (!done.isReady() || done.hasError()) {
        state.SkipWithError("the commit failed");
        break;
      }
    }
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SqliteFillCommitOfSheetStashAndMarket)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(bench_once::repetitions(5))
    ->ReportAggregatesOnly(true);

}  // namespace
