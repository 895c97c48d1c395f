#include "sim/combat/combat_helpers.h"
#include "sim/combat/entity_combat_authority.h"

#include <algorithm>
#include <cmath>

#include "core/numbers.h"
#include "core/rng.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_math.h"
#include "sim/spells/spell_access.h"
#include "sim/combat/combat_state.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/intent_policy.h"
#include "core/tile_geometry.h"

namespace vorthune {

using combat_detail::hookOr;
using combat_detail::scaleToPercent;

namespace {

constexpr int64_t kArrowRangeTiles = 7;
constexpr double kMeleeCooldownSeconds = 3;

// Alive, same floor, and exactly one side a player's summon.
bool mayFight(const HeadlessMonsterSnapshot& a, const HeadlessMonsterSnapshot& d) {
  return a.alive && d.alive && a.floorId == d.floorId && a.isOwnedSummon() != d.isOwnedSummon();
}

int64_t tileDistance(const HeadlessMonsterSnapshot& a, const HeadlessMonsterSnapshot& d) {
  return combat_math::chebTiles(a.worldX, a.worldY, d.worldX, d.worldY);
}

int64_t mitigated(int64_t raw, DamageElement e, const HeadlessMonsterSnapshot& d) {
  return combat_math::applyIncomingDamageWith(raw, e, e == DamageElement::physical ? 0.0 : d.percentFor(e),
                                              {d.armor, 0, 0, d.resistances.physicalDefensePercent});
}


// The three events every landed swing sends share one block: a crowded
// fight lands thousands of swings a step, and each event alone would cost
// more to allocate than the swing's arithmetic. Blocks are used again once
// their events are gone; a swing writes every field it reports (the rest
// keep their defaults). The defender is shown as it stood before the hit (no
// copy of the whole record), so that a defender the world removed meanwhile
// is still reported as it was; refreshed from the record after the hit
// otherwise. A hit that cannot remove it takes no copy before.
struct SwingEventBlock {
  // Every field has its own default: a provided constructor spares the
  // zero fill of the whole block that value-initialisation would do first.
  SwingEventBlock() {}
  EntityDamagedEvent damaged;
  EntitySnapshotEvent defender;
  EntitySnapshotEvent attacker;
};

thread_local combat_detail::RecycledEventBlocks<SwingEventBlock> tSwingBlocks;

struct DefenderReport {
  std::shared_ptr<SwingEventBlock> block = tSwingBlocks.take();
  int64_t entityId = 0;
  int64_t experienceReward = 0;
  // The record shown after the hit, when the hit cannot remove it.
  const HeadlessMonsterSnapshot* lasting = nullptr;
  DefenderReport(const HeadlessMonsterSnapshot& d, CombatAuthorityPortsBase& ports)
      : entityId(d.entityId), experienceReward(d.experienceReward) {
    if (combat_detail::monsterRecordsOutlastHits(ports, d)) {
      lasting = &d;
      return;
    }
    fillMonsterSnapshotBase(block->defender, d);
  }
};

void finishAttack(const std::string& credited, std::string_view elementName, CombatAuthorityPortsBase& ports,
                  const HeadlessMonsterSnapshot& attacker, DefenderReport report, int64_t dealt,
                  HeadlessDungeonState* world, const MonsterRangedAttack* ranged, SimEvents& out) {
  SwingEventBlock& block = *report.block;
  EntitySnapshotEvent& shown = block.defender;
  const int64_t defenderId = report.entityId;
  ports.recordMonsterHit(defenderId, credited, dealt);
  const HeadlessMonsterSnapshot* now = ports.monster(defenderId);
  if (!now) now = report.lasting;
  if (now) {
    fillMonsterSnapshotBase(shown, *now);
  }
  const bool killed = !shown.alive || shown.hp <= 0;
  const bool summonStrikes = attacker.isOwnedSummon() && !credited.empty();
  CombatWorldState* state = ports.combatState();
  if (summonStrikes) {
    append(out, CombatAuthority::applyOnHitResourceRestore(credited, dealt, world, state));
  }
  if (ranged) {
    MonsterRangedCastEvent c;
    c.entityId = attacker.entityId;
    c.spellId = ranged->spellId;
    c.targetEntityId = defenderId;
    c.floorId = attacker.floorId;
    c.fromWorldX = attacker.worldX + 8;
    c.fromWorldY = attacker.worldY + 8;
    c.toWorldX = shown.worldX + 8;
    c.toWorldY = shown.worldY + 8;
    c.isArrow = ranged->kind == MonsterRangedKind::arrow;
    if (!c.isArrow) {
      if (const SpellBalanceEntry* e = SpellBalanceData::entryFor(ranged->spellId)) {
        c.radiusWorld = double(e->areaRadius) * 16;
      }
    }
    out.push_back(makeEvent(std::move(c)));
  }
  block.damaged.entityId = defenderId;
  block.damaged.damageDealt = dealt;
  // The block starts as "physical", what most swings deal.
  if (block.damaged.element != elementName) block.damaged.element = std::string(elementName);
  fillMonsterSnapshotBase(block.attacker, attacker);
  std::optional<EntityKilledEvent> k;
  if (killed) {
    k.emplace();
    k->entityId = defenderId;
    k->actorId = credited;
    k->baseExperience = report.experienceReward;
    k->spriteId = shown.spriteId;
  }
  out.push_back(SimEventPtr(report.block, &block.damaged));
  out.push_back(SimEventPtr(report.block, &block.defender));
  out.push_back(SimEventPtr(std::move(report.block), &block.attacker));
  if (k) {
    out.push_back(makeEvent(std::move(*k)));
    if (summonStrikes) append(out, EntityCombatAuthority::packLeaderKillHeal(world, credited, ports));
  }
}

}  // namespace

bool EntityCombatAuthority::appendMeleeAttack(const std::string& credited, CombatAuthorityPortsBase& ports, Rng& rng,
                                              HeadlessMonsterSnapshot& attacker, HeadlessMonsterSnapshot& defender,
                                              HeadlessDungeonState* world, SimEvents& out) {
  if (!mayFight(attacker, defender) || tileDistance(attacker, defender) > 1) return false;
  if (world) world->monsterHitCredit.prefetch(defender.entityId);
  const int64_t raw = std::clamp<int64_t>(combat_math::rollMeleeDamage(attacker.damage, rng), 1, 999999);
  DefenderReport report(defender, ports);
  const int64_t dealt = ports.applyMonsterDamage(
      defender.entityId, std::max<int64_t>(mitigated(raw, DamageElement::physical, defender), 1));
  if (dealt == 0) return false;
  attacker.attackCooldown = kMeleeCooldownSeconds;
  finishAttack(credited, "physical", ports, attacker, std::move(report), dealt, world, nullptr, out);
  return true;
}

bool EntityCombatAuthority::appendRangedAttack(const MonsterRangedAttack& attack, const std::string& credited,
                                               CombatAuthorityPortsBase& ports, Rng& rng,
                                               HeadlessMonsterSnapshot& attacker, HeadlessMonsterSnapshot& defender,
                                               HeadlessDungeonState* world, SimEvents& out) {
  if (!mayFight(attacker, defender)) return false;
  const bool arrow = attack.kind == MonsterRangedKind::arrow;
  const SpellBalanceEntry* entry = arrow ? nullptr : SpellBalanceData::entryFor(attack.spellId);
  const int64_t range = arrow || !entry ? kArrowRangeTiles : entry->range;
  if (tileDistance(attacker, defender) > range) return false;
  const int64_t ax = tileOfPixel(attacker.worldX), ay = tileOfPixel(attacker.worldY);
  const int64_t dx = tileOfPixel(defender.worldX), dy = tileOfPixel(defender.worldY);
  // The hostile spell line: no magic wall at either end, and a clear line.
  if (ports.magicWallAt(attacker.floorId, ax, ay) || ports.magicWallAt(attacker.floorId, dx, dy) ||
      !ports.projectileLineClear(attacker.floorId, ax, ay, dx, dy)) {
    return false;
  }
  const DamageElement element =
      arrow ? DamageElement::physical : damage_element::fromName(SpellAccess::elementForSpellId(attack.spellId));
  int64_t base = attacker.damage;
  if (attack.damageMin != 1 || attack.damageMax != 99999) {
    base = attack.damageMin + rng.nextInt(std::max<int64_t>(attack.damageMax - attack.damageMin + 1, 1));
  }
  const int64_t scaled = std::max<int64_t>(1, roundHalfAway(double(base) * attack.damageMultiplier));
  DefenderReport report(defender, ports);
  const int64_t dealt =
      ports.applyMonsterDamage(defender.entityId, std::max<int64_t>(mitigated(scaled, element, defender), 1));
  if (dealt == 0) return false;
  attacker.rangedCooldown = attack.intervalMin;
  finishAttack(credited, damage_element::name(element), ports, attacker, std::move(report), dealt, world, &attack,
               out);
  return true;
}

SimEvents EntityCombatAuthority::packLeaderKillHeal(HeadlessDungeonState* world, const std::string& ownerId,
                                                    CombatAuthorityPortsBase& ports) {
  const CombatWorldState* state = ports.combatState();
  if (!world || !state || !state->uniques) return {};
  const HeadlessActor* owner = world->actorState(ownerId);
  if (!owner || owner->hp <= 0) return {};
  const double p = state->uniques->summonKillHealPercent(*owner);
  if (!(p > 0)) return {};
  const int64_t before = owner->hp;
  world->healActor(ownerId, std::max<int64_t>(1, roundHalfAway(double(owner->maxHp) * p / 100)));
  if (owner->hp == before) return {};
  return {CombatAuthority::_resourceEvent(*owner)};
}

}  // namespace vorthune
