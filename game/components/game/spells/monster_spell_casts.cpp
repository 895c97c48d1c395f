/*
 * Turns one ranged attack of a monster into a relayed effect record, a drawn effect and the damage
 * behind it. castMonsterRangedAttack sorts the attack into a family, runs its checks, relays the
 * cast and launches it through the effects port. Damage is dealt in the callbacks given to that
 * port, not at the launch, so they hold weak references to the creatures and lock them again on
 * arrival. All damage passes through monsterHit, which turns away the dead and whatever is not a
 * player.
 */
#include "components/game/spells/monster_spell_casts.h"

#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/map/world_manager.h"
#include "components/game/spells/remote_spell_fx.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_caster.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_presentation.h"
#include "components/game/spells/spell_fx_port.h"
#include "components/game/spells/spells.h"
#include "imports/item_services.h"
#include "imports/monster_services.h"
#include "net/client/net_spell_fx.h"

namespace vorthune::Spells {
namespace {

bool monsterCastIsPlayer(const Creature& c) {
  return c.kind() == CreatureKind::character || c.kind() == CreatureKind::remotePlayerSim;
}

void monsterHit(Creature& monster, Creature& target, int64_t damage, const std::string& element) {
  // The target is tested again here because it may have died while the shot was in flight.
  if (target.dead() || target.hitPoints < 1 || !monsterCastIsPlayer(target)) return;
  if (!monster.manager) return;
  DealDamageOptions o;
  o.element = damage_element::fromName(std::string_view(element));
  monster.manager->dealDamage(target, damage, &monster, o);
}

void monsterRelay(const MonsterSpellPorts& ports, const Creature& monster, std::string kind, engine::e2d::Vector2 from,
                  engine::e2d::Vector2 to, double radius = 0, std::vector<double> points = {}) {
  // Without a broadcast port the cast goes on and just is not relayed.
  if (!ports.broadcast) return;
  NetSpellFx fx;
  fx.kind = std::move(kind);
  fx.floorId = monster.fxFloorId().value_or(0);
  fx.fromX = from.x;
  fx.fromY = from.y;
  fx.toX = to.x;
  fx.toY = to.y;
  fx.radius = radius;
  fx.points = std::move(points);
  ports.broadcast(fx);
}

// The returned pointer stays good while `hold` keeps the layer, so callers keep `hold` in scope as
// long as they test lines against it. Null without a world manager or a layer.
const MapLayer* monsterObstacles(const Creature& monster, std::shared_ptr<MapLayer>& hold) {
  hold = monster.worldManager ? monster.worldManager->getObstaclesLayer() : nullptr;
  return hold.get();
}

std::weak_ptr<engine::e2d::Component> monsterRef(Creature& c) { return c.weak_from_this(); }

// Null when the component is gone or is not a Creature, so callers test the result before use.
std::shared_ptr<Creature> monsterLock(const std::weak_ptr<engine::e2d::Component>& w) {
  return std::dynamic_pointer_cast<Creature>(w.lock());
}

}  // namespace

int64_t monsterRangedSpellDamage(int64_t totalDamage, const MonsterRangedAttack& attack) {
  const double raw = double(totalDamage) * attack.damageMultiplier;
  // The bounds are put in order first, since std::clamp needs the lower one first: a damageMin of
  // 40 and a damageMax of 10 give 10..40.
  const int64_t lo = std::min(attack.damageMin, attack.damageMax), hi = std::max(attack.damageMin, attack.damageMax);
  if (!std::isfinite(raw)) return lo;
  // The inner clamp keeps the value within what llround can return; the outer one applies the
  // attack's bounds. A total of 50 times 1.5 is 75, which bounds of 10..60 bring down to 60.
  return std::clamp<int64_t>(int64_t(std::llround(std::clamp(raw, -1e15, 1e15))), lo, hi);
}

MonsterCastFamily monsterCastFamilyFor(const MonsterRangedAttack& attack) {
  // An arrow is settled before the spell lookup, so it needs no known spell id. The families below
  // imply that def found a spell, and castMonsterRangedAttack relies on that when it dereferences
  // one.
  if (attack.kind == MonsterRangedKind::arrow) return MonsterCastFamily::arrow;
  const SpellDef* spell = def(attack.spellId);
  if (!spell) return MonsterCastFamily::none;
  const int64_t id = spell->id;
  // These ids are waves whatever kind their spell has, so they are tested before the switch on the
  // kind.
  if (id == 9026 || id == 9028 || id == 9029 || id == 9030) return MonsterCastFamily::wave;
  switch (spell->kind) {
    case SpellKind::attackArea: return MonsterCastFamily::area;
    case SpellKind::attackChain: return MonsterCastFamily::chain;
    case SpellKind::attackSingle:
      if (id == 9018) return MonsterCastFamily::deathBolt;
      if (id == 9004 || isHeavyMissile(id)) return MonsterCastFamily::heavyMissile;
      if (id == 9009) return MonsterCastFamily::lightning;
      return MonsterCastFamily::rock;
    default: return MonsterCastFamily::none;
  }
}

std::optional<std::string> hybridElementForSpell(int64_t id) {
  if (id == 9011) return std::string("earth");
  if (isHeavyMissile(id)) {
    const std::string e = heavyMissileElement(id);
    // A blood or physical missile goes on to the switch, and ends as nullopt unless its id is
    // listed there. The wave hit then falls back to elementForSpell.
    if (e != "blood" && e != "physical") return e;
  }
  switch (id) {
    case 9003: case 9030: return std::string("fire");
    case 9020: case 9028: return std::string("ice");
    case 9024: case 9026: return std::string("death");
    case 9022: return std::string("earth");
    case 9021: case 9029: case 9008: case 9009: return std::string("lightning");
    default: return std::nullopt;
  }
}

int64_t monsterChainHopDamage(int64_t damage, int64_t hop) {
  // The lower bound makes a hop deal 1 even when the damage is 0. With a falloff of 0.5, 75 gives
  // 37.5, which rounds to 38.
  return std::clamp<int64_t>(int64_t(std::llround(double(damage) * chainFalloff(hop))), 1, 9999);
}

std::vector<Creature*> _buildLightningChain(const Creature& caster, Creature& first, int64_t radiusTiles,
                                            int64_t jumps) {
  std::vector<Creature*> chain;
  const CreatureManager* m = caster.manager ? caster.manager : first.manager;
  std::optional<int64_t> floor = creatureSimulationFloorId(caster);
  // A caster with no floor of its own is taken to be on the floor in view. If that is unknown too,
  // the floor tests below are skipped.
  if (!floor && m) floor = m->viewedFloor();
  // A first victim on another floor gives an empty chain, which makes castMonsterRangedAttack
  // return false.
  if (floor && !creatureIsOnPresentationFloor(first, *floor)) return chain;
  chain.push_back(&first);
  // Without a manager there are no neighbours to search, so the chain is the first victim alone.
  if (!m) return chain;
  const bool byMonster = caster.kind() == CreatureKind::monster || caster.kind() == CreatureKind::netMonsterProxy;
  Creature* current = &first;
  for (int64_t j = 0; j < jumps; ++j) {
    Creature* next = nullptr;
    // The first candidate that passes is taken, so "nearest" rests on the order in which
    // getCreaturesNear returns them. The search starts anew from the latest link.
    for (Creature* c : m->getCreaturesNear(current->position, radiusTiles, current)) {
      // Only what stands in the scene: a held creature off it is not there.
      if (c == &caster || !c->parent() || c->dead() || c->hitPoints <= 0) continue;
      const auto cf = creatureSimulationFloorId(*c);
      // A candidate whose floor is unknown is let through.
      if (floor && cf && *cf != *floor) continue;
      // No creature is struck twice. With 3 jumps and just two players in reach, the second search
      // finds nobody new and the chain ends at two links.
      if (std::find(chain.begin(), chain.end(), c) != chain.end()) continue;
      if (byMonster && !monsterCastIsPlayer(*c)) continue;
      next = c;
      break;
    }
    if (!next) break;
    chain.push_back(next);
    current = next;
  }
  return chain;
}

void _applyMonsterHybridWaveHit(Creature& monster, const SpellDef& spell, Creature& hit, double distancePixels,
                                int64_t damage, const MonsterSpellPorts& ports, bool drawn) {
  // monsterHit makes the same test, but the mana loss and crowd control below do not go through
  // it.
  if (hit.dead() || hit.hitPoints <= 0 || !monsterCastIsPlayer(hit)) return;
  // The distance is handed over in tiles of 16 px, so 48 px counts as 3. The share stays between 1
  // and the full damage; the inner max keeps the upper bound from falling below 1 when the damage
  // is 0 or less.
  const int64_t share =
      std::clamp<int64_t>(int64_t(std::llround(double(damage) * gfbFalloff(7, distancePixels / 16))), 1,
                          std::max<int64_t>(1, damage));
  std::string element = hybridElementForSpell(spell.id).value_or(elementForSpell(spell.id));
  if (element.empty()) element = "physical";
  monsterHit(monster, hit, share, element);
  SpellFxPort& fx = ports.fx ? *ports.fx : NullSpellFx::instance();
  if (spell.id == 9026) {
    SpellCaster* local = ports.localCharacter;
    // Mana is taken here just from the local character, and half the share is cut to a whole
    // number: a share of 25 drains 12, stopping at 0 mana.
    if (local && &local->body() == &hit) {
      local->setMana(std::max<int64_t>(0, local->mana() - share / 2));
      local->combat().notifyEquipmentUI();
    }
    if (drawn) fx.deathWaveImpact(hit, distancePixels);
  } else if (spell.id == 9028) {
    _applyCrowdControl(hit, true, spell.buffDurationSeconds);
    if (drawn) fx.frostAura(hit, spell.buffDurationSeconds);
  } else if (spell.id == 9029) {
    _applyCrowdControl(hit, false, spell.buffDurationSeconds, true);
  }
}

namespace {

// A ball of the spell's element thrown at the target: it bursts where it
// lands and hits every player in its radius that the burst can see.
void castMonsterAreaBall(Creature& monster, Creature& target, const SpellDef& spell, int64_t damage,
                         const MonsterSpellPorts& ports, SpellFxPort& fx) {
  const auto from = creatureCenter(monster);
  const auto to = creatureCenter(target);
  const auto self = monsterRef(monster);
  const auto victim = monsterRef(target);
  std::string element = elementForSpell(spell.id);
  if (element.empty()) element = "fire";
  // The radius is kept in two units: pixels for the drawing and the relay, tiles in `r` for the
  // tests and the damage. An areaRadius of 3 gives 48 px.
  const double radiusPx = double(spell.areaRadius) * 16;
  monsterRelay(ports, monster, areaBallNetKind(element), from, to, radiusPx);
  const int64_t r = spell.areaRadius;
  fx.launchProjectile(
      ProjectileLook::areaBall, element, from, to, &target,
      [self, victim, damage, element, r, radiusPx, &fx](engine::e2d::Vector2 at) {
        _playAreaBallImpact(fx, element, at, radiusPx);
        fx.illuminate(at, areaBallLookFor(element).light, 0.85, radiusPx / 16);
        // The burst above is drawn even if the monster is gone by now; the damage needs the
        // monster and its manager.
        auto m = monsterLock(self);
        if (!m || !m->manager) return;
        std::shared_ptr<MapLayer> layer;
        const MapLayer* obstacles = monsterObstacles(*m, layer);
        auto first = monsterLock(victim);
        // Victims are gathered first and hurt afterwards, so whatever a hit does to the member
        // list cannot disturb the walk over it.
        std::vector<std::shared_ptr<Creature>> victims;
        // The player aimed at skips the radius and PvP tests below; a clear line from the burst is
        // enough.
        if (first && monsterCastIsPlayer(*first) && _blastCenterProjectileLineClear(at, *first, obstacles))
          victims.push_back(first);
        for (const auto& c : m->manager->members()) {
          if (c == m || c == first || !monsterCastIsPlayer(*c)) continue;
          if (c->dead() || c->hitPoints < 1 || !_inChebyshevRadius(*c, at, double(r))) continue;
          // A remote player other than the one aimed at is hit only with PvP enabled or as a
          // sleeping bot.
          if (c->kind() == CreatureKind::remotePlayerSim && !PvpPolicy::enabled() && !PvpPolicy::isAsleepBot(*c))
            continue;
          if (!_blastCenterProjectileLineClear(at, *c, obstacles)) continue;
          victims.push_back(c);
        }
        for (const auto& v : victims) {
          // Tested again because the hits dealt earlier in this loop may have changed a later
          // victim.
          if (v->dead() || v->hitPoints < 1) continue;
          const auto c = creatureCenter(*v);
          monsterHit(*m, *v, areaBallHitDamage(damage, std::hypot(c.x - at.x, c.y - at.y), double(r)), element);
        }
      });
}

}  // namespace

// Each false return comes before the relay and the launch, so a failed try leaves nothing shown to
// peers and nothing in flight.
bool castMonsterRangedAttack(Creature& monster, Creature& target, const MonsterRangedAttack& attack,
                             const MonsterSpellPorts& ports) {
  const MonsterCastFamily family = monsterCastFamilyFor(attack);
  if (family == MonsterCastFamily::none) return false;
  if (monster.dead() || monster.isStunned() || monster.isConfused()) return false;
  if (target.dead() || target.hitPoints < 1) return false;
  const SpellDef* spell = def(attack.spellId);
  // An arrow may come without a spell, so it has a fixed range of 7.
  const int64_t range = family == MonsterCastFamily::arrow || !spell ? 7 : spell->range;
  if (!targetInSpellRange(monster, target, range)) return false;
  std::shared_ptr<MapLayer> hold;
  const MapLayer* obstacles = monsterObstacles(monster, hold);
  // Chain and wave are left out: they need range but no clear line from the monster to the target.
  const bool needsLine = family == MonsterCastFamily::arrow || family == MonsterCastFamily::area ||
                         family == MonsterCastFamily::deathBolt || family == MonsterCastFamily::heavyMissile ||
                         family == MonsterCastFamily::lightning || family == MonsterCastFamily::rock;
  if (needsLine && !_creatureProjectileLineClear(monster, target, obstacles)) return false;
  SpellFxPort& fx = ports.fx ? *ports.fx : NullSpellFx::instance();
  // The damage is fixed at launch; a later change to the monster's totalDamage does not alter a
  // shot in flight.
  const int64_t damage = monsterRangedSpellDamage(monster.totalDamage, attack);
  const auto from = creatureCenter(monster);
  const auto to = creatureCenter(target);
  const auto self = monsterRef(monster);
  const auto victim = monsterRef(target);

  switch (family) {
    case MonsterCastFamily::arrow:
      monsterRelay(ports, monster, "arrow", from, to);
      fx.arrow(from, to, &target, [self, victim, damage](engine::e2d::Vector2) {
        auto m = monsterLock(self);
        auto v = monsterLock(victim);
        if (m && v) monsterHit(*m, *v, damage, "physical");
      });
      return true;
    case MonsterCastFamily::deathBolt:
    case MonsterCastFamily::heavyMissile:
    case MonsterCastFamily::rock:
    case MonsterCastFamily::lightning: {
      const bool bolt = family == MonsterCastFamily::deathBolt;
      const bool rock = family == MonsterCastFamily::rock;
      const bool lightning = family == MonsterCastFamily::lightning;
      // Spell 9004 belongs to the heavy missile family but is given the death element here, so its
      // relay kind is heavyMissileNetKind("death") and its look is heavyMissile. The death bolt
      // shares the element but goes out as "hdm".
      const std::string element = bolt || spell->id == 9004 ? std::string("death")
                                  : rock                    ? std::string("physical")
                                  : lightning               ? std::string("lightning")
                                                            : heavyMissileElement(spell->id);
      const std::string kind = bolt ? std::string("hdm")
                               : rock ? std::string("rock_throw")
                               : lightning ? std::string("lightning")
                                           : heavyMissileNetKind(element);
      monsterRelay(ports, monster, kind, from, to);
      // One spell field serves two effects: buffDurationSeconds is a stun for the rock and a
      // freeze for lightning. For the other missiles both stay 0 and are skipped on impact.
      const double stun = rock ? spell->buffDurationSeconds : 0;
      const double freeze = lightning ? spell->buffDurationSeconds : 0;
      const ProjectileLook look = bolt ? ProjectileLook::deathBolt : rock ? ProjectileLook::rock
                                                                          : ProjectileLook::heavyMissile;
      // The callback keeps a reference to the port, so the port must outlive the projectile.
      fx.launchProjectile(look, element, from, to, &target,
                          [self, victim, damage, element, stun, freeze, rock, bolt, &fx](engine::e2d::Vector2 at) {
                            auto m = monsterLock(self);
                            auto v = monsterLock(victim);
                            if (m && v && !v->dead() && v->hitPoints > 0) {
                              // The rock's hit deals nothing of its own; its stun confuses.
                              if (!rock) monsterHit(*m, *v, damage, element);
                              if (rock && stun > 0) v->applyConfusionStun(stun);
                              if (freeze > 0) _applyCrowdControl(*v, true, freeze);
                            }
                            // The impact is drawn even when the monster or the victim is gone.
                            if (bolt) _playDeathBoltImpact(fx, at);
                            else _playHeavyMissileImpact(fx, element, false, at);
                          });
      return true;
    }
    case MonsterCastFamily::chain: {
      const auto chain = _buildLightningChain(monster, target, spell->areaRadius, spell->chainJumps);
      if (chain.empty()) return false;
      // The relay carries the links as flat x, y pairs: three links make six numbers. The chain is
      // not empty here, so the first pair exists and serves as the end point.
      std::vector<double> points;
      for (Creature* c : chain) {
        const auto p = creatureCenter(*c);
        points.push_back(p.x);
        points.push_back(p.y);
      }
      monsterRelay(ports, monster, "chain", from, {points[0], points[1]}, 0, points);
      // hops and links are filled in the same order, so index i names the same creature in both.
      std::vector<engine::e2d::Vector2> hops;
      std::vector<std::weak_ptr<engine::e2d::Component>> links;
      for (Creature* c : chain) {
        hops.push_back(creatureCenter(*c));
        links.push_back(monsterRef(*c));
      }
      // Each link takes its share as the bolt reaches it.
      fx.chainBolt(from, hops, 0.07, 0.1, [self, links, damage](int64_t i) {
        if (i < 0 || size_t(i) >= links.size()) return;
        auto m = monsterLock(self);
        auto v = monsterLock(links[size_t(i)]);
        if (!m || !v) return;
        // The share goes by the link's place in the chain as built at launch, so a link that
        // vanished does not raise the damage of those after it.
        monsterHit(*m, *v, monsterChainHopDamage(damage, i), "lightning");
        if (!v->dead()) v->applySlow(2);
      });
      return true;
    }
    case MonsterCastFamily::area: castMonsterAreaBall(monster, target, *spell, damage, ports, fx); return true;
    case MonsterCastFamily::wave: {
      static constexpr const char* kinds[] = {"death_wave", "ice_wave", "flash_wave", "inferno_wave"};
      static constexpr RadialWaveLook looks[] = {RadialWaveLook::death, RadialWaveLook::ice, RadialWaveLook::flash,
                                                 RadialWaveLook::inferno};
      const int64_t id = spell->id;
      // The index picks from both arrays above, so their orders must match: 9028 gives 1, which is
      // "ice_wave" and the ice look. The last slot is 9030, the one wave id left.
      const size_t which = id == 9026 ? 0 : id == 9028 ? 1 : id == 9029 ? 2 : 3;
      // The rays from the monster over every creature here, sparing it.
      const std::vector<WaveHit> hits = fx.buildMonsterWaveRays(looks[which], from, monster);
      // Peers get the distance of the farthest hit as the radius, or 0 when no ray hit.
      double reach = 0;
      for (const WaveHit& h : hits) reach = std::max(reach, h.distance);
      monsterRelay(ports, monster, kinds[which], from, from, reach);
      // One set of claims is shared by the rays of this cast, on the heap because the callbacks
      // may run after this call has returned.
      auto drawn = std::make_shared<CreatureClaims>();
      // The spell and the ports are copied into the callback for the same reason; the pointers
      // inside the ports must still stay valid until the last ray lands.
      fx.spawnMonsterRadialWave(
          looks[which], from, monster, hits, [self, wave = *spell, damage, ports, drawn](const WaveHit& h) {
            auto m = monsterLock(self);
            if (!m || !h.creature) return;
            _applyMonsterHybridWaveHit(*m, wave, *h.creature, h.distance, damage, ports, drawn->claim(*h.creature));
          });
      return true;
    }
    case MonsterCastFamily::none: break;
  }
  return false;
}

}  // namespace vorthune::Spells
