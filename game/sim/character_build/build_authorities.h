#pragma once
// The player requests that change a build on the world model: learning
// skill points, trainer and tome resets, the administrator's reset, rebirth
// and the administrator's rebirth setter. Refusals are `SkillTreeEvent`s whose
// notice is the sentence the player sees, with the unchanged state.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ports_in_force.h"
#include "sim/progression/experience_rules.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intents.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;
struct SkillTreeEvent;
using SimEvents = std::vector<SimEventPtr>;

// What the build asks of the quest rules. One implementation per world,
// beside its step rules.
class BuildQuests {
 public:
  virtual ~BuildQuests() = default;
  // Whether the quest master behind an NPC lets the actor reset its skills:
  // none (allowed) or a code: "unknown_quest_master", "not_offered",
  // "not_at_quest_master", "rank_required".
  virtual std::optional<std::string> respecRejection(const HeadlessDungeonState&, const HeadlessActor&,
                                                     const std::string& npcId) const = 0;
  // The main giver of a quest giver's land arc.
  virtual std::string mainGiverOf(const std::string& giverNpcId) const = 0;
  // Whether an actor is in a live arena match.
  virtual bool inArenaMatch(const HeadlessDungeonState&, const std::string& actorId) const = 0;
};

// The quest rules of the world whose call runs on this thread. None: no
// quest master is known (every NPC answers "unknown_quest_master"), every
// giver stands for itself and nobody is in an arena match.
struct BuildQuestPort {
  const BuildQuests* quests = nullptr;
  // The port of the world whose call runs on this thread (see `PortsInForce`).
  static BuildQuestPort& current() { return PortsInForce<BuildQuestPort>::current(); }
  using Scope = PortsInForce<BuildQuestPort>::Scope;
  // The sentence of a quest-master refusal code.
  static std::string rejectMessage(const std::string& code, const std::string& name = "");
};

struct SkillTreeAuthority {
  static constexpr int64_t kTomeOfUnlearningId = 11460;

  static SimEvents allocate(const AllocateSkillPointIntent& intent, HeadlessDungeonState& world);
  static SimEvents reset(const ResetSkillTreeIntent& intent, HeadlessDungeonState& world);
  static std::optional<std::string> resetRefusal(const HeadlessDungeonState& world, const HeadlessActor& actor,
                                                 const std::string& npcId);
  static SimEvents useTome(const UseUnlearningTomeIntent& intent, HeadlessDungeonState& world);
  static std::optional<std::string> tomeRefusal(const HeadlessDungeonState& world, const HeadlessActor& actor);
  static SimEvents adminReset(HeadlessActor& actor, HeadlessDungeonState& world, const std::string& requestId);
  static std::optional<std::string> pendingAdminReset(const boost::json::object& sheet,
                                                      const std::optional<std::string>& applied);
  static SimEventPtr syncEvent(const HeadlessActor& actor);
  // Every spent point back; `goldAfter` travels with a paid reset.
  static SimEvents refundAll(HeadlessActor& actor, HeadlessDungeonState& world,
                             std::optional<int64_t> goldAfter = std::nullopt);
  static SimEventPtr refused(const HeadlessActor& actor, const std::string& message);
  static int64_t tomeRow(const HeadlessActor& actor);

 private:
  static SimEvents allocatePath(const AllocateSkillPointIntent& intent, HeadlessActor& actor,
                                HeadlessDungeonState& world);
};

struct ReincarnationAuthority {
  static std::optional<ReincarnationBlock> blockFor(const HeadlessDungeonState& world, const HeadlessActor& actor);
  static SimEvents reincarnate(const ReincarnateIntent& intent, HeadlessDungeonState& world);
  static SimEvents adminSetRebirths(HeadlessDungeonState& world, HeadlessActor& actor,
                                    const boost::json::value* requested);
};

// The experience a base grant becomes for an actor, by the world's
// multipliers and rates (a host's economy in place of the world's); none at 0.
std::optional<int64_t> grantedExperienceIn(const HeadlessDungeonState& world, const std::string& actorId,
                                           int64_t baseExperience);

}  // namespace vorthune
