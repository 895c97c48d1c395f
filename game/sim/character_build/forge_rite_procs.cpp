/*
 * Keeps the running state of the forge rites, such as cooldowns, hit counters, stored damage,
 * wards and timed cuts, and applies their effects to hits, healing and mana. install() hangs an
 * adapter on the forge port and the vitals on the world's rules, and combat reaches the methods
 * here through these two. Most methods look up the strongest worn ability of one passive family,
 * do nothing when there is none, and otherwise change the actor or return an adjusted amount.
 * Changes a player should see are queued on the world as status events. tick() must run with the
 * elapsed seconds, since it ends cooldowns, refills wards and takes tempering back off.
 */
#include "sim/character_build/forge_rite_procs.h"

#include <algorithm>
#include <cmath>

#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/wing_catalog.h"
#include "sim/combat/actor_hit_apply.h"
#include "sim/combat/combat_ports.h"
#include "sim/combat/combat_state.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/intent_combat.h"
#include "sim/spells/spell_placed_effects.h"
#include "sim/world/headless_actor.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/headless_rule_ports.h"

namespace vorthune {

using U = UniqueItemRules;
using PF = PassiveFamily;

namespace {

constexpr double kBulwarkHpFraction = 0.35;
constexpr double kVengeanceSeconds = 5.0;
// Counted from the last hit taken: every new hit sets the idle time back to zero.
constexpr double kTemperingIdleSeconds = 15.0;
constexpr double kResistanceCap = 75.0;
constexpr double kDroughtCap = 75.0;
constexpr int64_t kEnemyPushSpellId = 9052;

// NaN and infinity become 0, and the clamp keeps the value inside the int64 range, because casting
// a double outside it is undefined. 2.5 gives 3 and -2.5 gives -3.
int64_t roundHalfAwayInt(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int64_t>(std::round(std::clamp(v, -9.0e18, 9.0e18)));
}

// A tile is 16 world units. Truncation goes towards zero, so -15 and 15 both land on tile 0.
int64_t tileOf(double world) { return static_cast<int64_t>(std::trunc(world / 16)); }

// Entries are erased at zero, so a key missing from the map means the cooldown is ready. The
// negated comparison also drops a NaN, which would otherwise never run out.
template <class Map, class Present>
void tickCooldowns(Map& m, double dt, const Present& present) {
  for (auto it = m.begin(); it != m.end();) {
    it->second -= dt;
    if (!(it->second > 0) || !present(it->first)) {
      it = m.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- rite stacks

void RiteStacks::notify(HeadlessDungeonState& world, const std::string& actorId, RiteStack rite, int64_t stacks,
                        int64_t maxStacks, double value, double remainingSeconds) {
  RiteStackStatusEvent e;
  e.actorId = actorId;
  e.rite = std::string(RiteStacksText::key(rite));
  e.stacks = stacks;
  e.maxStacks = maxStacks;
  // Value and time reach the event only as finite numbers; NaN or infinity is sent as 0.
  e.value = std::isfinite(value) ? value : 0;
  e.remainingSeconds = std::isfinite(remainingSeconds) ? remainingSeconds : 0;
  world.pendingUniqueProcEvents.push_back(makeEvent(std::move(e)));
}

// What is left of an amount after a percentage cut. A percent of zero, below zero or NaN cuts
// nothing, and 100 or more leaves 0. With 33 % off 10 the result is 6.7, rounded to 7.
int64_t riteCutAmountFor(int64_t amount, double percent) {
  if (!(percent > 0) || amount < 1) return amount;
  if (percent >= 100) return 0;
  // (100 - p) / 100 rather than 1 - p / 100: 67.5 % of 100 must leave 32.5.
  return roundHalfAwayInt(double(amount) * (100 - percent) / 100);
}

// ---------------------------------------------------------------- defensive rites

bool ForgeRiteProcs::blocksHit(HeadlessDungeonState& world, HeadlessActor& a) {
  // Every n-th hit is blocked. With n = 3 the counter goes 1, 2, and the third hit finds 2 + 1 >=
  // 3, is blocked and resets it to 0. With n = 1 every hit is blocked.
  const auto* s = _worn.of(a).strongestAbility(PF::block);
  const int64_t n = s ? s->blockEveryHits : 0;
  if (n < 1) {
    // A hit taken without the rite forgets the count, so putting the item back on starts from
    // zero.
    _blockCounts.erase(a.id);
    return false;
  }
  int64_t& c = _blockCounts[a.id];
  // Not an equality test: after a change to an item with a smaller n the old count may already be
  // past it, and the next hit is then blocked.
  const bool blocked = c + 1 >= n;
  c = blocked ? 0 : c + 1;
  RiteStacks::notify(world, a.id, RiteStack::block, c, n, 0, 10.0);
  return blocked;
}

void ForgeRiteProcs::raiseBulwark(HeadlessDungeonState& world, HeadlessActor& a) {
  // The shield needs hp strictly below 35 % of the maximum: with 1000 max hp it rises at 349 and
  // not at 350. A dead actor gets none.
  if (a.hp <= 0 || a.maxHp <= 0 || double(a.hp) >= double(a.maxHp) * kBulwarkHpFraction) return;
  const auto* s = _worn.of(a).strongestAbility(PF::bulwark);
  if (!s) return;
  // The cooldown belongs to the account key, not the actor id, and tick() lets it run on without
  // asking whether the actor is present.
  const std::string key = U::accountKey(a);
  if (!bulwarkReady(key)) return;
  _bulwarkCooldowns[key] = s->bulwarkCooldownSeconds;
  world.notePassiveCooldown(a, "bulwark", false, s->bulwarkCooldownSeconds);
  // At least 1 point, even when the percentage of a small hp pool rounds to 0. With 1000 max hp
  // and 20 % the shield is 200.
  const int64_t shield = std::max<int64_t>(roundHalfAwayInt(double(a.maxHp) * s->bulwarkPercent / 100), 1);
  world.grantOverhealShield(a.id, shield);
}

// Any positive percent gives at least 1 mana: 0.1 % of 100 would round to 0 and is raised to 1.
// Without a mana pool or a percent the result is 0.
int64_t ForgeRiteProcs::manaReboundAmountFor(int64_t maxMana, double percent) {
  if (maxMana < 1 || !(percent > 0)) return 0;
  return std::max<int64_t>(1, roundHalfAwayInt(double(maxMana) * percent / 100));
}

void ForgeRiteProcs::manaRebound(HeadlessDungeonState& world, HeadlessActor& a, CombatAuthorityPortsBase* ports) {
  if (a.hp <= 0 || a.maxMana <= 0) return;
  const auto* s = _worn.of(a).strongestAbility(PF::manaRebound);
  if (!s) return;
  const std::string key = U::accountKey(a);
  // Checked before anything is changed, so a rebound still on cooldown neither pushes enemies nor
  // gives mana.
  if (!manaReboundReady(key)) return;
  _manaReboundCooldowns[key] = s->manaReboundCooldownSeconds;
  // Kept across a logout, as the Rebirth and the Last Stand are.
  world.notePassiveCooldown(a, "mana_rebound", true, s->manaReboundCooldownSeconds);
  SimEvents out;
  // Without ports there is no knockback, but the mana is still restored and the cooldown still
  // spent.
  if (ports) {
    CastSpellIntent push;
    push.actorId = a.id;
    push.spellId = kEnemyPushSpellId;
    push.element = "physical";
    push.armorPenetration = 0;
    out = spell_placed::knockback(push, *ports, a, true);
  }
  // Has to come before the event is filled, which reports the mana after the gain. The gain is cut
  // off at max mana.
  a.mana = std::min(a.maxMana, a.mana + manaReboundAmountFor(a.maxMana, s->manaReboundPercent));
  ActorHealedEvent healed;
  healed.actorId = a.id;
  healed.hp = a.hp;
  healed.maxHp = a.maxHp;
  healed.mana = a.mana;
  healed.maxMana = a.maxMana;
  healed.sourceActorId = a.id;
  out.push_back(makeEvent(std::move(healed)));
  // The knockback's events and the mana event go out as one batch, the push first.
  world.queueUniqueProcEvents(out);
}

// Puts a saved cooldown back and returns the full length for the item worn now, or 0 without the
// rite. The longer time wins, so restoring cannot shorten a running one: 40 s running and 25 s
// saved stay at 40.
double ForgeRiteProcs::restoreManaReboundCooldown(const HeadlessActor& a, double seconds) {
  if (seconds > 0) {
    double& running = _manaReboundCooldowns[U::accountKey(a)];
    running = std::max(running, seconds);
  }
  const auto* s = _worn.of(a).strongestAbility(PF::manaRebound);
  return s ? s->manaReboundCooldownSeconds : 0;
}

// Returns the remaining and the full seconds. The full length is 0 when the rite is not worn,
// while the remaining time may still be running from before the item came off. The mirror is
// looked up by actor id, the other two by account key, matching how each is armed.
std::pair<double, double> ForgeRiteProcs::riteCooldown(const HeadlessActor& a, UniquePassiveCooldown passive) {
  const auto remaining = [](const std::map<std::string, double>& m, const std::string& k) {
    auto it = m.find(k);
    return it != m.end() && it->second > 0 ? it->second : 0.0;
  };
  const WornAbilities& worn = _worn.of(a);
  switch (passive) {
    case UniquePassiveCooldown::spellMirror: {
      const auto* s = worn.strongestAbility(PF::spellMirror);
      // The mirror's own fallback length, as its split arms it.
      const double total = !s ? 0 : s->spellMirrorCooldownSeconds > 0 ? s->spellMirrorCooldownSeconds : 12.0;
      return {remaining(_mirrorCooldowns, a.id), total};
    }
    case UniquePassiveCooldown::bulwark: {
      const auto* s = worn.strongestAbility(PF::bulwark);
      return {remaining(_bulwarkCooldowns, U::accountKey(a)), s ? s->bulwarkCooldownSeconds : 0};
    }
    case UniquePassiveCooldown::manaRebound: {
      const auto* s = worn.strongestAbility(PF::manaRebound);
      return {remaining(_manaReboundCooldowns, U::accountKey(a)), s ? s->manaReboundCooldownSeconds : 0};
    }
    default: return {0, 0};
  }
}

void ForgeRiteProcs::breakDrainedMagicShield(HeadlessDungeonState& world, HeadlessActor& a,
                                             CombatAuthorityPortsBase* ports) {
  // Below 1 mana counts as drained. The flag is cleared before the rebound, so the shield stays
  // down even if the rebound fills the mana again, and a repeated call stops here.
  if (!a.magicShieldActive || a.mana >= 1) return;
  a.magicShieldActive = false;
  manaRebound(world, a, ports);
}

// ---------------------------------------------------------------- PvP rites

bool ForgeRiteProcs::otherPlayerNear(const HeadlessDungeonState& world, const HeadlessActor& a,
                                     const std::string& targetId) {
  // Looks for a third player close enough to spoil a duel. Party members, the dead, players
  // without PvP and those on another floor do not count.
  std::vector<std::string> party;
  if (world.parties) party = world.parties->partyMembersOf(a.id);
  const int64_t x = tileOf(a.worldX), y = tileOf(a.worldY);
  for (const auto& [id, other] : world.actors) {
    if (id == a.id || id == targetId || !other.alive() || !other.pvpEnabled || other.floorId != a.floorId) continue;
    if (std::find(party.begin(), party.end(), id) != party.end()) continue;
    // The larger of the two axis distances, so the area is a square: 6 tiles across and 6 down is
    // near, 7 tiles along either axis is not.
    const int64_t d = std::max(std::llabs(tileOf(other.worldX) - x), std::llabs(tileOf(other.worldY) - y));
    if (d < 7) return true;
  }
  return false;
}

int64_t ForgeRiteProcs::applyDuelistsOath(const HeadlessDungeonState& world, const HeadlessActor& attacker, int64_t d,
                                          const std::string& targetId) {
  // Read straight from the worn items, because this method is static and has no instance whose
  // _worn it could use.
  const double x = U::worn(attacker).strongest(PF::duelist);
  if (!(x > 0) || d < 1) return d;
  // Alone with the target the damage goes up, with another player near it goes down by the same
  // percent. At 20 % a hit of 50 becomes 60 or 40.
  if (!otherPlayerNear(world, attacker, targetId)) return roundHalfAwayInt(double(d) * (1 + x / 100));
  // The clamp stops a percent above 100 from turning damage negative, and the hit keeps at least 1
  // point.
  return std::max<int64_t>(1, roundHalfAwayInt(double(d) * (1 - std::clamp(x, 0.0, 100.0) / 100)));
}

int64_t ForgeRiteProcs::burnMana(HeadlessDungeonState& world, const HeadlessActor& attacker, int64_t d,
                                 HeadlessActor& target, CombatAuthorityPortsBase* ports) {
  const double x = _worn.of(attacker).strongest(PF::manaBurn);
  if (d <= 0 || !(x > 0) || target.mana <= 0) return 0;
  // Never more than the target has: 25 % of a 40 damage hit is 10, but a target with 6 mana loses
  // 6, and 6 is returned.
  const int64_t b = std::min(target.mana, roundHalfAwayInt(double(d) * x / 100));
  if (b <= 0) return 0;
  target.mana -= b;
  // Has to follow the subtraction, since this burn may be what drains the shield. A rebound it
  // sets off does not change the amount returned.
  breakDrainedMagicShield(world, target, ports);
  return b;
}

// Splits spell damage into the part the target takes and the part to reflect; the two add up to d.
// This only arms the cooldown, and the reflected part is dealt by reflectSpell.
std::pair<int64_t, int64_t> ForgeRiteProcs::spellMirrorSplit(HeadlessDungeonState& world, int64_t d,
                                                             HeadlessActor& target) {
  const auto* s = _worn.of(target).strongestAbility(PF::spellMirror);
  if (!s || d <= 1 || positive(_mirrorCooldowns, target.id)) return {d, 0};
  // Capped at d - 1 so that the target takes at least 1: a 100 % mirror splits 10 into 1 and 9.
  const int64_t r =
      std::min(d - 1, roundHalfAwayInt(double(d) * std::clamp(s->spellMirrorPercent, 0.0, 100.0) / 100));
  // A share that rounds to 0 leaves before the cooldown is armed, so tiny hits do not use up the
  // mirror.
  if (r <= 0) return {d, 0};
  const double c = s->spellMirrorCooldownSeconds > 0 ? s->spellMirrorCooldownSeconds : 12.0;
  _mirrorCooldowns[target.id] = c;
  world.notePassiveCooldown(target, "spell_mirror", false, c);
  return {d - r, r};
}

std::vector<SimEventPtr> ForgeRiteProcs::reflectSpell(HeadlessDungeonState& world, int64_t amount,
                                                      const std::string& casterId, std::string_view element,
                                                      const std::string& ownerId) {
  // No reflection onto oneself, nor onto a caster who has left the world, is dead or is protected.
  if (amount <= 0 || casterId == ownerId) return {};
  const HeadlessActor* caster = world.actorState(casterId);
  if (!caster || !caster->alive() || world.isActorProtected(caster)) return {};
  ActorHitOptions o;
  o.sourceActorId = ownerId;
  const std::optional<ActorHitApply> hit = world.applyActorHit(casterId, amount, o);
  if (!hit) return {};
  ActorDamagedEvent e = damagedEventOf(casterId, *hit);
  // The reflected damage is credited to the mirror's owner as an actor, with no entity as its
  // source.
  e.sourceEntityId = 0;
  e.sourceActorId = ownerId;
  e.element = std::string(element);
  return {makeEvent(std::move(e))};
}

void ForgeRiteProcs::applyWither(HeadlessDungeonState& world, const HeadlessActor& attacker,
                                 const std::string& targetId) {
  const auto* s = _worn.of(attacker).strongestAbility(PF::wither);
  if (!s || !(s->witherPercent > 0) || !(s->witherSeconds > 0)) return;
  const double old = _withers.percentFor(targetId);
  // A weaker wither does not replace a stronger one but can lengthen it: 30 % with 2 s left, hit
  // by 20 % for 5 s, goes on at 30 % for 5 s.
  if (old > s->witherPercent) {
    _withers.apply(targetId, old, std::max(_withers.remainingFor(targetId), s->witherSeconds));
  } else {
    _withers.apply(targetId, s->witherPercent, s->witherSeconds);
  }
  RiteStacks::notify(world, targetId, RiteStack::wither, 0, 0, _withers.percentFor(targetId),
                     _withers.remainingFor(targetId));
}

// A quarter of max hp: 250 for an actor with 1000.
int64_t ForgeRiteProcs::vengeanceCap(const HeadlessActor& a) { return roundHalfAwayInt(double(a.maxHp) * 0.25); }

// The plain sum, not limited by the cap; storing and releasing each apply vengeanceCap themselves.
int64_t ForgeRiteProcs::storedVengeance(const std::string& id) const {
  auto it = _vengeance.find(id);
  if (it == _vengeance.end()) return 0;
  int64_t sum = 0;
  for (const auto& [age, amount] : it->second) sum += amount;
  return sum;
}

void ForgeRiteProcs::storeVengeance(HeadlessDungeonState& world, HeadlessActor& a, int64_t damage) {
  if (damage <= 0 || !a.alive()) return;
  const double pct = _worn.of(a).strongest(PF::vengeance);
  if (!(pct > 0)) return;
  const int64_t amount = roundHalfAwayInt(double(damage) * pct / 100);
  // Each hit is kept with its own age, so it expires five seconds after it landed and later hits
  // do not prolong it.
  if (amount > 0) _vengeance[a.id].emplace_back(0.0, amount);
  // The event shows the capped amount although the full sum is stored: 300 stored against a cap of
  // 250 shows 250.
  RiteStacks::notify(world, a.id, RiteStack::vengeance, 0, 0, double(std::min(storedVengeance(a.id), vengeanceCap(a))),
                     kVengeanceSeconds);
}

int64_t ForgeRiteProcs::releaseVengeance(HeadlessDungeonState& world, const HeadlessActor& a) {
  const int64_t stored = storedVengeance(a.id);
  if (stored <= 0) return 0;
  RiteStacks::notify(world, a.id, RiteStack::vengeance);
  // Erased before the rite is checked, so the whole store is used up, including what exceeds the
  // cap and what was stored with an item since taken off.
  _vengeance.erase(a.id);
  if (!(_worn.of(a).strongest(PF::vengeance) > 0)) return 0;
  const int64_t cap = vengeanceCap(a);
  return stored < 1 || cap < 1 ? 0 : std::min(stored, cap);
}

// ---------------------------------------------------------------- drought

void ForgeRiteProcs::applyDrought(HeadlessDungeonState& world, const HeadlessActor& attacker,
                                  const std::string& targetId) {
  const std::optional<RegenCut> cut = U::regenCutForActor(attacker);
  if (!cut) return;
  // Percent and time for the event are read back after applying, so the player is told the cut
  // actually in force.
  _playerCuts.apply(targetId, cut->percent, cut->seconds);
  RiteStacks::notify(world, targetId, RiteStack::drought, 0, 0, _playerCuts.percentFor(targetId),
                     _playerCuts.remainingFor(targetId));
}

// The same cut with percent and time given by the caller, so no worn rite is needed. It shares
// _playerCuts with applyDrought.
void ForgeRiteProcs::cutPlayerRegen(HeadlessDungeonState& world, const std::string& targetId, double percent,
                                    double seconds) {
  _playerCuts.apply(targetId, percent, seconds);
  RiteStacks::notify(world, targetId, RiteStack::drought, 0, 0, _playerCuts.percentFor(targetId),
                     _playerCuts.remainingFor(targetId));
}

void ForgeRiteProcs::applyDroughtToMonster(const HeadlessActor& attacker, int64_t entityId) {
  const std::optional<RegenCut> cut = U::regenCutForActor(attacker);
  if (!cut) return;
  // Monsters are cut half as hard again, up to the cap: 40 % becomes 60 %, and 60 % becomes 75 %
  // instead of 90 %.
  _monsterCuts.apply(entityId, std::min(cut->percent * 1.5, kDroughtCap), cut->seconds);
}

// ---------------------------------------------------------------- tempering

double ForgeRiteProcs::temperingPercent(const std::vector<const UniqueWeaponAbility*>& abilities, int64_t stacks) {
  const auto* s = PassiveFamilies::strongestAbility(abilities, PF::tempering);
  if (!s || stacks < 1) return 0;
  // The stacks are limited by the item worn now: 8 stacks on an item that allows 5 at 3 % each
  // give 15 %.
  return double(std::min(stacks, s->temperingMaxStacks)) * s->temperingPercentPerStack;
}

// Sets resistances from the stored base plus x and never adds to the current values, so repeated
// calls do not pile up. A base of 70 physical with x = 12 ends at the cap of 75.
void ForgeRiteProcs::applyTempering(HeadlessActor& a, const Tempering& t, double x) {
  a.resistances = t.baseResistances.raisedBy(x);
  a.physicalResistancePercent =
      x > 0 ? std::min(t.basePhysicalDefense + x, kResistanceCap) : t.basePhysicalDefense;
}

void ForgeRiteProcs::restoreTempering(HeadlessDungeonState& world, HeadlessActor& a) {
  auto it = _tempering.find(a.id);
  if (it == _tempering.end()) return;
  // Both bases must be copied back before the entry holding them is erased.
  a.resistances = it->second.baseResistances;
  a.physicalResistancePercent = it->second.basePhysicalDefense;
  _tempering.erase(it);
  RiteStacks::notify(world, a.id, RiteStack::tempering);
}

void ForgeRiteProcs::temperOnHitTaken(HeadlessDungeonState& world, HeadlessActor& a) {
  const WornAbilities& worn = _worn.of(a);
  const auto* s = worn.strongestAbility(PF::tempering);
  // A hit taken without the rite, or one that leaves the actor dead, ends the tempering and gives
  // the base values back.
  if (!s || a.hp < 1) {
    restoreTempering(world, a);
    return;
  }
  auto [it, fresh] = _tempering.try_emplace(a.id);
  Tempering& t = it->second;
  // Only a new entry may record the base. On later hits the actor's resistances already contain
  // the bonus, and taking them as the base would make it compound.
  if (fresh) {
    t.baseResistances = a.resistances;
    t.basePhysicalDefense = a.physicalResistancePercent;
  }
  // Also brings the count down when the item worn now allows fewer stacks than were gathered.
  t.stacks = t.stacks < s->temperingMaxStacks ? t.stacks + 1 : s->temperingMaxStacks;
  t.idleSeconds = 0;
  // `s` is the strongest tempering worn: what `temperingPercent` would find again.
  const double x = double(t.stacks) * s->temperingPercentPerStack;
  applyTempering(a, t, x);
  RiteStacks::notify(world, a.id, RiteStack::tempering, t.stacks, s->temperingMaxStacks, x, kTemperingIdleSeconds);
}

// Relies on the actor's resistances having just been recomputed without the tempering bonus, as
// they are taken here as the new base and the stacks put back on top.
void ForgeRiteProcs::onSheetRebuilt(HeadlessDungeonState& world, HeadlessActor& a) {
  auto it = _tempering.find(a.id);
  if (it == _tempering.end()) return;
  const WornAbilities& worn = _worn.of(a);
  if (!worn.strongestAbility(PF::tempering)) {
    // Just dropped, without restoreTempering: the stored base predates the rebuild and would
    // overwrite the new sheet.
    _tempering.erase(it);
    RiteStacks::notify(world, a.id, RiteStack::tempering);
    return;
  }
  it->second.baseResistances = a.resistances;
  it->second.basePhysicalDefense = a.physicalResistancePercent;
  applyTempering(a, it->second, temperingPercent(worn.list(), it->second.stacks));
}

// ---------------------------------------------------------------- scaling rites and ward

int64_t ForgeRiteProcs::bonusFor(int64_t base, double percent, bool vsPlayer) {
  if (base <= 0 || !(percent > 0)) return 0;
  // Half strength against players: 1 % of 2000 is 20, or 10 against a player.
  return roundHalfAwayInt(double(base) * percent / 100 * (vsPlayer ? 0.5 : 1.0));
}

// Adds damage from the attacker's own pools: max hp for basic hits, max mana for paid spells, both
// for a hit that is both. Any other hit passes unchanged.
int64_t ForgeRiteProcs::applyOutgoing(const HeadlessActor& a, bool basicHit, int64_t d, bool paidSpellHit,
                                      double areaScale, bool vsPlayer) {
  if (!basicHit && !paidSpellHit) return d;
  const WornAbilities worn = U::worn(a);
  int64_t b = 0;
  if (basicHit) b += bonusFor(a.maxHp, worn.strongest(PF::might), vsPlayer);
  if (paidSpellHit) b += bonusFor(a.maxMana, worn.strongest(PF::conduit), vsPlayer);
  if (b < 1) return d;
  // Only the bonus is scaled, not d: a bonus of 20 at an area scale of 0.5 adds 10. A scale that
  // is not finite adds nothing.
  const double scale = std::isfinite(areaScale) ? std::clamp(areaScale, 0.0, 1.0) : 0.0;
  return d + roundHalfAwayInt(double(b) * scale);
}

// Returns the damage left after the ward. With 1000 max hp and a 10 % ward it holds 100: a hit of
// 70 is absorbed whole, and of a following 50 it takes 30 and lets 20 through.
int64_t ForgeRiteProcs::absorbWithWard(HeadlessDungeonState& world, HeadlessActor& a, int64_t d) {
  if (d <= 0) return d;
  const auto* s = _worn.of(a).strongestAbility(PF::ward);
  if (!s) {
    _wards.erase(a.id);
    return d;
  }
  const int64_t c = bonusFor(a.maxHp, s->wardPercent);
  if (c <= 0) return d;
  auto it = _wards.find(a.id);
  // Capacity is worked out anew on each hit, so it may have dropped below what was already
  // absorbed; the room is then 0, not negative.
  const int64_t room = it == _wards.end() ? c : std::max<int64_t>(c - it->second.absorbed, 0);
  // An empty ward leaves before the idle time is reset, so hits that go past it do not delay its
  // refill.
  if (room <= 0) return d;
  const int64_t take = std::min(d, room);
  Ward& w = it == _wards.end() ? _wards[a.id] : it->second;
  w.absorbed += take;
  w.idle = 0;
  // Kept in the entry so that tick() can time the refill without looking up the worn item.
  w.refill = s->wardRefillSeconds;
  RiteStacks::notify(world, a.id, RiteStack::ward, 0, c, double(std::max<int64_t>(c - w.absorbed, 0)),
                     s->wardRefillSeconds);
  return d - take;
}

// ---------------------------------------------------------------- the step

void ForgeRiteProcs::tick(HeadlessDungeonState& world, double dt) {
  if (!(dt > 0)) return;
  const auto present = [&world](const std::string& id) { return world.actorState(id) != nullptr; };
  // The bulwark and mana rebound maps are keyed by account, not by actor id, so presence cannot be
  // asked of them, and their cooldowns run on while the player is away.
  const auto always = [](const std::string&) { return true; };
  tickCooldowns(_bulwarkCooldowns, dt, always);
  tickCooldowns(_manaReboundCooldowns, dt, always);
  tickCooldowns(_mirrorCooldowns, dt, present);
  for (auto it = _blockCounts.begin(); it != _blockCounts.end();)
    it = present(it->first) ? std::next(it) : _blockCounts.erase(it);
  _withers.tick(present, dt);
  _playerCuts.tick(present, dt);
  _monsterCuts.tick([&world](int64_t id) { return world.monster(id) != nullptr; }, dt);
  for (auto it = _vengeance.begin(); it != _vengeance.end();) {
    auto& list = it->second;
    for (auto& e : list) e.first += dt;
    // Ages go up first, then entries of five seconds or more are dropped. An actor with none left
    // loses the whole list.
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& e) { return e.first >= kVengeanceSeconds; }),
               list.end());
    it = list.empty() || !present(it->first) ? _vengeance.erase(it) : std::next(it);
  }
  for (auto it = _wards.begin(); it != _wards.end();) {
    it->second.idle += dt;
    // Refilling means erasing the entry: absorbWithWard treats a missing one as a full ward.
    it = it->second.idle >= it->second.refill || !present(it->first) ? _wards.erase(it) : std::next(it);
  }
  // Entries of actors that left are dropped once they outnumber the world's.
  if (_worn.size() > world.actors.size()) _worn.prune(present);
  // Collected first and ended afterwards, because restoreTempering erases from _tempering and
  // would break the loop over it.
  std::vector<std::string> expired;
  for (auto& [id, t] : _tempering) {
    t.idleSeconds += dt;
    if (t.idleSeconds >= kTemperingIdleSeconds) expired.push_back(id);
  }
  // Makes the order of the resulting events depend on the ids alone and not on the container.
  std::sort(expired.begin(), expired.end());
  for (const std::string& id : expired) {
    if (HeadlessActor* a = world.actorState(id)) {
      restoreTempering(world, *a);
    } else {
      // The actor is gone, so there are no resistances to give back.
      _tempering.erase(id);
    }
  }
}

// ---------------------------------------------------------------- wiring

namespace {

// One world's answers to its forge port: the rites of `procs` over `world`.
class WorldForgeRites final : public ForgeRites {
 public:
  // Procs, world and ports are borrowed, not owned, and have to outlive this adapter.
  WorldForgeRites(ForgeRiteProcs& procs, HeadlessDungeonState& world, CombatAuthorityPortsBase& ports)
      : _procs(procs), _world(world), _ports(&ports) {}

