// The character window at 1280x720, headless: the first paint of its Stats
// tab (class block, passives, vitals with a sheet, resistances), a switch
// from Stats to the Skills tab of an ice mage at level 120 and from Stats to
// the Story tab of three land paths, a crossing and the ending, a frame of
// the open Skills tab's moving tree, and 100 rebirth emblems of every tier
// drawn in one frame.
#include <benchmark/benchmark.h>

#include "components/game/creatures/nameplate_badges.h"
#include "components/ui/character/character_skills_tab.h"
#include "components/ui/character/character_stats_tab.h"
#include "components/ui/character/character_story_tab.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "sim/progression/character_progress.h"

namespace {

using engine::testing::Tester;
using namespace vorthune;
namespace ui = engine::ui;

CharacterStatsInputs benchStats() {
  CharacterStatsInputs in;
  in.className = "Ice Mage";
  in.level = 120;
  in.experience = CharacterProgress::experienceForLevel(120) + 5000;
  in.rebirths = 23;
  in.hitPoints = 840;
  in.maxHitPoints = 900;
  in.mana = 310;
  in.maxMana = 420;
  in.gold = 1'250'000;
  in.resistances = {{DamageElement::physical, 18},
                    {DamageElement::fire, 30},
                    {DamageElement::ice, 12.5},
                    {DamageElement::lightning, 8},
                    {DamageElement::death, 4}};
  in.passives = {"Ice spells slow 10% longer.", "Regain 2% mana on each kill.", "Frost armour: +5 armor."};
  in.sheet = CharacterStatsInputs::SheetFigures{12.5, 3, -12.5, 20};
  return in;
}

// A hero whose clock stands still, so every build shows the same countdown.
struct BenchStatsHero : StatsTabHero {
  codec::WireTime now() const override { return codec::WireTime::fromEpochMs(1'900'000'000'000); }
  void openChronicle() override {}
  void reincarnate() override {}
};

StoryGraph benchStory() {
  StoryGraph g;
  const char* lands[] = {"mainland", "niflheim", "kemet"};
  for (const char* land : lands) {
    StoryPath p{land, land, {}, std::string(land) == "mainland"};
    for (int64_t i = 0; i < 8; ++i) {
      StoryNode n;
      n.id = std::string(land) + std::to_string(i);
      n.key = land;
      n.order = i;
      n.status = i < 3 ? StoryNodeStatus::done : i == 3 ? StoryNodeStatus::active : StoryNodeStatus::undiscovered;
      n.title = "The " + std::to_string(i + 1) + "th quest of " + land;
      p.nodes.push_back(n);
    }
    g.landPaths.push_back(p);
  }
  StoryCrossing x;
  x.node.id = "crossing";
  x.node.key = StoryGraph::kCrossingKey;
  x.node.title = "The Crossing";
  x.before = {{"mainland", 4}, {"niflheim", 4}, {"kemet", 4}};
  g.crossings.push_back(x);
  for (int64_t i = 0; i < 3; ++i) {
    StoryNode n;
    n.id = "vyre" + std::to_string(i);
    n.key = "vyre";
    n.order = i;
    n.title = "Gate " + std::to_string(i);
    n.isFinal = i == 2;
    g.central.nodes.push_back(n);
  }
  return g;
}

// The window's body as the frame gives it: 560 x 520 less header and strip.
ui::V framed(ui::V body) { return ui::center(ui::sizedBox(560, 430, std::move(body))); }

void BM_CharacterStatsFirstPaint(benchmark::State& state) {
  Tester t{ui::Size{1280, 720}};
  const CharacterStatsInputs in = benchStats();
  const auto hero = std::make_shared<BenchStatsHero>();
  for (auto _ : state) {
    t.mount(framed(
        ui::make<ui::Navigator>([&in, &hero](ui::BuildContext&) { return ui::make<CharacterStatsTab>(in, hero); })));
    t.pump();
    state.PauseTiming();
    t.mount(ui::sizedBox(1, 1));
    t.pump();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CharacterStatsFirstPaint)->Unit(benchmark::kMillisecond);

// Stats shows; the timed part is the switch to the other tab and its paint.
void switchFromStats(benchmark::State& state, const std::function<ui::V()>& other) {
  Tester t{ui::Size{1280, 720}};
  const CharacterStatsInputs in = benchStats();
  const auto hero = std::make_shared<BenchStatsHero>();
  ui::V stats = framed(
      ui::make<ui::Navigator>([&in, &hero](ui::BuildContext&) { return ui::make<CharacterStatsTab>(in, hero); }));
  for (auto _ : state) {
    state.PauseTiming();
    t.mount(stats);
    t.pump();
    state.ResumeTiming();
    t.mount(framed(other()));
    t.pump();
  }
}

// An ice mage at level 120 with points to spend: its root's limbs march.
struct BenchSkillsHero final : SkillsTabHero {
  std::optional<std::string> classId() const override { return "iceMage"; }
  int64_t level() const override { return 120; }
  int64_t rebirths() const override { return 0; }
  SkillPointMap points() const override { return SkillPointMap{{"arcane_wellspring", 4}}; }
  int64_t gold() const override { return 300'000; }
  void banner(const std::string&, double) override {}
};

CharacterSkillsTabPorts benchSkills() {
  CharacterSkillsTabPorts p;
  p.hero = std::make_shared<BenchSkillsHero>();
  return p;
}

void BM_CharacterStatsToSkills(benchmark::State& state) {
  const CharacterSkillsTabPorts p = benchSkills();
  switchFromStats(state, [&p] { return ui::make<CharacterSkillsTab>(p); });
}
BENCHMARK(BM_CharacterStatsToSkills)->Unit(benchmark::kMillisecond);

// The Skills tab left open: one frame of the tree's clock, the dust, rings,
// sparks and pulses drawn over the kept still tree.
void BM_SkillTreeIdleFrame(benchmark::State& state) {
  Tester t{ui::Size{1280, 720}};
  const CharacterSkillsTabPorts p = benchSkills();
  t.mount(framed(ui::make<CharacterSkillsTab>(p)));
  t.pumpFor(engine::milliseconds(200));
  for (auto _ : state) t.pump(engine::Duration{16667});
}
BENCHMARK(BM_SkillTreeIdleFrame)->Unit(benchmark::kMicrosecond);

// The bench's story: the same graph on every read, no lore to list.
struct BenchStory final : StoryTabHero {
  explicit BenchStory(StoryGraph g) : story(std::move(g)) {}
  StoryGraph story;
  StoryGraph graph() const override { return story; }
  std::vector<std::string> whereLines(const StoryNode&) const override { return {}; }
};

void BM_CharacterStatsToStory(benchmark::State& state) {
  const auto hero = std::make_shared<BenchStory>(benchStory());
  switchFromStats(state, [hero] { return ui::make<CharacterStoryTab>(hero); });
}
BENCHMARK(BM_CharacterStatsToStory)->Unit(benchmark::kMillisecond);

// 100 nameplates' emblems over the tiers, each at the frame of the moment.
void BM_RebirthEmblems100(benchmark::State& state) {
  engine::gfx::Image frame = engine::gfx::Image::create(1280, 720);
  engine::gfx::Canvas canvas(frame);
  const int64_t counts[] = {1, 3, 7, 15, 30, 60};
  int64_t ms = 0;
  for (auto _ : state) {
    const int64_t f = RebirthEmblemPainter::frameAt(ms);
    for (int i = 0; i < 100; ++i) {
      const auto tier = rebirth_emblem_tier::forRebirths(counts[i % 6]);
      RebirthEmblemPainter::paint(canvas, *tier, f, 20 + (i % 20) * 60, 40 + (i / 20) * 120, 2);
    }
    ms += 16;
    benchmark::DoNotOptimize(frame.premultipliedPixel(20, 40));
  }
}
BENCHMARK(BM_RebirthEmblems100)->Unit(benchmark::kMicrosecond);

}  // namespace
