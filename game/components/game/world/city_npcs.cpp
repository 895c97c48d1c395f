/*
 * Turns the NPC catalogue into decisions for the world and keeps no state between calls. The
 * mounting order is a chain of filter passes over the catalogue, while visibility, service panel
 * and shop title are separate lookups on one NPC or capability.
 */
#include "components/game/world/city_npcs.h"

#include <algorithm>
#include <map>

namespace vorthune {

std::vector<std::string> cityNpcMountOrder(const std::vector<CityNpcEntry>& catalogue) {
  std::vector<std::string> out;
  // Each pass appends its matches in catalogue order and skips ids already listed, so the earliest
  // matching pass fixes an NPC's place. An NPC that no pass picks gets no proxy.
  auto mount = [&](const std::function<bool(const CityNpcEntry&)>& pick) {
    for (const CityNpcEntry& n : catalogue)
      if (pick(n) && std::find(out.begin(), out.end(), n.id) == out.end()) out.push_back(n.id);
  };
  auto capability = [](const char* c) { return [c](const CityNpcEntry& n) { return n.capability == c; }; };
  auto id = [](const char* i) { return [i](const CityNpcEntry& n) { return n.id == i; }; };
  mount(capability("shopUlf"));
  mount(capability("questBoard"));
  mount(capability("salvageMachine"));
  mount(capability("holyForge"));
  mount(capability("occultist"));
  mount(capability("temperer"));
  mount(id("arena_master"));
  mount(id("auctioneer"));
  mount(capability("shipCaptain"));
  // One pass per capability groups the exchanges: every material exchange comes before the first
  // rune exchange, however the catalogue mixes them.
  for (const char* c : {"materialExchange", "runeExchange", "jewelExchange", "essenceExchange"}) mount(capability(c));
  mount(capability("storyteller"));
  return out;
}

bool cityNpcShown(const CityNpcEntry& npc, int64_t currentFloorId,
                  const std::function<bool(const std::string&)>& eventActive) {
  if (npc.floorId != currentFloorId || npc.retired) return false;
  if (!npc.seasonalEvent) return true;
  // Without an eventActive function a seasonal NPC stays hidden.
  return eventActive && eventActive(*npc.seasonalEvent);
}

// A capability missing from the table, such as "storyteller", yields none although that NPC is
// mounted.
NpcServicePanel npcServicePanelFor(const std::string& capability) {
  static const std::map<std::string, NpcServicePanel, std::less<>> panels = {
      {"shopUlf", NpcServicePanel::shop},
      {"questBoard", NpcServicePanel::quests},
      {"salvageMachine", NpcServicePanel::salvage},
      {"arenaMaster", NpcServicePanel::arena},
      {"marketplace", NpcServicePanel::marketplace},
      {"holyForge", NpcServicePanel::highForge},
      {"occultist", NpcServicePanel::occultist},
      {"temperer", NpcServicePanel::temperer},
      {"shipCaptain", NpcServicePanel::shipVoyage},
      {"materialExchange", NpcServicePanel::exchange},
      {"runeExchange", NpcServicePanel::exchange},
      {"jewelExchange", NpcServicePanel::exchange},
      {"essenceExchange", NpcServicePanel::exchange},
  };
  auto it = panels.find(capability);
  return it == panels.end() ? NpcServicePanel::none : it->second;
}

std::string npcShopTitle(const CityNpcEntry* npc) { return npc ? npc->name : "Ulf"; }

}  // namespace vorthune
