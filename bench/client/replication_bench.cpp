// Solo play's frame in the city at map zoom 3 with the HUD's world layers,
// plus 50 other players walking beside the hero, fed 1,000 poses a second
// on the virtual clock (decoded from their wire form, as a world server's
// "sim_pose" messages arrive) and a step start for each of them twice a
// second. Reports the frame's p50 and p95 over 600 frames in the thread's
// CPU time, and the mean time to decode and apply one pose. Goals: frame
// p95 <= 14 ms and a pose <= 15 us on one core.
#include <benchmark/benchmark.h>

#include "../common/once_run.h"

#include "frame_timing.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "bench_solo_session.h"
#include "components/catalogs/creature_import.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/creatures/net_monster_proxy.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/world/my_game.h"
#include "net/client/net_records.h"
#include "net/client/net_spell_fx.h"
#include "platform/gfx/canvas.h"
#include "real_creature_sheets.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_presence.h"

namespace replication_bench_detail {

using namespace vorthune;
using bench_frame_timing::percentile;
using bench_frame_timing::threadMs;

constexpr int kWalkers = 50;
constexpr double kPosesPerSecond = 1000;

// A solo session drawn at 1280 x 720 with the real creature sheets; each
// frame ticks, draws and advances the virtual clock by 1/60 s.
struct DrawnFrame : bench_support::BenchSoloSession {
  engine::gfx::Image target = engine::gfx::Image::create(1280, 720);
  std::unique_ptr<bench_support::RealCreatureSheets> sheets = std::make_unique<bench_support::RealCreatureSheets>();
  ~DrawnFrame() {
    session.reset();
    ex.runUntilIdle();
    sheets.reset();
  }
  void drawAndAdvance() { drawnFrame(target); }
};

struct WalkersFrame : DrawnFrame {
  bool ready = false;
  TileXY centre;
  double owedPoses = 0, clock = 0;
  int64_t nextWalker = 0, sent = 0;
  double poseMicros = 0;
  int64_t posesTimed = 0;

