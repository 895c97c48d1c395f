// Solo play: the world as its creature manager sees it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/catalogs/creature_import.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/monster.h"
#include "components/game/creatures/npc_presentation_proxy.h"
#include "components/game/map/game_map.h"
#include "components/game/map/lower_floor_ghost_layer.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/world/instance_boss_exit.h"
#include "components/game/world/my_world.h"
#include "components/game/world/solo_world.h"
#include "net/client/sim_session.h"
#include "sim/protocol/event_presence.h"
#include "utils/app_visibility.h"

namespace vorthune {

// Every way the game runs answers the same; whether this program is the
// authority, and as which actor it plays, is the session's to say.
class SoloWorld::CreatureSite final : public CreatureWorld {
 public:
  explicit CreatureSite(SoloWorld& w) : _w(w), _alive(w._alive) {}

  const FloorView& floorView() const override { return *_w._floorView; }
  bool revealsGhostAt(int64_t floor, double x, double y) const override {
    const auto& below = _w._lowerFloorIds;
    const auto it = std::find(below.begin(), below.end(), floor);
    if (it == below.end() || !_w._map) return false;
    return _w._map->revealsLowerFloorIndexAt(int64_t(std::floor(x / 16)), int64_t(std::floor(y / 16)),
                                             int64_t(it - below.begin()) + 1);
  }
  bool isSimAuthority() const override { return _w.isSimAuthority(); }
  // The hero's own actor in the world it is connected to: its summons are
  // its own, its area spells hit other players under its name.
  std::optional<std::string> sessionActorId() const override { return simSession().actorId; }
  // A dying monster says whether it was the open instance's boss.
  void monsterDied(Monster& m) override {
    if (!*_alive || !_w._bossExit) return;
    _w._bossExit->onMonsterDeath(m.creatureId);
    _w.syncActiveInstanceSave();
  }
  // A window in the background adds no effects: nobody sees them finish.
  bool appHidden() const override { return appVisibility().hidden(); }
  // A creature that speaks for an NPC walks the hero into talk range as the
  // NPC itself does (the same walker), then talks.
  void talkToNpcVoice(Creature& voice, const std::string& npcId) override {
    vorthune::talkToNpcVoice(voice, npcId, _w.heroTalkWalker());
  }
  std::shared_ptr<Creature> monsterFromSnapshot(const SimEvent& event) override;
  void addGhostFx(int64_t floor, const std::shared_ptr<FxComponent>& fx) override {
    if (_w._ghosts) _w._ghosts->addFloorFx(floor, fx);
  }
  std::vector<std::shared_ptr<FxComponent>> ghostFx() const override {
    std::vector<std::shared_ptr<FxComponent>> out;
    if (_w._ghosts)
      for (const auto& c : _w._ghosts->fxChildren())
        if (auto fx = std::dynamic_pointer_cast<FxComponent>(c)) out.push_back(std::move(fx));
    return out;
  }

 private:
  SoloWorld& _w;
  std::shared_ptr<bool> _alive;
};

// A generated instance's monsters are placed by the simulation, not by the
// wild spawner: the client draws each from the world's snapshot, under the
// world's entity id. So is a player's summon, and a boss called to a summon
// altar, on any floor. Other floors' monsters are the spawner's alone. One
// the client does not draw is one it never registers, and the world then
// drops it as stale.
std::shared_ptr<Creature> SoloWorld::CreatureSite::monsterFromSnapshot(const SimEvent& event) {
  const auto* e = eventAs<EntitySnapshotEvent>(event);
  if (!e || !e->alive || e->hp < 1 || !_w._worldManager) return nullptr;
  const bool summon = e->disposition.ownerActorId && e->disposition.summonId;
  const bool altarBoss = _w._bridge && _w._bridge->world().altarSummoned(e->entityId);
  if (!summon && !altarBoss && !DungeonInstanceService::ownsFloor(e->floorId)) return nullptr;
  const CreatureData* data = CreatureImport::byId(e->spriteId);
  if (!data || !data->isMonster) return nullptr;
  const int64_t tx = int64_t(std::floor(e->worldX / 16)), ty = int64_t(std::floor(e->worldY / 16));
  const int64_t maxHp = std::max<int64_t>(1, e->maxHp);
  auto monster =
      _w.monsterAt(*data, e->floorId, tx, ty, e->worldX, e->worldY, std::clamp<int64_t>(e->hp, 1, maxHp), maxHp);
  if (!monster) return nullptr;
  monster->netEntityId = e->entityId;
  monster->stats.disposition = e->disposition;
  return monster;
}

std::shared_ptr<CreatureWorld> SoloWorld::creatureSite() { return std::make_shared<CreatureSite>(*this); }

}  // namespace vorthune
