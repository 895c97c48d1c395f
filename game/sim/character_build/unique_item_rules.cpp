/*
 * Works out which passive abilities an actor's loadout and worn gear bring, and turns them into
 * percents, scaled amounts, class tests and account-binding decisions. The gathering in
 * `equippedAbilities` feeds `worn`, whose result the per-actor queries combine by family and top
 * up with pet and wing bonuses. A second path resolves plain id lists through
 * `abilitiesForItemClassIds`, for callers that hold ids rather than an actor. `WornAbilitiesCache`
 * keeps one gathered set per actor and refills it when the loadout or a gathered slot changes.
 * Ring records and wing bonuses come from the current `BuildForgePort`, so that port must be the
 * right world's before a call.
 */
#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/worn_abilities_cache.h"
#include "sim/forge/forge_rites.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

#include "imports/item_balance.h"
#include "sim/character_build/unique_ability_tables.h"
#include "sim/items/gear_tiers.h"
#include "sim/items/item_ports.h"
#include "sim/items/pets.h"
#include "sim/progression/hunter_class.h"
#include "sim/progression/skill_loadout.h"
#include "sim/world/headless_actor.h"

namespace vorthune {

namespace {

using UF = PassiveFamily;

// These three lists drive both the gathering and the cache's change check. They share no slot; a
// slot in two lists would have its piece's rites gathered twice.
constexpr int64_t kUniqueWeaponSlots[] = {1, 3};
constexpr int64_t kUniqueAccessorySlots[] = {4, 5, 0};
constexpr int64_t kUniqueArmorSlots[] = {2, 8, 9, 10};

// A port without rites gives default bonuses, so callers can add the fields without a test of
// their own.
WingBonuses uniqueWingsOf(const HeadlessActor& a) {
  ForgeRites* rites = BuildForgePort::current().rites;
  return rites ? rites->wingBonuses(a) : WingBonuses{};
}

double uniqueMovementSpeedOf(const WornAbilities& worn, const HeadlessActor& a) {
  return worn.inForce(UF::movementSpeed) + uniqueWingsOf(a).movementSpeedPercent;
}

double uniquePetOf(const HeadlessActor& a, items::PetStat stat) {
  return items::PetCatalog::bonusForActor(a.equipment, stat);
}

double uniquePetOfIds(const std::vector<int64_t>& ids, items::PetStat stat) {
  return items::PetCatalog::bonusForItemClassIds(ids, stat);
}

// Resolves the whole id list again on each call. A caller that needs two families from one list
// does better to resolve once, as `damageToManaBonusPercentForItemClassIds` does.
double uniqueInForceOfIds(const std::vector<int64_t>& ids, UF family) {
  return PassiveFamilies::inForce(UniqueItemRules::abilitiesForItemClassIds(ids), family);
}

// The ring attribute's ability record, built once per attribute and percent
// in the memo of the world's forge port.
AbilityRef uniqueRingRecord(const items::RingAbility* ring) {
  if (!ring) return nullptr;
  auto& cache = BuildForgePort::current().ringAbilityRecords;
  // The key is the attribute and its percent in hundredths, so two rings with equal values share
  // one record, including the lines and text of whichever came first. A ring field that can differ
  // under an equal key must join the key before it is copied here.
  const auto key = std::make_pair(int64_t(ring->attribute), ring->hundredths);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  UniqueWeaponAbility u;
  u.attackSpeedPercent = ring->attackSpeedPercent;
  u.cooldownReductionPercent = ring->cooldownReductionPercent;
  u.healingReceivedPercent = ring->healingReceivedPercent;
  u.lines = ring->lines;
  u.summary = ring->text;
  AbilityRef ref = std::make_shared<const UniqueWeaponAbility>(std::move(u));
  cache.emplace(key, ref);
  return ref;
}

// A crafted piece yields its rites and ring attribute and never reaches the table, even when its
// class id is listed there. An uncrafted piece brings at most one ability, and none if `table` is
// null.
void uniqueAppendEntry(std::vector<AbilityRef>& out, const HeadlessInventoryEntry& e, AbilityRef (*table)(int64_t)) {
  if (e.craft) {
    for (auto& a : UniqueItemRules::craftedAbilities(*e.craft, e.itemClassId, e.enhanceLevel)) out.push_back(a);
  } else if (table) {
    if (AbilityRef a = table(e.itemClassId)) out.push_back(std::move(a));
  }
}

// Rounds halves away from zero and lifts anything lower to 1: 0.3 gives 1, 2.5 gives 3. The cap of
// 9.0e18 lies just under the int64_t maximum, so a huge product still converts to a defined value.
int64_t uniqueRoundedAtLeastOne(double v) {
  const double r = std::round(v);
  return r < 1 ? 1 : static_cast<int64_t>(std::min(r, 9.0e18));
}

}  // namespace

// `_owned` keeps the records alive while `_list` points at the records themselves, not into the
// vector. A copied or moved set therefore keeps valid pointers. Null refs are left out of `_list`,
// so its readers need no null test.
WornAbilities::WornAbilities(std::vector<AbilityRef> abilities) : _owned(std::move(abilities)) {
  _list.reserve(_owned.size());
  for (const auto& a : _owned) {
    if (a) _list.push_back(a.get());
  }
}

// The flag is a pointer to a bool member, so one walk serves whichever flag the caller names; an
// empty set gives false.
bool WornAbilities::any(bool UniqueWeaponAbility::*flag) const {
  return std::any_of(_list.begin(), _list.end(), [&](const UniqueWeaponAbility* a) { return a->*flag; });
}

// --- Sources -----------------------------------------------------------------

AbilityRef UniqueItemRules::weaponAbilityFor(int64_t classId) { return unique_ability_tables::weapon(classId); }

AbilityRef UniqueItemRules::accessoryAbilityFor(int64_t classId) { return unique_ability_tables::accessory(classId); }

// The forge's rite and facet recipes, built once per recipe.
AbilityRef UniqueItemRules::passiveAbilityFor(int64_t recipeId) {
  // One memo per thread needs no lock, but two threads hold separate records for the same recipe.
  // Compare abilities by content, not by pointer, across threads.
  thread_local ForgeRecipeAbilities recipes;
  return recipes.forRecipe(recipeId);
}

// The weapon table is asked first, so it wins if both tables hold the id.
AbilityRef UniqueItemRules::abilityFor(int64_t classId) {
  if (AbilityRef a = weaponAbilityFor(classId)) return a;
  return accessoryAbilityFor(classId);
}

AbilityRef UniqueItemRules::ringAttributeAbility(int64_t abilityId) {
  return uniqueRingRecord(items::CraftedRingAttributes::lookup(abilityId));
}

std::vector<AbilityRef> UniqueItemRules::craftedAbilities(const items::CraftedItemData& craft, int64_t itemClassId,
                                                          int64_t enhanceLevel) {
  std::vector<AbilityRef> out;
  // A passive id without a recipe ability is skipped. An id listed twice is added twice;
  // duplicates are left for the family rules to combine.
  for (int64_t id : craft.passives) {
    if (AbilityRef a = passiveAbilityFor(id)) out.push_back(std::move(a));
  }
  if (AbilityRef ring = uniqueRingRecord(items::CraftedRingAttributes::abilityOf(&craft, enhanceLevel, itemClassId))) {
    out.push_back(std::move(ring));
  }
  return out;
}

std::vector<AbilityRef> UniqueItemRules::equippedAbilities(const HeadlessActor& actor, bool includeSkills) {
  std::vector<AbilityRef> out;
  if (includeSkills) {
    // The loadout's list is assigned, not appended, so this step has to come before the gear or it
    // would wipe what the slots added. An actor without a loadout simply starts from an empty
    // list.
    const auto loadout = actor.skills();
    if (loadout) out = loadout->abilities();
  }
  for (int64_t slot : kUniqueWeaponSlots) {
    if (auto it = actor.equipment.find(slot); it != actor.equipment.end())
      uniqueAppendEntry(out, it->second, &weaponAbilityFor);
  }
  for (int64_t slot : kUniqueAccessorySlots) {
    if (auto it = actor.equipment.find(slot); it != actor.equipment.end()) {
      uniqueAppendEntry(out, it->second, &accessoryAbilityFor);
    }
  }
  // Armour brings only the rites forged into it.
  for (int64_t slot : kUniqueArmorSlots) {
    if (auto it = actor.equipment.find(slot); it != actor.equipment.end() && it->second.craft) {
      // The class id and enhance level stay at their default of 0 here, unlike for weapons and
      // accessories, where the ring look-up receives the real ones.
      for (auto& a : craftedAbilities(*it->second.craft)) out.push_back(std::move(a));
    }
  }
  return out;
}

// ---- the cache of worn abilities ---------------------------------------------

namespace {
// The slots the gathering reads, whatever its order.
bool gatheredSlot(int64_t slot) {
  // Built on the same slot lists that `equippedAbilities` walks. A slot read there but missing
  // here would let the cache serve outdated abilities after a change of that piece.
  const auto in = [slot](const auto& slots) {
    return std::find(std::begin(slots), std::end(slots), slot) != std::end(slots);
  };
  return in(kUniqueWeaponSlots) || in(kUniqueAccessorySlots) || in(kUniqueArmorSlots);
}
}  // namespace

WornAbilitiesCache::Gear WornAbilitiesCache::gearOf(const HeadlessActor& actor) {
  // In the equipment's own (slot) order, so that one walk of it compares.
  Gear out;
  // Records the fields the gathering depends on: class id, enhance level and craft. If an ability
  // comes to depend on another field of the entry, it must be added to `Piece` and to the
  // comparison in `sameGear`.
  for (const auto& [slot, e] : actor.equipment)
    if (gatheredSlot(slot)) out.emplace_back(slot, Piece{e.itemClassId, e.enhanceLevel, e.craft});
  return out;
}

bool WornAbilitiesCache::sameGear(const HeadlessActor& actor, const Gear& gear) {
  // A piece taken off, put on or changed in any gathered slot shows as a
  // difference; one walk of the equipment rather than a look-up per slot,
  // as this runs several times in every hit.
  size_t i = 0;
  for (const auto& [slot, e] : actor.equipment) {
    if (!gatheredSlot(slot)) continue;
    // Both sides run in slot order, so the first mismatch settles it. With slots 1 and 4
    // remembered and 1, 3 and 4 now worn, slot 3 meets the remembered 4 and the answer is false.
    if (i >= gear.size() || gear[i].first != slot) return false;
    const Piece& p = gear[i++].second;
    if (p.itemClassId != e.itemClassId || p.enhanceLevel != e.enhanceLevel || p.craft != e.craft) return false;
  }
  // Catches pieces taken off at the end: with 1 and 4 remembered and only 1 worn, the walk stops
  // at 1 of 2.
  return i == gear.size();
}

// The returned reference points into the cache entry. A refill for the same actor overwrites what
// it refers to, and pruning the actor ends its life, so it should not be kept beyond the current
// work.
const WornAbilities& WornAbilitiesCache::of(const HeadlessActor& actor) {
  const std::shared_ptr<const SkillLoadout>& skills = actor.skills();
  auto [it, fresh] = _byActor.try_emplace(actor.id);
  Entry& e = it->second;
  // The loadout is compared by pointer, so a change is noticed when the actor receives another
  // loadout object, not when the old one is edited in place. Holding the shared pointer in the
  // entry also stops a freed loadout's address from returning as a false match.
  if (fresh || e.skills != skills || !sameGear(actor, e.gear)) {
    e.skills = skills;
    e.gear = gearOf(actor);
    e.worn = UniqueItemRules::worn(actor);
  }
  return e.worn;
}

// Only the worn abilities come from the cache; the wings are asked anew, since `sameGear` does not
// track them.
double WornAbilitiesCache::movementSpeedPercent(const HeadlessActor& actor) {
  return uniqueMovementSpeedOf(of(actor), actor);
}

void WornAbilitiesCache::prune(const std::function<bool(const std::string&)>& present) {
  // `erase` returns the next iterator, so the loop advances exactly once on either branch. A
  // pruned actor that comes back is gathered afresh by `of`.
  for (auto it = _byActor.begin(); it != _byActor.end();) it = present(it->first) ? std::next(it) : _byActor.erase(it);
}

std::vector<AbilityRef> UniqueItemRules::abilitiesForItemClassIds(const std::vector<int64_t>& ids) {
  std::vector<AbilityRef> out;
  for (int64_t id : ids) {
    // Skill, ring attribute, unique class and forge recipe ids arrive in one list, and the first
    // source that knows an id wins. The order therefore decides any overlap between the id ranges,
    // and an id unknown to all four is dropped.
    AbilityRef a = SkillAbilityIds::lookup(id);
    if (!a) a = ringAttributeAbility(id);
    if (!a) a = abilityFor(id);
    if (!a) a = passiveAbilityFor(id);
    if (a) out.push_back(std::move(a));
  }
  return out;
}

// Makes the ids that `abilitiesForItemClassIds` can resolve. A crafted item gives its passives and
// ring attribute but not its own class id, which keeps the class table's ability out; an uncrafted
// one gives just its class id.
std::vector<int64_t> UniqueItemRules::abilityClassIdsFor(int64_t classId, const items::CraftedItemData* craft,
                                                         int64_t enhanceLevel) {
  if (!craft) return {classId};
  std::vector<int64_t> out = craft->passives;
  if (auto ring = items::CraftedRingAttributes::abilityIdOf(craft, enhanceLevel, classId)) out.push_back(*ring);
  return out;
}

// --- Per-actor queries ---------------------------------------------------------

double UniqueItemRules::attackSpeedPercentForActor(const HeadlessActor& a) {
  return worn(a).inForce(UF::attackSpeed) + uniquePetOf(a, items::PetStat::attackSpeed) +
         uniqueWingsOf(a).attackSpeedPercent;
}
double UniqueItemRules::maxHpPercentForActor(const HeadlessActor& a) {
  return worn(a).inForce(UF::maxHp) + uniquePetOf(a, items::PetStat::maxHp) + uniqueWingsOf(a).maxHpPercent;
}
double UniqueItemRules::maxManaPercentForActor(const HeadlessActor& a) {
  return worn(a).inForce(UF::maxMana) + uniquePetOf(a, items::PetStat::maxMana) + uniqueWingsOf(a).maxManaPercent;
}
double UniqueItemRules::damageDealtPercentForActor(const HeadlessActor& a) {
  return worn(a).inForce(UF::damageDealt) + uniquePetOf(a, items::PetStat::damage) +
         uniqueWingsOf(a).damageDealtPercent;
}
double UniqueItemRules::cooldownReductionPercentForActor(const HeadlessActor& a) {
  // The sum is clamped, not each part: 40 from abilities and 20 from wings make 50. Pets add
  // nothing to this quantity.
  return std::clamp(worn(a).inForce(UF::cooldownReduction) + uniqueWingsOf(a).cooldownReductionPercent, 0.0, 50.0);
}
double UniqueItemRules::hpRegenSpeedPercentForActor(const HeadlessActor& a) {
  return worn(a).inForce(UF::hpRegenSpeed) + uniquePetOf(a, items::PetStat::hpRegen);
}
double UniqueItemRules::manaRegenSpeedPercentForActor(const HeadlessActor& a) {
  return worn(a).inForce(UF::manaRegenSpeed) + uniquePetOf(a, items::PetStat::manaRegen);
}
double UniqueItemRules::healingReceivedPercentForActor(const HeadlessActor& a) {
  return worn(a).inForce(UF::healingReceived);
}
double UniqueItemRules::signedHealingReceivedPercentForActor(const HeadlessActor& a, double reduction) {
  // May go below zero: a bonus of 20 against a reduction of 50 gives -30, which then shrinks the
  // heal. The reduction is limited to 0 to 100 first, so a negative one cannot act as a bonus.
  return healingReceivedPercentForActor(a) - std::clamp(reduction, 0.0, 100.0);
}
double UniqueItemRules::healingDonePercentForActor(const HeadlessActor& a) { return worn(a).inForce(UF::healingDone); }
double UniqueItemRules::crowdControlReductionPercentForActor(const HeadlessActor& a) {
  return std::clamp(worn(a).inForce(UF::crowdControlReduction), 0.0, 75.0);
}
double UniqueItemRules::damageReceivedPercentForActor(const HeadlessActor& a) {
  // The sign turns here: a reduction of 20 becomes -20, which `scaleDamageReceived` applies as a
  // factor of 0.8.
  return -worn(a).inForce(UF::damageReduction);
}
double UniqueItemRules::cleaveDamagePercentForActor(const HeadlessActor& a) {
  return hasMeleeWeaponEquipped(a) ? worn(a).strongest(UF::cleave) : 0;
}
int64_t UniqueItemRules::voidMarkMarksForActor(const HeadlessActor& a) {
  const auto* s = worn(a).strongestAbility(UF::voidMark);
  // Falls back to 5 marks when no such ability is worn or its count is below 1.
  return s && s->voidMarkMarks >= 1 ? s->voidMarkMarks : 5;
}
LastStandValues UniqueItemRules::lastStandForActor(const HeadlessActor& a) {
  LastStandValues v;
  const auto* s = worn(a).strongestAbility(UF::lastStand);
  if (!s) return v;
  // The heal and reduction are copied even when zero, while the threshold, duration and cooldown
  // replace their defaults only when positive. The threshold changes from percent to fraction: 35
  // becomes 0.35.
  v.healPercent = s->lastStandHealPercent;
  v.damageReductionPercent = s->lastStandDamageReductionPercent;
  if (s->lastStandHpPercent > 0) v.hpFraction = s->lastStandHpPercent / 100;
  if (s->lastStandBuffSeconds > 0) v.buffSeconds = s->lastStandBuffSeconds;
  if (s->lastStandCooldownSeconds > 0) v.cooldownSeconds = s->lastStandCooldownSeconds;
  return v;
}

double UniqueItemRules::staticRechargeSecondsForActor(const HeadlessActor& a) {
  const auto* s = worn(a).strongestAbility(UF::staticCharge);
  return s && s->staticRechargeSeconds > 0 ? s->staticRechargeSeconds : 5;
}

std::optional<RegenCut> UniqueItemRules::regenCutForActor(const HeadlessActor& a) {
  const WornAbilities w = worn(a);
  const double p = w.inForce(UF::regenCut);
  if (!(p > 0)) return std::nullopt;
  double s = 0;
  for (const auto* ab : w.list()) {
    // The duration is the longest among abilities with a cut of their own, so percent and seconds
    // may come from different items. With 20 % for 3 s and 10 % for 6 s worn, the cut lasts 6 s.
    if (ab->regenCutPercent > 0) s = std::max(s, ab->regenCutSeconds);
  }
  if (!(s > 0)) return std::nullopt;
  return RegenCut{p, s};
}

bool UniqueItemRules::hasSoulbind(const HeadlessActor& a) { return worn(a).any(&UniqueWeaponAbility::soulbind); }

// Gathers abilities and wings once, then repeats the formulas of the single queries, clamps and
// the melee condition on cleave included. A change to one of those formulas has to be made here
// too, or hits and single queries will disagree.
HitUniqueValues UniqueItemRules::hitValuesForActor(const HeadlessActor& a) {
  const WornAbilities w = worn(a);
  const WingBonuses wings = uniqueWingsOf(a);
  HitUniqueValues v;
  v.attackSpeedPercent =
      w.inForce(UF::attackSpeed) + uniquePetOf(a, items::PetStat::attackSpeed) + wings.attackSpeedPercent;
  v.damageDealtPercent = w.inForce(UF::damageDealt) + uniquePetOf(a, items::PetStat::damage) + wings.damageDealtPercent;
  v.damageReceivedPercent = -w.inForce(UF::damageReduction);
  v.lifeStealPercent = w.inForce(UF::lifeSteal);
  v.manaDrainPercent = w.inForce(UF::manaDrain);
  v.thornsPercent = w.inForce(UF::thorns);
  v.bleedPercent = w.inForce(UF::bleed);
  v.spellDamagePercent = w.inForce(UF::spellDamage);
  v.cleavePercent = hasMeleeWeaponEquipped(a) ? w.strongest(UF::cleave) : 0;
  v.executePercent = w.strongest(UF::execute);
  v.killHealPercent = w.strongest(UF::killHeal);
  v.crowdControlReductionPercent = std::clamp(w.inForce(UF::crowdControlReduction), 0.0, 75.0);
  if (const auto* s = w.strongestAbility(UF::staticCharge)) {
    v.staticChainTargets = s->staticChainTargets;
    v.staticDamagePercent = s->staticDamagePercent;
    // A missing or non-positive recharge keeps the struct's default of 5 s, the same fallback as
    // `staticRechargeSecondsForActor`.
    if (s->staticRechargeSeconds > 0) v.staticRechargeSeconds = s->staticRechargeSeconds;
  }
  v.wingDamageIncreasePercent = wings.damageIncreasePercent;
  v.wingDamageAbsorbPercent = wings.damageAbsorbPercent;
  return v;
}

// --- Per item-class-id queries ---------------------------------------------------

double UniqueItemRules::attackSpeedPercentForItemClassIds(const std::vector<int64_t>& ids) {
  return uniqueInForceOfIds(ids, UF::attackSpeed) + uniquePetOfIds(ids, items::PetStat::attackSpeed);
}
double UniqueItemRules::thornsPercentForItemClassIds(const std::vector<int64_t>& ids) {
  return uniqueInForceOfIds(ids, UF::thorns);
}
double UniqueItemRules::maxHpPercentForItemClassIds(const std::vector<int64_t>& ids) {
  return uniqueInForceOfIds(ids, UF::maxHp) + uniquePetOfIds(ids, items::PetStat::maxHp);
}
double UniqueItemRules::maxManaPercentForItemClassIds(const std::vector<int64_t>& ids) {
  return uniqueInForceOfIds(ids, UF::maxMana) + uniquePetOfIds(ids, items::PetStat::maxMana);
}
double UniqueItemRules::cooldownReductionPercentForItemClassIds(const std::vector<int64_t>& ids) {
  return std::clamp(uniqueInForceOfIds(ids, UF::cooldownReduction), 0.0, 50.0);
}
double UniqueItemRules::damageReceivedPercentForItemClassIds(const std::vector<int64_t>& ids) {
  return -uniqueInForceOfIds(ids, UF::damageReduction);
}
double UniqueItemRules::movementSpeedPercentForItemClassIds(const std::vector<int64_t>& ids) {
  return uniqueInForceOfIds(ids, UF::movementSpeed);
}
double UniqueItemRules::hpRegenSpeedPercentForItemClassIds(const std::vector<int64_t>& ids) {
  return uniqueInForceOfIds(ids, UF::hpRegenSpeed) + uniquePetOfIds(ids, items::PetStat::hpRegen);
}
double UniqueItemRules::manaRegenSpeedPercentForItemClassIds(const std::vector<int64_t>& ids) {
  return uniqueInForceOfIds(ids, UF::manaRegenSpeed) + uniquePetOfIds(ids, items::PetStat::manaRegen);
}

namespace {
bool uniqueIsNecromancer(std::optional<std::string_view> hunterClassId) {
  return hunter_class::fromId(hunterClassId) == HunterClass::necromancer;
}
}  // namespace

double UniqueItemRules::necromancerManaDrainBonusPercentForItemClassIds(const std::vector<int64_t>& ids,
                                                                        std::optional<std::string_view> classId) {
  return uniqueIsNecromancer(classId) ? uniqueInForceOfIds(ids, UF::leechSigilDrain) : 0;
}
double UniqueItemRules::damageToManaBonusPercentForItemClassIds(const std::vector<int64_t>& ids,
                                                                std::optional<std::string_view> classId) {
  // Resolved once for both families. The shield counts for a necromancer only, the mana guard for
  // any class.
  const std::vector<AbilityRef> worn = abilitiesForItemClassIds(ids);
  const double shield = uniqueIsNecromancer(classId) ? PassiveFamilies::inForce(worn, UF::leechSigilShield) : 0;
  return shield + PassiveFamilies::inForce(worn, UF::manaGuard);
}

// --- Scaling ----------------------------------------------------------------------

int64_t UniqueItemRules::scaleDamageDealt(int64_t amount, double d, double w) {
  // The wing increase multiplies the dealt percent instead of adding to it: 200 with 10 and 5
  // gives 200 × 1.1 × 1.05 = 231. Zero and negative amounts pass through, so the floor of 1 cannot
  // turn no damage into damage.
  if (amount <= 0) return amount;
  if (d == 0 && w == 0) return amount;
  return uniqueRoundedAtLeastOne(double(amount) * (1 + d / 100) * (1 + w / 100));
}

int64_t UniqueItemRules::scaleDamageReceived(int64_t amount, double r, double absorb) {
  if (amount <= 0) return amount;
  if (r == 0 && absorb == 0) return amount;
  // Clamping would let NaN through, so it is taken as no absorb first. The cap of 90 leaves at
  // least a tenth: 100 with -20 received and 50 absorb gives 100 × 0.8 × 0.5 = 40.
  const double a = std::isnan(absorb) ? 0 : std::clamp(absorb, 0.0, 90.0);
  return uniqueRoundedAtLeastOne(double(amount) * (1 + r / 100) * (1 - a / 100));
}

int64_t UniqueItemRules::scaleDamageDealtForActor(int64_t amount, const HeadlessActor& a) {
  // Returns before the worn abilities are gathered, which `scaleDamageDealt` could not save by its
  // own test.
  if (amount <= 0) return amount;
  return scaleDamageDealt(amount, damageDealtPercentForActor(a), uniqueWingsOf(a).damageIncreasePercent);
}

int64_t UniqueItemRules::scaleDamageReceivedForActor(int64_t amount, const HeadlessActor& a) {
  if (amount <= 0) return amount;
  return scaleDamageReceived(amount, damageReceivedPercentForActor(a), uniqueWingsOf(a).damageAbsorbPercent);
}

// Unlike damage, a heal may end at zero: 50 at -30 gives 35, and at -100 or lower gives 0 rather
// than a negative amount.
int64_t UniqueItemRules::scaleByHealingReceivedPercent(int64_t amount, double percent) {
  if (amount < 1 || percent == 0 || std::isnan(percent)) return amount;
  const double r = std::round(double(amount) * (1 + percent / 100));
  return r < 0 ? 0 : static_cast<int64_t>(std::min(r, 9.0e18));
}

int64_t UniqueItemRules::scaleHealingReceivedForActor(int64_t amount, const HeadlessActor& a, double reduction) {
  return scaleByHealingReceivedPercent(amount, signedHealingReceivedPercentForActor(a, reduction));
}

int64_t UniqueItemRules::scaleHealingDoneForActor(int64_t amount, const HeadlessActor* a) {
  if (!a || amount <= 0) return amount;
  const double p = healingDonePercentForActor(*a);
  // Only a positive bonus counts, so healing done never falls below the given amount; a null
  // healer leaves it unchanged.
  if (!(p > 0)) return amount;
  return static_cast<int64_t>(std::min(std::round(double(amount) * (1 + p / 100)), 9.0e18));
}

// --- Class tests ------------------------------------------------------------------

bool UniqueItemRules::isUniqueClass(int64_t classId) {
  const auto* row = ItemBalanceData::entryFor(classId);
  return row && row->unique;
}

// For a crafted item the craft alone decides, and the unique flag of its base class is not
// consulted.
bool UniqueItemRules::isUniqueItem(int64_t classId, const items::CraftedItemData* craft) {
  return craft ? craft->isUnique() : isUniqueClass(classId);
}

bool UniqueItemRules::isUniqueArmorClass(int64_t classId) {
  const auto* row = ItemBalanceData::entryFor(classId);
  return row && row->unique && itemKindIsArmourPiece(row->kind);
}

bool UniqueItemRules::isMeleeWeaponClass(int64_t classId) {
  const auto* row = ItemBalanceData::entryFor(classId);
  // A weapon that uses ammunition or spends mana per shot is ranged whatever its family says; the
  // family test then excludes the distance and wand weapons left over. An id without a balance row
  // is not melee.
  if (!row || row->kind != ItemKind::weapon || row->usesAmmo || row->manaPerShot > 0) return false;
  return row->weaponFamily != "distance" && row->weaponFamily != "wand";
}

// Either weapon slot is enough. Crafted weapons count too, since the test reads the class id and
// not the craft.
bool UniqueItemRules::hasMeleeWeaponEquipped(const HeadlessActor& a) {
  for (int64_t slot : kUniqueWeaponSlots) {
    if (auto it = a.equipment.find(slot); it != a.equipment.end() && isMeleeWeaponClass(it->second.itemClassId)) {
      return true;
    }
  }
  return false;
}

// Gives text only when a cleave passive is present and none of the listed classes is melee,
// matching the condition under which `cleaveDamagePercentForActor` yields 0 despite the passive.
std::optional<std::string> UniqueItemRules::cleaveInactiveNotice(
    const std::vector<const UniqueWeaponAbility*>& abilities, const std::vector<int64_t>& equippedClassIds) {
  if (!(PassiveFamilies::strongest(abilities, UF::cleave) > 0)) return std::nullopt;
  for (int64_t id : equippedClassIds) {
    if (isMeleeWeaponClass(id)) return std::nullopt;
  }
  return std::string("Cleave is inactive: equip a melee weapon");
}

// --- Account binding ----------------------------------------------------------------

std::string UniqueItemRules::accountKey(const HeadlessActor& a) { return items::accountKey(a.accountId, a.name); }

bool UniqueItemRules::isBoundClass(int64_t classId) { return items::isBoundClass(classId); }

std::optional<std::string> UniqueItemRules::bindingFromAuthoritativeSource(const std::optional<std::string>& key,
                                                                          int64_t classId) {
  // A key on a class that does not bind is ignored, and an empty key counts as none, so callers
  // see either a usable key or nothing.
  if (!key || key->empty() || !isBoundClass(classId)) return std::nullopt;
  return key;
}

std::optional<std::string> UniqueItemRules::bindingOf(const HeadlessInventoryEntry& e) {
  return bindingFromAuthoritativeSource(e.boundPlayerName, e.itemClassId);
}

void UniqueItemRules::normalizeEntry(HeadlessInventoryEntry& e) {
  // The tier is derived from the class id again, replacing whatever the entry carried.
  e.materialTier = items::GearTiers::forgedTier(e.itemClassId);
}

void UniqueItemRules::ensureBinding(HeadlessInventoryEntry& e, const HeadlessActor& a) {
  normalizeEntry(e);
  if (isBoundClass(e.itemClassId)) {
    // An existing key is kept, so passing another player's bound item through here does not hand
    // it over. Only a missing or empty key is filled with this actor's, and a class that does not
    // bind loses any key it had.
    if (!e.boundPlayerName || e.boundPlayerName->empty()) e.boundPlayerName = accountKey(a);
  } else {
    e.boundPlayerName.reset();
  }
}

bool UniqueItemRules::actorOwnsBinding(const HeadlessActor& a, const HeadlessInventoryEntry& e) {
  // A bound item that has no key yet counts as owned by whoever asks; it gains an owner once
  // `ensureBinding` runs on it.
  if (!isBoundClass(e.itemClassId) || !e.boundPlayerName || e.boundPlayerName->empty()) return true;
  return *e.boundPlayerName == accountKey(a);
}

bool UniqueItemRules::canListOnMarketplace(const HeadlessInventoryEntry& e) {
  // Stricter than `canDrop`, which looks at the binding alone: a crafted item of an unbound class
  // may be dropped but not listed.
  return !isBoundClass(e.itemClassId) && !e.craft;
}

}  // namespace vorthune