  WalkersFrame() {
    if (!loadBundle("vorthune-replication-bench")) return;
    settings->viewZoomPercent = 100;  // zoom 3 at 1280 x 720
    if (!start(100, {100, 110}, [this] { frame(); })) return;
    centre = {session->solo->hero()->gridPosition.x(), session->solo->hero()->gridPosition.y()};
    for (int i = 0; i < kWalkers; ++i) feed(i, true);
    for (int i = 0; i < 30; ++i) frame();
    ready = session->solo->netPresence() && session->solo->netPresence()->proxies().size() == size_t(kWalkers);
  }
  // Virtual players ("vp-") get their counterparts without a world server.
  static std::string idOf(int64_t i) { return "vp-" + std::to_string(i); }
  TileXY tileOf(int64_t i) const {
    const int64_t lane = i % 10, row = i / 10;
    const int64_t step = int64_t(clock * 2) % 8;
    return {centre.x - 10 + lane * 2 + ((row % 2) ? step : -step) / 4, centre.y - 4 + row * 2};
  }
  void feed(int64_t i, bool full) {
    NetPose p;
    p.peerId = idOf(i);
    p.name = "Walker " + std::to_string(i);
    p.floorId = 100;
    const TileXY t = tileOf(i);
    p.x = double(t.x) * 16;
    p.y = double(t.y) * 16;
    p.hp = 80;
    p.maxHp = 100;
    p.moving = true;
    p.vx = 32;
    p.level = 10;
    const boost::json::object json = full ? p.toJson() : p.toMovementJson();
    const double c0 = threadMs();
    NetPose decoded = NetPose::fromJson(json);
    session->solo->netPresence()->applySimActorPose(decoded, full);
    session->solo->netWorldSync()->syncRemotePose(decoded);
    poseMicros += (threadMs() - c0) * 1000;
    ++posesTimed;
  }
  void frame() {
    if (session->solo->netPresence()) {
      owedPoses += kPosesPerSecond / 60;
      for (; owedPoses >= 1; owedPoses -= 1) {
        const int64_t i = nextWalker++ % kWalkers;
        feed(i, ++sent % 20 == 0);
      }
      // Each walker starts a step twice a second.
      if (int64_t(clock * 60) % 30 == 0)
        for (int64_t i = 0; i < kWalkers; ++i) {
          const TileXY t = tileOf(i);
          MoveStartedEvent e;
          e.actorId = idOf(i);
          e.floorId = 100;
          e.fromX = t.x;
          e.fromY = t.y;
          e.toX = t.x + 1;
          e.toY = t.y;
          e.dirX = 1;
          e.speed = 32;
          session->solo->netPresence()->applyMoveStarted(e, std::nullopt);
        }
    }
    clock += 1.0 / 60;
    drawAndAdvance();
  }
};

void BM_RemotePlayers(benchmark::State& state) {
  WalkersFrame f;
  if (!f.ready) {
    state.SkipWithError("no drawn bundle or the world did not load");
    return;
  }
  std::vector<double> cpu;
  for (auto _ : state) {
    cpu.clear();
    f.poseMicros = 0;
    f.posesTimed = 0;
    for (int i = 0; i < bench_once::frames(600); ++i) {
      const double c0 = threadMs();
      f.frame();
      cpu.push_back(threadMs() - c0);
    }
  }
  state.counters["p50_cpu_ms"] = percentile(cpu, 50);
  state.counters["p95_cpu_ms"] = percentile(cpu, 95);
  state.counters["pose_us"] = f.poseMicros / double(std::max<int64_t>(1, f.posesTimed));
  state.counters["proxies"] = double(f.session->solo->netPresence()->proxies().size());
  state.counters["counterparts"] = double(f.session->solo->netWorldSync()->remoteSimCount());
}
BENCHMARK(BM_RemotePlayers)->Iterations(1)->Unit(benchmark::kMillisecond);

// A fight of online play: 300 monster proxies of the world server among
// 500 creatures (200 monsters of the program's own world beside them), fed
// 3,000 entity poses a second (one step each), 200 monster damage events
// a second through the bridge's one dispatch and 20 relayed spell effects
// a second of another player among them, on the virtual clock.
// Reports the replication work per frame (poses and damage) and the whole
// frame, p50 and p95 over 600 frames in the thread's CPU time, at noon and
// at midnight (the argument is the world's hour). Goals: replication
// <= 2 ms p95 and the frame <= 10 ms p95 on one core.
constexpr int kProxies = 300, kLocals = 200;
constexpr double kEntityPosesPerSecond = 3000, kDamagePerSecond = 200, kEffectsPerSecond = 20;

struct FightFrame : DrawnFrame {
  bool ready = false;
  TileXY centre;
  double owedPoses = 0, owedHits = 0, owedEffects = 0;
  int64_t nextPose = 0, nextHit = 0, nextEffect = 0, step = 0;
  double replicationMs = 0;

