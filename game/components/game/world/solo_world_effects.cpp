// What the solo world shows of the simulation's moments with the animation
// effects: potions and gems on the hero, haste and the great light of its
// casts, rebirths, the teleport burst of a warp, a burning ground's ticks
// on the hero and the monsters (the vortex pads, labels and warp stones of
// the floor on view are the travel fixtures', solo_world_travel.cpp).
#include <memory>
#include <string>

#include "components/game/creatures/creature_manager.h"
#include "components/game/sfx/fields/scorching_earth_field.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_presentation.h"
#include "components/game/world/solo_world.h"
#include "core/spell_ids.h"
#include "imports/item_balance.h"
#include "sim/protocol/event_build.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_items.h"

namespace vorthune {

std::optional<std::string> soloDrinkFollowKind(int64_t itemClassId) {
  const ItemBalanceEntry* e = ItemBalanceData::entryFor(itemClassId);
  if (!e) return std::nullopt;
  const bool healsMana = e->healMana >= 1 || e->healManaMax.value_or(0) >= 1 || e->healManaPercentOfMax >= 1;
  const bool healsHp = e->healHp >= 1 || e->healHpMax.value_or(0) >= 1 || e->healHpPercentOfMax >= 1;
  return std::string(!healsMana || healsHp ? "potion_hp" : "potion_mana");
}

void SoloWorld::presentHeroMoment(const std::string& kind) {
  // Through the hero's spells the moment also goes to the other players
  // (when a session relays the hero's records); it plays here either way.
  if (_spells) {
    Spells::_relayFollowFx(*_spells, kind);
    return;
  }
  _spellFx->followEffect(*_hero, kind, false, 1, nullptr);
}

void SoloWorld::presentHeroHealed(const ActorHealedEvent& e) {
  if (!_hero || !_spellFx) return;
  // Perseverance's tick heals while the stance is on: its pulse shows.
  if (e.spellId == spell_ids::kPerseverance && _hero->perseveranceActive) {
    presentHeroMoment("perseverance");
    return;
  }
  if (!e.itemClassId || *e.itemClassId <= 0) return;
  if (auto kind = soloDrinkFollowKind(*e.itemClassId)) presentHeroMoment(*kind);
}

void SoloWorld::presentLocalEvents(const std::vector<SimEventPtr>& events) {
  if (!_hero || !_spellFx) return;
  const auto local = [this](const std::string& id) { return _bridge && _bridge->isLocalActor(id); };
  for (const SimEventPtr& ev : events) {
    if (!ev) continue;
    switch (ev->kind()) {
      case SpellCastEvent::kKind: {
        const auto& e = static_cast<const SpellCastEvent&>(*ev);
        if (!local(e.actorId) || !e.accepted) break;
        // Stances play when the hero's mask changes; these are the moments.
        const auto kind = Spells::authoritativeSpellVfxKind(e.spellId);
        if (kind && (*kind == "haste" || *kind == "strong_haste" || *kind == "light"))
          _spellFx->followEffect(*_hero, *kind, false, 1, nullptr);
        break;
      }
      case ActorDamagedEvent::kKind: {
        // A burning, draining or frozen ground's tick bursts on the hero it hit.
        const auto& e = static_cast<const ActorDamagedEvent&>(*ev);
        if (!_creatures || !e.spellId || e.damageDealt <= 0 || !local(e.actorId)) break;
        ScorchingEarthField::maybeSpawnTickBurst(e.damageDealt, _hero->simulationFloorId(), _creatures.get(), e.spellId,
                                                 Spells::creatureCenter(*_hero));
        break;
      }
      case EntityDamagedEvent::kKind: {
        // A burning, draining or frozen ground's tick bursts on the monster it hit.
        const auto& e = static_cast<const EntityDamagedEvent&>(*ev);
        if (!_creatures || !e.spellId || e.damageDealt <= 0) break;
        std::optional<engine::e2d::Vector2> at;
        std::optional<int64_t> floor;
        if (auto m = _creatures->monsterCreature(e.entityId)) {
          at = Spells::creatureCenter(*m);
          floor = m->simulationFloorId();
        } else {
          at = _creatures->lastMonsterHudOrigin(e.entityId);
        }
        ScorchingEarthField::maybeSpawnTickBurst(e.damageDealt, floor, _creatures.get(), e.spellId, at);
        break;
      }
      default:
        break;
    }
  }
}

void SoloWorld::presentTeleportBurst() {
  if (!_hero || !_spellFx || !_hero->isMounted()) return;
  presentHeroMoment("teleport");
}

}  // namespace vorthune
