// A recorded crowded world: monsters one to a free tile on generated floors
// (rooms and caverns), players among them moving out and back, hitting and
// casting at their neighbours while some weak monsters die, for long enough
// that every idle monster roams more than once. The crowd monster step's results (roams, chases, fights,
// every random draw in its order) must not change when the step is made
// faster: each tick's events, as wire text, are folded into a digest and
// compared with a recorded one, and so is every monster's state at the end.
//
// The digests were recorded from the step before its speed-ups. To record
// them anew (only when the events are meant to change), run the test with
// VORTHUNE_UPDATE_GOLDEN=1; it then writes the file and passes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include "core/rng.h"
#include "dungeon/dungeon_generator.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/protocol/events.h"
#include "sim/protocol/sim_event_wire.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/step/world_step_rules.h"
#include "imports/tile_collision.h"
#include "sim/world/headless_dungeon_state.h"
#include "support/crowd_tiles.h"
#include "support/golden_lines.h"

using namespace vorthune;

namespace world_step_roam_golden_test {

constexpr int64_t kFloors = 4, kFirstFloor = 500;
constexpr int64_t kPlayers = 24;
constexpr int64_t kMonsters = 1600;
// 8 s of ticks: a roam and its pause take about 3.5 s.
constexpr int kTicks = 160;

std::filesystem::path goldenPath() {
  return std::filesystem::path(VORTHUNE_TEST_FIXTURES) / "sim" / "world_step_roam.golden";
}

// FNV-1a: the digest depends on the text alone.
struct Digest {
  uint64_t h = 1469598103934665603ull;
  void add(std::string_view s) {
    for (unsigned char ch : s) {
      h ^= ch;
      h *= 1099511628211ull;
    }
    h ^= 0xff;
    h *= 1099511628211ull;
  }
  std::string hex() const {
    char b[17];
    std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
    return b;
  }
};

GeneratedFloorData floorFor(int64_t f) {
  const std::string style = f % 2 ? "caverns" : "rooms";
  const DungeonClassDef c =
      DungeonClassDef::fromJson(boost::json::parse(R"({"id":"g","name":"Golden","tileTheme":"cave","layoutStyle":")" +
                                                   style + R"(","levels":[{"name":"G","creatureIds":[1,2,3]}]})")
                                    .as_object());
  const int64_t depth = 3 + f;
  RngDungeonRandom random(uint64_t(77 + f));
  DungeonGenerator g(random);
  return g.generateFloor(13, depth, c, DungeonClassDepth::levelForDepth(c, depth));
}

struct RoamingCrowd {
  TileCollision table;
  BuiltWorldStepRules rules;
  HeadlessDungeonState w{HeadlessDungeonState::Options{
      .randomSeed = 17, .combatRandomSeed = 19, .neighbours = &rules.worldNeighbours(), .utcClock = [] {
        return int64_t{1'700'000'000'000};
      }}};
  HeadlessWorldCombatPorts ports{w};
  std::optional<MutableWorldSim> step;
  struct Player {
    std::string id;
    int64_t floorId = 0;
    TileXY home;
    int64_t sturdy = -1, weak = -1;
  };
  std::vector<Player> players;
  int64_t placed = 0;

  RoamingCrowd() {
    rules.installRuleHooks(w, ports);
    Rng rng(5);
    test::CrowdTiles free;
    for (int64_t f = 0; f < kFloors; ++f) {
      const GeneratedFloorData g = floorFor(f);
      const int64_t floorId = kFirstFloor + f;
      w.ensureFloorMap(floorId, CachedFloorMap(g.width, g.height, g.layers()), {}, &table);
      free.addFloor(w, floorId, g.width, g.height, rng);
    }
    auto take = [&](int64_t f) { return free.take(w, size_t(f)); };
    auto spawn = [&](int64_t f, TileXY t, int64_t hp) {
      HeadlessDungeonState::MonsterSpawn s;
      s.floorId = kFirstFloor + f;
      s.tileX = t.x;
      s.tileY = t.y;
      s.hp = s.maxHp.emplace(hp);
      s.damage = 5;
      s.speed = 40;
      s.experienceReward = 10;
      ++placed;
      const int64_t id = w.spawnMonster(s);
      w.monsters.find(id)->roamIdleSeconds = rng.nextDouble() * 3.5;
      return id;
    };
    auto near = [&](int64_t f, TileXY at, int64_t hp) -> int64_t {
      for (int64_t r = 1; r <= 3; ++r)
        for (int64_t dy = -r; dy <= r; ++dy)
          for (int64_t dx = -r; dx <= r; ++dx)
            if (w.canMonsterWalkTile(kFirstFloor + f, at.x + dx, at.y + dy, std::nullopt))
              return spawn(f, TileXY{at.x + dx, at.y + dy}, hp);
      return -1;
    };
    for (int64_t p = 0; p < kPlayers; ++p) {
      const int64_t f = p % kFloors;
      const std::optional<TileXY> at = take(f);
      if (!at) continue;
      Player pl{"p" + std::to_string(p), kFirstFloor + f, *at};
      HeadlessActor a(pl.id, pl.floorId, double(at->x * 16), double(at->y * 16));
      a.name = pl.id;
      a.hunterClassId = "vampire";
      a.maxHp = a.hp = int64_t(1) << 40;
      w.addActor(std::move(a));
      pl.sturdy = near(f, *at, 1000000);
      // A weak one that dies under a few blows: deaths move the records.
      pl.weak = near(f, *at, 3);
      players.push_back(std::move(pl));
    }
    for (int64_t i = 0, f = 0, full = 0; placed < kMonsters && full < kFloors; ++i, f = i % kFloors) {
      const std::optional<TileXY> t = take(f);
      if (!t) {
        ++full;
        continue;
      }
      full = 0;
      spawn(f, *t, 1000000);
    }
    step.emplace(w, ports, rules.families());
  }