  WingBonuses wingBonuses(const HeadlessActor& a) override { return WingCatalog::bonusesForActor(a); }
  // The best single item counts, not the sum. With 2500 max hp, 2 % per thousand and a limit of 4
  // %, an item reaches 5 % and is held at 4 %.
  double colossusPercent(const std::vector<const UniqueWeaponAbility*>& worn, int64_t maxHp) override {
    if (maxHp < 1) return 0.0;
    double best = 0;
    for (const auto* a : worn) {
      if (!(a->colossusPercentPerThousandHp > 0) || !(a->colossusMaxPercent > 0)) continue;
      best = std::max(best, std::min(double(maxHp) / 1000 * a->colossusPercentPerThousandHp, a->colossusMaxPercent));
    }
    return best;
  }
  // Calls whose signature carries no world use the one given at install; the others pass on the
  // world they receive.
  void onSheetRebuilt(HeadlessActor& a) override { _procs.onSheetRebuilt(_world, a); }
  bool blocksHit(HeadlessActor& v) override { return _procs.blocksHit(_world, v); }
  int64_t absorbWithWard(HeadlessActor& v, int64_t d) override { return _procs.absorbWithWard(_world, v, d); }
  int64_t applyDuelistsOath(HeadlessDungeonState& w, const HeadlessActor& a, int64_t d, const std::string& t) override {
    return ForgeRiteProcs::applyDuelistsOath(w, a, d, t);
  }
  int64_t releaseVengeance(HeadlessDungeonState& w, const HeadlessActor& a) override {
    return _procs.releaseVengeance(w, a);
  }
  int64_t applyOutgoing(const HeadlessActor& a, bool basic, int64_t d, bool spell, double area,
                        bool vsPlayer) override {
    return ForgeRiteProcs::applyOutgoing(a, basic, d, spell, area, vsPlayer);
  }
  int64_t burnMana(HeadlessDungeonState& w, const HeadlessActor& a, int64_t d, HeadlessActor& v) override {
    return _procs.burnMana(w, a, d, v, _ports);
  }
  void raiseBulwark(HeadlessDungeonState& w, HeadlessActor& v) override { _procs.raiseBulwark(w, v); }
  void manaRebound(HeadlessDungeonState& w, HeadlessActor& v) override { _procs.manaRebound(w, v, _ports); }
  void storeVengeance(HeadlessDungeonState& w, HeadlessActor& v, int64_t d) override { _procs.storeVengeance(w, v, d); }
  void temperOnHitTaken(HeadlessDungeonState& w, HeadlessActor& v) override { _procs.temperOnHitTaken(w, v); }
  double restoreManaReboundCooldown(HeadlessActor& a, double seconds) override {
    return _procs.restoreManaReboundCooldown(a, seconds);
  }
  std::pair<double, double> riteCooldown(const HeadlessActor& a, UniquePassiveCooldown p) override {
    return _procs.riteCooldown(a, p);
  }
  std::pair<int64_t, int64_t> spellMirrorSplit(HeadlessDungeonState& w, int64_t d, HeadlessActor& v) override {
    return _procs.spellMirrorSplit(w, d, v);
  }
  std::vector<SimEventPtr> reflectSpell(HeadlessDungeonState& w, int64_t amount, const std::string& casterId,
                                        std::string_view element, const std::string& ownerId) override {
    return ForgeRiteProcs::reflectSpell(w, amount, casterId, element, ownerId);
  }
  void applyWither(HeadlessDungeonState& w, const HeadlessActor& a, const std::string& t) override {
    _procs.applyWither(w, a, t);
  }
  void applyDrought(HeadlessDungeonState& w, const HeadlessActor& a, const std::string& t) override {
    _procs.applyDrought(w, a, t);
  }
  // The world is not needed, as a cut on a monster sends no status event.
  void applyDroughtToMonster(HeadlessDungeonState&, const HeadlessActor& a, int64_t entityId) override {
    _procs.applyDroughtToMonster(a, entityId);
  }
  void cutPlayerRegen(HeadlessDungeonState& w, const std::string& t, double percent, double seconds) override {
    _procs.cutPlayerRegen(w, t, percent, seconds);
  }
  void breakDrainedShield(HeadlessDungeonState& w, HeadlessActor& v) override {
    _procs.breakDrainedMagicShield(w, v, _ports);
  }

