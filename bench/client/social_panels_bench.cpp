// The social panels at 1280x720, headless: the first paint of the party HUD
// with four members and of an answer prompt alone, and an unchanged frame of the
// HUD (its 200 ms refresh compares and paints nothing). Allocations per
// frame are counted. The trade window with 40 bag items and the exchange
// desk are painted first too, and the trade window also idle; then the chat
// with 300 lines, the friends list (50 friends, 10 requests), the guild page
// (50 members, 100 guilds), the events tab, the player card and the inspect
// panel. Run with VORTHUNE_CONFIG_DIR pointing at a scratch folder: the
// process-wide services open the preferences store.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "../../tests/client/items/item_catalogue_fixture.h"
#include "../../tests/client/social/friend_doors_fake.h"
#include "../../tests/client/social/social_world_recorder.h"
#include "bench_bag_holder.h"
#include "components/ui/chat/chat_panel.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/items/item_factory.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/ingame/ingame_overlays.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/top_overlay.h"
#include "components/ui/social/friend_social_service.h"
#include "components/ui/guild/guild_state.h"
#include "components/ui/inspect/player_inspect.h"
#include "components/ui/social/social_tabs.h"
#include "platform/store/preferences.h"
#include "platform/ui/scroll.h"
#include "components/ui/exchange/exchange_panel.h"
#include "components/ui/party/party_hud.h"
#include "components/ui/trade/player_trade.h"
#include "components/ui/trade/player_trade_panel.h"
#include "components/ui/party/party_states.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

// Times panels on one 1280x720 screen drawn by a headless Tester, in two ways: a fresh mount in
// every iteration, or repeated frames of a tree that stays mounted. The panels read process-wide
// state, so a benchmark fills that state before the mount it is meant for and resets it after the
// tree is gone. Allocations are taken as the difference between two readings of this counter, and
// only in the still-frame loop.
int64_t benchAllocationCount();

namespace {

using engine::testing::Tester;
using namespace vorthune;
namespace ui = engine::ui;

constexpr engine::Duration kSocialBenchFrame{16667};

// The social panels' world while a bench runs, as "chr-0".
std::optional<socialtest::SocialRig>& socialBenchWorld() {
  // Empty until socialBenchBind fills it, and empty again after socialBenchDone. Callers
  // dereference it unchecked, so the bind has to come first.
  static std::optional<socialtest::SocialRig> rig;
  return rig;
}
void socialBenchBind() {
  // emplace destroys a rig that is already there and builds a new one, so binding twice is
  // allowed, as the inspect benchmark does; anything set on the earlier rig is lost.
  socialBenchWorld().emplace();
  socialBenchWorld()->world.me = "chr-0";
}

void socialBenchParty() {
  socialBenchBind();
  socialtest::SocialWorldRecorder& world = socialBenchWorld()->world;
  // Each member gets different numbers: n = 3 gives {13, 70, 100, 3}. The ids must match those in
  // the party event below.
  for (int64_t n = 0; n < 4; ++n) world.stats["chr-" + std::to_string(n)] = {10 + n, 40 + 10 * n, 100, n};
  world.healer = true;
  PartyUpdatedEvent e;
  e.partyId = "p1";
  // The leader is "chr-1" while the local player is "chr-0", so the HUD is drawn for an ordinary
  // member.
  e.leaderActorId = "chr-1";
  for (int i = 0; i < 4; ++i)
    e.members.push_back({"chr-" + std::to_string(i), "Member with a long name " + std::to_string(i)});
  e.reason = "joined";
  partyState().applyUpdated(e);
}

void socialBenchDone(Tester& t) {
  // The order matters: the panels are unmounted and a frame is pumped first, then the state they
  // read is reset, and the rig goes last. The caller's Tester lives on with just an empty box in
  // it.
  t.mount(ui::sizedBox(1, 1));
  t.pump();
  resetPartySocialStates();
  socialBenchWorld().reset();
}

// The children are stacked in the order backdrop, HUD, panel under test. With `hud` false an empty
// box takes the HUD's place, so that its cost stays out of the other panels' figures.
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
    // The counter is read right around the pump, so the loop's own bookkeeping is left out. The
    // caller must have mounted the tree and let it settle, or the first frames' work would be
    // counted as well.
    const int64_t before = benchAllocationCount();
    t.pump(kSocialBenchFrame);
    allocations += benchAllocationCount() - before;
    ++frames;
  }
  // The check avoids a division by zero when the loop ran no iteration.
  state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0;
}

