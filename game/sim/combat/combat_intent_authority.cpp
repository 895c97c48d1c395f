// The simulation's side of attack intents: what the attacker's equipment
// says the attack is, whatever the client asked for.
#include <array>

#include "imports/item_balance.h"
#include "sim/spells/spell_access.h"
#include "sim/protocol/intent_policy.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// Search order: each lookup below tries slot 1 before slot 3, so swapping these values changes
// which weapon decides an attack.
constexpr std::array<int64_t, 2> kWeaponSlots{1, 3};

const HeadlessActor* actorIn(const HeadlessDungeonState* w, const std::string& id) {
  return w ? w->actorState(id) : nullptr;
}

// The entry and its catalogue row when the slot holds a weapon.
std::pair<const HeadlessInventoryEntry*, const ItemBalanceEntry*> weaponIn(const HeadlessActor& a, int64_t slot) {
  auto it = a.equipment.find(slot);
  // An empty slot, an item without a catalogue row and an item that is no weapon give the same
  // null pair, so callers test the row alone.
  if (it == a.equipment.end()) return {nullptr, nullptr};
  const ItemBalanceEntry* row = ItemBalanceData::entryFor(it->second.itemClassId);
  if (!row || row->kind != ItemKind::weapon) return {nullptr, nullptr};
  return {&it->second, row};
}

bool isManaWand(const ItemBalanceEntry& row) { return row.weaponFamily == "wand" && row.manaPerShot > 0; }

}  // namespace

// The first weapon found decides alone. With a sword in slot 1 and a mana wand in slot 3 the
// answer is a melee kind, and the wand is not looked at.
std::string CombatIntentAuthority::authoritativeAttackKind(const std::string& actorId, const std::string& requested,
                                                           const HeadlessDungeonState* world, bool trusted) {
  // This has to precede the world check, so that a paid cast keeps its kind even without a world.
  if (trusted && (requested == "rune" || requested == "spell")) return requested;
  if (!world) return isClientAttackKind(requested) ? requested : "melee";
  const HeadlessActor* a = actorIn(world, actorId);
  if (!a) return "melee";
  for (int64_t slot : kWeaponSlots) {
    auto [entry, row] = weaponIn(*a, slot);
    if (!row) continue;
    if (isManaWand(*row)) return "wand";
    if (row->usesAmmo) return "ranged";
    // The equipment settles that the attack is melee; the request may only choose the hand.
    return requested == "melee_left" || requested == "melee_right" ? requested : "melee";
  }
  return "melee";
}

// Expects the kind already resolved by authoritativeAttackKind, since anything but "wand" ends as
// physical here, apart from a trusted rune, which keeps the requested element.
std::string CombatIntentAuthority::authoritativeWeaponElement(const std::string& actorId, const std::string& kind,
                                                              const std::string& requested, bool trusted,
                                                              const HeadlessDungeonState* world) {
  if (trusted && kind == "rune") return requested;
  const HeadlessActor* a = actorIn(world, actorId);
  if (kind != "wand" || !a) return "physical";
  for (int64_t slot : kWeaponSlots) {
    auto [entry, row] = weaponIn(*a, slot);
    if (!row || !isManaWand(*row)) continue;
    // An element on the carried item goes before the one in its catalogue row.
    const std::optional<std::string>& name = entry->attackElement ? entry->attackElement : row->attackElement;
    const DamageElement e = damage_element::fromName(name ? std::optional<std::string_view>(*name) : std::nullopt);
    // A physical wand does not end the search: with one in slot 1 and a fire wand in slot 3 the
    // shot is fire.
    if (e != DamageElement::physical) return std::string(damage_element::name(e));
  }
  return "physical";
}

std::string CombatIntentAuthority::authoritativeSpellElement(std::optional<int64_t> spellId) {
  if (!spellId) return "physical";
  return std::string(SpellAccess::elementForSpellId(*spellId));
}

std::optional<std::string> CombatIntentAuthority::authoritativeWeaponFamily(const std::string& actorId,
                                                                            const HeadlessDungeonState* world) {
  const HeadlessActor* a = actorIn(world, actorId);
  if (!a) return std::nullopt;
  for (int64_t slot : kWeaponSlots) {
    if (auto [entry, row] = weaponIn(*a, slot); row) return row->weaponFamily;
  }
  return std::nullopt;
}

namespace {
// Fills what both intent types share. The target field differs between them, so each caller sets
// it afterwards.
template <class Intent>
void resolveInto(Intent& out, const Intent& in, bool trusted, const HeadlessDungeonState* world) {
  out.actorId = in.actorId;
  out.attackKind = CombatIntentAuthority::authoritativeAttackKind(in.actorId, in.attackKind, world, trusted);
  // Reads out.attackKind, not the requested kind, so the kind must be resolved first. An untrusted
  // attack never takes its element from a spell id.
  out.element = trusted && out.attackKind == "spell"
                    ? CombatIntentAuthority::authoritativeSpellElement(in.spellId)
                    : CombatIntentAuthority::authoritativeWeaponElement(in.actorId, out.attackKind, in.element,
                                                                        trusted, world);
  // Without trust the spell id is dropped, so a plain attack cannot pass for a spell in later
  // steps.
  out.spellId = trusted ? in.spellId : std::nullopt;
  // The request's penetration is discarded; monster hits work theirs out from the attacker's
  // sheet.
  out.armorPenetration = 0;
  out.weaponFamily = CombatIntentAuthority::authoritativeWeaponFamily(in.actorId, world);
}
}  // namespace

AttackEntityIntent CombatIntentAuthority::resolveAttackEntity(const AttackEntityIntent& in, bool trusted,
                                                              const HeadlessDungeonState* world) {
  AttackEntityIntent out;
  resolveInto(out, in, trusted, world);
  out.entityId = in.entityId;
  return out;
}

AttackActorIntent CombatIntentAuthority::resolveAttackActor(const AttackActorIntent& in,
                                                            const HeadlessDungeonState* world, bool trusted) {
  AttackActorIntent out;
  resolveInto(out, in, trusted, world);
  out.targetActorId = in.targetActorId;
  return out;
}

}  // namespace vorthune
