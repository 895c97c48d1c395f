#include "components/game/world/world_story_content.h"

#include "sim/npcs/npc_catalog.h"
#include "sim/npcs/seasonal_events.h"
#include "sim/story_activities.h"
#include "sim/world/instance_mini_shard.h"

namespace vorthune {

std::vector<CityNpcEntry> WorldStoryContent::cityNpcs() const {
  std::vector<CityNpcEntry> out;
  for (const NpcCatalogEntry& e : NpcCatalog::entries()) {
    // The hidden Thornqueen takes part only through her own rules.
    if (e.hidden) continue;
    CityNpcEntry n;
    n.id = e.id;
    n.floorId = e.floorId;
    n.spawn = e.spawnTile();
    n.approach = e.approachTile();
    n.name = e.name;
    n.spriteId = e.spriteId;
    if (e.tint) n.tint = uint32_t(*e.tint);
    n.capability = npcCapabilityName(e.capability);
    n.seasonalEvent = e.seasonalEventId;
    out.push_back(std::move(n));
  }
  return out;
}

std::optional<StoryDungeon> WorldStoryContent::storyDungeon(const std::string& classId) const {
  const ZezavuStoryActivity* a = ZezavuStoryActivities::byDungeonClassId(classId);
  if (!a) return std::nullopt;
  const FloorTile at = *InstanceEntranceAuthority::storyOrigin(classId);
  return StoryDungeon{a->giverNpcId, a->title, a->levelCount(), at.floorId, TileXY{at.x, at.y}};
}

bool WorldStoryContent::seasonalEventActive(const std::string& eventId) const {
  return SeasonalEvents::isActive(eventId);
}

}  // namespace vorthune