// Mount and first frame, a fresh tree every iteration.
void socialBenchFirstPaints(benchmark::State& state, const std::function<ui::V()>& screen) {
  // Binds a new world and applies the party for every caller, even those that hide the HUD. What a
  // benchmark needs from the rig therefore can't be set on it before this call.
  socialBenchParty();
  Tester t{ui::Size{1280, 720}};
  for (auto _ : state) {
    // screen() runs inside the timed part, so building the tree counts, and so does any state the
    // caller's function sets, such as the pending invite.
    t.mount(screen());
    t.pump();
    state.PauseTiming();
    // The tree is taken down with the clock stopped. Without this the next mount would also be
    // charged for removing the old panel.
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
    // Set inside the function, so it comes after the party has been applied and is renewed for
    // each mount.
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
  // Half a second passes before anything is measured, long enough for the first paint and two of
  // the HUD's 200 ms refreshes.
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
    // The catalogue comes first because the items below are created from its ids, and the floor is
    // built before initState takes the world.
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
      // The kinds rotate and the counts run from 1 to 5, so row 4 is a stack of 5 potions with the
      // id "item-4". The trade update refers to rows by that instance id.
      ItemPtr it = ItemFactory::create(kinds[i % 3], false, {.count = 1 + i % 5});
      it->instanceId = "item-" + std::to_string(i);
      holder.bag.items.push_back(it);
    }
    equipmentStateManager().initState(*world, holder);
    PlayerTradeState& s = playerTradeState();
    TradeUpdatedEvent u{.actorId = "local", .offerRevision = 3, .selfGold = 1500, .partnerGold = 25000};
    // Takes rows 0, 4, 8 up to 36, ten of the 40, and offers one piece of each even where the
    // stack holds more.
    for (int i = 0; i < 10; ++i) u.selfItems.push_back({.itemInstanceId = "item-" + std::to_string(i * 4), .quantity = 1});
    for (int i = 0; i < 12; ++i)
      u.partnerItems.push_back({.itemInstanceId = "p-" + std::to_string(i), .quantity = 3, .itemClassId = 7401});
    // The trade is opened before the update, so that the offers land in a trade that already has
    // its partner.
    s.applyOpened(TradeOpenedEvent{.actorId = "local", .partnerName = "A partner with a name"});
    s.applyUpdated(u);
    // The desk is opened in the same fixture, so the trade and exchange benchmarks share one setup
    // and differ only in the panel they mount.
    exchangeOverlayState().open("jewel_broker_vyre_watch");
    exchangeOverlayState().setAmount(7);
  }
  ~TradeBench() {
    // All of this outlives the fixture unless it is cleared. The body runs while `holder` and the
    // base's floor still exist, so the equipment state lets go of them before they are destroyed.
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
  // The callback is empty because the benchmark only paints the desk and never operates it.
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
  // No rig or party was set up here, so socialBenchDone isn't needed. The panel still has to go
  // before the fixture's destructor resets the trade it shows.
  t.mount(ui::sizedBox(1, 1));
  t.pump();
}
BENCHMARK(BM_SocialPanelsTradeUnchangedFrame)->Unit(benchmark::kMillisecond);

// A card the size the social panel gives its tabs, scrolling.
ui::V socialBenchCard(ui::V tab) {
  return ui::center(ui::sizedBox(520, 600, ui::coloredBox(engine::gfx::Color(0xF2161210), ui::scrollView(std::move(tab)))));
}

