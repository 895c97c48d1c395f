// Force of Nature's thorns: laid over its area after the area attack, they
// hurt the owner's enemies standing on them once a pulse, slow monsters
// (with the tree's stacking slow, up to a snare) and speed up the owner and
// the players it may not hurt.
#include <algorithm>

#include "core/numbers.h"
#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/scorching_earth.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/spells/spell_placed_effects.h"
#include "sim/spells/spell_ticks.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace thorns_detail {

// Longer than the one-second fallback pulse interval, so at that pace the bonus doesn't lapse
// between pulses for someone who stays on the thorns.
constexpr double kGroveSpeedSeconds = 1.5;
constexpr double kStackSlowSeconds = 2.0;

// The bonus comes from the owner's skills, not from those of the actor standing on the tile; an
// owner no longer in the state gives none.
void groveSpeed(HeadlessActor& a, const HeadlessActor* owner) {
  const double percent = owner ? owner->skills()->forceOfNatureMoveSpeedPercent() : 0.0;
  if (!(percent > 0)) return;
  // While a bonus still runs, only a higher percent replaces it; an equal or lower one just renews
  // the time.
  if (percent > a.groveSpeedBonus || !(a.groveSpeedRemaining > 0)) a.groveSpeedBonus = percent;
  a.groveSpeedRemaining = kGroveSpeedSeconds;
}

// The stacking slow takes the place of the plain one, so a monster gets one or the other from a
// pulse.
void slowMonster(HeadlessMonsterSnapshot& m, const HeadlessActor* owner) {
  if (!owner) return;
  const auto loadout = owner->skills();
  if (loadout->forceOfNatureStackingSlow()) {
    m.thornsStackCount += 1;
    const double factor = SkillSpellMods::forceOfNatureStackFactor(m.thornsStackCount);
    // The factor is looked up for the new stack count. A factor that has reached zero can't be a
    // slow, so the monster is snared for the same time instead.
    if (factor > 0) {
      m.applySlow(kStackSlowSeconds, factor);
    } else {
      m.snareRemainingSeconds = kStackSlowSeconds;
    }
    return;
  }
  if (const auto slow = SkillSpellMods::forceOfNatureSlow(*loadout)) m.applySlow(slow->second, slow->first);
}

// Runs in two passes, actors first and then monsters. Each pass lists its ids before it deals
// damage and looks every target up again, so it doesn't rely on the containers staying unchanged
// while hits are applied.
void pulse(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, SimEvents& out) {
  auto& thorns = state.spells.thorns;
  std::vector<std::string> actorIds;
  actorIds.reserve(state.actors.size());
  for (const auto& [id, a] : state.actors) actorIds.push_back(id);
  for (const std::string& id : actorIds) {
    HeadlessActor* a = state.actorState(id);
    if (!a || a->hp <= 0) continue;
    const ThornsOverlayTile* t = thorns.find(FloorTile{a->floorId, a->tileX(), a->tileY()});
    if (!t) continue;
    // Owner and damage are copied out of the tile, so nothing after the hit depends on the tile
    // pointer.
    const std::string ownerId = t->ownerActorId;
    const int64_t damage = t->damage;
    const HeadlessActor* owner = state.actorState(ownerId);
    if (id == ownerId || !DotAuthority::_hostileActorTickAllowed(state, ownerId, id)) {
      groveSpeed(*a, owner);
      continue;
    }
    if (owner) {
      // Players get only the plain slow; stacks are counted on monsters alone.
      if (const auto slow = SkillSpellMods::forceOfNatureSlow(*owner->skills()))
        a->applySlow(slow->second, slow->first);
    }
    ActorHitOptions o;
    o.sourceActorId = ownerId;
    const auto hit = ports.applyActorHit(id, DotAuthority::_pvpDamageForActorSource(damage, ownerId, id, state), o);
    if (hit) out.push_back(DotAuthority::actorTickEvent(id, *hit, std::nullopt, "earth", nullptr, 0, std::nullopt));
  }
  std::vector<int64_t> onThorns;
  for (auto [entityId, m] : state.monsters) {
    if (!m.alive) continue;
    // Stacks need an unbroken stay as seen at the pulses: a living monster found off the thorns
    // starts again from zero.
    if (!thorns.contains(FloorTile{m.floorId, m.tileX(), m.tileY()})) {
      m.thornsStackCount = 0;
      continue;
    }
    onThorns.push_back(entityId);
  }
  for (int64_t entityId : onThorns) {
    HeadlessMonsterSnapshot* m = state.monster(entityId);
    if (!m || !m->alive) continue;
    const ThornsOverlayTile* t = thorns.find(FloorTile{m->floorId, m->tileX(), m->tileY()});
    if (!t) continue;
    const std::string ownerId = t->ownerActorId;
    const HeadlessActor* owner = state.actorState(ownerId);
    // A protected owner's thorns skip the monster altogether: no stack, no slow and no damage.
    if (state.isActorProtected(owner)) continue;
    slowMonster(*m, owner);
    const int64_t dealt = ports.applyMonsterDamage(entityId, t->damage);
    if (dealt > 0) ports.recordMonsterHit(entityId, ownerId, dealt);
    // The slow or snare above holds even when the damage comes to nothing; only the hit record and
    // the report need a positive amount.
    if (dealt < 1) continue;
    // Looked up again after the damage, so that the report shows the monster's state after the
    // hit, and is left out if the monster is gone.
    if ((m = state.monster(entityId))) {
      DotAuthority::monsterTickReport(out, *m, dealt, "earth", nullptr, 0, std::nullopt, ownerId);
    }
  }
}

}  // namespace thorns_detail

