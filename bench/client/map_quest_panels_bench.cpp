// The first paint of the quest panels at 1280x720, headless: the dialogue
// window over a greeting with five answers and the reward card of a quest
// with experience, gold and two item rows. Each iteration mounts the panel
// afresh and draws its first frame.
#include <benchmark/benchmark.h>

#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/dialogue/dialogue_panel.h"
#include "components/ui/quest/quest_complete.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

namespace {

using engine::testing::Tester;
using namespace vorthune;
namespace ui = engine::ui;

constexpr const char* kPanelsBenchGraph = R"({"npcs": {"bench_giver": {"entries": [{"node": "hello"}], "nodes": {
  "hello": {"speaker": "Zezavu", "text": "Welcome to Vyre Watch, {player}. The city needs every blade it can get.",
   "choices": [{"id": "a", "label": "What work is there?", "action": "quests"},
               {"id": "b", "label": "Where are the dungeons?", "next": "hello"},
               {"id": "c", "label": "I swear it.", "next": "hello", "effects": [{"setFlag": "bench.oath"}]},
               {"id": "d", "label": "Show me your wares.", "action": "open"},
               {"id": "e", "label": "Farewell.", "action": "close"}]}}}}})";

ui::V panelsBenchScreen(ui::V panel) {
  return ui::stack({ui::positionedFill(ui::coloredBox(engine::gfx::Color(0xFF203020))), ui::positionedFill(panel)},
                   {ui::Alignment::topLeft(), ui::StackFit::expand});
}

void BM_DialoguePanelFirstPaint(benchmark::State& state) {
  DialogueCatalog::loadFromJsonString(kPanelsBenchGraph);
  Tester t{ui::Size{1280, 720}};
  DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
  talk.nameProvider = [] { return std::optional<std::string>("Eowyn"); };
  talk.openNpc("Zezavu", "bench_giver", [] {}, [] {});
  for (auto _ : state) {
    t.mount(panelsBenchScreen(dialoguePanel([] {})));
    t.pump();
    state.PauseTiming();
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    state.ResumeTiming();
  }
  talk.reset();
  DialogueCatalog::clear();
}
BENCHMARK(BM_DialoguePanelFirstPaint)->Unit(benchmark::kMillisecond);

void BM_QuestRewardCardFirstPaint(benchmark::State& state) {
  Tester t{ui::Size{1280, 720}};
  questCompleteState().show({"Rats in the Grass", "Zezavu", 60, {{QuestCompleteReward::kGoldCoinClassId, 50}, {25, 5}}});
  for (auto _ : state) {
    t.mount(panelsBenchScreen(questCompleteOverlay()));
    t.pump();
    state.PauseTiming();
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    state.ResumeTiming();
  }
  questCompleteState().dismiss();
}
BENCHMARK(BM_QuestRewardCardFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace
