#pragma once
// What the world asks of the quest and NPC content: the quest import the
// load step waits for, the story activity that owns a dungeon class, and the
// NPCs that stand in the city. The default answers from the story activity
// table, the NPC roster and the seasonal calendar.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "components/game/world/city_npcs.h"
#include "platform/runtime/future.h"

namespace vorthune {

// A dungeon class that a quest giver opens: it keeps its own level count and
// opens at the giver's spawn tile.
struct StoryDungeon {
  std::string giverNpcId;
  std::string title;  // the banner when its entrance opens
  int64_t levelCount = 0;
  int64_t floorId = 0;
  TileXY giverSpawn;
};

class WorldStoryContent {
 public:
  virtual ~WorldStoryContent() = default;
  virtual engine::Future<void> loadQuests() { return engine::Future<void>::value(); }
  // The story activity whose dungeon the class is; none for a regular
  // entrance.
  virtual std::optional<StoryDungeon> storyDungeon(const std::string& classId) const;
  // Every visible roster NPC with its tiles, placements applied.
  virtual std::vector<CityNpcEntry> cityNpcs() const;
  // Whether a seasonal event is running now.
  virtual bool seasonalEventActive(const std::string& eventId) const;
};

}  // namespace vorthune
