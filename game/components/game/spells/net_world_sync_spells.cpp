// Other players' spells on this screen: the effects their clients relay
// (played where they were cast, on the floor they were cast on), and the
// casts and shots the server reports for players that relay nothing.
#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/creatures/net_monster_proxy.h"
#include "components/game/creatures/net_player_proxy.h"
#include "components/game/creatures/net_presence_layer.h"
#include "components/game/creatures/net_world_sync.h"
#include "components/game/lighting/drain_presentation.h"
#include "components/game/sfx/fields/final_trap_field.h"
#include "components/game/sfx/fields/scorching_earth_field.h"
#include "components/game/creatures/remote_player_sim.h"
#include "components/game/animation/damage_numbers.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/remote_spell_fx.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_fx_port.h"
#include "components/game/spells/spell_presentation.h"
#include "components/game/spells/spell_taunt_marks.h"
#include "components/game/spells/spells.h"
#include "net/client/net_spell_fx.h"
#include "net/client/sim_session.h"

namespace vorthune {

using engine::e2d::Vector2;

namespace {

// Takes the position as the top left corner of the box.
Vector2 boxCentre(const engine::e2d::PositionComponent& c) { return c.position + c.size * 0.5; }

// A string shorter than the prefix is simply no match, as substr cuts the length to what is there.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A wand's bolt flies in its element's number colour; "wand" alone is
// ice and a rest that names no element is physical.
uint32_t wandColour(std::string_view kind) {
  // Skips the five characters of "wand_", so "wand_fire" is looked up as "fire". A kind shorter
  // than that would throw, so callers pass just "wand" or a kind with that prefix.
  const DamageElement e = kind == "wand" ? DamageElement::ice : damage_element::fromName(kind.substr(5));
  return damageNumberColor(e, false, std::nullopt).value;
}

// A tile count a record carries, else the spell's own area.
double tilesOr(double radius, const SpellDef& spell) {
  // A carried 2.6 becomes 3 tiles; 0 or less means the record names no size.
  return radius > 0 ? double(std::llround(radius)) : double(spell.areaRadius);
}

}  // namespace

// Falls back to an effects port that stands in for none, so callers use the result without a null
// test.
SpellFxPort& NetWorldSync::fxPort() const {
  return _ports.spellFx ? *_ports.spellFx : static_cast<SpellFxPort&>(NullSpellFx::instance());
}

void NetWorldSync::onSpellFx(const NetSpellFx& in) {
  const bool hidden = _world->appHidden();
  if (hidden || !connected()) return;
  // Peer input: an unknown kind goes, numbers are held to what senders make.
  const std::optional<NetSpellFx> fx = _fxGate.sanitize(in);
  if (!fx) return;
  // This player draws their own casts from now on: the server's event of
  // the same cast is not drawn a second time.
  _castVfxPolicy.noteRelayedFx(fx->peerId);
  // This comes after the note above, so a peer still counts as one that relays when its record is
  // refused here or belongs to a floor not shown. Records without a peer id share the empty key.
  if (!_fxGate.admit(fx->peerId.value_or(""), RemoteFollowFx::nowMicros())) return;
  CreatureManager* creatures = _ports.creatures;
  if (!creatures || !creatures->shouldPresentFxOnFloor(fx->floorId)) return;
  // The callback refers to the local record, so it has to run before runFxOnFloor returns.
  creatures->runFxOnFloor(fx->floorId, [this, &fx] { playSpellFx(*fx); });
}

// Both relayed records and the shots built by playAuthorityShot come through here. It makes no
// floor test of its own; the two callers do that first.
void NetWorldSync::playSpellFx(const NetSpellFx& fx) {
  const auto own = sessionActorId();
  if (own && fx.peerId && *fx.peerId == *own) return;
  // The sound takes tile coordinates, hence the division by 16. It is asked for before the kinds
  // are told apart, also when the caster is not on view.
  _world->shotSound(fx.kind, fx.floorId, fx.fromX / 16, fx.fromY / 16);
  SpellFxPort& port = fxPort();
  const std::string& k = fx.kind;
  const Vector2 start(fx.fromX, fx.fromY), end(fx.toX, fx.toY);
  // Null when the caster has no usable figure here. Some kinds below then use the points in the
  // record, while others need a body and draw nothing.
  NetPlayerProxy* caster = remoteFollow(fx);
  const std::optional<Vector2> casterCentre = caster ? std::optional(boxCentre(*caster)) : std::nullopt;
  // The drawing the authority's playback shares, with the numbers this
  // relay decides (defaults, the caster's centre) filled in.
  const auto drawn = [&](Vector2 from, Vector2 to, double radius) {
    NetSpellFx d = fx;
    d.fromX = from.x;
    d.fromY = from.y;
    d.toX = to.x;
    d.toY = to.y;
    d.radius = radius;
    playRelayedSpellFx(d, port);
  };

  if (Spells::isHeavyMissileNetKind(k) || Spells::isShurikenThrowNetKind(k) || Spells::isAreaBallNetKind(k) ||
      k == "sd" || k == "hdm" || Spells::isWaveNetKind(k) || k == "chain" || k == "magic_wall" || k == "rock_throw" ||
      k == "lightning" || k == "force_of_nature" || k == "hailstorm") {
    drawn(start, end, fx.radius);
  } else if (k == "wand" || startsWith(k, "wand_")) {
    // The bolt leaves from where the caster's figure stands on this screen, and from the relayed
    // start if there is none.
    port.launchMagicMissile(wandColour(k), 280, casterCentre.value_or(start), end, nullptr, {});
  } else if (RemoteFollowFx::handles(k)) {
    playFollowFx(fx, start, end);
  } else if (k == "challenge") {
    const double tiles = tilesOr(fx.radius, Spells::challenge());
    drawn(start, end, tiles);
    // The monsters it taunts show the mark; the world holds the taunt.
    if (_ports.creatures)
      Spells::markTauntedMonstersAround(*_ports.creatures, end, tiles, Spells::challenge().buffDurationSeconds);
  } else if (k == "enemy_pull") {
    drawn(start, end, tilesOr(fx.radius, Spells::enemyPull()));
  } else if (k == "enemy_push") {
    drawn(start, end, tilesOr(fx.radius, Spells::enemyPush()));
  } else if (k == "wild_growth") {
    // Nothing travels, so both points are the end point; the radius falls back to 16 px.
    drawn(end, end, fx.radius > 0 ? fx.radius : 16);
  } else if (k == "exura") {
    // The glow needs a body to sit on, so it is skipped when neither the target nor, without a
    // target, the caster is found.
    if (engine::e2d::Component* on = fxTarget(fx)) port.healingOn(*on);
  } else if (k == "blood_aura") {
    if (caster)
      port.bloodAuraOn(*caster, int64_t(tilesOr(fx.radius, Spells::bloodAura())),
                       Spells::bloodAura().buffDurationSeconds);
  } else if (k == "deny_death") {
    // The burst can do without the caster and then shows at the end point; just the healing glow
    // needs the figure.
    port.burst(casterCentre.value_or(end), 0xFF2E7D32, 0xFFE8F5E9, 0.55, 28.8, 20);
    if (caster) port.healingOn(*caster);
  } else if (k == "arrow" || k == "achilles_heel" || k == "rain_of_arrows") {
    drawn(casterCentre.value_or(start), end, fx.radius);
  } else if (k == "ground_slam") {
    // This radius is in pixels, unlike the tile counts of the taunt and pull kinds: an areaRadius
    // of 3 gives 48.
    const double radius = fx.radius > 0 ? fx.radius : double(Spells::groundSlam().areaRadius) * 16;
    NetSpellFx slam = fx;
    slam.fromX = slam.toX = end.x;
    slam.fromY = slam.toY = end.y;
    slam.radius = radius;
    if (caster) {
      // The slam is drawn from the hop's callback, by which time this object may be gone. The weak
      // token shows whether it still lives, and the port is fetched anew rather than kept from
      // now.
      std::weak_ptr<bool> alive = _alive;
      caster->playHopArc(start, [this, alive, slam] {
        if (!alive.expired()) playRelayedSpellFx(slam, fxPort());
      }, end);
    } else {
      playRelayedSpellFx(slam, port);
    }
  } else if (k == "leap") {
    if (caster) caster->playLeapArc(start, end);
  }
}

void NetWorldSync::playFollowFx(const NetSpellFx& fx, Vector2 start, Vector2 end) {
  SpellFxPort& port = fxPort();
  const std::string& k = fx.kind;
  // Noted before an anchor is looked for, so the extraction state stays right even when the
  // player's figure is not on view.
  if (RemoteFollowFx::stanceOf(k) == Stance::extraction && fx.peerId)
    _world->noteRemoteExtraction(*fx.peerId, fx.radius > 0);
  // For these kinds the radius field carries a duration in seconds. A lasting kind with 0 means
  // that the effect ends.
  const double seconds = fx.radius;
  const bool stops = !(seconds > 0) && RemoteFollowFx::isLasting(k);
  engine::e2d::Component* anchor = fxTarget(fx);
  // A spot on the ground stands in for a missing figure, for 1 second if the record gives no time.
  // An ending effect gets no new spot, nor does one worn on the avatar.
  if (!anchor && !stops && !RemoteFollowFx::wornOnAvatar(k))
    anchor = followAnchor(fx, false, start, seconds > 0 ? seconds : 1);
  if (!anchor) return;
  engine::e2d::Component* victim = nullptr;
  if (RemoteFollowFx::isChannel(k) && !stops) {
    // A revive streams to someone fallen, whom creatureNear passes over, so it aims at a spot at
    // the end point. Other channels need a living creature there and are dropped without one.
    victim = k == "revive_channel" ? followAnchor(fx, true, end, seconds) : creatureNear(end);
    if (!victim) return;
  }
  // The first point is read in two ways, as a flag and as a strength: 0.4 gives bark skin and
  // strength 0.4, while an empty list gives no bark skin and full strength.
  const bool barkSkin = !fx.points.empty() && fx.points.front() > 0;
  const double strength = fx.points.empty() ? 1.0 : std::clamp(fx.points.front(), 0.0, 1.0);
  RemoteFollowFx::play(*anchor, k, port, barkSkin, seconds, strength, victim);
}

engine::e2d::Component* NetWorldSync::followAnchor(const NetSpellFx& fx, bool atEnd, Vector2 point,
                                                   double seconds) {
  SpellFxPort& port = fxPort();
  // Without a peer id there is nothing to find the spot by later, so a new one is made for each
  // record.
  if (!fx.peerId) return port.anchorAt(point, seconds);
  // The flag keeps the two ends of one channel apart, so a caster's spot and its target's spot do
  // not replace each other.
  auto key = std::make_tuple(*fx.peerId, fx.kind, atEnd);
  if (const auto it = _followAnchors.find(key); it != _followAnchors.end()) {
    // A repeated record renews the spot already there instead of stacking a second one. If the
    // port declines, a new one is made below and takes over the entry.
    if (const auto held = it->second.lock(); held && port.renewAnchor(*held, point, seconds)) return held.get();
  }
  engine::e2d::Component* made = port.anchorAt(point, seconds);
  if (!made) return nullptr;
  // Spots whose anchors ended go before a new one is kept.
  std::erase_if(_followAnchors, [](const auto& e) { return e.second.expired(); });
  // The map holds just a weak reference, so it does not keep an anchor alive.
  _followAnchors.insert_or_assign(std::move(key), made->weak_from_this());
  return made;
}

engine::e2d::Component* NetWorldSync::fxTarget(const NetSpellFx& fx) const {
  // Without a target the effect sits on its caster. The player's own id leads to the local
  // character, another id to that player's figure; the result may be null.
  if (!fx.targetId || fx.targetId->empty()) return remoteFollow(fx);
  if (const auto own = sessionActorId(); own && *own == *fx.targetId)
    return _ports.creatures ? _ports.creatures->character() : nullptr;
  return proxyForActor(*fx.targetId);
}

NetPlayerProxy* NetWorldSync::remoteFollow(const NetSpellFx& fx) const {
  return fx.peerId ? proxyForActor(*fx.peerId) : nullptr;
}

NetPlayerProxy* NetWorldSync::proxyForActor(const std::string& actorId) const {
  NetPlayerProxy* p = _layer ? _layer->proxyForPeer(actorId) : nullptr;
  // The one test of whether a remote figure can be used: it must be on the local floor and have a
  // pose. Caster, target and drain lookups all pass through here.
  return p && p->onLocalFloor && p->hasPose() ? p : nullptr;
}

std::optional<Vector2> NetWorldSync::virtualCasterCenter(const std::string& actorId) const {
  const NetPlayerProxy* p = proxyForActor(actorId);
  return p ? std::optional(boxCentre(*p)) : std::nullopt;
}

std::optional<Vector2> NetWorldSync::viewTileCenter(const std::string& actorId) const {
  const MmoRemotePlayerView* v = _presence ? _presence->view(actorId) : nullptr;
  // Half a tile is added to reach the centre, so a view at x 32 gives 40. It serves for casters
  // with no usable figure.
  return v ? std::optional(Vector2(v->x + 8, v->y + 8)) : std::nullopt;
}

Creature* NetWorldSync::creatureNear(Vector2 point) const {
  if (!_ports.creatures) return nullptr;
  Creature* best = nullptr;
  double bestSq = 256;  // closer than 16 px
  // The index tests each actor's box: one whose centre is within 16 px overlaps this square.
  const auto square = engine::gfx::Rect::fromLTRB(point.x - 16, point.y - 16, point.x + 16, point.y + 16);
  _ports.creatures->spatialIndex().query(square, [&](Creature* const& c) {
    if (c->dead() || c->hitPoints < 1) return true;
    const Vector2 centre = c->position + c->size * 0.5;
    const double sq = (centre.x - point.x) * (centre.x - point.x) + (centre.y - point.y) * (centre.y - point.y);
    // Strictly closer wins, so of two equally near creatures the first one visited stays.
    if (sq < bestSq) {
      bestSq = sq;
      best = c;
    }
    return true;
  });
  return best;
}

NetPlayerProxy* NetWorldSync::deadProxyNear(Vector2 point, const std::string& casterId) const {
  if (!_layer) return nullptr;
  NetPlayerProxy* best = nullptr;
  double bestSq = 2304;  // three tiles, inclusive
  for (NetPlayerProxy* p : _layer->proxies()) {
    // Picks just fallen players, with hp below 1, and leaves out the caster. The floor and pose
    // tests match those of proxyForActor.
    if (!p || p->peerId == casterId || p->hp >= 1 || !p->onLocalFloor || !p->hasPose()) continue;
    const Vector2 c = boxCentre(*p);
    const double sq = (c.x - point.x) * (c.x - point.x) + (c.y - point.y) * (c.y - point.y);
    // Of equally near ones the later in the layer's order.
    if (sq <= bestSq) {
      bestSq = sq;
      best = p;
    }
  }
  return best;
}

void NetWorldSync::onRemoteSpellCast(const SpellCastEvent& e) {
  const auto own = sessionActorId();
  // Until the own id is known nothing is drawn, since the player's own casts could not be told
  // from those of others.
  if (!connected() || !own || !e.accepted || e.actorId == *own) return;
  CreatureManager* creatures = _ports.creatures;
  // Floor 0 stands for an event that names none.
  const int64_t floor = e.floorId != 0 ? e.floorId : (_world->currentFloorId());
  // The fields a cast leaves come from the server for every caster, also
  // for one that relays its own visuals: they outlast the cast.
  if (creatures) FinalTrapField::applyCastEvent(e, floor, creatures, false);
  // These four end here, before the policy is asked, so their fields appear even for a caster that
  // relays its own effects. Spell 9069 skips the ScorchingEarthField step; all four go on to the
  // FirePillarEffect call.
  if (e.spellId == 9055 || e.spellId == 9056 || e.spellId == 9061 || e.spellId == 9069) {
    if (!creatures) return;
    if (const SpellDef* d = Spells::def(e.spellId); d && e.spellId != 9069)
      ScorchingEarthField::spawnFromAcceptedCast(true, e.actorId, nullptr, floor, creatures, d->areaRadius,
                                                 d->buffDurationSeconds, e.spellId, e.toTileX, e.toTileY);
    FirePillarEffect::spawnFromAcceptedCast(true, floor, creatures, Spells::firePillar().areaRadius, e.spellId,
                                            e.toTileX, e.toTileY);
    return;
  }
  // Here the note taken in onSpellFx counts, so a peer that relays its casts is not drawn twice.
  if (!_castVfxPolicy.drawsFromAuthority(e, *own)) return;
  if (!creatures || !creatures->shouldPresentFxOnFloor(floor)) return;
  std::optional<Vector2> centre = virtualCasterCenter(e.actorId);
  // The figure's place comes first, then the last view of the player; with neither, nothing is
  // drawn.
  if (!centre) centre = viewTileCenter(e.actorId);
  if (!centre) return;
  // A tile becomes its centre in pixels: tile 10 gives 10.5 * 16 = 168. If either coordinate is
  // missing, the cast is aimed at the caster's own centre.
  const Vector2 target = e.toTileX && e.toTileY ? Vector2((double(*e.toTileX) + 0.5) * 16, (double(*e.toTileY) + 0.5) * 16)
                                                : *centre;
  creatures->runFxOnFloor(floor, [&] {
    SpellFxPort& port = fxPort();
    // A worn cast needs its wearer on view; a revive streams to the fallen
    // ally, another channel to whoever stands at the target.
    NetPlayerProxy* wearer = proxyForActor(e.actorId);
    engine::e2d::Component* partner = nullptr;
    // creatureNear passes over the dead, so the revive needs its own search. The partner may stay
    // null.
    if (wearer) partner = e.spellId == 9037 ? static_cast<engine::e2d::Component*>(deadProxyNear(target, e.actorId))
                                            : creatureNear(target);
    // The general drawing steps in when there is no wearer or when the worn one returns false.
    if (!wearer || !Spells::playAuthoritativeWornCastVfx(port, e, *wearer, partner))
      Spells::playAuthoritativeSpellCastVfx(port, e.spellId, *centre, target);
    Spells::markTauntsOfAcceptedChallenge(*creatures, e, *centre);
  });
}

void NetWorldSync::onEntityDamaged(const EntityDamagedEvent& e) {
  if (!connected()) return;
  Creature* creature = monsterProxy(e.entityId);
  // A creature without a proxy is looked up in the manager; null is fine, since the places below
  // have other sources.
  if (!creature && _ports.creatures) creature = _ports.creatures->monsterCreature(e.entityId).get();
  std::optional<int64_t> floor = creature ? creature->simulationFloorId() : std::nullopt;
  const auto pose = _monsterPoses.find(e.entityId);
  // The last known pose fills in for a creature that is gone or has no floor, so the blow that
  // removed a monster can still be shown.
  if (!floor && pose != _monsterPoses.end()) floor = pose->second.floorId;
  std::optional<Vector2> hudOrigin = _ports.creatures ? _ports.creatures->lastMonsterHudOrigin(e.entityId) : std::nullopt;
  if (!hudOrigin && pose != _monsterPoses.end()) hudOrigin = Vector2(pose->second.x, pose->second.y);
  // Once its death has finished, a creature no longer gives the place; the last HUD origin or pose
  // does.
  const std::optional<Vector2> hit =
      creature && !creature->deathFinished() ? std::optional(boxCentre(*creature)) : hudOrigin;
  if (floor && hit) playAuthorityShot(e, *floor, *hit);
  // Called even without a hit place, which is passed on as empty.
  noteRemoteDrainHit(e.sourceActorId, e.spellId, hit);
  // A burning, draining or frozen ground's tick bursts on the monster it hit,
  // as in solo play.
  if (e.spellId && e.damageDealt > 0)
    ScorchingEarthField::maybeSpawnTickBurst(e.damageDealt, floor, _ports.creatures, e.spellId, hit);
}

void NetWorldSync::presentGroundTickOnPlayer(const ActorDamagedEvent& e, bool localPlayer) {
  if (!e.spellId || e.damageDealt <= 0 || !_ports.creatures) return;
  const Creature* body = localPlayer ? _ports.creatures->character() : remoteSim(e.actorId);
  if (!body) return;
  // The second lookup is not tested because `body` came from the same call and is not null here.
  const int64_t floor = localPlayer ? (_world->currentFloorId()) : remoteSim(e.actorId)->floorId;
  ScorchingEarthField::maybeSpawnTickBurst(e.damageDealt, floor, _ports.creatures, e.spellId, boxCentre(*body));
}

// Another player's drain hit sends its sparkles back to that player, for
// as long as its figure stands here.
void NetWorldSync::noteRemoteDrainHit(const std::optional<std::string>& sourceActorId, std::optional<int64_t> spellId,
                                      std::optional<Vector2> hit) {
  if (!sourceActorId || sourceActorId->empty()) return;
  NetPlayerProxy* source = proxyForActor(*sourceActorId);
  if (!source) return;
  // The sparkles ask for the place again later, so the callback keeps a weak reference and returns
  // nothing once the figure is gone or unmounted.
  std::weak_ptr<engine::e2d::Component> figure = source->weak_from_this();
  DrainPresentation::noteRemoteHit(
      sessionActorId().value_or(""),
      [figure]() -> std::optional<Vector2> {
        const auto c = std::static_pointer_cast<NetPlayerProxy>(figure.lock());
        if (!c || !c->isMounted()) return std::nullopt;
        return boxCentre(*c);
      },
      *sourceActorId, spellId, hit);
}

void NetWorldSync::playAuthorityShot(const EntityDamagedEvent& e, int64_t floorId, Vector2 hitPoint) {
  const auto own = sessionActorId();
  // The policy names the kind to draw, or none when the shot should not be drawn from the server's
  // report.
  const auto kind = _castVfxPolicy.authorityShotFxKind(e, own.value_or(""));
  if (!kind || !e.sourceActorId) return;
  std::optional<Vector2> origin = virtualCasterCenter(*e.sourceActorId);
  if (!origin) origin = viewTileCenter(*e.sourceActorId);
  CreatureManager* creatures = _ports.creatures;
  if (!origin || !creatures || !creatures->shouldPresentFxOnFloor(floorId)) return;
  // The shot takes the form of a relayed record and goes straight to playSpellFx. It does not pass
  // through onSpellFx, so the player is not marked as one that relays.
  NetSpellFx fx;
  fx.kind = *kind;
  fx.floorId = floorId;
  fx.fromX = origin->x;
  fx.fromY = origin->y;
  fx.toX = hitPoint.x;
  fx.toY = hitPoint.y;
  fx.radius = 0;
  // The id lets playSpellFx find the shooter's figure and start the shot from it.
  fx.peerId = *e.sourceActorId;
  creatures->runFxOnFloor(floorId, [&] { playSpellFx(fx); });
}

}  // namespace vorthune
