#pragma once
// Dungeon instances: identity, floor-id blocks, the state record of an open
// instance, and the entrance rules (level, floor count, gold cost, story
// teleport range, city portal).
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/world/floor_occupancy_grid.h"
#include "sim/protocol/intent_movement.h"

namespace vorthune {

// An argument outside its range, named like the parameter.
class InstanceArgumentError : public std::invalid_argument {
 public:
  InstanceArgumentError(std::string name, std::string message)
      : std::invalid_argument("Invalid argument (" + name + "): " + message),
        _name(std::move(name)),
        _message(std::move(message)) {}
  const std::string& name() const { return _name; }
  const std::string& message() const { return _message; }

 private:
  std::string _name;
  std::string _message;
};

struct HeadlessInstanceState {
  std::string instanceId;
  std::string classId;
  int64_t seed = 0;
  int64_t cityFloorId = 0;
  int64_t cityX = 0;
  int64_t cityY = 0;
  int64_t levelCount = 1;
  std::optional<int64_t> bossCreatureId;
  int64_t maxCapacity = 5;
  int64_t playersInside = 0;
  bool bossKilled = false;
  bool completionExitUsed = false;
  int64_t timeLimitSeconds = 0;  // 0: no limit
  double remainingSeconds = 0;

  static constexpr int64_t kMaxTimeLimitSeconds = 31536000;
  // Clamps players inside to 0..maxCapacity and the limit to 0..one year.
  static HeadlessInstanceState make(HeadlessInstanceState s);
};

// The starting time of a timed instance: the saved remaining time, or the
// whole limit, within 0 .. limit; 0 for an untimed one (limit 0 or less).
struct DungeonTimerAuthority {
  static double initialRemaining(std::optional<double> remaining, int64_t timeLimitSeconds);
};

class InstanceMiniShard {
 public:
  static constexpr int64_t kMaxLevels = 16;

  static std::string idFor(std::string_view classId, int64_t seed);
  // -1000 - 16 * seq - i for i in 0..levelCount-1; throws InstanceArgumentError.
  static std::vector<int64_t> allocateFloorIds(int64_t levelCount, int64_t seq);
  static std::vector<int64_t> nextExclusiveFloorIds(int64_t levelCount, const std::vector<int64_t>& usedFloorIds);

  std::string instanceId;
  std::vector<int64_t> floorIds;  // entrance floor first
  HeadlessInstanceState state;
  std::map<int64_t, std::vector<int64_t>> creatureIdsByFloor;
  std::optional<std::string> openedByActorId;
  bool closed = false;

  bool ownsFloor(int64_t floorId) const;
};

// The story activities' side of the entrance rules.
class StoryDungeonCatalog {
 public:
  virtual ~StoryDungeonCatalog() = default;
  virtual bool isStoryDungeon(std::string_view classId) const = 0;
  // The story activity's level count, else the requested count clamped.
  virtual int64_t floorsToBuild(std::string_view classId, int64_t requested) const = 0;
  // The shipped story activities.
  static const StoryDungeonCatalog& shipped();
};

// What the opener's world shows of the places an instance may open from.
struct InstanceOriginFacts {
  FloorTile actor;
  // The stairs that open the class on the opener's floor, beside the opener.
  std::vector<FloorTile> classStairsBeside;
  int64_t cityFloorId = 100;
  bool actorInInstance = false;
  // The city's standing entrances into instances, then the city's start.
  std::vector<FloorTile> cityEntrances;
  // The giver's spawn tile of a story dungeon; none without one.
  std::optional<FloorTile> storyGiverSpawn;
};

struct InstanceEntranceAuthority {
  static constexpr int64_t kDefaultPortalGoldCost = 500;
  static constexpr int64_t kRitualSiteX = 99;
  static constexpr int64_t kRitualSiteY = 97;

  static int64_t requiredLevelForClass(std::string_view classId);
  static std::optional<int64_t> lockedEntryLevel(int64_t characterLevel, std::optional<std::string_view> classId);
  static bool isKnownClass(std::string_view classId);
  // Always 1..16, whatever the catalogue answers.
  static int64_t authoritativeLevelCount(const OpenInstanceIntent& intent, const StoryDungeonCatalog& story);
  // Priced by class: every non-story dungeon costs the portal gold, wherever
  // the intent claims to open it; the intent's goldCost is never read.
  static int64_t authoritativeGoldCost(const OpenInstanceIntent& intent, const StoryDungeonCatalog& story,
                                       int64_t portalGoldCost = kDefaultPortalGoldCost);
  // Where the instance opens from and its exit leads back to: the intent's
  // claim when it names a place this opener may open from (a stair of the
  // class beside it; the city's ritual site for a regular entrance asked
  // for in the city; the city's standing entrance or start, where a scroll
  // read inside an instance or a stair of another class opens; the story
  // giver's spawn), else the opener's own tile, or the city's first
  // entrance for an opener inside an instance.
  static FloorTile authoritativeOrigin(const OpenInstanceIntent& intent, const InstanceOriginFacts& facts,
                                       const StoryDungeonCatalog& story);
  static int64_t cityEntryOriginChebyshev(std::string_view classId, const StoryDungeonCatalog& story);
};

}  // namespace vorthune
