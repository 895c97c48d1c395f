// Per-frame client movement work: every drawn actor's motion buffer advances
// each frame and takes a step sample now and then; the path finder asks the
// dynamic collision index about many tiles per search.
#include <benchmark/benchmark.h>

#include <vector>

#include "components/game/authoritative_motion_buffer.h"
#include "components/game/client_dynamic_collision_index.h"

using namespace vorthune;

namespace {

AuthoritativeMotionSample stepFrom(int64_t seq, int64_t x, int64_t y) {
  AuthoritativeMotionSample s;
  s.sequence = seq;
  s.floorId = 1;
  s.fromX = static_cast<double>(x * 16);
  s.fromY = static_cast<double>(y * 16);
  s.toX = s.fromX + 16;
  s.toY = s.fromY;
  s.speed = 48;
  return s;
}

// One frame of `actors` buffers at 60 fps; each gets its next step every 20 frames.
void BM_MotionBufferFrame(benchmark::State& state) {
  const auto actors = static_cast<size_t>(state.range(0));
  std::vector<AuthoritativeMotionBuffer> buffers(actors, AuthoritativeMotionBuffer(MotionSmoothing::creatures()));
  std::vector<int64_t> seq(actors, 0);
  int64_t frame = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < actors; ++i) {
      if ((frame + static_cast<int64_t>(i)) % 20 == 0) {
        ++seq[i];
        const auto& p = buffers[i].pose();
        buffers[i].push(stepFrom(seq[i], seq[i] % 200, static_cast<int64_t>(i % 200)), p.x, p.y);
      }
      benchmark::DoNotOptimize(buffers[i].advance(1.0 / 60));
    }
    ++frame;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(actors));
}
BENCHMARK(BM_MotionBufferFrame)->Arg(100)->Arg(1000);

// The tile test of one path search (192 expansions x 8 neighbours) over a
// floor with many claimed tiles.
void BM_CollisionIndexTileTests(benchmark::State& state) {
  ClientDynamicCollisionIndex idx;
  const int64_t claims = state.range(0);
  for (int64_t i = 0; i < claims; ++i) {
    idx.reconcileMonster(true, i, 1, i % 97, i / 97);
    idx.reconcileActor("p" + std::to_string(i), 2, i % 50, i / 50);
  }
  const std::string own = "me";
  for (auto _ : state) {
    int64_t blocked = 0;
    for (int64_t n = 0; n < 192 * 8; ++n) blocked += idx.isTileBlocked(1, n % 64, n / 64, own) ? 1 : 0;
    benchmark::DoNotOptimize(blocked);
  }
  state.SetItemsProcessed(state.iterations() * 192 * 8);
}
BENCHMARK(BM_CollisionIndexTileTests)->Arg(100)->Arg(2000);

}  // namespace
