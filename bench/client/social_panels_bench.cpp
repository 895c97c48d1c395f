// The social panels at 1280x720, headless: the first paint of the party HUD
// with four members and of an answer prompt alone, and an unchanged frame of the
// HUD (its 200 ms refresh compares and paints nothing). Allocations per
// frame are counted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <string>

#include "components/ui/social/party_hud.h"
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
  int64_t frames = 0, allocations = 0;
  for (auto _ : state) {
    const int64_t before = benchAllocationCount();
    t.pump(kSocialBenchFrame);
    allocations += benchAllocationCount() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0;
  socialBenchDone(t);
}
BENCHMARK(BM_SocialPanelsPartyHudUnchangedFrame)->Unit(benchmark::kMillisecond);

}  // namespace
