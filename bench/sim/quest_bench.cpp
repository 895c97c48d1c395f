// Per-kill and per-step costs of the quest and NPC rules: crediting one kill
// to one actor against a catalogue of over 500 quests (the class index finds
// the few that name the creature), the NPC tick with the whole roster on its
// floors and 64 players holding grants, and one refresh of the offer pins and
// the quest markers of a player with a full log; the chronicle and the story
// graph of a player halfway through a 500-quest story.
#include <benchmark/benchmark.h>

#include <boost/json.hpp>

#include "imports/creature_balance.h"
#include "sim/quests/npc_authority.h"
#include "sim/quests/quest_authority.h"
#include "sim/quests/chronicle.h"
#include "sim/quests/quest_catalog.h"
#include "sim/quests/quest_markers.h"
#include "sim/quests/quest_rules.h"
#include "sim/quests/story_graph.h"
#include "imports/tile_collision.h"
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

// The givers with an offer, then the markers of every quest in a log that
// holds all 513 (a tenth accepted), over spawn nodes of each bench creature.
void BM_OffersAndMarkersOver500Quests(benchmark::State& state) {
  QuestBenchWorld world;
  boost::json::array creatures;
  for (int i = 0; i < 40; ++i)
    creatures.push_back(boost::json::object{{"id", 2000 + i}, {"class_name", "bench_" + std::to_string(i)}, {"hp", 20}});
  CreatureBalanceData::loadFromDecoded(boost::json::value{{"creatures", creatures}});
  QuestMarkerAtlas::ByFloor<MapSpawnNode> spawns;
  std::vector<MapSpawnNode> nodes;
  for (int i = 0; i < 400; ++i)
    nodes.push_back({.x = (i * 37) % 200, .y = (i * 53) % 200, .creatureId = 2000 + i % 40});
  spawns.set(101, nodes);
  const QuestMarkerAtlas atlas({}, spawns, {});
  QuestLog log;
  int n = 0;
  for (const auto& [id, q] : QuestCatalog::byId())
    log.set(id, QuestProgressEntry(QuestProgress{n++ % 10 == 0, 0, false, false}.toJson()));
  const auto flag = [](const std::string&) { return false; };
  for (auto _ : state) {
    benchmark::DoNotOptimize(quest_rules::npcIdsWithAvailableQuests(20, false, log, flag));
    benchmark::DoNotOptimize(activeQuestMarkers(atlas, nullptr, log, flag));
  }
}
BENCHMARK(BM_OffersAndMarkersOver500Quests)->Unit(benchmark::kMicrosecond);

// Three land lines of 150 story quests each into a central chain of 50, each
// line needing a shared side quest at its middle; the player has told the
// first half of every line.
void BM_ChronicleAndStoryGraphOver500Quests(benchmark::State& state) {
  boost::json::array quests;
  const auto line = [&](const std::string& prefix, const char* giver, int n) {
    for (int i = 0; i < n; ++i) {
      boost::json::object q{{"id", prefix + std::to_string(i)}, {"board", "quest"}, {"giver", giver},
                            {"title", "Chapter " + std::to_string(i)}, {"hint", "Onward."}};
      if (i > 0) q["requiresCompletedQuestId"] = prefix + std::to_string(i - 1);
      if (i == n / 2) q["requiresCompletedQuestIds"] = boost::json::array{"shared_step"};
      quests.push_back(std::move(q));
    }
  };
  line("m", "zezavu", 150);
  line("k", "neferkhet", 150);
  line("n", "sigrid", 150);
  for (int i = 0; i < 50; ++i) {
    boost::json::object q{{"id", "v" + std::to_string(i)}, {"board", "quest"}, {"arc", "vyre"}};
    if (i == 0)
      q["requiresAnyCompletedQuestIds"] = boost::json::array{"m149", "k149", "n149"};
    else
      q["requiresCompletedQuestId"] = "v" + std::to_string(i - 1);
    quests.push_back(std::move(q));
  }
  quests.push_back(boost::json::object{{"id", "shared_step"}, {"board", "side"}});
  QuestCatalog::loadFromJsonString(boost::json::serialize(boost::json::object{{"quests", quests}}));
  QuestLog log;
  for (const char* prefix : {"m", "k", "n"})
    for (int i = 0; i < 75; ++i)
      log.set(prefix + std::to_string(i), QuestProgressEntry(QuestProgress{false, 0, true, true}.toJson()));
  StoryContext c;
  c.questLog = &log;
  c.level = 50;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Chronicle::build(c));
    benchmark::DoNotOptimize(StoryGraph::build(c));
  }
  QuestCatalog::clear();
}
BENCHMARK(BM_ChronicleAndStoryGraphOver500Quests)->Unit(benchmark::kMicrosecond);

}  // namespace
