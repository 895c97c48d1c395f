#pragma once
// The spell rules' timed work in one world step: first the pending spell
// impacts, later (inside the buff tick) the cooldowns and the effects over
// time on every actor and monster.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/world_sim_log.h"  // PlayerSimulationFault
#include "sim/combat/combat_ports.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;

struct SpellImpactTick {
  using Present = std::function<bool(const std::string& actorId)>;
  // Resolves every impact of the state's queue that falls due in this step.
  // A failing impact is dropped and reported in `faults` for it alone; the
  // others of the step still resolve. `present` defaults to "the actor is
  // in the state".
  static SimEvents tick(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, double dt,
                        std::vector<PlayerSimulationFault>* faults = nullptr, const Present& present = {});
};

struct DotAuthority {
  // Crowd-control timers, bleeding, burning, the blood aura and the channels
  // of every actor; the timers, bleeding and burning of every monster; the
  // monster spells' effects on players; the unique proc states; the thorns,
  // then the burning ground zones; last the final traps.
  static SimEvents tickAll(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, double dt);

  // Channels: Life Drain and Consume Soul, one step of the caster's channel.
  static SimEvents _tickLifeDrain(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, HeadlessActor& caster,
                                  double dt);
  static SimEvents _tickConsumeSoul(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports,
                                    HeadlessActor& caster, double dt);
  static double _channelMaxSeconds();
  // Same floor and a clear hostile line from the caster's tile.
  static bool _casterLineClear(CombatAuthorityPortsBase& ports, const HeadlessActor& caster, int64_t floorId,
                               double worldX, double worldY);
  // Blood Aura: pulses on the enemies around the caster, a quarter back as hp.
  static SimEvents _tickBloodAura(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, HeadlessActor& caster,
                                  double dt);
  // Ages the unique weapon, accessory and rite proc states; drops what has
  // expired or whose owner is gone. Only momentum resets report.
  static SimEvents _tickUniqueWeaponProcs(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, double dt);
  // Force of Nature's thorns: at most one pulse a step over every thorns tile.
  static SimEvents _tickThornsOverlays(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports, double dt);

  // The timed states a dead player leaves behind, cleared before it respawns.
  // Stun, slows, weaken, the soul consume channel, the magic shield and the
  // stun protection stay.
  static void clearActorCorpseStatus(HeadlessActor& actor, HeadlessDungeonState& state);

  // Bleeds stack their damage and restart their time and tick count.
  static void startBleedingActor(HeadlessDungeonState& state, const std::string& actorId, int64_t hitDamage,
                                 const std::string& sourceActorId, double seconds);
  static void startBleedingMonster(HeadlessDungeonState& state, int64_t entityId, int64_t hitDamage,
                                   const std::string& sourceActorId, double seconds);
  // Half the hit, rounded, at least 1; 0 for a hit below 1.
  static int64_t spellBleedTotalForHit(int64_t hitDamage);
  // A unique weapon's bleed: adds the damage, restarts its five ticks; false
  // for a dead or missing target or a damage below 1.
  static bool startUniqueWeaponBleedingActor(HeadlessDungeonState& state, const std::string& actorId, int64_t damage,
                                             const std::string& sourceActorId);
  static bool startUniqueWeaponBleedingMonster(HeadlessDungeonState& state, int64_t entityId, int64_t damage,
                                               const std::string& sourceActorId);
  // One step of a unique bleed: a tick a second, five in all.
  static void _tickUniqueBleedingActor(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports,
                                       HeadlessActor& actor, double dt, SimEvents& out);
  static void _tickUniqueBleedingMonster(HeadlessDungeonState& state, CombatAuthorityPortsBase& ports,
                                         HeadlessMonsterSnapshot& monster, double dt, SimEvents& out);

  // A player source's tick on a player: the PvP cut at the source's level.
  static int64_t _pvpDamageForActorSource(int64_t amount, const std::optional<std::string>& sourceId,
                                          const std::string& victimId, const HeadlessDungeonState& state);
  // A departed source hurts no player; its ticks still count.
  static bool _hostileActorTickAllowed(const HeadlessDungeonState& state, const std::string& sourceId,
                                       const std::string& victimId);
  static double _tickIntervalSeconds(int64_t spellId);
  // The damage event of one tick on a player, filled from the hit.
  static SimEventPtr actorTickEvent(const std::string& victimId, const ActorHitApply& hit,
                                    const std::optional<std::string>& source, const char* element, const char* status,
                                    double statusSeconds, std::optional<int64_t> spellId);
  // Damage, snapshot, and the kill when the monster died.
  static void monsterTickReport(SimEvents& out, const HeadlessMonsterSnapshot& monster, int64_t dealt,
                                const char* element, const char* status, double statusSeconds,
                                std::optional<int64_t> spellId, const std::optional<std::string>& source);
};

}  // namespace vorthune
