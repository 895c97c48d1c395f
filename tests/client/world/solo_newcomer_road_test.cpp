// A new hero's first half hour by the game's own guidance, played headless
// on the solo world as the game screen binds it, on the virtual clock: the
// level-1 hero walks by the map from the Heights down to Zezavu, the quest
// giver of the square, takes the rat hunt she gives a newcomer and walks by
// the map back up to its hunting ground (East Meadow, the pin the map shows
// for it). There it shoots the nearest rat in sight, drinks a potion below
// half its health when it carries one, and walks back to the yard under a
// third of its health, as a newcomer does; a death is counted and "Start
// over" pressed, and the hunt goes on until half an hour has passed. The
// road prints what it counted.
#include "solo_run.h"

#include "components/game/creatures/npc_presentation_proxy.h"
#include "components/game/player/player_death.h"
#include "components/ui/ingame/game_controls_mount.h"
#include "components/ui/minimap/world_map_overlay.h"
#include "components/ui/shell_services.h"
#include "sim/client_runtime.h"
#include "sim/protocol/intent_quest.h"
#include "sim/quests/quest_rules.h"

namespace solo_newcomer_road_test {
using namespace solo_world_test;

constexpr int64_t kHeights = 101, kCity = 100;
constexpr int64_t kSmallHealthPotion = 288, kRat = 1001, kTrainingDoll = 1267;
constexpr int64_t kRatsTheHuntAsks = 5;
constexpr TileXY kYard{101, 107}, kDownToTheCity{80, 116}, kUpToTheHeights{100, 127};
constexpr TileXY kEastMeadow{126, 100};  // the rat hunt's hunting ground
// 50 ms frames: the world steps at its own fixed rate inside them.
constexpr double kFrame = 0.05;
constexpr int kPerSecond = 20;

struct Tally {
  int deaths = 0, potions = 0, retreats = 0, handedIn = 0;
};

struct NewcomerRoad {
  SoloRun r;
  std::unique_ptr<GameControlsMount> controls;
  int64_t frame = 0;
  int talks = 0;
  Tally tally;

  NewcomerRoad() {
    if (r.bundle) controls = std::make_unique<GameControlsMount>(r.solo(), noKeysHeld());
  }
  ~NewcomerRoad() {
    controls.reset();
    potionCooldown() = ItemCooldown{};
  }
  Character& hero() { return r.hero(); }
  int minutes() const { return int(frame / (60 * kPerSecond)); }
  void frames(int n) {
    r.frames(n, kFrame);
    frame += n;
  }
  bool until(const std::function<bool()>& done, int budget) {
    for (int i = 0; i < budget; ++i) {
      if (done()) return true;
      frames(1);
    }
    return done();
  }
  bool dead() { return playerDeath().dead(); }
  double health() { return hero().maxHitPoints > 0 ? double(hero().hitPoints) / double(hero().maxHitPoints) : 1; }
  int64_t tilesTo(TileXY t) { return std::max(std::abs(r.tile().x - t.x), std::abs(r.tile().y - t.y)); }
  int64_t potions() {
    int64_t n = 0;
    for (const auto& i : hero().inventory.items)
      if (i && i->classId == kSmallHealthPotion) n += i->count();
    return n;
  }

  // A walk by the map, as a tap on its pin sets it going; it ends on
  // arrival, on another floor, when `stop` says so or when the walk stops
  // (a bite breaks it off).
  bool walk(TileXY goal, int64_t near, const std::function<bool()>& stop = nullptr) {
    const int64_t floor = r.solo().floorId();
    for (int taps = 0; taps < 8; ++taps) {
      if (dead() || r.solo().floorId() != floor || tilesTo(goal) <= near || (stop && stop())) return true;
      if (!minimapWalkTo(goal.x, goal.y)) {
        std::cout << "no walk from " << r.tile().x << "," << r.tile().y << " to " << goal.x << "," << goal.y << ": "
                  << gameBannerState().message().value_or("") << std::endl;
        return false;
      }
      until(
          [&] {
            return dead() || r.solo().floorId() != floor || tilesTo(goal) <= near || (stop && stop()) ||
                   (!hero().followedWalkActive() && !hero().moving());
          },
          90 * kPerSecond);
    }
    return tilesTo(goal) <= near || r.solo().floorId() != floor;
  }
  bool settleOn(int64_t floor) {
    return r.until([&] { return r.solo().floorId() == floor && !r.session->world->floorChangeInFlight(); }, 2400);
  }

  std::optional<TileXY> zezavu() {
    for (const auto& c : r.solo().creatureManager()->members())
      if (c->kind() == CreatureKind::npcProxy && static_cast<NpcPresentationProxy&>(*c).npcId == "zezavu")
        return TileXY{c->gridPosition.x(), c->gridPosition.y()};
    return std::nullopt;
  }
  std::optional<QuestProgress> theHunt() { return quest_rules::entryIn(hero().questLog, "first_blood_rats"); }
  void send(SimIntentPtr intent) { r.solo().worldManager()->clientRuntime->submitIntent(intent); }

