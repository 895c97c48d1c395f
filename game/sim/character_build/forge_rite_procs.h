#pragma once
// The forged rites that act inside a fight and remember something between
// hits: Block counts, the Bulwark and Mana Rebound cooldowns of an account,
// the withers, mirrors and stored vengeance of PvP, the healing cuts of
// Drought, the tempering stacks and the wards. One `ForgeRiteProcs` belongs
// to one world and answers that world's forge port; every change a player
// should see is reported as a rite stack status on the world's proc events.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "imports/monster_services.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/worn_abilities_cache.h"
#include "sim/forge/rite_stack_tracker.h"
#include "sim/progression/unique_weapon_ability.h"
#include "sim/protocol/event.h"
#include "sim/world/headless_rule_ports.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;
class CombatAuthorityPortsBase;
struct BuildForgePort;
struct HeadlessRulePorts;

struct RiteStacks {
  // Queues one status on the world's proc events.
  static void notify(HeadlessDungeonState& world, const std::string& actorId, RiteStack rite, int64_t stacks = 0,
                     int64_t maxStacks = 0, double value = 0, double remainingSeconds = 0);
};

// The healing that arrives through a cut of `percent`.
int64_t riteCutAmountFor(int64_t amount, double percent);

// A timed cut per target: one for players, one for monsters.
template <class Key>
class RegenCutState {
 public:
  double percentFor(const Key& k) const {
    auto it = _cuts.find(k);
    return it == _cuts.end() ? 0 : it->second.first;
  }
  double remainingFor(const Key& k) const {
    auto it = _cuts.find(k);
    return it == _cuts.end() ? 0 : it->second.second;
  }
  void apply(const Key& k, double percent, double seconds) {
    if (percent > 0 && seconds > 0) _cuts[k] = {percent, seconds};
  }
  template <class Present>
  void tick(const Present& present, double dt) {
    if (!(dt > 0)) return;
    for (auto it = _cuts.begin(); it != _cuts.end();) {
      it->second.second -= dt;
      if (!(it->second.second > 0) || !present(it->first)) {
        it = _cuts.erase(it);
      } else {
        ++it;
      }
    }
  }
  bool empty() const { return _cuts.empty(); }

 private:
  std::map<Key, std::pair<double, double>> _cuts;  // percent, seconds left
};

class ForgeRiteProcs;

// The vitals of a world that plays by the worn uniques and, where it keeps
// them, by its forged rites (the Well, the wither and the drought). Without
// rites the uniques alone answer.
class WornVitals final : public VitalRules {
 public:
  explicit WornVitals(ForgeRiteProcs* rites = nullptr) : _rites(rites) {}
  int64_t scaleHealingReceived(const HeadlessActor& a, int64_t amount) override;
  int64_t scaleDamageReceived(const HeadlessActor& a, int64_t amount) override;
  int64_t manaRegenTick(const HeadlessActor& a, int64_t gain) override;
  int64_t cutMonsterHeal(int64_t entityId, int64_t amount) override;
  int64_t cutManaGain(const HeadlessActor& a, int64_t gain) override;
  LastStandValues lastStand(const HeadlessActor& a) override;
  CrowdControlModifiers crowdControl(const HeadlessActor& a) override;

 private:
  ForgeRiteProcs* _rites;
};

class ForgeRiteProcs {
 public:
  ForgeRiteProcs() = default;
  // The vitals point back at this object.
  ForgeRiteProcs(const ForgeRiteProcs&) = delete;
  ForgeRiteProcs& operator=(const ForgeRiteProcs&) = delete;

  // Puts this object's rites for `world` in the port and its vitals in the
  // world's rule ports; both must outlive the world's steps.
  void install(BuildForgePort& port, HeadlessDungeonState& world, CombatAuthorityPortsBase& ports);
  // The steal caps of a hit's restore: at most 5 % of max hp (after the
  // healing received) and of max mana (after the drought) per window.
  static int64_t capLifeGain(HeadlessDungeonState& world, const HeadlessActor& actor, int64_t raw);
  int64_t allowMana(HeadlessDungeonState& world, const HeadlessActor& actor, int64_t amount) const;
  // The attack rules' stack counters, shown as the rite of that name.
  static void notifyRiteStacks(HeadlessDungeonState& world, const std::string& actorId, std::string_view stack,
                               int64_t stacks, int64_t maxStacks, double remainingSeconds);
  // A regeneration tick's mana after the worn Well and the drought.
  int64_t manaRegenTick(const HeadlessActor& a, int64_t gain);

  bool blocksHit(HeadlessDungeonState& world, HeadlessActor& a);
  void raiseBulwark(HeadlessDungeonState& world, HeadlessActor& a);
  static int64_t manaReboundAmountFor(int64_t maxMana, double percent);
  void manaRebound(HeadlessDungeonState& world, HeadlessActor& a, CombatAuthorityPortsBase* ports);
  double restoreManaReboundCooldown(const HeadlessActor& a, double seconds);
  // {remaining, total} of a's Spell Mirror, Bulwark or Mana Rebound cooldown.
  std::pair<double, double> riteCooldown(const HeadlessActor& a, UniquePassiveCooldown passive);
  void breakDrainedMagicShield(HeadlessDungeonState& world, HeadlessActor& a, CombatAuthorityPortsBase* ports);
  bool bulwarkReady(const std::string& accountKey) const { return !positive(_bulwarkCooldowns, accountKey); }
  bool manaReboundReady(const std::string& accountKey) const {
    return !positive(_manaReboundCooldowns, accountKey);
  }

