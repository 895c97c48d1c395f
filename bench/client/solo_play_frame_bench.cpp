// The composed frame of solo play in a fight, as the window shows it: the
// game screen in the headless host at 1280 x 720 over the in-process world on
// floor 101, with the HUD, the docked panes and the boot overlay gone. Twenty
// rats stand around the hero and take 200 hits a second, each a damage event
// of the simulation applied through the bridge (numbers, splashes, the HP
// bars). Each frame is the bridge step, the world's update and render and the
// HUD's, painted. Reports the p50 and p95 over 600 frames in the thread's CPU
// time and in wall time, and the allocations per frame of the first and the
// second 300 frames (flat when they match). Goal: p95 <= 14 ms on one core,
// and the same with the audio booted (BM_SoloPlayFrameWithAudio: SDL's dummy
// device mixing on its own thread, every hit mapped to its cues).
#include <benchmark/benchmark.h>

#include "../common/once_run.h"

#include "frame_timing.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "../../tests/client/map/map_render_scene.h"
#include "../../tests/client/world/quiet_world_watch.h"
#include "assets/bundle_asset_source.h"
#include "audio/ambience_director.h"
#include "audio/audio_boot.h"
#include "audio/music_director.h"
#include "components/catalogs/dungeon_floors.h"
#include "components/game/creatures/creature_manager.h"
#include "real_creature_sheets.h"
#include "components/game/creatures/monster.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/map/world_manager.h"
#include "components/game/player/character.h"
#include "components/game/sfx/fields/scorching_earth_field.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/spells/effect_spell_fx.h"
#include "components/game/spells/remote_spell_fx.h"
#include "components/game/world/my_game.h"
#include "components/game/world/solo_play_page.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/game_boot_state.h"
#include "components/ui/ingame/main_game_view.h"
#include "components/ui/my_app_theme.h"
#include "imports/asset_source.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/store/preferences.h"
#include "platform/testing/tester.h"
#include "platform/ui/navigator.h"
#include "platform/ui/theme.h"
#include "sim/day_night_cycle.h"
#include "sim/protocol/event_quest.h"
#include "net/client/net_spell_fx.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/events.h"
#include "sim/ship_travel.h"
#include "sim/step/solo_world_host.h"
#include "sim/world/headless_actor.h"
#include "sim/world/headless_dungeon_state.h"

int64_t benchAllocationCount();

namespace solo_play_frame_bench_detail {

using namespace vorthune;
namespace fs = std::filesystem;

using bench_frame_timing::percentile;
using bench_frame_timing::threadMs;
using bench_frame_timing::wallMs;

constexpr engine::Duration kFrame{16667};
constexpr int kRats = 20;
constexpr double kHitsPerSecond = 200;

// Where a still hero stands, and the world's hour.
struct StillSpot {
  int64_t floor = 101;
  TileXY tile{101, 107};
  double hour = 4.5;
};

struct SoloFightFrame {
  fs::path folder = fs::temp_directory_path() / ("vorthune-solo-frame-bench-" + std::to_string(::getpid()));
  std::shared_ptr<engine::Preferences> prefs;
  std::shared_ptr<AssetSource> previousAssets;
  std::unique_ptr<bench_support::RealCreatureSheets> sheets;
  engine::testing::Tester t{engine::ui::Size{1280, 720}};
  SoloGameSession* session = nullptr;
  std::vector<int64_t> rats;
  double owedHits = 0;
  int64_t nextRat = 0;
  std::vector<SimEventPtr> hits;
  bool ready = false;

  bool audio = false;

