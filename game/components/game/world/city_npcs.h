#pragma once
// The city NPCs of the world: which catalogue NPCs get a presentation proxy
// and in what order, which of them stand on the shown floor, and what an
// accepted talk request opens. The world mounts and moves the proxies; the
// rules here are the decisions.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/tile_geometry.h"

namespace vorthune {

// What the world reads of a catalogue NPC.
struct CityNpcEntry {
  std::string id;
  int64_t floorId = 0;
  TileXY spawn, approach;
  std::string name;
  int64_t spriteId = 0;
  std::optional<uint32_t> tint;
  std::string capability;  // "shopUlf", "questBoard", ...
  std::optional<std::string> seasonalEvent;
  bool retired = false;
};

// The NPCs that get a proxy, in mounting order: shops, quest givers, the
// salvage machine, the forges, the arena master and the auctioneer, the
// ship captains, the exchanges and the storytellers. Each NPC once.
std::vector<std::string> cityNpcMountOrder(const std::vector<CityNpcEntry>& catalogue);

// On its own floor, not retired, and its seasonal event (if any) active.
bool cityNpcShown(const CityNpcEntry& npc, int64_t currentFloorId,
                  const std::function<bool(const std::string& eventId)>& eventActive);

enum class NpcServicePanel {
  none,
  shop,
  quests,
  salvage,
  arena,
  marketplace,
  highForge,
  occultist,
  temperer,
  shipVoyage,
  exchange,
};
NpcServicePanel npcServicePanelFor(const std::string& capability);

// The shop's title: the NPC's name, "Ulf" for an NPC the catalogue lacks.
std::string npcShopTitle(const CityNpcEntry* npc);

}  // namespace vorthune
