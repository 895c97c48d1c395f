// The social panels at 1280x720, headless: the first paint of the party HUD
// with four members and of an answer prompt alone, and an unchanged frame of the
// HUD (its 200 ms refresh compares and paints nothing). Allocations per
// frame are counted. The trade window with 40 bag items and the exchange
// desk are painted first too, and the trade window also idle.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <string>

#include "../../tests/client/items/item_catalogue_fixture.h"
#include "bench_bag_holder.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/item_factory.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/shop/exchange_panel.h"
#include "components/ui/social/party_hud.h"
#include "components/ui/social/player_trade.h"
#include "components/ui/social/player_trade_panel.h"
#include "components/ui/social/party_states.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

int64_t benchAllocationCount();

namespace {

using engine::testing::Tester;
using namespace vorthune;
namespace ui = engine::ui;

constexpr engine::Duration kSocialBenchFrame{16667};

void socialBenchParty() {
  socialIntentPorts() = {};
  socialIntentPorts().localActorId = [] { return std::string("chr-0"); };
  partyHudPorts() = {};
  partyHudPorts().stats = [](const std::string& id) {
    const int64_t n = id.back() - '0';
    return PartyMemberStats{10 + n, 40 + 10 * n, 100, n};
  };
  partyHudPorts().canPinFriendHeal = [] { return true; };
  PartyUpdatedEvent e;
  e.partyId = "p1";
  e.leaderActorId = "chr-1";
  for (int i = 0; i < 4; ++i)
    e.members.push_back({"chr-" + std::to_string(i), "Member with a long name " + std::to_string(i)});
  e.reason = "joined";
  partyState().applyUpdated(e);
}

void socialBenchDone(Tester& t) {
  t.mount(ui::sizedBox(1, 1));
  t.pump();
  resetPartySocialStates();
  socialIntentPorts() = {};
  partyHudPorts() = {};
}

ui::V socialBenchScreen(ui::V over, bool hud = true) {
  return ui::stack({ui::positionedFill(ui::coloredBox(engine::gfx::Color(0xFF203020))),
                    hud ? ui::positioned({10, 120, NAN, NAN, NAN, NAN}, partyHud()) : ui::emptyBox(),
                    ui::positionedFill(std::move(over))},
                   {ui::Alignment::topLeft(), ui::StackFit::expand});
}

// Frames in which nothing changes, with what they allocate.
void socialBenchStillFrames(benchmark::State& state, Tester& t) {
  int64_t frames = 0, allocations = 0;
  for (auto _ : state) {
    const int64_t before = benchAllocationCount();
    t.pump(kSocialBenchFrame);
    allocations += benchAllocationCount() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0;
}

// Mount and first frame, a fresh tree every iteration.
void socialBenchFirstPaints(benchmark::State& state, const std::function<ui::V()>& screen) {
  socialBenchParty();
  Tester t{ui::Size{1280, 720}};
  for (auto _ : state) {
    t.mount(screen());
    t.pump();
    state.PauseTiming();
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    state.ResumeTiming();
  }
  socialBenchDone(t);
}

void BM_SocialPanelsPartyHudFirstPaint(benchmark::State& state) {
  socialBenchFirstPaints(state, [] { return socialBenchScreen(ui::emptyBox()); });
}
BENCHMARK(BM_SocialPanelsPartyHudFirstPaint)->Unit(benchmark::kMillisecond);

void BM_SocialPanelsPromptFirstPaint(benchmark::State& state) {
  socialBenchFirstPaints(state, [] {
    partyState().setPendingInvite("A player with a name");
    return socialBenchScreen(partyInviteOverlay(), false);
  });
}
BENCHMARK(BM_SocialPanelsPromptFirstPaint)->Unit(benchmark::kMillisecond);

// The HUD standing still: frames and refresh ticks with unchanged numbers.
void BM_SocialPanelsPartyHudUnchangedFrame(benchmark::State& state) {
  socialBenchParty();
  Tester t{ui::Size{1280, 720}};
  t.mount(socialBenchScreen(ui::emptyBox()));
  t.pumpFor(engine::milliseconds(500));
  socialBenchStillFrames(state, t);
  socialBenchDone(t);
}
BENCHMARK(BM_SocialPanelsPartyHudUnchangedFrame)->Unit(benchmark::kMillisecond);

// A bag of 40 offerable rows (a quarter offered), a partner offer of 12
// lines, and the jewel desk open.
struct TradeBench : items_test::OpenFloorFixture {
  bench::BenchBagHolder holder;
  TradeBench() {
    ItemImport::reset();
    ItemImport::ingestJsonString(R"({"items":[
      {"id":7301,"name":"Ring","kind":"ring","armor":1},
      {"id":7401,"name":"Health Potion","kind":"healing","healHp":50},
      {"id":7402,"name":"Arrow","kind":"ammo","damage":2,"stackSize":100}
    ]})",
                                 false);
    buildFloor();
    const int64_t kinds[] = {7301, 7401, 7402};
    for (int i = 0; i < 40; ++i) {
      ItemPtr it = ItemFactory::create(kinds[i % 3], false, {.count = 1 + i % 5});
      it->instanceId = "item-" + std::to_string(i);
      holder.bag.items.push_back(it);
    }
    equipmentStateManager().initState(*world, holder);
    PlayerTradeState& s = playerTradeState();
    TradeUpdatedEvent u{.actorId = "local", .offerRevision = 3, .selfGold = 1500, .partnerGold = 25000};
    for (int i = 0; i < 10; ++i) u.selfItems.push_back({.itemInstanceId = "item-" + std::to_string(i * 4), .quantity = 1});
    for (int i = 0; i < 12; ++i)
      u.partnerItems.push_back({.itemInstanceId = "p-" + std::to_string(i), .quantity = 3, .itemClassId = 7401});
    s.applyOpened(TradeOpenedEvent{.actorId = "local", .partnerName = "A partner with a name"});
    s.applyUpdated(u);
    exchangeOverlayState().open("jewel_broker_vyre_watch");
    exchangeOverlayState().setAmount(7);
  }
  ~TradeBench() {
    playerTradeState().reset();
    exchangeOverlayState().reset();
    equipmentStateManager().clear();
    ItemImport::reset();
  }
};

void BM_SocialPanelsTradeFirstPaint(benchmark::State& state) {
  TradeBench b;
  socialBenchFirstPaints(state, [] { return socialBenchScreen(playerTradePanel(), false); });
}
BENCHMARK(BM_SocialPanelsTradeFirstPaint)->Unit(benchmark::kMillisecond);

void BM_SocialPanelsExchangeFirstPaint(benchmark::State& state) {
  TradeBench b;
  socialBenchFirstPaints(state, [] { return socialBenchScreen(exchangePanel([] {}), false); });
}
BENCHMARK(BM_SocialPanelsExchangeFirstPaint)->Unit(benchmark::kMillisecond);

// The open trade window standing still: nothing rebuilds or allocates.
void BM_SocialPanelsTradeUnchangedFrame(benchmark::State& state) {
  TradeBench b;
  Tester t{ui::Size{1280, 720}};
  t.mount(socialBenchScreen(playerTradePanel(), false));
  t.pumpFor(engine::milliseconds(500));
  socialBenchStillFrames(state, t);
  t.mount(ui::sizedBox(1, 1));
  t.pump();
}
BENCHMARK(BM_SocialPanelsTradeUnchangedFrame)->Unit(benchmark::kMillisecond);

}  // namespace
