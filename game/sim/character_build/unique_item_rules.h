#pragma once
// Which passive abilities are in force for a player and what each kind of
// passive amounts to. Sources: the skill loadout, the equipped unique weapons
// and accessories (class table), and the rites and ring attributes of crafted
// items. Families combine by the passive family rules; pet and wings bonuses
// are added where a quantity has them.
//
// A hit asks many of these questions: gather the worn abilities once
// (`UniqueItemRules::worn`) and ask the gathered set.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/items/item_ports.h"
#include "sim/progression/build_forge_port.h"
#include "sim/progression/passive_families.h"
#include "sim/progression/unique_proc_state.h"
#include "sim/progression/unique_weapon_ability.h"
#include "sim/protocol/event.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;

struct RegenCut {
  double percent = 0;
  double seconds = 0;
};

// The abilities one actor wears, gathered once. Pointers stay valid while the
// actor's equipment and loadout are unchanged.
class WornAbilities {
 public:
  WornAbilities() = default;
  explicit WornAbilities(std::vector<AbilityRef> abilities);

  const std::vector<const UniqueWeaponAbility*>& list() const { return _list; }
  double inForce(PassiveFamily f) const { return PassiveFamilies::inForce(_list, f); }
  double strongest(PassiveFamily f) const { return PassiveFamilies::strongest(_list, f); }
  const UniqueWeaponAbility* strongestAbility(PassiveFamily f) const {
    return PassiveFamilies::strongestAbility(_list, f);
  }
  bool any(bool UniqueWeaponAbility::*flag) const;

 private:
  std::vector<AbilityRef> _owned;
  std::vector<const UniqueWeaponAbility*> _list;
};

// The numbers one hit reads, gathered in one walk of the worn abilities.
struct HitUniqueValues {
  double attackSpeedPercent = 0;
  double damageDealtPercent = 0;
  double damageReceivedPercent = 0;
  double lifeStealPercent = 0;
  double manaDrainPercent = 0;
  double thornsPercent = 0;
  double bleedPercent = 0;
  double spellDamagePercent = 0;
  double cleavePercent = 0;
  double executePercent = 0;
  double killHealPercent = 0;
  double crowdControlReductionPercent = 0;
  int64_t staticChainTargets = 0;
  double staticDamagePercent = 0;
  double staticRechargeSeconds = 5;
  double wingDamageIncreasePercent = 0;
  double wingDamageAbsorbPercent = 0;
};

struct UniqueItemRules {
  // --- Sources ---------------------------------------------------------------
  static AbilityRef weaponAbilityFor(int64_t classId);
  static AbilityRef accessoryAbilityFor(int64_t classId);
  static AbilityRef abilityFor(int64_t classId);
  // A passive forge recipe's rite (or its facet of a unique), none for others.
  static AbilityRef passiveAbilityFor(int64_t recipeId);
  static std::vector<AbilityRef> craftedAbilities(const items::CraftedItemData& craft, int64_t itemClassId = 0,
                                                  int64_t enhanceLevel = 0);
  static std::vector<AbilityRef> equippedAbilities(const HeadlessActor& actor, bool includeSkills = true);
  static WornAbilities worn(const HeadlessActor& actor, bool includeSkills = true) {
    return WornAbilities(equippedAbilities(actor, includeSkills));
  }
  static std::vector<AbilityRef> abilitiesForItemClassIds(const std::vector<int64_t>& ids);
  static std::vector<int64_t> abilityClassIdsFor(int64_t classId, const items::CraftedItemData* craft,
                                                 int64_t enhanceLevel);
  // A ring attribute as an ability record (one shared record per id).
  static AbilityRef ringAttributeAbility(int64_t abilityId);

  // --- Per-actor queries -----------------------------------------------------
  static double attackSpeedPercentForActor(const HeadlessActor& a);
  static double maxHpPercentForActor(const HeadlessActor& a);
  static double maxManaPercentForActor(const HeadlessActor& a);
  static double damageDealtPercentForActor(const HeadlessActor& a);
  static double cooldownReductionPercentForActor(const HeadlessActor& a);
  static double hpRegenSpeedPercentForActor(const HeadlessActor& a);
  static double manaRegenSpeedPercentForActor(const HeadlessActor& a);
  static double healingReceivedPercentForActor(const HeadlessActor& a);
  static double signedHealingReceivedPercentForActor(const HeadlessActor& a, double reduction);
  static double healingDonePercentForActor(const HeadlessActor& a);
  static double crowdControlReductionPercentForActor(const HeadlessActor& a);
  static double damageReceivedPercentForActor(const HeadlessActor& a);
  static double cleaveDamagePercentForActor(const HeadlessActor& a);
  static int64_t voidMarkMarksForActor(const HeadlessActor& a);
  // The strongest Last Stand worn, with its defaults (30 %, 4 s, 60 s).
  static LastStandValues lastStandForActor(const HeadlessActor& a);
  static double staticRechargeSecondsForActor(const HeadlessActor& a);
  static std::optional<RegenCut> regenCutForActor(const HeadlessActor& a);
  static bool hasSoulbind(const HeadlessActor& a);
  // Everything one hit reads, from one gathering.
  static HitUniqueValues hitValuesForActor(const HeadlessActor& a);

