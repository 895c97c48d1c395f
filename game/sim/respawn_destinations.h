#pragma once
// Where a character reappears: respawn and home warps, instance closings,
// loot of a closing instance, and the warp back to the respawn point.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "sim/lands.h"
#include "sim/protocol/story_flags.h"

namespace vorthune {

struct RespawnDestination {
  int64_t floorId = 0;
  int64_t x = 0;
  int64_t y = 0;
  friend bool operator==(const RespawnDestination&, const RespawnDestination&) = default;
};

struct RespawnDestinationHash {
  size_t operator()(const RespawnDestination& d) const {
    size_t h = std::hash<int64_t>()(d.floorId);
    h = h * 1000003u ^ std::hash<int64_t>()(d.x);
    return h * 1000003u ^ std::hash<int64_t>()(d.y);
  }
};

// The NPC side of the story activities: which NPC gives the activity of a
// dungeon class, and where players talk to an NPC.
class StoryNpcDirectory {
 public:
  struct NpcSpot {
    int64_t floorId = 0;
    int64_t approachX = 0;
    int64_t approachY = 0;
  };
  virtual ~StoryNpcDirectory() = default;
  virtual std::optional<std::string> activityNpcForDungeonClass(const std::string& classId) const = 0;
  virtual std::optional<NpcSpot> npc(const std::string& npcId) const = 0;
};

struct RespawnDestinationAuthority {
  static RespawnDestination mainlandDefault() { return {101, 101, 107}; }
  static RespawnDestination kemetVillageCentre();
  static RespawnDestination niflheimVillageCentre();
  static RespawnDestination vyreWatchHarbour();

  static std::optional<RespawnDestination> villageCentre(const Land& land);
  static RespawnDestination home(const StoryFlags& flags);
  static RespawnDestination instanceReturn(const std::string& classId, const RespawnDestination& fallback,
                                           const StoryNpcDirectory& npcs);
  static RespawnDestination instanceLootReturn(const std::string& classId, int64_t cityFloorId,
                                               const StoryNpcDirectory& npcs);
  static RespawnDestination teleportReturn(const Land* land, const RespawnDestination& destination);
};

}  // namespace vorthune