  // --- PvP rites.
  static bool otherPlayerNear(const HeadlessDungeonState& world, const HeadlessActor& a, const std::string& targetId);
  static int64_t applyDuelistsOath(const HeadlessDungeonState& world, const HeadlessActor& attacker, int64_t d,
                                   const std::string& targetId);
  int64_t burnMana(HeadlessDungeonState& world, const HeadlessActor& attacker, int64_t d, HeadlessActor& target,
                   CombatAuthorityPortsBase* ports);
  // {taken, reflected}.
  std::pair<int64_t, int64_t> spellMirrorSplit(HeadlessDungeonState& world, int64_t d, HeadlessActor& target);
  static std::vector<SimEventPtr> reflectSpell(HeadlessDungeonState& world, int64_t amount, const std::string& casterId,
                                               std::string_view element, const std::string& ownerId);
  void applyWither(HeadlessDungeonState& world, const HeadlessActor& attacker, const std::string& targetId);
  double witherPercent(const std::string& id) const { return _withers.percentFor(id); }
  double witherRemaining(const std::string& id) const { return _withers.remainingFor(id); }
  void storeVengeance(HeadlessDungeonState& world, HeadlessActor& a, int64_t damage);
  int64_t storedVengeance(const std::string& id) const;
  int64_t releaseVengeance(HeadlessDungeonState& world, const HeadlessActor& a);
  static int64_t vengeanceCap(const HeadlessActor& a);

  // --- Drought.
  void applyDrought(HeadlessDungeonState& world, const HeadlessActor& attacker, const std::string& targetId);
  void applyDroughtToMonster(const HeadlessActor& attacker, int64_t entityId);
  // The skill tree's cut of a player's healing, in the same store as the drought.
  void cutPlayerRegen(HeadlessDungeonState& world, const std::string& targetId, double percent, double seconds);
  int64_t cutAmount(const std::string& actorId, int64_t amount) const {
    return riteCutAmountFor(amount, _playerCuts.percentFor(actorId));
  }
  int64_t cutMonsterAmount(int64_t entityId, int64_t amount) const {
    return riteCutAmountFor(amount, _monsterCuts.percentFor(entityId));
  }
  double droughtPercent(const std::string& actorId) const { return _playerCuts.percentFor(actorId); }
  double monsterDroughtPercent(int64_t entityId) const { return _monsterCuts.percentFor(entityId); }

  // --- Tempering.
  static double temperingPercent(const std::vector<const UniqueWeaponAbility*>& abilities, int64_t stacks);
  void temperOnHitTaken(HeadlessDungeonState& world, HeadlessActor& a);
  void onSheetRebuilt(HeadlessDungeonState& world, HeadlessActor& a);

  // --- Scaling rites and the ward.
  static int64_t bonusFor(int64_t base, double percent, bool vsPlayer = false);
  static int64_t applyOutgoing(const HeadlessActor& a, bool basicHit, int64_t d, bool paidSpellHit, double areaScale,
                               bool vsPlayer);
  int64_t absorbWithWard(HeadlessDungeonState& world, HeadlessActor& a, int64_t d);

  // One step: cooldowns, cuts, withers, vengeance, wards and tempering.
  void tick(HeadlessDungeonState& world, double dt);

 private:
  struct Tempering {
    int64_t stacks = 0;
    double idleSeconds = 0;
    CreatureResistanceSheet baseResistances;
    double basePhysicalDefense = 0;
  };
  struct Ward {
    int64_t absorbed = 0;
    double idle = 0;
    double refill = 0;
  };
  static bool positive(const std::map<std::string, double>& m, const std::string& k) {
    auto it = m.find(k);
    return it != m.end() && it->second > 0;
  }
  // Raises the base resistances by `percent` (the stacks' tempering).
  static void applyTempering(HeadlessActor& a, const Tempering& t, double percent);
  void restoreTempering(HeadlessDungeonState& world, HeadlessActor& a);

  // Asked on every hit, never walked in an order that shows: hashed.
  std::unordered_map<std::string, int64_t> _blockCounts;
  std::map<std::string, double> _bulwarkCooldowns, _manaReboundCooldowns;  // by account key
  RegenCutState<std::string> _withers;
  std::map<std::string, double> _mirrorCooldowns;
  std::map<std::string, std::vector<std::pair<double, int64_t>>> _vengeance;  // age, amount
  RegenCutState<std::string> _playerCuts;
  RegenCutState<int64_t> _monsterCuts;
  // Touched on every hit taken; its expiries are restored in id order.
  std::unordered_map<std::string, Tempering> _tempering;
  std::unordered_map<std::string, Ward> _wards;
  WornAbilitiesCache _worn;
  // The world's vitals as these rites cut them (install puts them in force).
  WornVitals _vitals{this};
  std::unique_ptr<ForgeRites> _inForce;  // what `install` put in the port
};

}  // namespace vorthune