  // --- Per item-class-id queries (the client character) ---------------------
  static double attackSpeedPercentForItemClassIds(const std::vector<int64_t>& ids);
  // The Thorns passives in force among items of these classes, percent.
  static double thornsPercentForItemClassIds(const std::vector<int64_t>& ids);
  static double maxHpPercentForItemClassIds(const std::vector<int64_t>& ids);
  static double maxManaPercentForItemClassIds(const std::vector<int64_t>& ids);
  static double cooldownReductionPercentForItemClassIds(const std::vector<int64_t>& ids);
  static double damageReceivedPercentForItemClassIds(const std::vector<int64_t>& ids);
  static double movementSpeedPercentForItemClassIds(const std::vector<int64_t>& ids);
  static double hpRegenSpeedPercentForItemClassIds(const std::vector<int64_t>& ids);
  static double manaRegenSpeedPercentForItemClassIds(const std::vector<int64_t>& ids);
  // The leech sigil's drain share, for a necromancer only.
  static double necromancerManaDrainBonusPercentForItemClassIds(const std::vector<int64_t>& ids,
                                                                std::optional<std::string_view> hunterClassId);
  // The share of a hit paid from mana: the leech sigil's shield (a
  // necromancer's only) plus the mana guard.
  static double damageToManaBonusPercentForItemClassIds(const std::vector<int64_t>& ids,
                                                        std::optional<std::string_view> hunterClassId);

  // --- Scaling -----------------------------------------------------------------
  static int64_t scaleDamageDealtForActor(int64_t amount, const HeadlessActor& a);
  static int64_t scaleDamageReceivedForActor(int64_t amount, const HeadlessActor& a);
  // The same rules with the percents already known.
  static int64_t scaleDamageDealt(int64_t amount, double dealtPercent, double wingIncreasePercent);
  static int64_t scaleDamageReceived(int64_t amount, double receivedPercent, double wingAbsorbPercent);
  static int64_t scaleByHealingReceivedPercent(int64_t amount, double percent);
  static int64_t scaleHealingReceivedForActor(int64_t amount, const HeadlessActor& a, double reduction);
  static int64_t scaleHealingDoneForActor(int64_t amount, const HeadlessActor* a);

  // --- Class tests -------------------------------------------------------------
  static bool isUniqueClass(int64_t classId);
  static bool isUniqueItem(int64_t classId, const items::CraftedItemData* craft);
  static bool isUniqueArmorClass(int64_t classId);
  static bool isMeleeWeaponClass(int64_t classId);
  static bool hasMeleeWeaponEquipped(const HeadlessActor& a);
  static std::optional<std::string> cleaveInactiveNotice(const std::vector<const UniqueWeaponAbility*>& abilities,
                                                         const std::vector<int64_t>& equippedClassIds);

  // --- Account binding ---------------------------------------------------------
  // The trimmed account id; without one, the name.
  static std::string accountKey(const HeadlessActor& a);
  static bool isBoundClass(int64_t classId);
  static bool isBoundEntry(const HeadlessInventoryEntry& e) { return isBoundClass(e.itemClassId); }
  static std::optional<std::string> bindingFromAuthoritativeSource(const std::optional<std::string>& key,
                                                                   int64_t classId);
  static std::optional<std::string> bindingOf(const HeadlessInventoryEntry& e);
  static void normalizeEntry(HeadlessInventoryEntry& e);
  static void ensureBinding(HeadlessInventoryEntry& e, const HeadlessActor& a);
  static bool actorOwnsBinding(const HeadlessActor& a, const HeadlessInventoryEntry& e);
  static bool canDrop(const HeadlessInventoryEntry& e) { return !isBoundEntry(e); }
  static bool canListOnMarketplace(const HeadlessInventoryEntry& e);
};

}  // namespace vorthune
