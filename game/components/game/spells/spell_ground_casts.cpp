// The archer's skills, the conjuring flourishes and the spells that put
// something on the ground: the magic wall (also from its rune), wild
// growth and the ground fields whose field waits for the simulation.
#include <algorithm>
#include <cmath>

#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/items/item.h"
#include "components/game/map/map_layer.h"
#include "components/game/map/world_manager.h"
#include "components/game/sfx/archer/archer_skill_fx.h"
#include "components/game/spells/remote_follow_fx.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_caster.h"
#include "components/game/spells/spell_casts.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spells.h"
#include "components/game/creatures/pvp_policy.h"
#include "imports/spell_balance.h"
#include "net/client/net_spell_fx.h"
#include "sim/combat/combat_math.h"
#include "sim/combat/projectile_los.h"
#include "sim/protocol/intent_combat.h"
#include "sim/client_runtime.h"

namespace vorthune::Spells {
namespace {

using engine::e2d::Vector2;

// Tiles are 16 pixels wide. Flooring, not truncating, keeps the grid even across zero: 31.9 gives
// tile 1 and -0.5 gives tile -1, where a plain cast would give 0.
int64_t groundTile(double px) { return int64_t(std::floor(px / 16.0)); }

// The At variants take a creature straight from their caller, so they ask again whether it is
// still mounted under a parent, not flagged dead and has at least one hit point.
bool groundLive(const Creature& c) { return c.parent() && !c.dead() && c.hitPoints >= 1; }

// Null without a world manager. isFreeSpellTile answers false for a null layer, so walls and
// growth are then refused before anything is paid.
std::shared_ptr<MapLayer> groundObstacles(const SpellCaster& character) {
  const WorldManager* w = character.body().worldManager;
  return w ? w->getObstaclesLayer() : nullptr;
}

// A wall or growth aimed at an active target that may carry it.
Creature* groundTargetForField(SpellCaster& character) {
  // Null sends the caller to launch mode, where the player points at a tile instead. The caster's
  // own body as target counts as no target here.
  Creature* t = character.body().target();
  return t && t != &character.body() && isWildGrowthTarget(*t) ? t : nullptr;
}

}  // namespace

// ---- rain of arrows

ArrowRainCone ArrowRainCone::toward(const Creature& caster, const Creature& target, int64_t radiusTiles) {
  // The axis runs between tile indices, not pixels, so a step inside a tile does not turn the
  // cone. Caster tile (10, 10) and target tile (13, 14) give dx 3, dy 4, length 5 and axis (0.6,
  // 0.8).
  ArrowRainCone cone;
  const auto c = creatureCenter(caster), t = creatureCenter(target);
  cone.casterTileX = groundTile(c.x);
  cone.casterTileY = groundTile(c.y);
  const double dx = double(groundTile(t.x) - cone.casterTileX), dy = double(groundTile(t.y) - cone.casterTileY);
  const double len = std::hypot(dx, dy);
  // Caster and target on the same tile give length 0. The axis then keeps its default values
  // instead of becoming a division by zero.
  if (len > 0) {
    cone.axisX = dx / len;
    cone.axisY = dy / len;
  }
  cone.radiusTiles = radiusTiles;
  return cone;
}

// Mixed units go in: the cone's origin and radius are in tiles, the box corners in pixels. The
// whole hitbox is tested, so a creature can be caught by its edge while its centre lies outside.
bool ArrowRainCone::hitboxInCone(const Creature& c) const {
  return projectile_los::worldAabbOverlapsConeSector(axisX, axisY, casterTileX, casterTileY, radiusTiles,
                                                     c.position.x, c.position.y, c.position.x + c.size.x,
                                                     c.position.y + c.size.y);
}

// An areaRadius of 0 means the spell sets no radius of its own, and the range takes its place:
// areaRadius 0 with range 6 gives 6, areaRadius 3 gives 3.
int64_t rainOfArrowsRadiusTiles(const SpellDef& spell) { return spell.areaRadius >= 1 ? spell.areaRadius : spell.range; }

// A primary that may be harmed comes first and skips the cone and line tests; the rest follow in
// member order. The pointers do not own the creatures, so use the list at once and do not store
// it.
std::vector<Creature*> _rainOfArrowsVictims(const SpellCaster& character, Creature& primary, int64_t radiusTiles) {
  std::vector<Creature*> out;
  const Creature& caster = character.body();
  const CreatureManager* m = caster.manager;
  const bool primaryHit = !primary.dead() && primary.hitPoints > 0 &&
                          (m ? m->pvpAllowsHarm(primary) : PvpPolicy::canHarm(primary));
  if (primaryHit) out.push_back(&primary);
  // Without a manager there are no members to search, so the primary is the sole possible victim.
  if (!m) return out;
  const ArrowRainCone cone = ArrowRainCone::toward(caster, primary, radiusTiles);
  const auto obstacles = groundObstacles(character);
  const Vector2 from = creatureCenter(caster);
  for (const auto& c : m->members()) {
    // The primary is skipped only when it was already added above, which keeps it from being
    // listed twice.
    if (c.get() == &caster || (primaryHit && c.get() == &primary)) continue;
    if (c->dead() || c->hitPoints < 1) continue;
    // Remote players are caught only while PvP is enabled or when they are sleeping bots. The
    // other kinds pass this line and are judged by the cone and the obstacles.
    if (c->kind() == CreatureKind::remotePlayerSim && !PvpPolicy::enabled() && !PvpPolicy::isAsleepBot(*c)) continue;
    if (!cone.hitboxInCone(*c)) continue;
    // Being inside the cone is not enough: an obstacle on the line from the caster's centre to the
    // creature's centre shields it.
    if (!_worldCentersProjectileLineClear(from, creatureCenter(*c), obstacles.get())) continue;
    out.push_back(c.get());
  }
  return out;
}

// Each refusal here comes before _payAndLock, so a missing bow, a missing target or too great a
// distance costs nothing.
bool _castRainOfArrows(SpellCaster& character, const SpellDef& spell) {
  Creature* target = activeTarget(character);
  if (!character.hasRangedWeapon() || !target || !targetInSpellRange(character.body(), *target, spell.range))
    return false;
  return _castRainOfArrowsAt(character, spell, *target);
}

bool _castRainOfArrowsAt(SpellCaster& character, const SpellDef& spell, Creature& primary) {
  // Weapon and target are tested again because this entry also takes a creature that did not come
  // from activeTarget. Range is not tested here and is left to the caller.
  if (!character.hasRangedWeapon() || !groundLive(primary)) return false;
  CastTarget t;
  t.victim = &primary;
  _payAndLock(character, spell, t);
  const int64_t r = rainOfArrowsRadiusTiles(spell);
  std::vector<Vector2> centres;
  // Only the positions are kept, so the effect and the relayed record do not depend on the victims
  // staying alive or mounted.
  for (Creature* v : _rainOfArrowsVictims(character, primary, r)) centres.push_back(creatureCenter(*v));
  const Vector2 from = creatureCenter(character.body()), to = creatureCenter(primary);
  // The record and the local effect take the radius in pixels: 5 tiles become 80. Both use the
  // same centres, so the arrows fall at the same points for everyone.
  NetSpellFx fx = _spellFxRecord(character, "rain_of_arrows", from, to, double(r) * 16);
  fx.points = ArcherSkillFx::packTargets(centres);
  _broadcastSpellFx(character, fx);
  character.spellFx().arrowRain(from, to, centres, double(r) * 16);
  return true;
}

// ---- cut achilles heel

int64_t cutAchillesHeelDamage(const SpellCaster& character) {
  // Zero stands for "cannot hit": _castCutAchillesHeelAt takes it as a refusal before paying.
  if (!character.hasRangedWeapon()) return 0;
  // This fallback holds when the balance data has no power profile for the spell, and also when
  // the profile exists but leaves the weapon multiplier unset.
  double multiplier = 1.105;
  if (auto power = SpellBalanceData::resolvedPowerFor(9048))
    if (const auto& m = (*power)[SpellPowerProfile::weaponDamageMultiplier]) multiplier = *m;
  return combat_math::spellDamageFor(character.rangedShotDamage(), character.level(), multiplier);
}

bool _castCutAchillesHeel(SpellCaster& character, const SpellDef& spell) {
  Creature* target = activeTarget(character);
  if (!character.hasRangedWeapon() || !target || !targetInSpellRange(character.body(), *target, spell.range))
    return false;
  return _castCutAchillesHeelAt(character, spell, *target);
}

bool _castCutAchillesHeelAt(SpellCaster& character, const SpellDef& spell, Creature& victim) {
  if (!character.hasRangedWeapon() || !groundLive(victim)) return false;
  // Damage is fixed when the arrow leaves, so a change of level or weapon during the flight does
  // not alter it. Armour penetration, in contrast, is read from the caster at the moment of
  // impact.
  const int64_t damage = cutAchillesHeelDamage(character);
  if (damage <= 0) return false;
  CastTarget t;
  t.victim = &victim;
  _payAndLock(character, spell, t);
  const Vector2 from = creatureCenter(character.body()), to = creatureCenter(victim);
  _broadcastSpellFx(character, _spellFxRecord(character, "achilles_heel", from, to));
  const double slow = spell.buffDurationSeconds;
  // The arrow lands later, when the victim may have been removed. A weak reference neither keeps
  // it alive nor leaves the callback with a dangling pointer.
  std::weak_ptr<engine::e2d::Component> victimRef = victim.weak_from_this();
  character.spellFx().iceArrow(
      from, to, &victim, [caster = CasterRef(character), victimRef, damage, slow](Vector2) {
        SpellCaster* alive = caster.get();
        auto v = std::dynamic_pointer_cast<Creature>(victimRef.lock());
        // If either side is gone at impact the hit is dropped without a word; the cost was already
        // paid at launch.
        if (!alive || !v) return;
        _hitCutAchillesHeel(alive->body(), *v, damage, slow, alive->rangedWeaponArmorPenetration());
      });
  return true;
}

// ---- conjuring

bool _castConjureArrows(SpellCaster& character, const SpellDef& spell) {
  _payAndLock(character, spell);
  // Only the look depends on the spell id. An id other than the two named here gets the arrow
  // look, so a new conjuring spell needs its own case to look different.
  const CastFlourishLook look = spell.id == 9070   ? CastFlourishLook::sharpArrow
                                : spell.id == 9071 ? CastFlourishLook::conjureMagicWall
                                                   : CastFlourishLook::conjureArrows;
  _relayFollowFx(character, RemoteFollowFx::flourishKind(look));
  return true;
}

// The caster sees the effect attached to its body, while the relay carries the same kind string
// with the body's centre and floor. Both must use one kind, or other clients would draw something
// else.
void _relayFollowFx(SpellCaster& character, const std::string& kind) {
  Creature& body = character.body();
  character.spellFx().followEffect(body, kind, false, 1, {});
  RemoteFollowFx::broadcast(kind, creatureCenter(body), _localFloor(character), {},
                            [&character](const NetSpellFx& fx) { character.broadcastSpellFx(fx); });
}

// ---- magic wall

bool isFreeSpellTile(const MapLayer* obstacles, int64_t tileX, int64_t tileY) {
  // Unknown ground counts as blocked: a null layer or a tile without a value is refused. Of the
  // known values, 0 and -1 both mean free and the rest block.
  if (!obstacles) return false;
  const auto v = obstacles->tryValueAt(tileX, tileY);
  return v && (*v == 0 || *v == -1);
}

// Says which creatures may anchor a wall or growth. The caster's own body can pass, so
// groundTargetForField excludes it separately, while _pickWildGrowthTarget lets it through on
// purpose.
bool isWildGrowthTarget(const Creature& c) {
  if (c.dead() || c.hitPoints <= 0) return false;
  const CreatureKind k = c.kind();
  return k == CreatureKind::remotePlayerSim || k == CreatureKind::netMonsterProxy || k == CreatureKind::monster ||
         k == CreatureKind::character;
}

// All four edges count as inside. A body at x 32 with width 16 holds both x 32 and x 48, so a
// point on a shared border can belong to two neighbours; the pickers settle that by distance to
// the centre.
bool _pointOverlapsCreature(const Creature& c, Vector2 p) {
  return c.position.x <= p.x && p.x <= c.position.x + c.size.x && c.position.y <= p.y &&
         p.y <= c.position.y + c.size.y;
}

// A fitting target gets the wall on its tile at once; otherwise aiming starts. A fitting target
// out of range fails the cast and does not fall back to aiming.
bool _castMagicWall(SpellCaster& character, const SpellDef& spell) {
  if (Creature* t = groundTargetForField(character)) {
    if (isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
    if (!targetInSpellRange(character.body(), *t, spell.range)) return false;
    return _castMagicWallAtPoint(character, spell, creatureCenter(*t));
  }
  if (isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  // True means here that aiming began. Nothing has been paid yet and no cooldown runs.
  _enterLaunchMode(character, spell.id);
  return true;
}

// Time may have passed since aiming began: the caster can have died, spent its mana or started the
// cooldown, so these tests are repeated before the point is used.
bool _castMagicWallAtPoint(SpellCaster& character, const SpellDef& spell, Vector2 point) {
  if (character.body().dead() || isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  if (!_pointInSpellRange(character.body(), point, spell.range)) return false;
  return _applyMagicWallAt(point, character, spell);
}

bool _applyMagicWallAt(Vector2 point, SpellCaster& character, const SpellDef& spell) {
  const auto obstacles = groundObstacles(character);
  // Tested before _payAndLock, so pointing at a blocked tile costs nothing.
  if (!isFreeSpellTile(obstacles.get(), groundTile(point.x), groundTile(point.y))) return false;
  CastTarget t;
  t.aim = point;
  _payAndLock(character, spell, t);
  // With a simulation behind the cast, its acceptance raises the wall.
  _spawnMagicWallFx(character, point, !hasIntentSubmitter(character));
  return true;
}

void _spawnMagicWallFx(SpellCaster& character, Vector2 point, bool draw) {
  // Snaps the drawn wall to the middle of its tile: the point (37, 50) lies on tile (2, 3), whose
  // centre is (40, 56).
  const Vector2 centre((double(groundTile(point.x)) + 0.5) * 16, (double(groundTile(point.y)) + 0.5) * 16);
  // Without drawing, the record still goes out, and it carries the raw point, not the snapped
  // centre. The duration comes from the wall spell itself, so a wall from a rune shows for as long
  // as a cast one.
  if (draw) character.spellFx().magicWall(centre, magicWall().buffDurationSeconds, !hasIntentSubmitter(character));
  _broadcastSpellFx(character, _spellFxRecord(character, "magic_wall", point, point));
}

// Only starts or stops aiming. The rune is neither taken nor sent until castMagicWallFromRune gets
// a point.
bool useMagicWallRune(SpellCaster& character, int64_t runeClassId) {
  const Creature& self = character.body();
  if (self.dead() || self.stunSeconds() > 0 || runeCooldown().remaining > 0) return false;
  if (!character.hasMagicWallRune(runeClassId)) return false;
  // Launch mode is keyed by the rune's class id, not by a spell id. Using the same rune again
  // while aiming therefore cancels the aim, and the false tells the caller that nothing was
  // started.
  if (launchSpellId() == runeClassId) {
    clearLaunchMode(character);
    return false;
  }
  _enterLaunchMode(character, runeClassId);
  return true;
}

// Repeats the tests of useMagicWallRune, since the caster may have been stunned or have lost the
// rune while aiming. Range is that of the wall spell; mana and the spell's own cooldown play no
// part.
bool castMagicWallFromRune(SpellCaster& character, Vector2 point, int64_t runeClassId) {
  Creature& self = character.body();
  if (self.dead() || self.stunSeconds() > 0 || runeCooldown().remaining > 0) return false;
  if (!_pointInSpellRange(self, point, magicWall().range)) return false;
  const int64_t tx = groundTile(point.x), ty = groundTile(point.y);
  const auto obstacles = groundObstacles(character);
  if (!isFreeSpellTile(obstacles.get(), tx, ty) || !character.hasMagicWallRune(runeClassId)) return false;
  // Exactly one side consumes the rune: with a simulation attached only the intent is sent, and
  // without one the rune is taken here. Doing both would risk spending two runes for one wall.
  if (hasIntentSubmitter(character)) {
    auto intent = std::make_shared<UseRuneIntent>();
    const std::string actor = self.manager ? self.manager->localActorId() : std::string();
    // Without a manager, or with an empty id from it, the actor goes by the name "local".
    intent->actorId = actor.empty() ? std::string("local") : actor;
    intent->itemClassId = runeClassId;
    intent->element = "physical";
    intent->centerTileX = tx;
    intent->centerTileY = ty;
    // Relies on hasIntentSubmitter having held above: there must be a world manager with a client
    // runtime to submit to.
    self.worldManager->clientRuntime->submitIntent(intent);
  } else {
    character.takeMagicWallRune(runeClassId);
  }
  // The rune cooldown starts on sending, without waiting for an answer, so a second use is blocked
  // right away. The action bar is refreshed after it to show the running cooldown.
  runeCooldown().start();
  character.spellUi().actionBar();
  // Unlike the spell, the rune draws its wall at once, even with a simulation attached.
  _spawnMagicWallFx(character, point, true);
  character.combat().notifyEquipmentUI();
  return true;
}

// ---- wild growth

bool _castWildGrowth(SpellCaster& character, const SpellDef& spell) {
  // A targeted creature is tested for range here because _applyWildGrowthAt does not look at
  // distance at all.
  if (Creature* t = groundTargetForField(character)) {
    if (isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
    if (!targetInSpellRange(character.body(), *t, spell.range)) return false;
    return _applyWildGrowthAt(creatureCenter(*t), character, spell);
  }
  if (isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  _enterLaunchMode(character, spell.id);
  return true;
}

// The caster is a candidate too, and without a manager the only one. Null means bare ground under
// the point, which the caller treats as a valid place to aim.
Creature* _pickWildGrowthTarget(SpellCaster& character, Vector2 point) {
  Creature& self = character.body();
  std::vector<Creature*> candidates{&self};
  if (self.manager)
    for (Creature* c : self.manager->getCreaturesNear(point, 1, &self)) candidates.push_back(c);
  Creature* best = nullptr;
  double bestDistance = 0;
  for (Creature* c : candidates) {
    if (!isWildGrowthTarget(*c) || !_pointOverlapsCreature(*c, point)) continue;
    const auto centre = creatureCenter(*c);
    const double d = std::hypot(centre.x - point.x, centre.y - point.y);
    // The comparison is strict, so on a tie the earlier candidate stays, and the caster is listed
    // first. With centres 6 and 4 pixels away, the one at 4 wins.
    if (!best || d < bestDistance) {
      best = c;
      bestDistance = d;
    }
  }
  return best;
}

bool _castWildGrowthAtPoint(SpellCaster& character, const SpellDef& spell, Vector2 point) {
  if (character.body().dead() || isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  Vector2 aim = point;
  if (Creature* c = _pickWildGrowthTarget(character, point)) {
    // A creature under the point decides the range test. If it is too far the cast fails; the bare
    // point is not tried instead.
    if (!targetInSpellRange(character.body(), *c, spell.range)) return false;
    aim = creatureCenter(*c);
  } else if (!_pointInSpellRange(character.body(), point, spell.range)) {
    return false;
  }
  return _applyWildGrowthAt(aim, character, spell);
}

bool _applyWildGrowthAt(Vector2 point, SpellCaster& character, const SpellDef& spell) {
  const int64_t r = spell.areaRadius;
  const int64_t tx = groundTile(point.x), ty = groundTile(point.y);
  const auto obstacles = groundObstacles(character);
  bool anyFree = false;
  // One free tile in the square is enough, and the search stops at the first. Radius 1 looks at 3
  // by 3 tiles, radius 0 at a single one; with no free tile the cast is refused before paying.
  for (int64_t y = ty - r; y <= ty + r && !anyFree; ++y)
    for (int64_t x = tx - r; x <= tx + r && !anyFree; ++x) anyFree = isFreeSpellTile(obstacles.get(), x, y);
  if (!anyFree) return false;
  CastTarget t;
  t.aim = point;
  _payAndLock(character, spell, t);
  SpellFxPort& fx = character.spellFx();
  // The burst reaches somewhat past the growth: radius 1 gives (1.2 + 1) * 16 = 35.2 pixels.
  // Burst, light and relay happen at once in both modes; only the thicket itself may wait.
  fx.burst(point, 0xFF5D4037, 0xFF8BC34A, 0.5, (1.2 + double(r)) * 16, 16);
  fx.illuminate(point, 0x645C4026, 0.55, 2 + double(r));
  _broadcastSpellFx(character, _spellFxRecord(character, "wild_growth", point, point, double(r) * 16));
  // With a simulation behind the cast, its acceptance grows the thicket.
  if (!hasIntentSubmitter(character))
    fx.wildGrowth({(double(tx) + 0.5) * 16, (double(ty) + 0.5) * 16}, r, spell.buffDurationSeconds, true);
  return true;
}

// ---- ground fields: paid and sent here, drawn when the simulation accepts

bool _castGroundField(SpellCaster& character, const SpellDef& spell) {
  // A missing target leads to aiming, but a target out of range fails the cast. Readiness is
  // needed on both paths, so it is worked out once up front.
  Creature* target = activeTarget(character);
  const bool ready = !isOnCooldown(spell.id) && canAfford(character, spell);
  if (!target) {
    if (!ready) return false;
    _enterLaunchMode(character, spell.id);
    return true;
  }
  if (!ready || !targetInSpellRange(character.body(), *target, spell.range)) return false;
  // Only a point is handed over and no victim, so the field belongs to the place where the target
  // stood at the cast and does not follow it.
  CastTarget t;
  t.aim = creatureCenter(*target);
  _payAndLock(character, spell, t);
  return true;
}

// The aiming counterpart of _castGroundField: the point replaces the target's centre, and death,
// cooldown and cost are tested again because aiming took time.
bool _castGroundFieldAtPoint(SpellCaster& character, const SpellDef& spell, Vector2 point) {
  if (character.body().dead() || isOnCooldown(spell.id) || !canAfford(character, spell)) return false;
  if (!_pointInSpellRange(character.body(), point, spell.range)) return false;
  CastTarget t;
  t.aim = point;
  _payAndLock(character, spell, t);
  return true;
}

}  // namespace vorthune::Spells