  // Without rats: the hero stands in a quiet spot and nothing is hit. With
  // audio: the game's audio is booted over SDL's dummy device first.
  explicit SoloFightFrame(bool withRats = true, bool withAudio = false, bool lit = true, StillSpot spot = {})
      : audio(withAudio) {
    auto root = map_scene::bundleRoot();
    if (!root) return;
    map_scene::loadBundle(t.executor(), *root);
    sheets = std::make_unique<bench_support::RealCreatureSheets>();
    previousAssets = CatalogAssets::install(std::make_shared<BundleAssetSource>(engine::AssetBundle::root()));
    DungeonFloors::reset();
    fs::create_directories(folder);
    prefs = std::make_shared<engine::Preferences>(folder / "prefs.json");
    resetGameUiSettings(std::weak_ptr<engine::Preferences>(prefs));
    gameUiSettings().enhancedLightning = lit;
    // The world's hour follows the wall clock (a day is 24 minutes); each run
    // starts at the hour a new hero enters, so the figures do not depend on
    // when they were taken (fireflies, lamps and grading change with it).
    DayNightCycle::alignNowToHour(spot.hour);
    t.executor().runUntilIdle();
    if (withAudio && !bootAudio()) return;
    auto page = [this, withRats, spot](engine::ui::BuildContext&) {
      GameScreenOptions o;
      o.characterName = "Aragorn";
      o.makeSession = [this, withRats, spot] {
        WorldSaveStart save;
        save.floorId = withRats ? 101 : spot.floor;
        // The still screen stands where a new hero starts, in the quiet yard.
        save.tile = withRats ? TileXY{120, 90} : spot.tile;
        save.name = "Aragorn";
        SoloWorldOptions w;
        w.save = save;
        w.watch = &quietWorldWatch();
        auto s = std::make_unique<SoloGameSession>(gameUiSettings(), std::move(w));
        session = s.get();
        return s;
      };
      return gameScreenPage(o);
    };
    t.mount(engine::ui::theme(MyAppTheme::data(), engine::ui::make<engine::ui::Navigator>(page)));
    for (int i = 0; i < 3000 && !(session && session->solo->bootstrapped() && !gameBootState().active()); ++i)
      t.pump(kFrame);
    if (!session || !session->solo->bootstrapped()) return;
    if (!withRats) {
      // A player past the doll tutorial: its bobbing guide arrow is an
      // animation, not the idle screen this measures.
      StoryFlagsEvent done;
      done.actorId = "local";
      done.flags = {"tutorial.training_doll.done"};
      session->solo->bridge()->applyEvents({makeEvent(done)});
      for (int i = 0; i < 120; ++i) t.pump(kFrame);  // the boot's last fades settle
      ready = true;
      return;
    }
    placeRats();
    for (int i = 0; i < 30; ++i) t.pump(kFrame);  // the bridge registers them with the simulation
    for (const auto& c : session->solo->creatureManager()->members())
      if (c->kind() == CreatureKind::monster && c->netEntityId && c->displayName == "Bench Rat") rats.push_back(*c->netEntityId);
    ready = rats.size() == size_t(kRats);
  }
  ~SoloFightFrame() {
    t.mount(engine::ui::sizedBox(1, 1));
    t.executor().runUntilIdle();
    if (audio) {
      // The boot is once a process: the benchmarks after this one run silent.
      // The music's stop, asked when the world left, completes first.
      for (int i = 0; i < 50; ++i) {
        t.pump(kFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      gameSfx().useBackend(nullptr);
      gameMusic().useBackend(nullptr);
      gameAmbience().useBackend(nullptr);
    }
    DungeonFloors::reset();
    CatalogAssets::install(previousAssets);
    sheets.reset();
    fs::remove_all(folder);
  }
  bool bootAudio() {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    GameAudio::install();
    bool booted = false;
    GameAudio::boot().then([&] { booted = true; });
    // The catalogue and the preloads decode on the worker: real time.
    for (int i = 0; i < 3000 && !booted; ++i) {
      t.pump(kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return booted;
  }
  void placeRats() {
    SoloWorld& solo = *session->solo;
    CreatureManager& creatures = *solo.creatureManager();
    WorldManager& world = *solo.worldManager();
    auto obstacles = world.getObstaclesLayer();
    const TileXY c{solo.hero()->gridPosition.x(), solo.hero()->gridPosition.y()};
    int placed = 0;
    for (int64_t r = 1; r < 8 && placed < kRats; ++r)
      for (int64_t y = c.y - r; y <= c.y + r && placed < kRats; ++y)
        for (int64_t x = c.x - r; x <= c.x + r && placed < kRats; ++x) {
          if (std::max(std::abs(x - c.x), std::abs(y - c.y)) != r || (x + y) % 2 || !obstacles->isWalkable(x, y))
            continue;
          Monster::Stats s;
          s.displayName = "Bench Rat";
          s.maxHitPoints = 1000000;  // hits never kill: the fight lasts the whole run
          auto m = std::make_shared<Monster>(s, &creatures, 1001, &world, x, y);
          m->simFloorId(101);
          creatures.addCreature(m);
          ++placed;
        }
  }
  // The rats strike back through the simulation; the hero's hit points are
  // filled again each frame, on the hero and in the simulation the bridge
  // hands them to, so that the fight, not a death screen, is what the run
  // measures.
  void keepHeroStanding() {
    Character& hero = *session->solo->hero();
    hero.hitPoints = hero.maxHitPoints;
    GameWorldSimBridge& bridge = *session->solo->bridge();
    if (HeadlessActor* a = bridge.world().state().actorState(bridge.actorIdForLocal())) a->hp = a->maxHp;
  }
  bool heroStanding() {
    GameWorldSimBridge& bridge = *session->solo->bridge();
    const HeadlessActor* a = bridge.world().state().actorState(bridge.actorIdForLocal());
    return a && a->alive() && !session->solo->hero()->dead();
  }
  // The spells' turn at frame i: a wave, a breath or a field.
  // VORTHUNE_BENCH_SPELLS: which of them, by letter (i inferno, d death
  // wave, b breath, s scorching earth); all when unset.
  static bool casts(char letter) {
    const char* only = std::getenv("VORTHUNE_BENCH_SPELLS");
    return !only || std::strchr(only, letter);
  }
  void castAt(int i) {
    SoloWorld& solo = *session->solo;
    const Character& hero = *solo.hero();
    const engine::e2d::Vector2 c = hero.position + hero.size * 0.5;
    if (i % 600 == 0 && casts('s'))
      ScorchingEarthField::spawnFromAcceptedCast(true, "local", nullptr, 101, solo.creatureManager(), 4, 10, 9055,
                                                 hero.gridPosition.x(), hero.gridPosition.y());
    if (i % 90 != 0 || !solo.spellFx()) return;
    const int turn = (i / 90) % 3;
    if (!casts("idb"[turn])) return;
    switch (turn) {
      case 0:
      case 1: {
        NetSpellFx wave;
        wave.kind = turn == 0 ? "inferno_wave" : "death_wave";
        wave.floorId = 101;
        wave.fromX = wave.toX = c.x;
        wave.fromY = wave.toY = c.y;
        playRelayedSpellFx(wave, *solo.spellFx());
        break;
      }
      default: {
        MonsterRangedCastEvent breath;
        breath.entityId = rats.front();
        breath.spellId = 9014;
        breath.floorId = 101;
        breath.fromWorldX = c.x + 64;
        breath.fromWorldY = c.y;
        breath.toWorldX = c.x;
        breath.toWorldY = c.y;
        breath.isCone = true;
        breath.dirX = -1;
        breath.coneRangeTiles = 5;
        breath.coneHalfAngleRadians = 0.5;
        solo.bridge()->applyEvents({makeEvent(breath)});
      }
    }
  }
  // One 60 Hz frame with its share of the 200 hits a second.
  void frame() {
    keepHeroStanding();
    owedHits += kHitsPerSecond * 1e-6 * double(kFrame.count());
    hits.clear();
    for (; owedHits >= 1; owedHits -= 1) {
      EntityDamagedEvent e;
      e.entityId = rats[size_t(nextRat++ % kRats)];
      e.damageDealt = 3 + nextRat % 5;
      e.sourceActorId = "local";
      hits.push_back(makeEvent(e));
    }
    if (!hits.empty()) session->solo->bridge()->applyEvents(hits);
    t.pump(kFrame);
  }
};

void soloPlayFrame(benchmark::State& state, bool withAudio, bool withSpells) {
  SoloFightFrame f(true, withAudio);
  if (!f.ready) {
    state.SkipWithError("no drawn bundle, or the world or its rats did not load");
    return;
  }
  std::vector<double> cpu, wall;
  int64_t firstHalf = 0, secondHalf = 0, frames = 0, painted = 0;
  for (auto _ : state) {
    cpu.clear();
    wall.clear();
    const int n = bench_once::frames(600);
    for (int i = 0; i < n; ++i) {
      const int64_t a0 = benchAllocationCount();
      const double c0 = threadMs(), w0 = wallMs();
      if (withSpells) f.castAt(i);
      f.frame();
      cpu.push_back(threadMs() - c0);
      wall.push_back(wallMs() - w0);
      (i < n / 2 ? firstHalf : secondHalf) += benchAllocationCount() - a0;
      if (f.t.lastFramePainted()) ++painted;
    }
    frames += n;
  }
  // VORTHUNE_BENCH_SHOTS=<folder>: the last frame as a PNG.
  if (const char* dir = std::getenv("VORTHUNE_BENCH_SHOTS"))
    f.t.frameImage().writePng(std::string(dir) + "/solo_play_frame" + (withAudio ? "_audio" : "") + ".png");
  const double halves = double(std::max<int64_t>(1, frames / 2));
  state.counters["p50_cpu_ms"] = percentile(cpu, 50);
  state.counters["p95_cpu_ms"] = percentile(cpu, 95);
  state.counters["p95_wall_ms"] = percentile(wall, 95);
  state.counters["allocs_per_frame_first300"] = double(firstHalf) / halves;
  state.counters["allocs_per_frame_last300"] = double(secondHalf) / halves;
  state.counters["painted_share"] = double(painted) / double(std::max<int64_t>(1, frames));
  state.counters["rats"] = double(f.rats.size());
  state.counters["hero_standing"] = f.heroStanding() ? 1 : 0;
  if (withAudio) state.counters["sfx_play_requests"] = double(gameSfx().playRequests());
}

void soloPlayFrame(benchmark::State& state, bool withAudio) { soloPlayFrame(state, withAudio, false); }

void BM_SoloPlayFrame(benchmark::State& state) { soloPlayFrame(state, false); }
BENCHMARK(BM_SoloPlayFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SoloPlayFrameWithAudio(benchmark::State& state) { soloPlayFrame(state, true); }
BENCHMARK(BM_SoloPlayFrameWithAudio)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same fight with the spells' effects drawn over it: every 1.5 s in
// turn an inferno wave from the hero (its scorches on each rat each ray
// reaches), a death wave (its shards), a monster's breath cone at the
// hero, and a scorching earth field under the fight renewed every 10 s.
void BM_SoloPlayFrameWithSpells(benchmark::State& state) { soloPlayFrame(state, false, true); }
BENCHMARK(BM_SoloPlayFrameWithSpells)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same screen with the hero standing still and nothing near: a frame
// whose world draws what the last one drew is ticked and folded into a
// digest but not painted. Goal: at 60 frames a second at most a tenth of a
// core, so a frame's CPU median <= 1.67 ms.
void soloPlayStillFrame(benchmark::State& state, bool lit, StillSpot spot = {}) {
  SoloFightFrame f(false, false, lit, spot);
  if (!f.ready) {
    state.SkipWithError("no drawn bundle, or the world did not load");
    return;
  }
  std::vector<double> cpu;
  int64_t frames = 0, painted = 0, allocations = 0;
  for (auto _ : state) {
    cpu.clear();
    for (int i = 0; i < bench_once::frames(600); ++i) {
      const int64_t a0 = benchAllocationCount();
      const double c0 = threadMs();
      f.t.pump(kFrame);
      cpu.push_back(threadMs() - c0);
      allocations += benchAllocationCount() - a0;
      if (f.t.lastFramePainted()) ++painted;
    }
    frames += bench_once::frames(600);
  }
  const double n = double(std::max<int64_t>(1, frames));
  state.counters["p50_cpu_ms"] = percentile(cpu, 50);
  state.counters["p95_cpu_ms"] = percentile(cpu, 95);
  double sum = 0;
  for (double c : cpu) sum += c;
  state.counters["mean_cpu_ms"] = sum / double(std::max<size_t>(1, cpu.size()));
  state.counters["core_share_at_60fps"] = percentile(cpu, 50) * 60 / 1000;
  state.counters["painted_share"] = double(painted) / n;
  state.counters["allocs_per_frame"] = double(allocations) / n;
}
void BM_SoloPlayStillFrame(benchmark::State& state) { soloPlayStillFrame(state, true); }
BENCHMARK(BM_SoloPlayStillFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same with "Enhanced lightning" off: with it on, the lamps flicker and
// shed sparks, the sky breathes and fireflies drift, so the lit yard is never
// still and each frame costs a lit frame; without it nothing moves.
void BM_SoloPlayStillFrameUnlit(benchmark::State& state) { soloPlayStillFrame(state, false); }
BENCHMARK(BM_SoloPlayStillFrameUnlit)->Iterations(1)->Unit(benchmark::kMillisecond);

// The yard at midnight, dry or in rain (the argument), as the window hosts
// it: the host takes every rest the game view offers, so the frames between
// the world's draw steps are never ticked. Reports the thread's CPU time over
// 10 s of play as a share of a core, and the ticks and frames painted a
// second. Goal: at night in rain <= 15 % of a core (the window adds its blit).
void BM_SoloPlayStillRested(benchmark::State& state) {
  const bool rain = state.range(0) != 0;
  SoloFightFrame f(false, false, true, {101, TileXY{101, 107}, 0});
  if (!f.ready || (rain && !f.session->solo->bridge()->world().startRain("mainland", 900))) {
    state.SkipWithError("no drawn bundle, the world did not load or it would not rain");
    return;
  }
  if (rain) {
    // What the world reports when a land's rain starts.
    LandWeatherEvent e;
    e.landId = "mainland";
    e.raining = true;
    f.session->solo->bridge()->applyEvents({makeEvent(e)});
  }
  f.t.pumpResting(engine::milliseconds(8000));  // the rain fades in over five seconds
  if (rain && !f.session->solo->rainShownHere()) {
    state.SkipWithError("the rain is not shown in the yard");
    return;
  }
  const double seconds = bench_once::kOnceRun ? 0.5 : 10;
  double cpu = 0;
  int painted = 0, ticks = 0;
  for (auto _ : state) {
    const int before = f.t.framesPainted();
    const double c0 = threadMs();
    ticks = f.t.pumpResting(engine::Duration(int64_t(seconds * 1e6)));
    cpu = threadMs() - c0;
    painted = f.t.framesPainted() - before;
  }
  state.counters["core_share_pct"] = cpu / (seconds * 1000) * 100;
  state.counters["ticks_per_s"] = double(ticks) / seconds;
  state.counters["painted_per_s"] = double(painted) / seconds;
}
BENCHMARK(BM_SoloPlayStillRested)->ArgName("rain")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// The yard while dusk falls (the world's hour from 18.8, its clock following
// the pumped time), as the window hosts it: the night's light changes each
// moment, and a frame repainted for every change costs a lit frame each.
// Reports the share of a core over 10 s and the frames painted a second.
void BM_SoloPlayStillAtDusk(benchmark::State& state) {
  SoloFightFrame f(false, false, true, {101, TileXY{101, 107}, 18.8});
  if (!f.ready) {
    state.SkipWithError("no drawn bundle or the world did not load");
    return;
  }
  const int64_t startMs = DayNightCycle::nowMs();
  const auto pumpedFrom = f.t.now();
  DayNightCycle::setClock(
      [&] { return startMs + std::chrono::duration_cast<std::chrono::milliseconds>(f.t.now() - pumpedFrom).count(); });
  const double seconds = bench_once::kOnceRun ? 0.5 : 10;
  double cpu = 0;
  int painted = 0;
  for (auto _ : state) {
    const int before = f.t.framesPainted();
    const double c0 = threadMs();
    f.t.pumpResting(engine::Duration(int64_t(seconds * 1e6)));
    cpu = threadMs() - c0;
    painted = f.t.framesPainted() - before;
  }
  DayNightCycle::setClock({});
  state.counters["core_share_pct"] = cpu / (seconds * 1000) * 100;
  state.counters["painted_per_s"] = double(painted) / seconds;
}
BENCHMARK(BM_SoloPlayStillAtDusk)->Iterations(1)->Unit(benchmark::kMillisecond);

// On Kemet at noon, on the open sand north of the harbour town, away from
// the water, the torches and the townsfolk: the sands' scorch washes and
// veils the view and dust drifts over it.
void BM_SoloPlayStillFrameShore(benchmark::State& state) {
  const ShipPort* port = ShipTravel::portFor("kemet");
  if (!port) {
    state.SkipWithError("no harbour on Kemet");
    return;
  }
  soloPlayStillFrame(state, true, {port->floorId(), TileXY{port->x + 18, port->y - 35}, 12});
}
BENCHMARK(BM_SoloPlayStillFrameShore)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace solo_play_frame_bench_detail