void BM_SocialPanelsChatFirstPaint(benchmark::State& state) {
  ChatState& chat = chatState();
  for (int i = 0; i < 300; ++i) {
    ChatEvent e;
    e.actorId = "chr-" + std::to_string(1 + i % 7);
    e.fromName = "Player " + std::to_string(1 + i % 7);
    e.text = "A line of chat number " + std::to_string(i) + " with a few more words in it";
    chat.applySimChat(e);
  }
  chat.focusInput();
  socialBenchFirstPaints(state, [] {
    return socialBenchScreen(ui::positioned({10, NAN, NAN, 12, NAN, NAN}, ui::builder([](ui::BuildContext& c) {
                               return chatPanel(c);
                             })),
                             false);
  });
  chat.close();
}
BENCHMARK(BM_SocialPanelsChatFirstPaint)->Unit(benchmark::kMillisecond);

// 50 friends on a scratch preferences file and 10 requests waiting.
struct FriendsBench {
  std::filesystem::path dir;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<FriendsRepository> repo;
  // Painting asks the doors nothing.
  socialtest::FakeFriendDoors doors;
  std::unique_ptr<FriendSocialService> service;
  FriendsBench() {
    // mkdtemp writes the folder's final name over the X's, so the pattern must be a writable array
    // and not a string literal.
    char pattern[] = "/tmp/vorthune-friends-bench-XXXXXX";
    dir = mkdtemp(pattern);
    prefs = std::make_unique<engine::Preferences>(dir / "preferences.json");
    size_t letter = 0;
    // The letter source counts 0 to 23 and wraps, and the other function returns a constant, so
    // neither chance nor the clock changes the data between runs.
    repo = std::make_unique<FriendsRepository>(*prefs, [letter]() mutable { return letter++ % 24; },
                                               [] { return int64_t(7); });
    repo->ensureLoaded();
    const std::string_view letters = FriendsRepository::kCodeLetters;
    for (int i = 0; i < 50; ++i) {
      // The first two letters count in base 24, so each friend gets a different pair: i = 25 uses
      // letters 1 and 1, i = 49 letters 1 and 2.
      const std::string code{letters[i % 24], letters[(i / 24) % 24], 'A', 'B'};
      (void)repo->addVerifiedFriend("Friend with a name " + std::to_string(i), code);
    }
    service = std::make_unique<FriendSocialService>(*repo, doors);
    for (int i = 0; i < 10; ++i) {
      FriendRequest r;
      r.id = "fr-" + std::to_string(i);
      r.fromAccountId = "acc-" + std::to_string(i);
      r.toAccountId = "acc-me";
      r.fromDisplayName = "Requester " + std::to_string(i);
      // Requests go straight into the service's state, so the fake doors take no part in setting
      // them up.
      service->social.incoming.push_back(r);
    }
  }
  ~FriendsBench() {
    // Torn down from user to used: the service works on the repository, and the repository on the
    // preferences. The folder is removed once the store that has its file there is gone.
    service.reset();
    repo.reset();
    prefs.reset();
    std::filesystem::remove_all(dir);
  }
};

void BM_SocialPanelsFriendsFirstPaint(benchmark::State& state) {
  FriendsBench b;
  // A plain pointer is enough for the function below, since `b` owns the service and outlives the
  // whole run.
  FriendSocialService* service = b.service.get();
  socialBenchFirstPaints(state, [service] {
    return socialBenchScreen(socialBenchCard(ui::column(
        {friendsSection([](std::string) {}, true, false, 400, service), friendRequestsSection(true, service)},
        {ui::MainAxisAlignment::start, ui::CrossAxisAlignment::stretch, ui::MainAxisSize::min})), false);
  });
}
BENCHMARK(BM_SocialPanelsFriendsFirstPaint)->Unit(benchmark::kMillisecond);