  SimIntentPtr intentFor(size_t p, int tick) const {
    const Player& pl = players[p];
    const HeadlessActor* a = w.actorState(pl.id);
    const int64_t tx = a ? a->tileX() : pl.home.x, ty = a ? a->tileY() : pl.home.y;
    const int64_t floorId = a ? a->floorId : pl.floorId;
    const int64_t target = tick / 20 % 2 ? pl.weak : pl.sturdy;
    switch ((int64_t(p) + tick) % 5) {
      case 0:
        return makeIntent(MoveStartIntent{
            .actorId = pl.id, .floorId = floorId, .fromX = tx, .fromY = ty, .dirX = tick % 2 ? 1 : -1, .dirY = 0});
      case 1:
      case 3: return makeIntent(AttackEntityIntent{.actorId = pl.id, .entityId = target});
      case 2: return makeIntent(CastSpellIntent{.actorId = pl.id, .spellId = 9001, .entityId = target});
      default: return makeIntent(HeartbeatIntent{.actorId = pl.id});
    }
  }

  // One line a tick (its events' count and digest) and a last line for the
  // monsters as they stand.
  std::vector<std::string> run() {
    std::vector<std::string> lines;
    std::string text;
    for (int tick = 0; tick < kTicks; ++tick) {
      Digest d;
      size_t count = 0;
      auto fold = [&](const SimEvents& events) {
        for (const SimEventPtr& e : events) {
          text.clear();
          appendSimEventWireText(*e, text);
          d.add(text);
          ++count;
        }
      };
      for (size_t p = 0; p < players.size(); ++p) {
        step->submitIntent(intentFor(p, tick));
        fold(step->_takeEvents());
      }
      step->_tick(0.05);
      fold(step->_takeEvents());
      lines.push_back("tick " + std::to_string(tick) + " events " + std::to_string(count) + " " + d.hex());
    }
    Digest m;
    size_t alive = 0;
    for (auto [id, s] : w.monsters) {
      alive += s.alive;
      m.add(std::to_string(id) + ":" + std::to_string(s.alive) + ":" + std::to_string(s.floorId) + ":" +
            std::to_string(s.tileX()) + "," + std::to_string(s.tileY()) + ":" + std::to_string(s.hp) + ":" +
            s.targetActorId.value_or("-") + ":" + std::to_string(s.motionSequence));
    }
    lines.push_back("monsters alive " + std::to_string(alive) + " " + m.hex());
    return lines;
  }
};

TEST(WorldStepRoamGolden, ACrowdedWorldYieldsTheRecordedEventsTickByTick) {
  RoamingCrowd crowd;
  ASSERT_EQ(crowd.players.size(), size_t(kPlayers));
  const std::vector<std::string> lines = crowd.run();
  // The run must reach what the digests guard: roams on every floor, fights
  // and deaths (the dead leave the table), or a change there would pass
  // unseen.
  int64_t roamed = 0, dead = crowd.placed - int64_t(crowd.w.monsters.size()), targeting = 0;
  for (auto [id, m] : crowd.w.monsters) {
    roamed += m.motionSequence > 0;
    dead += !m.alive;
    targeting += m.targetActorId.has_value();
  }
  // The players stand through the run: a heal holds them to their class
  // cap, so a change there that let them fall would move every later tick.
  int64_t fallen = 0;
  for (auto [id, a] : crowd.w.actors) fallen += a.hp <= 0;
  EXPECT_EQ(fallen, 0);
  EXPECT_GT(roamed, kMonsters / 4);
  EXPECT_GT(dead, 0);
  EXPECT_GT(targeting, 0);

  const auto recorded = test::goldenLines(goldenPath(), lines);
  if (!recorded) return;
  const std::vector<std::string>& golden = *recorded;
  ASSERT_EQ(lines.size(), golden.size());
  // The first tick that differs: the ones after it follow from it.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == golden[i]) continue;
    ADD_FAILURE() << "first difference at line " << i << "\nwanted: " << golden[i] << "\ngot:    " << lines[i];
    return;
  }
}

}  // namespace world_step_roam_golden_test
