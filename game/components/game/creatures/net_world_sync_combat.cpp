// Other players' hits, heals and shields while a world server plays: the
// server decided every number; their combat counterparts and drawn proxies
// show them.
#include <algorithm>

#include "components/game/creatures/actor_damaged_apply.h"
#include "components/game/creatures/actor_damaged_crowd_control.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/creature_monster_view.h"
#include "components/game/animation/healing_effect.h"
#include "components/game/animation/spell_burst.h"
#include "components/game/creatures/net_monster_proxy.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/game/creatures/remote_player_sim.h"
#include "imports/item_services.h"
#include "sim/protocol/event_combat.h"

namespace vorthune {

namespace {
// The number of a hit the mana shield paid for.
constexpr uint32_t kManaPaidColour = 0xFF2A5098;
}  // namespace

void NetWorldSync::onRemotePlayerEvent(const SimEvent& ev) {
  if (!connected()) return;
  switch (ev.kind()) {
    case ActorDamagedEvent::kKind: applyRemoteActorDamaged(static_cast<const ActorDamagedEvent&>(ev)); return;
    case ActorHealedEvent::kKind: applyRemoteActorHealed(static_cast<const ActorHealedEvent&>(ev)); return;
    case ActorRevivedEvent::kKind: applyRemoteActorRevived(static_cast<const ActorRevivedEvent&>(ev)); return;
    case ActorShieldEvent::kKind: {
      const auto& e = static_cast<const ActorShieldEvent&>(ev);
      if (RemotePlayerSim* sim = remoteSim(e.actorId)) sim->shield = std::max<int64_t>(0, e.shield);
      if (NetPlayerProxy* p = _layer ? _layer->proxyForPeer(e.actorId) : nullptr) p->applyOverhealShield(e.shield);
      return;
    }
    default: return;
  }
}

Creature* NetWorldSync::remoteHitAttacker(const ActorDamagedEvent& e) const {
  return resolveActorDamageAttacker(
      e, [this](int64_t id) -> Creature* { return monsterProxy(id); },
      [this](const std::string& id) -> Creature* { return remoteSim(id); },
      _ports.creatures ? _ports.creatures->character() : nullptr);
}

void NetWorldSync::applyRemoteActorDamaged(const ActorDamagedEvent& e) {
  if (e.actorId.empty()) return;
  if (const auto own = sessionActorId(); own && *own == e.actorId) return;  // the bridge's
  RemotePlayerSim* sim = remoteSim(e.actorId);
  if (!sim) {
    if (_presence) _presence->noteVitals(e.actorId, e.hp, e.maxHp);
    return;
  }
  // A lethal event whose damage does not cover what the counterpart has left is stale.
  if (!sim->dead() && e.hp <= 0 && sim->hitPoints > 0 && e.damageDealt < sim->hitPoints) return;
  const int64_t maxHp = std::max<int64_t>(1, e.maxHp);
  const int64_t hp = std::clamp<int64_t>(e.hp, 0, maxHp);
  sim->applyAuthorityVitals(hp, maxHp);
  if (_presence) _presence->noteVitals(e.actorId, hp, maxHp);
  const int64_t here = _world->currentFloorId();
  if (e.damageDealt > 0 && sim->floorId == here) {
    std::optional<engine::gfx::Color> colour;
    if (e.manaPaid >= 1) colour = engine::gfx::Color(kManaPaidColour);
    sim->applyConfirmedDamage(e.damageDealt, damage_element::fromName(e.element), colour);
    // A drain on this player sparkles back to the one who cast it.
    noteRemoteDrainHit(e.sourceActorId, e.spellId, sim->position + sim->size * 0.5);
  }
  if ((hp <= 0 || sim->hitPoints <= 0) && !e.denyDeathProc) sim->beginDeath(remoteHitAttacker(e));
  // The server's stun, freeze or slow holds the counterpart as it holds the player.
  CreatureMonsterView held(*sim);
  applyCrowdControlFromActorDamagedEvent(held, e);
  if (NetPlayerProxy* p = _layer ? _layer->proxyForPeer(e.actorId) : nullptr) p->applyVitals(e.hp, e.maxHp);
}

void NetWorldSync::applyRemoteActorHealed(const ActorHealedEvent& e) {
  if (e.actorId.empty()) return;
  if (const auto own = sessionActorId(); own && *own == e.actorId) return;
  if (_presence) _presence->noteVitals(e.actorId, e.hp, e.maxHp);
  RemotePlayerSim* sim = remoteSim(e.actorId);
  if (!sim) return;
  const int64_t maxHp = std::max<int64_t>(1, e.maxHp);
  sim->applyAuthorityVitals(std::clamp<int64_t>(e.hp, 0, maxHp), maxHp);
  if (NetPlayerProxy* p = _layer ? _layer->proxyForPeer(e.actorId) : nullptr) p->applyVitals(e.hp, e.maxHp);
  if (e.clearCrowdControl) sim->clearCrowdControl();
}

void NetWorldSync::applyRemoteActorRevived(const ActorRevivedEvent& e) {
  if (e.actorId.empty()) return;
  if (const auto own = sessionActorId(); own && *own == e.actorId) return;  // the bridge's
  RemotePlayerSim* sim = remoteSim(e.actorId);
  // The counterpart stands up first: a dead one takes no vitals.
  if (sim) sim->reviveFromAuthority(e.floorId, e.hp, e.maxHp, e.tileX, e.tileY);
  // The presence sync warps the drawn figure there with this batch.
  presentReviveBurst(e, sim);
}

void NetWorldSync::presentReviveBurst(const ActorRevivedEvent& e, Creature* body) {
  if (!_ports.creatures) return;
  const Vector2 at =
      body ? body->position + body->size * 0.5 : Vector2((double(e.tileX) + 0.5) * 16, (double(e.tileY) + 0.5) * 16);
  _ports.creatures->addFx(std::make_shared<SpellBurstEffect>(engine::gfx::Color(0xFF2E7D32),
                                                             engine::gfx::Color(0xFFE8F5E9), at, 0.55, 28.8, false, 20),
                          e.floorId);
  if (body)
    if (auto shown = std::static_pointer_cast<engine::e2d::PositionComponent>(body->weak_from_this().lock()))
      _ports.creatures->addFx(std::make_shared<ExuraEffect>(shown), e.floorId);
}

}  // namespace vorthune
