#include "components/game/world/world_story_content.h"

#include "sim/npcs/npc_catalog.h"
#include "sim/npcs/seasonal_events.h"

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
    n.capability = npcCapabilityName(e.capability);
    n.seasonalEvent = e.seasonalEventId;
    out.push_back(std::move(n));
  }
  return out;
}

bool WorldStoryContent::seasonalEventActive(const std::string& eventId) const {
  return SeasonalEvents::isActive(eventId);
}

}  // namespace vorthune