  explicit FightFrame(double hour) {
    if (!loadBundle("vorthune-online-fight-bench")) return;
    settings->viewZoomPercent = 100;
    if (!start(100, {100, 110}, [this] { frame(); }, hour)) return;
    centre = {session->solo->hero()->gridPosition.x(), session->solo->hero()->gridPosition.y()};
    CreatureManager& creatures = *session->solo->creatureManager();
    const CreatureData* rat = CreatureImport::byId(1001);
    for (int i = 0; rat && i < kLocals; ++i) {
      auto m = Monster::fromData(*rat, &creatures, session->solo->worldManager(), centre.x - 30 + i % 20,
                                 centre.y + 12 + i / 20);
      m->simFloorId(100);
      creatures.addCreature(m);
    }
    std::vector<NetEntityPose> all;
    for (int i = 0; i < kProxies; ++i) all.push_back(pose(i, false));
    session->solo->netWorldSync()->applyMonsterPoses(all, true);
    for (int i = 0; i < 30; ++i) frame();
    ready = session->solo->netWorldSync()->monsterProxies().size() == size_t(kProxies);
  }
  static int64_t entityOf(int64_t i) { return 50000 + i; }
  NetEntityPose pose(int64_t i, bool stepping) const {
    NetEntityPose p;
    p.id = entityOf(i);
    p.spriteId = 1001;
    p.name = "Rat";
    p.floorId = 100;
    const int64_t x = centre.x - 10 + i % 20, y = centre.y - 8 + i / 20;
    const int64_t shift = (step + i) % 2;
    p.x = double(x + shift) * 16;
    p.y = double(y) * 16;
    p.hp = 20;
    p.maxHp = 24;
    if (stepping) {
      p.fromX = double(x + 1 - shift) * 16;
      p.fromY = p.y;
      p.moving = true;
      p.speed = 40;
      p.facingX = shift ? 1 : -1;
    }
    return p;
  }
  // A bolt, a ball, a chain, a field and a worn effect in turn, cast at the monsters.
  NetSpellFx effect(int64_t n) const {
    static const char* const kinds[] = {"wand_fire", "gfb", "chain", "hailstorm", "haste"};
    NetSpellFx fx;
    fx.kind = kinds[n % 5];
    fx.floorId = 100;
    fx.peerId = "vp-caster";
    fx.fromX = double(centre.x) * 16;
    fx.fromY = double(centre.y) * 16;
    const NetEntityPose at = pose(n % kProxies, false);
    fx.toX = at.x + 8;
    fx.toY = at.y + 8;
    fx.radius = fx.kind == "haste" ? 2 : 0;
    if (fx.kind == "chain") fx.points = {fx.toX, fx.toY, fx.toX + 32, fx.toY};
    return fx;
  }
  void frame() {
    if (NetWorldSync* sync = session->solo->netWorldSync(); sync && !sync->monsterProxies().empty()) {
      const double c0 = threadMs();
      owedPoses += kEntityPosesPerSecond / 60;
      for (; owedPoses >= 1; owedPoses -= 1) {
        const int64_t i = nextPose++ % kProxies;
        if (i == 0) ++step;
        sync->applyMonsterPoses({pose(i, true)}, false);
      }
      owedHits += kDamagePerSecond / 60;
      std::vector<SimEventPtr> hits;
      for (; owedHits >= 1; owedHits -= 1) {
        EntityDamagedEvent e;
        e.entityId = entityOf(nextHit++ % kProxies);
        e.damageDealt = 3;
        hits.push_back(std::make_shared<EntityDamagedEvent>(e));
      }
      if (!hits.empty()) session->solo->bridge()->applyEvents(hits);
      owedEffects += kEffectsPerSecond / 60;
      for (; owedEffects >= 1; owedEffects -= 1) {
        const NetSpellFx fx = effect(nextEffect++);
        session->solo->creatureManager()->runFxOnFloor(fx.floorId, [&] { sync->playSpellFx(fx); });
      }
      replicationMs = threadMs() - c0;
    }
    drawAndAdvance();
  }
};

void BM_OnlineFight(benchmark::State& state) {
  FightFrame f(double(state.range(0)));
  if (!f.ready) {
    state.SkipWithError("no drawn bundle or the world did not load");
    return;
  }
  std::vector<double> cpu, replication;
  for (auto _ : state) {
    cpu.clear();
    replication.clear();
    for (int i = 0; i < bench_once::frames(600); ++i) {
      const double c0 = threadMs();
      f.frame();
      cpu.push_back(threadMs() - c0);
      replication.push_back(f.replicationMs);
    }
  }
  state.counters["p50_cpu_ms"] = percentile(cpu, 50);
  state.counters["p95_cpu_ms"] = percentile(cpu, 95);
  state.counters["replication_p50_ms"] = percentile(replication, 50);
  state.counters["replication_p95_ms"] = percentile(replication, 95);
  state.counters["proxies"] = double(f.session->solo->netWorldSync()->monsterProxies().size());
  state.counters["creatures"] = double(f.session->solo->creatureManager()->members().size());
  // The effects alive at the end, relayed ones among them.
  const auto* fx = f.session->solo->creatureManager()->combatFxLayer;
  state.counters["effects"] = double(fx ? fx->children().size() : 0);
  // VORTHUNE_BENCH_SHOTS=<folder>: the last frame as a PNG.
  if (const char* dir = std::getenv("VORTHUNE_BENCH_SHOTS"))
    f.target.writePng(std::string(dir) + "/online_fight_h" + std::to_string(state.range(0)) + ".png");
}
BENCHMARK(BM_OnlineFight)->ArgName("hour")->Arg(12)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace replication_bench_detail
