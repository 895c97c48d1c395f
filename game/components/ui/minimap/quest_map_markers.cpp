#include "components/ui/minimap/quest_map_markers.h"

#include <boost/json.hpp>

#include "components/catalogs/dungeon_floors.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/quest/quest_board_state.h"

namespace vorthune {

namespace {

struct QuestMarkerDoor {
  std::optional<QuestMarkerAtlas> atlas;
  std::vector<std::string> sensedLore;
};

QuestMarkerDoor& questMarkerDoor() {
  static const WorldStateSlot<QuestMarkerDoor> slot;
  return slot.get();
}

}  // namespace

void loadQuestMarkerAtlas(const ZoneTextLoader& zoneText, const std::function<void(const std::string&)>& diagnostic) {
  QuestMarkerDoor& door = questMarkerDoor();
  if (door.atlas) return;
  QuestMarkerAtlas::ByFloor<MapSign> signs;
  QuestMarkerAtlas::ByFloor<MapSpawnNode> spawns;
  QuestMarkerAtlas::ByFloor<items::SummonAltair> altars;
  for (const DungeonFloor& floor : DungeonFloors::floors()) {
    const std::string& path = floor.zones;
    if (path.empty() || path.rfind("proc://", 0) == 0) continue;
    try {
      const std::optional<std::string> text = zoneText ? zoneText(path) : std::nullopt;
      if (!text) throw std::runtime_error("missing");
      boost::system::error_code ec;
      const boost::json::value doc = boost::json::parse(*text, ec);
      if (ec || !doc.is_object()) throw std::runtime_error("not a JSON object");
      std::vector<MapSpawnNode> nodes = parseMapSpawnNodes(doc);
      std::vector<MapSign> floorSigns = parseMapSigns(doc);
      std::vector<items::SummonAltair> floorAltars = items::parseSummonAltairs(doc.as_object());
      spawns.set(floor.id, std::move(nodes));
      signs.set(floor.id, std::move(floorSigns));
      altars.set(floor.id, std::move(floorAltars));
    } catch (const std::exception& e) {
      if (diagnostic) diagnostic("Quest markers: zones " + path + " not loaded: " + e.what());
    }
  }
  door.atlas.emplace(signs, spawns, altars);
}

bool questMarkerAtlasLoaded() { return questMarkerDoor().atlas.has_value(); }

std::vector<QuestMarker> collectQuestMapMarkers() {
  try {
    QuestMarkerDoor& door = questMarkerDoor();
    if (!door.atlas) return {};
    const std::optional<QuestBoardPlayer> p = questOverlayStateManager().localPlayer();
    if (!p) return {};
    const QuestMarkerAtlas& atlas = *door.atlas;
    const StoryFlagTest flag = p->flagTest();
    const std::vector<QuestMarker> offers =
        questOfferMarkers(quest_rules::npcIdsWithAvailableQuests(p->level, false, p->questLog, flag));
    std::vector<QuestMarker> out = activeQuestMarkers(atlas, p->held, p->questLog, flag);
    out.insert(out.end(), offers.begin(), offers.end());
    // A story giver that already shows an offer keeps only the offer.
    for (QuestMarker& m : nextStoryGiverMarkers(p->questLog)) {
      const bool offered = std::any_of(offers.begin(), offers.end(), [&](const QuestMarker& o) {
        return o.floorId == m.floorId && o.x == m.x && o.y == m.y;
      });
      if (!offered) out.push_back(std::move(m));
    }
    for (QuestMarker& m : senseLoreMarkers(door.sensedLore, flag)) out.push_back(std::move(m));
    return out;
  } catch (...) {
    return {};
  }
}

std::vector<int64_t> questMarkerFloors(const std::vector<QuestMarker>& markers) {
  std::vector<int64_t> out;
  for (const QuestMarker& m : markers)
    if (std::find(out.begin(), out.end(), m.floorId) == out.end()) out.push_back(m.floorId);
  return out;
}

void addSensedLore(const std::string& loreId) {
  std::vector<std::string>& lore = questMarkerDoor().sensedLore;
  if (!loreId.empty() && std::find(lore.begin(), lore.end(), loreId) == lore.end()) lore.push_back(loreId);
}

}  // namespace vorthune
