/*
 * Routes party, summon and inspection intents and the chat to their rules, and ties the activity
 * summons to the parties. Parties and summons keep state between calls in two members, while chat
 * and inspection work on the world passed in. The summons get their party members from here, as a
 * list or as a lookup, so `_parties` stays the one source of membership.
 */
#include "sim/step/social_step_rules.h"

#include "sim/social/chat_authority.h"
#include "sim/social/player_inspect_authority.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

SimEvents StepSocialRulesFromSocial::apply(const SimIntent& intent, HeadlessDungeonState& world) {
  switch (intent.kind()) {
    case SimIntentKind::inviteParty: return _parties.applyInvite(static_cast<const InvitePartyIntent&>(intent), world);
    case SimIntentKind::acceptPartyInvite:
      return _parties.applyAccept(static_cast<const AcceptPartyInviteIntent&>(intent), world);
    case SimIntentKind::declinePartyInvite:
      return _parties.applyDecline(static_cast<const DeclinePartyInviteIntent&>(intent), world);
    case SimIntentKind::kickPartyMember:
      return _parties.applyKick(static_cast<const KickPartyMemberIntent&>(intent), world);
    case SimIntentKind::leaveParty: return _parties.applyLeave(static_cast<const LeavePartyIntent&>(intent), world);
    case SimIntentKind::requestPartyState:
      return _parties.applyRequestState(static_cast<const RequestPartyStateIntent&>(intent), world);
    case SimIntentKind::respondActivitySummon:
      // The members are looked up when the summons rule asks, for the id it names, and not fixed
      // beforehand. The lambda holds `this`, so it must not be kept longer than this object lives.
      return _summons.applyRespond(static_cast<const RespondActivitySummonIntent&>(intent), world,
                                   [this](const std::string& id) { return _parties.memberIdsFor(id); });
    case SimIntentKind::inspectPlayer:
      return {PlayerInspectAuthority::apply(static_cast<const InspectPlayerIntent&>(intent), world)};
    default: return {};
  }
}

SimEvents StepSocialRulesFromSocial::chat(const ChatIntent& intent, HeadlessDungeonState& world) {
  return ChatAuthority::apply(intent, world);
}

std::vector<std::string> StepSocialRulesFromSocial::partyMembersOf(const std::string& actorId) {
  return _parties.memberIdsFor(actorId);
}

std::map<std::string, int64_t> StepSocialRulesFromSocial::applyExperienceShares(HeadlessDungeonState& world,
                                                                                std::map<std::string, int64_t> shares,
                                                                                const std::string& killerId) {
  // The map came in by value, so what the party rule changes in it reaches the caller only through
  // the returned map.
  _parties.applyExperienceShares(killerId, shares, world);
  return shares;
}

SimEvents StepSocialRulesFromSocial::offerAfterOpen(const OpenInstanceIntent& intent, const SimEvents& opened,
                                                    HeadlessDungeonState& world) {
  return _summons.offerAfterOpen(intent, opened, _parties.memberIdsFor(intent.actorId), world);
}

SimEvents StepSocialRulesFromSocial::offerAfterTravel(const std::string& actorId, const SimEvents& travelled,
                                                      HeadlessDungeonState& world) {
  // Ordinary travel ends here without a party lookup; only an actor whose summons still awaits
  // entry goes on to the offer.
  if (!_summons.awaitsEntry(actorId)) return {};
  return _summons.offerAfterTravel(actorId, travelled, _parties.memberIdsFor(actorId), world);
}

SimEvents StepSocialRulesFromSocial::detachActor(const std::string& actorId, HeadlessDungeonState& world) {
  // The summons first: a detached host's offers must not outlive its party.
  _summons.detachActor(actorId);
  // The returned events are those of the party's side alone.
  return _parties.detachActor(actorId, world);
}

}  // namespace vorthune
