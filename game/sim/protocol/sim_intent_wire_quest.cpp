// Wire form of the quest, story, NPC and activity intents.
#include "sim/protocol/sim_intent_wire_detail.h"

namespace vorthune {
// As the acting actor is not among these fields, a quest intent read from the wire always acts for
// the caller's actor.
BOOST_DESCRIBE_STRUCT(AcceptQuestIntent, (), (questId))
BOOST_DESCRIBE_STRUCT(TurnInQuestIntent, (), (questId))
BOOST_DESCRIBE_STRUCT(CancelQuestIntent, (), (questId))
BOOST_DESCRIBE_STRUCT(StoryChoiceIntent, (), (npcId, nodeId, choiceId, times))
BOOST_DESCRIBE_STRUCT(InteractNpcIntent, (), (npcId, requestId))
BOOST_DESCRIBE_STRUCT(QuestMasterUtilityIntent, (), (npcId, utilityKind))
BOOST_DESCRIBE_STRUCT(RequestNightReignStatusIntent, (), ())
BOOST_DESCRIBE_STRUCT(NightReignCancelIntent, (), ())
BOOST_DESCRIBE_STRUCT(NightReignEnlistIntent, (), (tierIndex))
BOOST_DESCRIBE_STRUCT(StartArenaMatchIntent, (), ())
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::intent_wire;

// A single time is implied: 1 is omitted, 5 is written, and so is 0.
template <>
inline constexpr auto kWireRules<StoryChoiceIntent> = std::array{
    FieldRule{.member = "times", .write = Write::notOne},
};
// An empty id is left out; a long one is cut at 128 units.
template <>
inline constexpr auto kWireRules<InteractNpcIntent> = std::array{
    FieldRule{.member = "requestId", .write = Write::nonEmpty, .bound = kRequestIdMax},
};
// The wire name is "kind", but a member so named would hide the kind() accessor that codec lookup
// uses.
template <>
inline constexpr auto kWireRules<QuestMasterUtilityIntent> = std::array{
    FieldRule{.member = "utilityKind", .key = "kind"},
};
}  // namespace vorthune::codec

namespace vorthune::intent_wire {

// For the three quest intents re-stamping returns the same pointer, so their actor stays the one
// set when they were made or read.
template <>
inline constexpr bool kKeepsActingActor<AcceptQuestIntent> = true;
template <>
inline constexpr bool kKeepsActingActor<TurnInQuestIntent> = true;
template <>
inline constexpr bool kKeepsActingActor<CancelQuestIntent> = true;

// Must follow the three specialisations above, since building the table instantiates withActor for
// those classes.
std::span<const IntentCodec> questIntentCodecs() {
  static constexpr auto kCodecs =
      codecsOf<AcceptQuestIntent, TurnInQuestIntent, CancelQuestIntent, StoryChoiceIntent, InteractNpcIntent,
               QuestMasterUtilityIntent, RequestNightReignStatusIntent, NightReignCancelIntent,
               NightReignEnlistIntent, StartArenaMatchIntent>();
  return kCodecs;
}

}  // namespace vorthune::intent_wire
