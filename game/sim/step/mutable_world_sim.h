#pragma once
// The world step: the one place where an intent becomes events and where the
// world advances by one fixed step. It keeps no world data of its own; it
// calls the rule families with the world it was built over.
//
// `submitIntent` and `_tick` append to one queue of pending events; the
// owner drains it with `_takeEvents`, as a rule right after each call. The
// same intent yields the same events in solo play and on a shard.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "core/world_sim_log.h"  // PlayerSimulationFault
#include "sim/protocol/event.h"
#include "sim/protocol/intent.h"
#include "sim/step/world_step_families.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
class CombatAuthorityPortsBase;
struct EntityKilledEvent;

class MutableWorldSim {
 public:
  // The consume-soul spell: casting it keeps a running channel.
  static constexpr int64_t kConsumeSoulSpellId = 9060;
  // Path node expansions shared by bots, hunters and monsters in one step.
  static constexpr int64_t kPathBudgetPerStep = 384;
  // A published walk speed is republished when it moves by more than this.
  static constexpr double kWalkSpeedEpsilon = 0.0001;

  // The world and ports outlive the step. Binds the world's party-member
  // hook to the social family, so world rules see the same parties.
  MutableWorldSim(HeadlessDungeonState& world, CombatAuthorityPortsBase& combat, WorldStepFamilies families = {});
  MutableWorldSim(const MutableWorldSim&) = delete;
  MutableWorldSim& operator=(const MutableWorldSim&) = delete;

  // One intent; its events are queued. Unknown kinds are ignored.
  void submitIntent(const SimIntentPtr& intent);
  void submitIntent(const SimIntent& intent);
  // One world step of `dt` seconds (owners pass 0.05); events are queued.
  void _tick(double dt);
  // Everything produced since the last drain (empty when nothing was), with
  // travel events given the actor's vitals and walk speeds published.
  SimEvents _takeEvents();
  // The failures of one player's deferred work in the steps since the last
  // take (a queued impact that threw): the world ran on without them, the
  // owner reports each against that player.
  std::vector<PlayerSimulationFault> takeFaults();
  // A leaving client: its summon offers dropped, its party left. The events
  // are returned, not queued.
  SimEvents detachActorFromParty(const std::string& actorId);
  // A party kept over a restart, formed again by who of it is back; the
  // events are returned, not queued.
  SimEvents rejoinKeptParty(const Party& kept);
  std::vector<Party> liveParties() const;

  HeadlessDungeonState& world() { return _world; }
  CombatAuthorityPortsBase& combatPorts() { return _combat; }
  // The world's rule sets for a call its owner makes into the world outside
  // the step (a join, a restore); none when the world has none of its own.
  WorldRuleSets* ruleSets() const { return _families.rules; }
  // The walk speed last published for an actor (none before its first drain).
  std::optional<double> publishedWalkSpeed(const std::string& actorId) const;

 private:
  void dispatch(const SimIntent& intent);
  // The dispatch by family: true when the family answered the intent's kind.
  bool dispatchStoryAndSocial(const SimIntent& intent);
  bool dispatchTravel(const SimIntent& intent);
  bool dispatchBuildShopsAndBag(const SimIntent& intent);
  bool dispatchForgeAndDrops(const SimIntent& intent);
  bool dispatchCombatAndPresence(const SimIntent& intent);
  void queue(SimEvents events);
  void queueOne(SimEventPtr event);
  void queueWithKills(SimEvents events);
  void processKill(const EntityKilledEvent& kill);
  void applyGrantedExperience(const SimEvents& economyEvents);
  int64_t grantExperienceFor(const std::string& actorId, int64_t baseExperience);
  void rebuildCombatState(const std::string& actorId);
  void queueCraftsNoted(const SimEvents& events);
  void applySettingsHotbar(const SetHotbarIntent& intent);
  void applySettingsLootFilter(const SetLootFilterIntent& intent);
  void applySettingsPvp(const SetPvpEnabledIntent& intent);
  void applyRequestCombatState(const RequestCombatStateIntent& intent);
  void applyCombatSheet(const CombatSheetIntent& intent);
  void publishWalkSpeeds(const std::vector<HeadlessActor*>& changed, bool everyone);
  void markNamedActors(size_t fromEvent);
  void gatherWatchedMonsters();

  HeadlessDungeonState& _world;
  CombatAuthorityPortsBase& _combat;
  WorldStepFamilies _families;
  SimEvents _pending;
  std::vector<PlayerSimulationFault> _faults;
  // Keyed by actor id, looked up only for the actors the world marked as
  // changed since the last drain.
  InsertionOrderedMap<std::string, double> _publishedWalkSpeeds;
  // Reused every step so a busy floor does not allocate its lists anew.
  std::vector<int64_t> _watched;
  std::vector<int64_t> _watchedFloors;
  std::vector<std::string> _leftScratch;
};

}  // namespace vorthune
