// What the solo world shows of the simulation's moments with the animation
// effects: potions and gems on the hero, haste and the great light of its
// casts, rebirths, the teleport burst of a warp, a burning ground's ticks
// on the hero and the monsters, and the play lines of its milestones (the vortex pads, labels and warp stones of
// the floor on view are the travel fixtures', solo_world_travel.cpp).
#include <memory>
#include <string>

#include "components/game/creatures/creature_manager.h"
#include "components/game/items/client_bag.h"
#include "components/game/player/character.h"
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
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_quest.h"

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

// One line for each milestone of play that a driver of the real window waits
// on: the hero's hits, kills, piles, pickups, instance openings, quests,
// story flags, potions and the hands' gear. Ids and tiles only.
void SoloWorld::logPlayMilestones(const std::vector<SimEventPtr>& events) {
  for (const auto& e : events) {
    if (!e) continue;
    if (e->kind() == EntityDamagedEvent::kKind) {
      // The world's answer to a swing or shot of the hero's.
      const auto& h = static_cast<const EntityDamagedEvent&>(*e);
      if (h.sourceActorId && _bridge && _bridge->isLocalActor(*h.sourceActorId))
        logLine("[play] hit entity " + std::to_string(h.entityId) + " damage " + std::to_string(h.damageDealt));
    } else if (e->kind() == EntityKilledEvent::kKind) {
      const auto& k = static_cast<const EntityKilledEvent&>(*e);
      logLine("[play] kill entity " + std::to_string(k.entityId) + " on floor " + std::to_string(floorId()));
    } else if (e->kind() == GroundLootSpawnedEvent::kKind) {
      const auto& g = static_cast<const GroundLootSpawnedEvent&>(*e);
      logLine("[play] pile on floor " + std::to_string(g.floorId) + " at " + std::to_string(g.tileX) + "," +
              std::to_string(g.tileY));
    } else if (e->kind() == LootGrantedEvent::kKind) {
      const auto& g = static_cast<const LootGrantedEvent&>(*e);
      if (_bridge && !_bridge->isLocalActor(g.actorId)) continue;
      logLine("[play] pickup item " + std::to_string(g.itemClassId) + " x" + std::to_string(g.count) + " gold " +
              std::to_string(g.gold));
    } else if (e->kind() == InstanceOpenedEvent::kKind) {
      const auto& o = static_cast<const InstanceOpenedEvent&>(*e);
      std::string floors;
      for (int64_t f : o.floorIds) floors += (floors.empty() ? "" : ",") + std::to_string(f);
      logLine("[play] instance " + o.classId + " seed " + std::to_string(o.seed) + " floors " + floors);
    } else if (const auto* a = eventAs<QuestAcceptedEvent>(*e); a && _bridge && _bridge->isLocalActor(a->actorId)) {
      logLine("[play] quest accepted " + a->questId);
    } else if (const auto* q = eventAs<QuestProgressEvent>(*e); q && _bridge && _bridge->isLocalActor(q->actorId)) {
      logLine("[play] quest progress " + q->questId + " " + std::to_string(q->kills) + "/" + std::to_string(q->count));
    } else if (const auto* r = eventAs<QuestRewardEvent>(*e); r && _bridge && _bridge->isLocalActor(r->actorId)) {
      logLine("[play] quest reward " + r->questId + " exp " + std::to_string(r->gainedExperience) + " gold " +
              std::to_string(r->gainedGold));
    } else if (const auto* f = eventAs<StoryFlagsEvent>(*e);
               f && !f->flags.empty() && _bridge && _bridge->isLocalActor(f->actorId)) {
      std::string set;
      for (const std::string& flag : f->flags) set += (set.empty() ? "" : ",") + flag;
      logLine("[play] story flags " + set);
    } else if (const auto* h = eventAs<ActorHealedEvent>(*e);
               h && h->itemClassId && *h->itemClassId > 0 && _bridge && _bridge->isLocalActor(h->actorId)) {
      logLine("[play] potion " + std::to_string(*h->itemClassId) + " hp " + std::to_string(h->hp));
    } else if (const auto* g = eventAs<EquipmentChangedEvent>(*e); g && _bridge && _bridge->isLocalActor(g->actorId)) {
      // The hands and the quiver (0: empty), then the bag's items in its order.
      auto held = [g](int64_t slot) {
        const auto it = g->equipment.find(slot);
        return std::to_string(it == g->equipment.end() ? 0 : it->second.itemClassId);
      };
      std::string bag;
      for (const InventoryEntrySnapshot& i : g->inventory)
        bag += (bag.empty() ? "" : ",") + std::to_string(i.itemClassId);
      logLine("[play] gear hands " + held(Character::kWeaponSlot) + "," + held(Character::kSecondWeaponSlot) +
              " quiver " + held(Equipment::kAmmoSlot) + " bag " + bag);
    }
  }
}

void SoloWorld::presentTeleportBurst() {
  if (!_hero || !_spellFx || !_hero->isMounted()) return;
  presentHeroMoment("teleport");
}

}  // namespace vorthune
