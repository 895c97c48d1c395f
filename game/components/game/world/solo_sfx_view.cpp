/*
 * Answers the event sounds' questions about the solo world by reading it afresh at each call, so a
 * floor change or a missing hero shows in the next answer. Both entity lookups go through one
 * monster helper, and the local actor id decides which actor questions concern the hero.
 */
#include "components/game/world/solo_sfx_view.h"

#include "components/catalogs/creature_import.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/map/game_map.h"
#include "components/game/map/map_layer.h"
#include "components/game/player/character.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/world/solo_world.h"
#include "core/cached_floor_map.h"

namespace vorthune {
namespace {

class SoloSfxView final : public ClientSfxWorldView {
 public:
  explicit SoloSfxView(SoloWorld& w) : _w(w) {}

  std::optional<std::pair<int64_t, int64_t>> tileGidsAt(int64_t floorId, int64_t x, int64_t y) const override {
    GameMap* map = _w.gameMap();
    // The map at hand is the shown floor's; its tiles would be wrong answers for another floor.
    if (!map || floorId != _w.floorId()) return std::nullopt;
    auto ground = map->getMapLayer(layer_names::ground);
    auto gid = ground ? ground->tryValueAt(x, y) : std::nullopt;
    if (!gid) return std::nullopt;
    auto items = map->getMapLayer(layer_names::items);
    // Ground is required, an item is not: ground 12 with nothing on it gives {12, 0}.
    return std::pair<int64_t, int64_t>{*gid, items ? items->tryValueAt(x, y).value_or(0) : 0};
  }
  std::optional<std::string> entityName(int64_t entityId) const override {
    Creature* c = monster(entityId);
    const CreatureData* data = c ? CreatureImport::byId(c->creatureId) : nullptr;
    return data ? std::optional<std::string>(data->name()) : std::nullopt;
  }
  std::optional<SfxPos> entityPos(int64_t entityId) const override {
    Creature* c = monster(entityId);
    if (!c) return std::nullopt;
    auto* m = dynamic_cast<Monster*>(c);
    // A monster may be held for a floor out of view, so its own floor is reported, not the shown
    // one.
    int64_t floor = m ? m->simFloor() : _w.floorId();
    return SfxPos{floor, static_cast<double>(c->gridPosition.x()), static_cast<double>(c->gridPosition.y())};
  }
  std::optional<bool> isFemale(const std::string& actorId) const override {
    if (actorId != localActorId()) return std::nullopt;
    Character* hero = _w.hero();
    // Without a hero the local actor gets false; nullopt is kept for other actor ids.
    return hero && hero->appearance.spriteId() == 46;
  }
  std::string localActorId() const override {
    GameWorldSimBridge* b = _w.bridge();
    return b ? b->actorIdForLocal() : "local";
  }
  std::optional<SfxPos> actorPos(const std::string& actorId) const override {
    if (actorId == localActorId()) return listener();
    return std::nullopt;  // solo play shows no other players
  }
  std::optional<SfxPos> listener() const override {
    Character* hero = _w.hero();
    if (!hero) return std::nullopt;
    return SfxPos{_w.floorId(), static_cast<double>(hero->gridPosition.x()),
                  static_cast<double>(hero->gridPosition.y())};
  }

 private:
  Creature* monster(int64_t entityId) const {
    CreatureManager* cm = _w.creatureManager();
    // The bare pointer owns nothing: use it within the call and do not keep it. No manager and no
    // such monster both give null.
    return cm ? cm->monsterCreature(entityId).get() : nullptr;
  }
  SoloWorld& _w;
};

}  // namespace

// The view keeps a reference to the world, so the world must outlive every holder of the returned
// pointer.
std::shared_ptr<const ClientSfxWorldView> makeSoloSfxView(SoloWorld& world) {
  return std::make_shared<SoloSfxView>(world);
}

}  // namespace vorthune