void BM_SocialPanelsGuildFirstPaint(benchmark::State& state) {
  GuildState& g = guildState();
  GuildView v;
  v.id = "g0";
  v.name = "Guild Zero";
  v.tag = "ZERO";
  v.memberSlots = 50;
  for (int i = 0; i < 50; ++i) {
    GuildMemberView m;
    m.characterId = std::to_string(i);  // "0", the leader, is the local "chr-0"
    m.name = "Member with a name " + std::to_string(i);
    // Member 0 leads, 1 to 4 are officers and the other 45 are plain members, which fills all 50
    // slots.
    m.role = i == 0 ? GuildRole::leader : i < 5 ? GuildRole::officer : GuildRole::member;
    m.online = i % 3 == 0;
    m.joinedAtMs = i;
    m.level = 10 + i;
    v.members.push_back(m);
  }
  g.guild = v;
  std::vector<GuildSummary> list;
  for (int i = 0; i < 100; ++i)
    list.push_back({"g" + std::to_string(i), "Guild number " + std::to_string(i), "G" + std::to_string(i % 100), 10 + i % 40,
                    50, i % 7, i});
  g.guildList = list;
  // Must be the id of an entry in the list above, here the eighth.
  g.listHolderId = "g7";
  GuildIsleState isle;
  // The cast is needed because shifting a 32-bit int by 41 is undefined.
  isle.weekEndsMs = int64_t(1) << 41;
  // Points fall from 500000 to 100000, so the standings are already in descending order.
  for (int i = 0; i < 5; ++i) isle.standings.push_back({"g" + std::to_string(i), "Guild number " + std::to_string(i), "G", 100000 * (5 - i)});
  g.isle = isle;
  socialBenchFirstPaints(state, [] { return socialBenchScreen(socialBenchCard(guildTab(true)), false); });
  // Reset only after the helper has unmounted the tab; the ports are put back to their default
  // value for the benchmarks that follow.
  g.reset();
  socialIntentPorts() = {};
}
BENCHMARK(BM_SocialPanelsGuildFirstPaint)->Unit(benchmark::kMillisecond);

void BM_SocialPanelsEventsFirstPaint(benchmark::State& state) {
  socialBenchFirstPaints(state, [] { return socialBenchScreen(socialBenchCard(globalEventsView([] {}, false)), false); });
}
BENCHMARK(BM_SocialPanelsEventsFirstPaint)->Unit(benchmark::kMillisecond);

void BM_SocialPanelsMenuFirstPaint(benchmark::State& state) {
  socialBenchFirstPaints(state, [] {
    PlayerActionTarget target;
    target.actorId = "chr-9";
    target.name = "A player with a long name";
    // Opened anew for each mount, within the timed part. "chr-9" is not one of the four party
    // members, so the card shows a player from outside the party.
    playerActionMenuState().open(target);
    return socialBenchScreen(playerActionMenu(), false);
  });
  playerActionMenuState().close();
}
BENCHMARK(BM_SocialPanelsMenuFirstPaint)->Unit(benchmark::kMillisecond);

void BM_SocialPanelsInspectFirstPaint(benchmark::State& state) {
  // Bound early because the event is applied before the helper sets up its own world, and its
  // actorId "chr-0" is to match the local player. The helper then replaces this rig, while the
  // result stays in playerInspectState until close.
  socialBenchBind();
  PlayerInspectedEvent e;
  e.actorId = "chr-0";
  e.targetActorId = "chr-9";
  e.targetName = "A player with a name";
  e.result = PlayerInspectResult::ok;
  e.rebirths = 23;
  e.sex = "female";
  playerInspectState().apply(e);
  socialBenchFirstPaints(state, [] { return socialBenchScreen(playerInspectPanel(), false); });
  playerInspectState().close();
  socialBenchWorld().reset();
}
BENCHMARK(BM_SocialPanelsInspectFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace
