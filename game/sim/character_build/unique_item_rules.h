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

#include "core/ports_in_force.h"
#include "sim/items/item_ports.h"
#include "sim/progression/passive_families.h"
#include "sim/progression/unique_proc_state.h"
#include "sim/progression/unique_weapon_ability.h"
#include "sim/protocol/event.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;

// The bonuses of the wings worn in slot 11, in record order.
struct WingBonuses {
  double damageIncreasePercent = 0;
  double damageAbsorbPercent = 0;  // used clamped to 0..90
  double damageDealtPercent = 0;
  double maxHpPercent = 0;
  double maxManaPercent = 0;
  double attackSpeedPercent = 0;
  double movementSpeedPercent = 0;
  double cooldownReductionPercent = 0;
};

// The forged rites of one world (its `ForgeRiteProcs`), as the build, combat
// and world rules ask them at the time of a hit, a sheet rebuild or a save
// restored. One implementation per world, put in force with its rule sets.
class ForgeRites {
 public:
  virtual ~ForgeRites() = default;
  virtual WingBonuses wingBonuses(const HeadlessActor&) = 0;
  // The Colossus percent for a max HP (the forge's elemental rite share).
  virtual double colossusPercent(const std::vector<const UniqueWeaponAbility*>& worn, int64_t maxHp) = 0;
  // The tempering rite hears of every rebuilt sheet.
  virtual void onSheetRebuilt(HeadlessActor&) = 0;

  virtual bool blocksHit(HeadlessActor& victim) = 0;
  // What is left of a hit after the ward, 0..damage.
  virtual int64_t absorbWithWard(HeadlessActor& victim, int64_t damage) = 0;
  virtual int64_t applyDuelistsOath(HeadlessDungeonState&, const HeadlessActor& attacker, int64_t damage,
                                    const std::string& targetId) = 0;
  virtual int64_t releaseVengeance(HeadlessDungeonState&, const HeadlessActor& attacker) = 0;
  virtual int64_t applyOutgoing(const HeadlessActor& attacker, bool basicHit, int64_t damage, bool spellHit,
                                double areaScale, bool vsPlayer) = 0;
  virtual int64_t burnMana(HeadlessDungeonState&, const HeadlessActor& attacker, int64_t damage,
                           HeadlessActor& victim) = 0;
  // The rites a hit taken wakes: the bulwark shield, the mana rebound of a
  // broken magic shield, the stored vengeance and a tempering stack.
  virtual void raiseBulwark(HeadlessDungeonState&, HeadlessActor& victim) = 0;
  virtual void manaRebound(HeadlessDungeonState&, HeadlessActor& victim) = 0;
  virtual void storeVengeance(HeadlessDungeonState&, HeadlessActor& victim, int64_t damage) = 0;
  virtual void temperOnHitTaken(HeadlessDungeonState&, HeadlessActor& victim) = 0;
  // A saved Mana Rebound cooldown taken back: it runs for `seconds` unless a
  // longer one runs. Answers the full cooldown of the strongest worn rite
  // (0 when none is worn).
  virtual double restoreManaReboundCooldown(HeadlessActor&, double seconds) = 0;
  // The running cooldown of a rite passive (Spell Mirror, Bulwark, Mana
  // Rebound) and the full one of the strongest worn rite: {remaining, total},
  // {0, 0} for none.
  virtual std::pair<double, double> riteCooldown(const HeadlessActor&, UniquePassiveCooldown) = 0;
  // Spell mirror on a paid spell hit: {taken, reflected}, and the events of
  // the reflected part; wither and drought on a basic hit that left the
  // victim alive.
  virtual std::pair<int64_t, int64_t> spellMirrorSplit(HeadlessDungeonState&, int64_t damage,
                                                       HeadlessActor& victim) = 0;
  virtual std::vector<SimEventPtr> reflectSpell(HeadlessDungeonState&, int64_t amount, const std::string& attackerId,
                                                std::string_view elementName, const std::string& victimId) = 0;
  virtual void applyWither(HeadlessDungeonState&, const HeadlessActor& attacker, const std::string& victimId) = 0;
  virtual void applyDrought(HeadlessDungeonState&, const HeadlessActor& attacker, const std::string& victimId) = 0;
  virtual void applyDroughtToMonster(HeadlessDungeonState&, const HeadlessActor& attacker, int64_t entityId) = 0;
  // A timed cut of a player's healing from the skill tree, told as its drought.
  virtual void cutPlayerRegen(HeadlessDungeonState&, const std::string& victimId, double percent, double seconds) = 0;
  // A magic shield drained empty by a burn breaks (and may rebound).
  virtual void breakDrainedShield(HeadlessDungeonState&, HeadlessActor& victim) = 0;
};

// What the build rules ask of the forge and of the unique class tables.
// Every member may be empty: empty answers are neutral (the shipped tables,
// no wings, no rite, the high forge supports nothing), so the build works
// before those rule sets exist. The world's rule sets (or a test) fill it.
struct BuildForgePort {
  // Test seams: empty reads the shipped tables.
  std::function<AbilityRef(int64_t classId)> weaponAbility;     // unique weapon table
  std::function<AbilityRef(int64_t classId)> accessoryAbility;  // unique ring and necklace table
  std::function<AbilityRef(int64_t passiveId)> passiveAbility;  // forge rite by recipe id
  std::function<bool(const HeadlessInventoryEntry&)> highForgeSupports;
  // The world's rites. None: no wings, no Colossus, no block, ward, oath,
  // vengeance, scaling or mana burn, so every hit stays as it is.
  ForgeRites* rites = nullptr;

  // The world's ability records of ring attributes, by attribute and
  // hundredths, built once each (what `ringAttributeAbility` hands out).
  std::map<std::pair<int64_t, int64_t>, AbilityRef> ringAbilityRecords;

  // The port of the world whose call runs on this thread (see `PortsInForce`).
  static BuildForgePort& current() { return PortsInForce<BuildForgePort>::current(); }
  using Scope = PortsInForce<BuildForgePort>::Scope;
};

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
