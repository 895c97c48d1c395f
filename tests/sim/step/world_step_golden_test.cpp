// A recorded crowd: 64 players on three open floors and a timed instance
// send mixed intents (moves, attacks and casts on monsters, boots put on and
// taken off, haste, travel, heartbeats) for a run of ticks, every intent
// drained at once as a shard does. Every event, in order, is compared with a
// golden recorded before the step learned to publish walk speeds and timers
// only for the actors whose inputs changed: that change must not move,
// add or drop a single event.
//
// To record it anew (only when the events are meant to change), run the test
// with VORTHUNE_UPDATE_GOLDEN=1; it then writes the file and passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "imports/dungeon_class_import.h"
#include "imports/item_balance.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/dungeon_state/world_fixture.h"
#include "sim/protocol/events.h"
#include "sim/protocol/sim_event_wire.h"
#include "sim/step/mutable_world_sim.h"
#include "sim/step/world_step_rules.h"
#include "sim/walk_speed.h"
#include "support/golden_lines.h"

using namespace vorthune;

namespace world_step_golden_test {

constexpr int64_t kOpenFloors[] = {300, 301, 302};
constexpr int64_t kInstanceFloor = -2000;
constexpr int64_t kBoots = 7301;
constexpr int64_t kBootsSlot = 10;
constexpr int64_t kPlayers = 64;
constexpr int kTicks = 24;

std::filesystem::path goldenPath() {
  return std::filesystem::path(VORTHUNE_TEST_FIXTURES) / "sim" / "world_step_crowd.golden";
}

// Boots that add speed and a haste that adds a percent, so gear and haste
// change the walk speeds the step publishes.
class CrowdSpeeds final : public WalkSpeedCatalog {
 public:
  std::optional<ItemSpeedRow> itemRow(int64_t classId) const override {
    if (classId != kBoots) return std::nullopt;
    return ItemSpeedRow{.kind = "boots", .speedBonus = 12};
  }
  int64_t forgedTier(int64_t) const override { return 0; }
  std::optional<double> spellSpeedBonus(int64_t spellId) const override {
    return spellId == WalkSpeedAuthority::kHasteSpellA ? std::optional<double>(30) : std::nullopt;
  }
};

struct Crowd {
  CrowdSpeeds speeds;
  BuiltWorldStepRules rules;
  HeadlessDungeonState w{HeadlessDungeonState::Options{.walkSpeedCatalog = &speeds,
                                                       .randomSeed = 41,
                                                       .combatRandomSeed = 43,
                                                       .neighbours = &rules.worldNeighbours(),
                                                       .utcClock = [] { return int64_t{1'700'000'000'000}; }}};
  HeadlessWorldCombatPorts ports{w};
  std::optional<MutableWorldSim> step;
  std::vector<int64_t> besides[kPlayers];

  static int64_t floorOf(int64_t p) { return p % 4 == 3 ? kInstanceFloor : kOpenFloors[p % 4]; }

  Crowd() {
    rules.installRuleHooks(w, ports);
    for (int64_t f : kOpenFloors) w.ensureFloorMap(f, test::openFloor(40, 40), {}, &test::noTileOverrides());
    w.ensureFloorMap(kInstanceFloor, test::openFloor(40, 40), {}, &test::noTileOverrides());
    HeadlessInstanceShard s;
    s.shard.instanceId = InstanceMiniShard::idFor("golden_crypt", 1);
    s.shard.floorIds = {kInstanceFloor};
    s.shard.state.classId = "golden_crypt";
    s.shard.state.cityFloorId = kOpenFloors[0];
    s.shard.state.maxCapacity = 32;
    s.shard.state.timeLimitSeconds = 600;
    s.shard.state.remainingSeconds = 600;
    s.shard.openedByActorId = "p3";
    w.activateShard(std::move(s));

    // Beside each player a weak monster that dies and levels its killer
    // up, and a sturdy one that keeps being hit.
    for (int64_t p = 0; p < kPlayers; ++p) {
      const std::string id = "p" + std::to_string(p);
      const int64_t tx = 3 + (p / 4) % 16 * 2, ty = 4 + (p / 4) % 5 * 6;
      HeadlessActor a(id, floorOf(p), double(16 * tx), double(16 * ty));
      a.name = id;
      // A class from the start: the draw of a first class is not seeded.
      a.hunterClassId = "vampire";
      HeadlessInventoryEntry boots;
      boots.itemInstanceId = "itm_golden" + std::to_string(p);
      boots.itemClassId = kBoots;
      a.inventory.push_back(boots);
      w.addActor(std::move(a));
      for (int sturdy = 0; sturdy < 2; ++sturdy) {
        HeadlessDungeonState::MonsterSpawn m;
        m.floorId = floorOf(p);
        m.tileX = tx + (sturdy ? 0 : 1);
        m.tileY = ty + (sturdy ? 1 : 0);
        m.hp = sturdy ? 100000 : 3;
        m.experienceReward = sturdy ? 5 : 4000;
        m.damage = 3;
        m.spriteId = 90 + sturdy;
        besides[p].push_back(w.spawnMonster(m));
      }
    }
    step.emplace(w, ports, rules.families());
  }

