#pragma once
// The Arena Master's matches: a player, or a party of up to five, against one
// mirror bot each on floor 103 for at most 100 s. The start and its checks,
// the queries the combat, travel and bot rules ask, the per-step timer with
// victory, defeat and clean-up, escapes (a warp, a travel, a logout) and the
// admin clear command. All state is the world's `arenaMatches` and the
// players' `arenaLastMatchAt`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/protocol/event.h"
#include "sim/quests/arena_match.h"
#include "core/tile_geometry.h"
#include "sim/items/forge_gems.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
struct StartArenaMatchIntent;
struct ArenaVictoryEvent;
struct ChatIntent;
using SimEvents = std::vector<SimEventPtr>;

struct ArenaConstants {
  static constexpr int64_t kMasterFloorId = 102;
  static constexpr int64_t kArenaFloorId = 103;
  static constexpr int64_t kMinX = 77, kMaxX = 108, kMinY = 87, kMaxY = 109;
  // The way out after a match: floor 101, tile (101, 107).
  static constexpr int64_t kExitFloorId = 101, kExitTileX = 101, kExitTileY = 107;
  static constexpr double kMatchSeconds = 100;
  static constexpr int64_t kMaxPlayers = 5;
  static constexpr int64_t kMasterRangeTiles = 4;  // Chebyshev distance below this
  static constexpr int64_t kFallbackSummonCreatureId = 1148;
  static constexpr int64_t kGemClassIds[2] = {forge_gems::kSoulGem, forge_gems::kBlessedGem};

  static bool isInArenaBounds(int64_t floorId, int64_t tileX, int64_t tileY);
  // Rows y 97..99, x ascending within a row: team A x 77..84, team B 101..108.
  static const std::vector<TileXY>& teamASpawnTiles();
  static const std::vector<TileXY>& teamBSpawnTiles();
};

struct ArenaAuthority {
  static SimEvents applyStart(const StartArenaMatchIntent& intent, HeadlessDungeonState& w);

  static ArenaMatchRecord* activeMatchFor(const HeadlessDungeonState& w, const std::string& actorId);
  static bool pvpPairAllowed(const HeadlessDungeonState& w, const std::string& a, const std::string& b);
  static bool blocksMoveDestination(const HeadlessDungeonState& w, const std::string& actorId, int64_t floorId,
                                    int64_t tileX, int64_t tileY);
  // A live match the destination leaves is lost with `reason`.
  static SimEvents settleIfEscaping(const std::string& actorId, int64_t floorId, int64_t tileX, int64_t tileY,
                                    HeadlessDungeonState& w, std::string_view reason = "warp");
  static double remainingSecondsFor(const HeadlessActor& actor, int64_t nowMs);
  static bool nearArenaMaster(const HeadlessActor& actor);

  // "/arenaclear": an admin beside the arena master clears their own match
  // cooldown (the admin commands apply it).
  static bool isClearCommand(std::string_view text);

  // One world step of every live match. Victories are applied to their
  // players before the events are handed back.
  static SimEvents tickMatches(HeadlessDungeonState& w, double dt);
  // Pays one victory: experience, gold and the gem (to the ground at the
  // player's feet when the bag has no room); the pile's events, if any.
  static SimEvents applyVictoryEvent(const ArenaVictoryEvent& e, HeadlessDungeonState& w);
  // A hit brought the actor to 0: a player lies until the match ends, a bot
  // leaves the world at once.
  static SimEvents applyLethalHit(HeadlessDungeonState& w, const std::string& actorId);

  // Also used by the tick.
  static SimEvents settleDefeat(HeadlessDungeonState& w, const ArenaMatchPtr& match,
                                std::string_view reason = "defeat", bool timedOut = false);
  static SimEvents settleVictory(HeadlessDungeonState& w, const ArenaMatchPtr& match);
  static SimEvents cleanupMatch(HeadlessDungeonState& w, const ArenaMatchPtr& match);
  static void setActorAtExit(HeadlessDungeonState& w, HeadlessActor& actor);
  static int64_t victoryExperience(int64_t level, int64_t rebirths);
};

}  // namespace vorthune
