// The skill loadout is asked on every hit, regeneration tick, cast and move:
// an unchanged map must answer at once, a changed one rebuild quickly. The
// repair of a hostile stored map (a save is outside input) must stay cheap.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>
#include <string>

#include "sim/progression/character_progress.h"
#include "sim/progression/skill_loadout.h"
#include "sim/progression/skill_tree_rules.h"

namespace {

using namespace vorthune;
namespace bj = boost::json;

// Sixty entries of the swordsman's tree, in tree order.
SkillPointMap sixtyEntries() {
  SkillPointMap points;
  for (const SkillNode& n : SkillTrees::forClassId("swordsman")->nodes()) {
    if (points.size() == 60) break;
    points.set(n.id, n.maxPoints.value_or(3));
  }
  return points;
}

void BM_LoadoutUnchanged(benchmark::State& state) {
  const SkillPointMap points = sixtyEntries();
  for (auto _ : state) benchmark::DoNotOptimize(SkillTrees::loadout("swordsman", points));
}
BENCHMARK(BM_LoadoutUnchanged);

void BM_LoadoutRebuild(benchmark::State& state) {
  SkillPointMap points = sixtyEntries();
  int64_t n = 1;
  for (auto _ : state) {
    points.set("endless_fury", n++);  // a new point: the map changed
    benchmark::DoNotOptimize(SkillTrees::loadout("swordsman", points));
  }
}
BENCHMARK(BM_LoadoutRebuild);

// A billion on an unlimited node, both exclusive branches, 200 unknown keys.
bj::value hostileMap() {
  bj::object o;
  for (int i = 0; i < 200; ++i) o["forged_" + std::to_string(i)] = i;
  for (const SkillNode& n : SkillTrees::forClassId("swordsman")->nodes()) o[n.id] = n.maxPoints.value_or(1);
  o["endless_fury"] = 1'000'000'000;
  return o;
}

void BM_SanitizeHostile(benchmark::State& state) {
  const bj::value stored = hostileMap();
  for (auto _ : state) benchmark::DoNotOptimize(SkillTreeRules::sanitize("swordsman", 300, &stored, 3));
}
BENCHMARK(BM_SanitizeHostile);

void BM_LevelFromExperience(benchmark::State& state) {
  int64_t xp = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CharacterProgress::levelFromExperience(xp));
    xp = (xp + 7'919'993) % 139'972'282'097;
  }
}
BENCHMARK(BM_LevelFromExperience);

}  // namespace