 private:
  ForgeRiteProcs& _procs;
  HeadlessDungeonState& _world;
  // Passed to burnMana, manaRebound and breakDrainedMagicShield, whose port calls carry no ports
  // although the rebound's knockback needs them.
  CombatAuthorityPortsBase* _ports;
};

}  // namespace

// The port and the world's rules receive plain pointers into this object, which must outlive their
// use. Installing again destroys the previous adapter, so a port set by an earlier call must not
// be used afterwards.
void ForgeRiteProcs::install(BuildForgePort& port, HeadlessDungeonState& world, CombatAuthorityPortsBase& ports) {
  _inForce = std::make_unique<WorldForgeRites>(*this, world, ports);
  port.rites = _inForce.get();
  world.rules.vitals = &_vitals;
}

void ForgeRiteProcs::notifyRiteStacks(HeadlessDungeonState& world, const std::string& actorId, std::string_view stack,
                                      int64_t stacks, int64_t maxStacks, double remainingSeconds) {
  // The attack rules name their counters as the rites are named.
  if (const std::optional<RiteStack> r = RiteStacksText::byName(stack))
    RiteStacks::notify(world, actorId, *r, stacks, maxStacks, 0, remainingSeconds);
}

int64_t ForgeRiteProcs::manaRegenTick(const HeadlessActor& a, int64_t gain) {
  // A Well of 20 restores 5 % of max mana on every tick.
  const double well = _worn.of(a).strongest(PF::well);
  // Added before the cut, so a drought reduces the Well's share too. With 200 max mana and a Well
  // of 20 a gain of 4 becomes 14 before the cut.
  if (well > 0 && a.maxMana > 0) gain += roundHalfAwayInt(double(a.maxMana) * well / 4 / 100);
  return cutAmount(a.id, gain);
}

// Wither goes into the scaling of the worn items, and the drought cut is then taken from that
// result. Without rites attached only the worn items count.
int64_t WornVitals::scaleHealingReceived(const HeadlessActor& a, int64_t amount) {
  if (!_rites) return U::scaleHealingReceivedForActor(amount, a, 0);
  const double wither = _rites->witherPercent(a.id);
  return _rites->cutAmount(a.id, U::scaleHealingReceivedForActor(amount, a, wither > 0 ? wither : 0));
}

int64_t WornVitals::scaleDamageReceived(const HeadlessActor& a, int64_t amount) {
  return U::scaleDamageReceivedForActor(amount, a);
}

// Without rites attached the gain passes through unchanged, as in the two cut methods below.
int64_t WornVitals::manaRegenTick(const HeadlessActor& a, int64_t gain) {
  return _rites ? _rites->manaRegenTick(a, gain) : gain;
}

int64_t WornVitals::cutMonsterHeal(int64_t entityId, int64_t amount) {
  return _rites ? _rites->cutMonsterAmount(entityId, amount) : amount;
}

int64_t WornVitals::cutManaGain(const HeadlessActor& a, int64_t gain) {
  return _rites ? _rites->cutAmount(a.id, gain) : gain;
}

LastStandValues WornVitals::lastStand(const HeadlessActor& a) { return U::lastStandForActor(a); }

CrowdControlModifiers WornVitals::crowdControl(const HeadlessActor& a) {
  CrowdControlModifiers m;
  m.crowdControlReductionPercent = U::crowdControlReductionPercentForActor(a);
  m.stunProtectionBonusSeconds = U::worn(a).strongest(PF::unbreakable);
  return m;
}

// Limits stolen life to 5 % of max hp per window. The window counts healing after scaling, but the
// result is in raw units: with 20 room left and 80 raw scaled to 40, half fits, so 40 raw is
// returned.
int64_t ForgeRiteProcs::capLifeGain(HeadlessDungeonState& world, const HeadlessActor& actor, int64_t raw) {
  if (raw < 1) return 0;
  HeadlessActor* a = world.actorState(actor.id);
  if (!a) return raw;
  // When scaling leaves nothing to heal, the raw amount goes back and the window is not charged.
  const int64_t b = world.scaleActorHealingReceived(*a, raw);
  if (b <= 0) return raw;
  // Whole points only, and never below 0 if max hp has shrunk since the window was charged.
  const double room = std::floor(std::max(0.0, double(a->maxHp) * 5 / 100 - a->lifeStolenInWindow));
  const int64_t c = std::min<int64_t>(b, int64_t(room));
  a->lifeStolenInWindow += double(c);
  // Rounded down so that the raw amount does not stand for more than the share that fits.
  return c < b ? int64_t(std::floor(double(raw) * double(c) / double(b))) : raw;
}

// The mana counterpart, also 5 % per window, but the result already contains the drought cut;
// cutting it again would count the drought twice. With 400 max mana and 15 already taken, an uncut
// 12 is allowed as 5.
int64_t ForgeRiteProcs::allowMana(HeadlessDungeonState& world, const HeadlessActor& actor, int64_t amount) const {
  if (amount < 1) return 0;
  HeadlessActor* a = world.actorState(actor.id);
  if (!a) return amount;
  const int64_t scaled = cutAmount(a->id, amount);
  const double room = std::floor(std::max(0.0, double(a->maxMana) * 5 / 100 - a->manaStolenInWindow));
  const int64_t c = std::min<int64_t>(scaled, int64_t(room));
  a->manaStolenInWindow += double(std::max<int64_t>(c, 0));
  return std::max<int64_t>(c, 0);
}

}  // namespace vorthune
