// Per-kill and per-step costs of the quest and NPC rules: crediting one kill
// to one actor against a catalogue of over 500 quests (the class index finds
// the few that name the creature), and the NPC tick with the whole roster on
// its floors and 64 players holding grants.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include "imports/creature_balance.h"
#include "sim/npcs/npc_authority.h"
#include "sim/quests/quest_authority.h"
#include "sim/quests/quest_catalog.h"
#include "sim/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"

using namespace vorthune;

namespace {

const TileCollision& questBenchNoOverrides() {
  static const TileCollision table;
  return table;
}

// The rat errand, a dozen more like the shipped ones and 500 kill quests of
// other creatures: the index makes the scan independent of the file.
std::string questBenchCatalogue() {
  boost::json::array quests;
  quests.push_back(boost::json::object{{"id", "first_blood_rats"},
                                       {"targetClassNames", boost::json::array{"rat_scavenger"}},
                                       {"count", 5}, {"repeatable", true}, {"rewardGold", 50}});
  for (int i = 0; i < 512; ++i)
    quests.push_back(boost::json::object{{"id", "bench_" + std::to_string(i)},
                                         {"targetClassNames", boost::json::array{"bench_" + std::to_string(i % 40)}},
                                         {"count", 10}, {"rewardGold", 1}, {"board", "side"}});
  return boost::json::serialize(boost::json::object{{"quests", quests}});
}

struct QuestBenchWorld {
  HeadlessDungeonState w;
  Rng random{5};
  QuestBenchWorld() {
    CreatureBalanceData::loadFromDecoded(
        boost::json::parse(R"({"creatures": [{"id": 1001, "class_name": "rat_scavenger", "hp": 20}]})"));
    QuestCatalog::loadFromJsonString(questBenchCatalogue());
    LayerMatrix ground(200, 200);
    for (int64_t y = 0; y < 200; ++y)
      for (int64_t x = 0; x < 200; ++x) ground.set(x, y, 1);
    for (int64_t floor : {100, 101, -1, 200, 300}) {
      LayerMap layers{{"ground", ground}, {"obstacles", LayerMatrix(200, 200)}};
      w.ensureFloorMap(floor, CachedFloorMap(200, 200, layers), {}, &questBenchNoOverrides());
    }
    NpcAuthority::ensureCatalogRegistered(w);
    for (int i = 0; i < 64; ++i) {
      const std::string id = "p" + std::to_string(i);
      w.addActor(HeadlessActor(id, 100, double((96 + i % 8) * 16), double((92 + i / 8) * 16)));
      HeadlessActor& a = *w.actorState(id);
      a.npcAccessRemaining.set("zezavu", NpcAuthority::kGrantSeconds);
      a.npcAccessRemaining.set("ulf", NpcAuthority::kGrantSeconds);
    }
    // The rat errand accepted, so every kill counts (and stops at the count).
    w.setQuestProgress("p0", "first_blood_rats",
                       QuestProgressEntry(QuestProgress{true, 0, false, false}.toJson()));
  }
};

void BM_NoteKillPerCreditedActor(benchmark::State& state) {
  QuestBenchWorld world;
  QuestAuthority quests(world.w.questAuthorityPorts(), &world.w, world.random);
  for (auto _ : state) benchmark::DoNotOptimize(quests.noteKill("p0", 1001, std::nullopt));
}
BENCHMARK(BM_NoteKillPerCreditedActor);

void BM_NpcTick(benchmark::State& state) {
  QuestBenchWorld world;
  for (auto _ : state) benchmark::DoNotOptimize(NpcAuthority::tick(world.w, 0.05));
}
BENCHMARK(BM_NpcTick);

}  // namespace