  // Down to the square and a word with Zezavu, as her card sends it: the
  // finished hunt handed in, the hunt taken (again: it is a task that
  // repeats); then back up to the Heights.
  void visitZezavu() {
    ASSERT_TRUE(walk(kDownToTheCity, 0)) << "no way to the city's stair";
    ASSERT_TRUE(settleOn(kCity)) << "the stair did not lead to the city";
    const std::string me = r.solo().bridge()->actorIdForLocal();
    for (int tries = 0; tries < 6 && !(theHunt() && theHunt()->accepted && theHunt()->kills == 0); ++tries) {
      const std::optional<TileXY> at = zezavu();
      ASSERT_TRUE(at) << "Zezavu is not in the square";
      walk(*at, 1);
      InteractNpcIntent talk;
      talk.actorId = me;
      talk.npcId = "zezavu";
      talk.requestId = "road-" + std::to_string(++talks);
      send(makeIntent(talk));
      if (theHunt() && theHunt()->accepted) {
        TurnInQuestIntent turnIn;
        turnIn.actorId = me;
        turnIn.questId = "first_blood_rats";
        send(makeIntent(turnIn));
        until([&] { return !theHunt() || !theHunt()->accepted; }, kPerSecond);
        if (!theHunt() || !theHunt()->accepted) ++tally.handedIn;
      }
      AcceptQuestIntent accept;
      accept.actorId = me;
      accept.questId = "first_blood_rats";
      send(makeIntent(accept));
      until([&] { return theHunt() && theHunt()->accepted; }, kPerSecond);
    }
    ASSERT_TRUE(theHunt() && theHunt()->accepted) << "Zezavu gave no hunt";
    std::cout << "minute " << minutes() << ": the rat hunt taken at Zezavu, level " << hero().level << ", " << potions()
              << " potions" << std::endl;
    ASSERT_TRUE(walk(kUpToTheHeights, 0)) << "no way back up";
    ASSERT_TRUE(settleOn(kHeights)) << "the stair did not lead up";
  }

  Monster* nearestRat(int64_t within) {
    Monster* best = nullptr;
    int64_t bestTiles = within + 1;
    for (Monster* m : r.liveMonsters()) {
      // The hunt's quarry; the training doll beside the yard does not fall.
      if (m->simFloor() != r.solo().floorId() || m->creatureId != kRat) continue;
      const int64_t t = tilesTo({m->gridPosition.x(), m->gridPosition.y()});
      if (t < bestTiles) best = m, bestTiles = t;
    }
    return best;
  }

  void startOver() {
    ++tally.deaths;
    int around = 0;
    for (Monster* m : r.liveMonsters())
      around += m->creatureId != kTrainingDoll && tilesTo({m->gridPosition.x(), m->gridPosition.y()}) <= 3;
    std::cout << "minute " << minutes() << ": death " << tally.deaths << " at " << r.tile().x << "," << r.tile().y
              << ", level " << hero().level << ", " << around << " monsters within 3 tiles" << std::endl;
    if (deathOverlayRespawn()) deathOverlayRespawn()();
    until([&] { return !dead() && hero().hitPoints > 0; }, 30 * kPerSecond);
    settleOn(kHeights);
  }

  // One turn of the hunt: to the meadow, a rat shot, a potion or a way back.
  void hunt() {
    if (dead()) return startOver();
    if (theHunt() && theHunt()->kills >= kRatsTheHuntAsks) return visitZezavu();
    if (health() < 0.5 && potions() > 0 && potionCooldown().remaining <= 0) {
      r.key('r', true);
      frames(1);
      r.key('r', false);
      ++tally.potions;
      return;
    }
    if (health() < 0.34) {
      ++tally.retreats;
      walk(kYard, 1);
      until([&] { return dead() || health() > 0.9; }, 180 * kPerSecond);
      return;
    }
    Monster* rat = nearestRat(7);
    if (!rat) {
      walk(kEastMeadow, 2, [&] { return nearestRat(6) || health() < 0.34; });
      if (!nearestRat(7)) until([&] { return nearestRat(7) || dead(); }, 5 * kPerSecond);
      return;
    }
    if (hero().target() != rat) hero().setTarget(rat);
    // Held by id: a rat that falls on the way leaves the world.
    const std::optional<int64_t> id = rat->netEntityId;
    const TileXY at{rat->gridPosition.x(), rat->gridPosition.y()};
    if (tilesTo(at) > 4) walk(at, 3, [&] { return health() < 0.34; });
    auto fell = [&] {
      BridgeMonster* m = id ? r.solo().creatureManager()->findMonster(*id) : nullptr;
      return !m || m->dead();
    };
    until([&] { return dead() || health() < 0.34 || fell(); }, 15 * kPerSecond);
  }
  // The rats the hunt counted, those of the hunts handed in among them.
  int64_t ratsCounted() { return tally.handedIn * kRatsTheHuntAsks + (theHunt() ? theHunt()->kills : 0); }
};

// The hero follows the guidance for half an hour: every death it meets is
// printed. The hunt's pin is not where a pack waits, so a careful newcomer
// meets its rats a few at a time and does not die there.
TEST(SoloNewcomerRoad, ANewHerosFirstHalfHourByTheGuidance) {
  NewcomerRoad road;
  if (!road.r.bundle) GTEST_SKIP() << "no drawn bundle";
  ASSERT_EQ(road.hero().level, 1);
  ASSERT_NO_FATAL_FAILURE(road.visitZezavu());
  while (road.minutes() < 30) ASSERT_NO_FATAL_FAILURE(road.hunt());
  std::cout << "newcomer road: " << road.tally.deaths << " deaths, " << road.ratsCounted() << " rats counted, "
            << road.tally.potions << " potions, " << road.tally.retreats << " retreats, " << road.tally.handedIn
            << " hunts handed in in " << road.minutes() << " minutes; level " << road.hero().level << std::endl;
  road.r.shot("solo_newcomer_half_hour");
  EXPECT_GE(road.ratsCounted(), 1) << "the hunt found no rat to shoot";
  EXPECT_EQ(road.tally.deaths, 0) << "the guidance walked a level-1 hero into a pack";
}

}  // namespace solo_newcomer_road_test
