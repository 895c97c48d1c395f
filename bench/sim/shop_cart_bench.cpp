// The largest gold cart the shop takes: 20 classes of 99 purchases each into
// a full bag of 105 rows, priced, built and written to the wire.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include "imports/item_balance.h"
#include "imports/shop_import.h"
#include "sim/protocol/sim_event_wire.h"
#include "sim/shops/shop_authority.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_ports.h"

using namespace vorthune;

namespace {

// Everything before the loop is untimed setup. An iteration covers applying the cart and turning
// its events into wire text.
void BM_ShopBuyCartFullBag(benchmark::State& state) {
  std::string items = R"({"items":[)", offers;
  for (int i = 0; i < 20; ++i) {
    const std::string id = std::to_string(7800 + i);
    // Each ammo object ends in a comma, which is valid JSON only because the 7900 row follows and
    // closes the array. The offers have no such last row, so there the comma goes in front of all
    // but the first.
    items += R"({"id":)" + id + R"(,"name":"a","kind":"ammo","stackSize":100000},)";
    offers += std::string(i ? "," : "") + R"({"itemId":)" + id + R"(,"price":1,"count":10})";
  }
  items += R"({"id":7900,"name":"s","kind":"weapon","group":1}]})";
  // The item table is shared by the whole process, so rows left by another benchmark would still
  // be found.
  ItemBalanceData::byId().clear();
  ItemBalanceData::ingestDecoded(boost::json::parse(items));
  ShopBalanceData::loadFromDecoded(boost::json::parse(R"({"vendors":{"personal":{"offers":[)" + offers + "]}}}"));

  HeadlessDungeonState world;
  world.addActor(HeadlessActor("a", 1, 0, 0));
  HeadlessActor& a = *world.actorState("a");
  a.storyFlags.set("backpack.slots.105", 1);
  a.vyreCoins = 1000000;
  // Rows 0 to 19 hold one of each ammo on sale, rows 20 to 104 the weapon: no row is free, but
  // each class in the cart has a stack begun.
  for (int i = 0; i < 105; ++i)
    a.inventory.push_back(HeadlessInventoryEntry::instantiate(i < 20 ? 7800 + i : 7900, {.count = 1}));
  ShopBuyCartIntent cart;
  cart.actorId = "a";
  cart.vendorId = "personal";  // no NPC to stand by
  for (int i = 0; i < 20; ++i) cart.quantities[7800 + i] = 99;
  const ShopAuthorityPorts ports = world.shopAuthorityPorts();
  for (auto _ : state) {
    SimEvents out = ShopAuthority::applyShopBuyCart(cart, world, ports);
    std::string wire = simEventsToWireText(out);
    benchmark::DoNotOptimize(wire);
  }
  ShopBalanceData::reset();
  ItemBalanceData::byId().clear();
}
BENCHMARK(BM_ShopBuyCartFullBag)->Unit(benchmark::kMicrosecond);

}  // namespace
