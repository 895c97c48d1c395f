// Per-step costs of the boss chest rules and the per-look cost of the gear
// sheet cells: the chest tick with and without chests, a heal's support note
// with no boss on record, and an armour cell from the cached table.
#include <benchmark/benchmark.h>

#include "imports/gear_sheet_cells.h"
#include "sim/world/boss_chest_authority.h"
#include "sim/world/dungeon_loot_world.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;

namespace {

const TileCollision& chestBenchNoOverrides() {
  static const TileCollision table;
  return table;
}

CachedFloorMap chestBenchFloor() {
  LayerMatrix ground(64, 64), obstacles(64, 64);
  for (int64_t y = 0; y < 64; ++y)
    for (int64_t x = 0; x < 64; ++x) ground.set(x, y, 1);
  return CachedFloorMap(64, 64, {{"ground", ground}, {"obstacles", obstacles}});
}

// 64 players on one floor and `chests` chests with a share for eight of them.
struct ChestWorld {
  HeadlessDungeonState w;
  explicit ChestWorld(int chests) {
    w.ensureFloorMap(7, chestBenchFloor(), {}, &chestBenchNoOverrides());
    for (int i = 0; i < 64; ++i)
      w.addActor(HeadlessActor("p" + std::to_string(i), 7, double(i % 8 * 16), double(i / 8 * 16)));
    for (int c = 0; c < chests; ++c) {
      items::BossLootChest chest;
      chest.key = "C" + std::to_string(c + 1);
      chest.floorId = 7;
      chest.expiresAtSeconds = 1e9;  // never expires during the run
      for (int i = 0; i < 8; ++i) {
        items::GroundLootSnapshot pile;
        pile.itemClassId = 100 + i;
        chest.contents.set("p" + std::to_string(c * 8 + i), {pile, pile});
      }
      w.bossChests.set(chest.key, chest);
    }
  }
};

void BM_BossChestTick(benchmark::State& state) {
  ChestWorld world(int(state.range(0)));
  const DungeonLootWorld lootWorld(world.w);
  const items::LootAuthority loot(lootWorld);
  BossChestAuthority::tick(world.w, loot);  // everyone told once; later steps only check
  for (auto _ : state) benchmark::DoNotOptimize(BossChestAuthority::tick(world.w, loot));
}
BENCHMARK(BM_BossChestTick)->Arg(0)->Arg(5);

void BM_NoteSupportWithoutBosses(benchmark::State& state) {
  ChestWorld world(0);
  for (auto _ : state) BossChestAuthority::noteSupport(world.w, 40, "p1", "p2");
}
BENCHMARK(BM_NoteSupportWithoutBosses);

void BM_GearSpriteFromCachedCells(benchmark::State& state) {
  GearSpriteTable::current() = GearSpriteTable::fromJsonString(
      R"({"atlases": {"armor": {"heavy": {"3": ["3:1", "4:2", "9:1", "14:2", "24:4", "34:5"]}}}})");
  int64_t tier = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gear_sheet_cells::spriteFor(std::nullopt, 3, ItemKind::armor, tier, std::nullopt,
                                                         ArmorSubclass::heavy, false, tier));
    tier = (tier + 1) & 7;
  }
  GearSpriteTable::current() = GearSpriteTable{};
}
BENCHMARK(BM_GearSpriteFromCachedCells);

}  // namespace
