// The NPCs of the floor on view in solo play: a presentation proxy for each
// NPC the story content stands here and a tap on one that walks to its
// approach tile and asks to talk. The card an accepted talk opens and the
// panels behind it are wired by the composition
// (components/ui/game_composition_npc_services.cpp).
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include "components/catalogs/item_import.h"
#include "components/game/creatures/creature_hud.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/npc_presentation_proxy.h"
#include "components/game/items/held_units.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/world/solo_world.h"
#include "sim/client_runtime.h"
#include "sim/lands.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/event_items.h"
#include "sim/salvage.h"
#include "sim/protocol/intent_shop.h"
#include "sim/world_sales.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/intent_movement.h"
#include "components/game/world/solo_world_panels.h"
#include "sim/protocol/intent_quest.h"
#include "sim/waygate_authority.h"
#include "sim/quests/dialogue_catalog.h"
#include "sim/quests/quest_directions.h"
#include "sim/quests/quest_markers.h"
#include "sim/quests/quest_rules.h"

namespace vorthune {

// The hero walks into an NPC's talk range the one way, whether the NPC
// stands as its own figure or speaks through a creature.
NpcTalkWalker* SoloWorld::heroTalkWalker() { return _hero.get(); }

namespace {

// What the bridge holds of a mounted proxy: snapshots reach the proxy only
// while it stands in the world; one that was taken down hears nothing.
// Each tile it moves to makes one log line, for whoever drives the real
// window and must tap a strolling NPC where it stands.
class SoloNpcLink final : public BridgeNpcProxy {
 public:
  SoloNpcLink(std::shared_ptr<NpcPresentationProxy> p, std::function<void(const std::string&)> log)
      : _id(p->npcId), _proxy(p), _log(std::move(log)) {}
  std::string npcId() const override { return _id; }
  void applySnapshot(const NpcSnapshotEvent& e) override {
    auto p = _proxy.lock();
    if (!p || !p->isMounted()) return;
    p->applySnapshot(e);
    if (_log && (e.tileX != _tileX || e.tileY != _tileY))
      _log("[play] npc " + _id + " at " + std::to_string(e.tileX) + "," + std::to_string(e.tileY));
    _tileX = e.tileX;
    _tileY = e.tileY;
  }
  bool walkOnToTalk() override {
    auto p = _proxy.lock();
    return p && p->isMounted() && p->walkOnToTalk();
  }

 private:
  std::string _id;
  std::weak_ptr<NpcPresentationProxy> _proxy;
  std::function<void(const std::string&)> _log;
  int64_t _tileX = -1, _tileY = -1;
};

}  // namespace

void SoloWorld::mountCityNpcs(const std::vector<CityNpcEntry>& npcs) {
  if (!_creatures || !_worldManager || !_hero) return;
  const auto shown = [this](const std::string& id) {
    return std::find(_shownCityNpcs.begin(), _shownCityNpcs.end(), id) != _shownCityNpcs.end();
  };
  for (auto it = _cityNpcProxies.begin(); it != _cityNpcProxies.end();) {
    if (shown(it->first)) {
      ++it;
      continue;
    }
    _creatures->removeCreature(*it->second);
    it = _cityNpcProxies.erase(it);
  }
  for (const std::string& id : _shownCityNpcs) {
    if (_cityNpcProxies.contains(id)) continue;
    auto npc = std::find_if(npcs.begin(), npcs.end(), [&](const CityNpcEntry& n) { return n.id == id; });
    if (npc == npcs.end()) continue;
    auto proxy = std::make_shared<NpcPresentationProxy>(npc->approach.x, npc->approach.y, npc->name, npc->id,
                                                        _creatures.get(), npc->spriteId, npc->tint,
                                                        _worldManager.get(), npc->spawn.x, npc->spawn.y);
    proxy->walker = heroTalkWalker();
    _creatures->addCreature(proxy);
    if (_bridge)
      _bridge->registerNpcProxy(
          std::make_shared<SoloNpcLink>(proxy, [this](const std::string& line) { logLine(line); }));
    _cityNpcProxies.emplace(id, std::move(proxy));
  }
}

bool SoloWorld::tapCityNpc(Vector2 world) {
  // The whole figure answers, head and all, over the step it is taking: a
  // player clicks the figure, not the tile it stands on, and a strolling
  // one has moved on a little by the time the click lands. Where two
  // figures overlap, the one in front wins.
  NpcPresentationProxy* hit = nullptr;
  for (const auto& [id, proxy] : _cityNpcProxies) {
    if (!proxy->isMounted() || !proxy->strideBox().contains({world.x, world.y})) continue;
    if (!hit || proxy->position.y > hit->position.y) hit = proxy.get();
  }
  if (!hit) return false;
  hit->onTapDown();
  return true;
}

}  // namespace vorthune
