#pragma once
// What the build, attack and world rules ask of the forge: its world's rites
// (`ForgeRites`) and its memo of ring records. The port of the
// world whose call runs on this thread is in force (`PortsInForce`), so the
// rules below the forge ask it without a world in hand.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/ports_in_force.h"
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

// What the build rules ask of the forge. Every member may be empty: empty
// answers are neutral (no wings, no rite), so the build works before those
// rule sets exist. The world's rule sets (or a test) fill it.
struct BuildForgePort {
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

}  // namespace vorthune