// Fixes duration, damage and owner at cast time and stores them in each tile. Later pulses read
// the owner's skills afresh for slow and speed, but never recompute the damage.
void spell_placed::layThorns(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, HeadlessActor& caster) {
  HeadlessDungeonState* w = ports.worldState();
  if (!w) return;
  const auto center = SpellAuthority::spellCenter(intent, ports);
  if (!center) return;
  const int64_t cx = tileOfPixel(center->worldX), cy = tileOfPixel(center->worldY);
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spell_ids::kForceOfNature);
  const auto loadout = caster.skills();
  // The catalogue radius is held to 1..12 before the skill tree's changes, which are applied to
  // the clamped value.
  const int64_t radius = SkillSpellMods::areaRadiusTiles(
      spell_ids::kForceOfNature, std::clamp<int64_t>(e ? e->areaRadius : 1, 1, 12), loadout.get());
  const double seconds = e && e->buffDurationSeconds > 0 ? e->buffDurationSeconds : 10.0;
  int64_t d0 = 0;
  if (const auto sheet = CombatAuthority::_combatSheetForAttack(caster.id, w, ports)) {
    // Rolled once per cast with the world's combat random, so all tiles of one cast carry the same
    // damage.
    d0 = CombatAuthority::computeOutgoing("spell", DamageElement::earth, *sheet, spell_ids::kForceOfNature,
                                          caster.hunterClassId, w->combatRandom, w);
  }
  int64_t damage = ScorchingEarth::damagePerTickForSpell(spell_ids::kForceOfNature, d0);
  const double p = loadout->forceOfNatureDamagePercent();
  if (damage > 0 && p > 0) damage = roundHalfAway(double(damage) * (1 + p / 100));
  // Walks a square around the centre, 25 tiles for a radius of 2, and drops tiles that have no
  // clear line from the centre or can't be walked on.
  for (int64_t dy = -radius; dy <= radius; ++dy) {
    for (int64_t dx = -radius; dx <= radius; ++dx) {
      const int64_t x = cx + dx, y = cy + dy;
      if (!SpellAuthority::hostileSpellLineClear(ports, center->floorId, cx, cy, x, y)) continue;
      if (!w->isStaticWalkable(center->floorId, x, y)) continue;
      const FloorTile tile{center->floorId, x, y};
      const ThornsOverlayTile* old = w->spells.thorns.find(tile);
      // A tile holds one overlay. The new one wins only if it lasts longer: with 10 seconds to
      // lay, an old tile with 6 left is replaced, owner and damage included, while one with 10
      // left stays.
      if (old && !(old->remainingSeconds < seconds)) continue;
      w->spells.thorns.set(tile, ThornsOverlayTile{seconds, damage, caster.id});
    }
  }
}

SimEvents DotAuthority::_tickThornsOverlays(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, double dt) {
  auto& thorns = state.spells.thorns;
  if (thorns.empty()) return {};
  // Spent tiles are erased after the loop, not during it, and before the pulse, so a tile that
  // runs out in this step no longer hurts.
  std::vector<FloorTile> spent;
  for (auto [tile, t] : thorns) {
    t.remainingSeconds -= dt;
    if (!(t.remainingSeconds > 0)) spent.push_back(tile);
  }
  for (const FloorTile& t : spent) thorns.erase(t);
  // One timer serves the thorns of all owners, so freshly laid tiles can meet their first pulse
  // before a full interval has passed.
  state.spells.thornsTickTimer += dt;
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spell_ids::kForceOfNature);
  const double interval = e ? e->tickIntervalSeconds : 1.0;
  if (state.spells.thornsTickTimer < interval) return {};
  // Subtracting keeps the remainder: with steps of 0.4 and an interval of 1, the third step
  // reaches 1.2, pulses and carries 0.2 over.
  state.spells.thornsTickTimer -= interval;
  SimEvents out;
  thorns_detail::pulse(state, ports, out);
  return out;
}

}  // namespace vorthune