  SimIntentPtr intentFor(int64_t p, int tick) const {
    const std::string id = "p" + std::to_string(p);
    const int64_t floor = floorOf(p);
    const int64_t target = besides[p][static_cast<size_t>(tick / 3 % 2)];
    const HeadlessActor* a = w.actorState(id);
    const int64_t tx = a ? a->tileX() : 0;
    const int64_t ty = a ? a->tileY() : 0;
    switch ((p + tick) % 9) {
      case 0:
        return makeIntent(MoveStartIntent{
            .actorId = id, .floorId = floor, .fromX = tx, .fromY = ty, .dirX = tick % 2 ? 1 : -1, .dirY = 0});
      case 1: return makeIntent(AttackEntityIntent{.actorId = id, .entityId = target});
      case 2: return makeIntent(CastSpellIntent{.actorId = id, .spellId = 9001, .entityId = target});
      case 3:
        return makeIntent(EquipItemIntent{.actorId = id, .inventoryIndex = 0, .slotIndex = kBootsSlot});
      case 4: return makeIntent(AttackEntityIntent{.actorId = id, .entityId = target});
      case 5: return makeIntent(CastSpellIntent{.actorId = id, .spellId = WalkSpeedAuthority::kHasteSpellA});
      case 6: return makeIntent(UnequipItemIntent{.actorId = id, .slotIndex = kBootsSlot});
      case 7: return makeIntent(TravelIntent{.actorId = id, .floorId = kOpenFloors[(p + 1) % 3], .toX = 5, .toY = 5});
      default: return makeIntent(HeartbeatIntent{.actorId = id});
    }
  }

  // Every event of the run as wire text, one line each, after the drain it
  // came from, so a difference points at its tick and intent.
  std::vector<std::string> run() {
    std::vector<std::string> lines;
    auto record = [&](const std::string& where, const SimEvents& events) {
      for (const SimEventPtr& e : events) {
        std::string line = where + " ";
        appendSimEventWireText(*e, line);
        lines.push_back(std::move(line));
      }
    };
    for (int tick = 0; tick < kTicks; ++tick) {
      for (int64_t p = 0; p < kPlayers; ++p) {
        step->submitIntent(intentFor(p, tick));
        record(std::to_string(tick) + "/p" + std::to_string(p), step->_takeEvents());
      }
      step->_tick(0.05);
      record(std::to_string(tick) + "/tick", step->_takeEvents());
    }
    return lines;
  }
};

// The first event that differs, with its neighbour before it, not the whole
// run: a golden is long.
void expectSameEvents(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  const size_t common = std::min(got.size(), want.size());
  for (size_t i = 0; i < common; ++i) {
    if (got[i] == want[i]) continue;
    ADD_FAILURE() << "first difference at event " << i << (i ? "\nafter:  " + want[i - 1] : "") << "\nwanted: " << want[i]
                  << "\ngot:    " << got[i];
    return;
  }
  EXPECT_EQ(got.size(), want.size()) << "events added or dropped at the end";
}

class WorldStepGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedClasses_ = DungeonClasses::all();
    DungeonClassDef crypt;
    crypt.id = "golden_crypt";
    crypt.maxCapacity = 32;
    DungeonClasses::bind({crypt});
    ItemBalanceEntry boots;
    boots.id = kBoots;
    boots.kind = ItemKind::boots;
    boots.speedBonus = 12;
    ItemBalanceData::byId().set(kBoots, boots);
  }
  void TearDown() override {
    ItemBalanceData::byId().erase(kBoots);
    DungeonClasses::bind(savedClasses_);
  }
  std::vector<DungeonClassDef> savedClasses_;
};

TEST_F(WorldStepGoldenTest, ACrowdOfSixtyFourYieldsTheRecordedEventsInOrder) {
  const std::vector<std::string> lines = Crowd().run();
  // The run must reach the rules the golden guards, or it guards nothing.
  auto count = [&](std::string_view type) {
    size_t n = 0;
    for (const auto& l : lines) n += l.find("\"type\":\"" + std::string(type) + "\"") != std::string::npos;
    return n;
  };
  EXPECT_GT(count("combat_state"), 0u) << "walk speeds republished";
  EXPECT_GT(count("dungeon_timer"), 0u) << "the instance timer shown";
  EXPECT_GT(count("equipment_changed"), 0u) << "boots put on and off";

  if (const auto golden = test::goldenLines(goldenPath(), lines)) expectSameEvents(lines, *golden);
}

// The same crowd run twice gives the same events: the golden depends on the
// seeds alone, never on addresses or the clock.
TEST_F(WorldStepGoldenTest, TheCrowdRunIsRepeatable) {
  const std::vector<std::string> first = Crowd().run();
  expectSameEvents(Crowd().run(), first);
}

}  // namespace world_step_golden_test
