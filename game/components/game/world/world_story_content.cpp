/*
 * Answers the world's questions about story content from static tables: the NPC roster becomes a
 * list of city entries, a dungeon class is matched to its story activity and quest giver, and a
 * seasonal event is looked up by id. The object keeps no state of its own, so each call reads the
 * tables anew.
 */
#include "components/game/world/world_story_content.h"

#include "components/catalogs/dungeon_floors.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/npcs/npc_stand.h"
#include "sim/npcs/seasonal_events.h"
#include "sim/story_activities.h"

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
    // An entry without a tint leaves the field unset, which stays distinct from a tint of 0.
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
  // Floor and tile are both taken from this one resolved stand, so the two belong together.
  const NpcStand giver = npcStandOrCityBoard(a->giverNpcId, DungeonFloors::cityFloorId());
  return StoryDungeon{a->giverNpcId, a->title, a->levelCount(), giver.floorId, giver.tile};
}

bool WorldStoryContent::seasonalEventActive(const std::string& eventId) const {
  return SeasonalEvents::isActive(eventId);
}

}  // namespace vorthune
