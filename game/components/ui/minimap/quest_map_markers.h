#pragma once
// The local player's quest pins for the minimap and the world map. The atlas of the floors' signs,
// spawn nodes and altars is built once per world from the zone files; every
// answer reads the player through the quest board's player port and is
// empty (never an error) before there is a player or an atlas.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/quests/quest_markers.h"

namespace vorthune {

using ZoneTextLoader = std::function<std::optional<std::string>(const std::string& path)>;

// Builds the atlas from every registered floor with a fixed zone file; a
// floor whose file is missing or broken is told on `diagnostic` and left out.
// Later calls do nothing.
void loadQuestMarkerAtlas(const ZoneTextLoader& zoneText,
                          const std::function<void(const std::string&)>& diagnostic = nullptr);
bool questMarkerAtlasLoaded();

std::vector<QuestMarker> collectQuestMapMarkers();
std::vector<int64_t> questMarkerFloors(const std::vector<QuestMarker>& markers);
// Lore a quest master sensed for the player in this run; never saved.
void addSensedLore(const std::string& loreId);

}  // namespace vorthune
