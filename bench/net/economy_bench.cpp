// The player economy's rules under load: a stash deposit that searches six
// full tabs for its stack, and a trade offer change while 100 other trades
// are open (its ids tested against every offered id of the shard).
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include "imports/item_balance.h"
#include "sim/items/item_row.h"
#include "sim/protocol/intents.h"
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
    trades.updateOffer(u, trades.reservedInstanceIds(trades.sessionFor(a)->tradeId), world);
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

}  // namespace
