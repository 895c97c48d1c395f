/*
 * Turns social events from the simulation into the local party, activity-summon and
 * friend-teleport states, and turns the player's choices into intents. Events enter through
 * `applyPartySocialEvent`, which picks the state by event kind; the state stores the change,
 * notifies its listeners and may hand back a line of text for the bridge. Outgoing operations
 * stamp an intent with the local actor id and send it. They never edit the member list themselves,
 * which changes only through `applyUpdated` or a reset. Prompts, by contrast, are cleared locally
 * as soon as they are answered.
 */
#include "components/ui/party/party_states.h"

#include <algorithm>

#include "components/game/spells/friend_heal_pin.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/guild/guild_state.h"
#include "sim/protocol/intent_social.h"

namespace vorthune {

namespace {

// Strips whitespace at both ends: "  Ana " has its first kept character at 2 and its last at 4, so
// three characters are kept. An all-blank string returns early, because `substr` throws when
// started at `npos`.
std::string partyTrim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n\f\v");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n\f\v") - b + 1);
}

// Creates an intent already stamped with the local actor id, so each sender fills in just the
// fields of its own request.
template <class I>
std::shared_ptr<I> socialIntent() {
  auto i = std::make_shared<I>();
  i->actorId = socialIntentPorts().actorId();
  return i;
}

}  // namespace

// ---------------------------------------------------------------- party

std::optional<std::string> PartyState::applyUpdated(const PartyUpdatedEvent& e) {
  const std::string me = socialIntentPorts().actorId();
  std::optional<std::string> text;
  // Membership is judged by the list itself; the event's reason only chooses the wording.
  const bool listsMe = std::any_of(e.members.begin(), e.members.end(),
                                   [&](const PartyMemberView& m) { return m.actorId == me; });
  if (listsMe) {
    // Being on a member list settles any open invite, so its prompt goes too.
    pendingInvite.reset();
    partyId = e.partyId;
    leaderActorId = e.leaderActorId;
    members = e.members;
    // Other reasons still refresh the party but return no text.
    if (e.reason == "joined") text = "Party formed.";
  } else if (partyId && !partyId->empty() && *partyId == e.partyId) {
    // Reached only when the update names the party held here and no longer lists the player. An
    // update about some other party leaves these fields untouched.
    partyId.reset();
    leaderActorId.reset();
    members.clear();
    // Any reason other than these two reads as the player having left.
    text = e.reason == "kicked"      ? "You were removed from the party."
           : e.reason == "disbanded" ? "The party disbanded."
                                     : "You left the party.";
  }
  // Collected after the branches above, so the heal pin is checked against the new member list,
  // which is empty once the player is out.
  std::vector<std::string> ids;
  ids.reserve(members.size());
  for (const PartyMemberView& m : members) ids.push_back(m.actorId);
  friendHealPin().retainMembers(ids);
  notifyListeners();
  return text;
}

// Matches the simulation's reason codes exactly; a code not listed here falls through to the
// general sentence, so a new code still gives the player an answer.
std::string PartyState::rejectMessage(const std::string& reason) {
  if (reason == "unknown_player") return "Player not found.";
  if (reason == "cannot_invite_self") return "You cannot invite yourself.";
  if (reason == "already_in_party") return "That player is already in a party.";
  if (reason == "party_full") return "The party is full.";
  if (reason == "no_invite") return "No party invite pending.";
  if (reason == "invite_expired") return "That party invite expired.";
  if (reason == "not_in_party") return "You are not in a party.";
  if (reason == "not_leader") return "Only the party leader can do that.";
  return "Party request failed.";
}

// A newer invite replaces the older one. Unlike the two request states below, no timer runs here:
// the invite stays until it is answered, a party listing the player arrives, or the state is
// reset.
void PartyState::setPendingInvite(const std::string& fromName) {
  pendingInvite = PendingPartyInvite{fromName};
  notifyListeners();
}

// Either a name or a target id is enough, so the call gives up only when both are blank.
void PartyState::invite(const std::string& name, const std::string& targetActorId) {
  const std::string trimmed = partyTrim(name);
  if (partyTrim(targetActorId).empty() && trimmed.empty()) return;
  auto i = socialIntent<InvitePartyIntent>();
  // The id is set only when one was given, while the name is always sent, even if empty.
  if (!targetActorId.empty()) i->targetActorId = targetActorId;
  i->targetName = trimmed;
  socialIntentPorts().send(i);
}

void PartyState::inviteByName(const std::string& name) {
  const std::string trimmed = partyTrim(name);
  if (!trimmed.empty()) invite(trimmed);
}

// Leadership is not checked here; a "not_leader" refusal comes back as an event and is worded by
// `rejectMessage`.
void PartyState::kickByName(const std::string& name) {
  const std::string trimmed = partyTrim(name);
  if (trimmed.empty()) return;
  auto i = socialIntent<KickPartyMemberIntent>();
  i->targetName = trimmed;
  socialIntentPorts().send(i);
}

// The member list stays as it is until the simulation's update arrives.
void PartyState::leave() { socialIntentPorts().send(socialIntent<LeavePartyIntent>()); }

// Clears the prompt before sending, so it cannot be answered twice from the screen. The party
// itself is filled in later by `applyUpdated`; a rejection yields text but does not bring the
// prompt back.
void PartyState::acceptInvite() {
  pendingInvite.reset();
  notifyListeners();
  socialIntentPorts().send(socialIntent<AcceptPartyInviteIntent>());
}

void PartyState::declineInvite() {
  pendingInvite.reset();
  notifyListeners();
  socialIntentPorts().send(socialIntent<DeclinePartyInviteIntent>());
}

// Sends only for an id on the current member list, so a stale button for someone who has since
// left does nothing.
void PartyState::teleportTo(const std::string& memberActorId) {
  if (memberActorId.empty() || !contains(memberActorId)) return;
  auto i = socialIntent<TeleportToPartyMemberIntent>();
  i->memberActorId = memberActorId;
  socialIntentPorts().send(i);
}

bool PartyState::contains(const std::string& actorId) const {
  return std::any_of(members.begin(), members.end(), [&](const PartyMemberView& m) { return m.actorId == actorId; });
}

// Drops the heal pin outright, where `applyUpdated` passes on the ids of the remaining members.
void PartyState::reset() {
  partyId.reset();
  leaderActorId.reset();
  members.clear();
  pendingInvite.reset();
  friendHealPin().unpin();
  notifyListeners();
}

// The slot is static but the state it yields belongs to the running world, so fetch it through
// this call instead of keeping the reference across worlds.
PartyState& partyState() {
  static const WorldStateSlot<PartyState> slot;
  return slot.get();
}

// ---------------------------------------------------------------- activity summon

std::optional<std::string> ActivitySummonState::applyOffered(const ActivitySummonOfferedEvent& e) {
  if (!socialIntentPorts().isLocal(e.toActorId)) return std::nullopt;
  // The instance id is the key: if an offer for another instance replaces this one, a timer
  // started for the first cannot clear the second.
  _pending.set(PendingActivitySummon{e.fromName, e.activityTitle, e.instanceId}, e.expiresInSeconds,
               [](const PendingActivitySummon& p) { return p.instanceId; }, *this);
  notifyListeners();
  return e.fromName + " invites you to " + e.activityTitle + ".";
}

std::string ActivitySummonState::rejectMessage(const std::string& reason) {
  if (reason == "no_summon") return "No activity invite pending.";
  if (reason == "summon_expired") return "That activity invite expired.";
  if (reason == "not_in_party") return "You are no longer in that party.";
  if (reason == "activity_closed") return "That activity has already ended.";
  if (reason == "already_inside") return "You are already inside.";
  if (reason == "busy") return "Leave your current dungeon or arena first.";
  if (reason == "level_required") return "Your level is too low for that activity.";
  if (reason == "in_combat") return "You cannot teleport while in combat.";
  if (reason == "instance_full") return "That activity is full.";
  return "Could not join the activity.";
}

// `take` empties the request and stops its timer in one step. A second click, or one after expiry,
// finds nothing and sends no intent.
void ActivitySummonState::answer(bool yes) {
  if (!_pending.take()) return;
  notifyListeners();
  auto i = socialIntent<RespondActivitySummonIntent>();
  i->accept = yes;
  socialIntentPorts().send(i);
}

// Drops the offer without sending an answer.
void ActivitySummonState::reset() {
  _pending.take();
  notifyListeners();
}

ActivitySummonState& activitySummonState() {
  static const WorldStateSlot<ActivitySummonState> slot;
  return slot.get();
}

// ---------------------------------------------------------------- friend teleport

std::optional<std::string> FriendTeleportState::applyRequested(const FriendTeleportRequestedEvent& e) {
  if (!socialIntentPorts().isLocal(e.toActorId)) return std::nullopt;
  // Keyed by the requester's actor id, so a timer started for one friend's request leaves another
  // friend's alone.
  _pending.set(PendingFriendTeleport{e.fromActorId, e.fromName}, e.expiresInSeconds,
               [](const PendingFriendTeleport& p) { return p.requesterActorId; }, *this);
  notifyListeners();
  return e.fromName + " wants to teleport to you.";
}

void FriendTeleportState::answer(bool yes) {
  // The request is moved out and kept, since the reply must name the requester after the slot has
  // been emptied.
  const std::optional<PendingFriendTeleport> pending = _pending.take();
  if (!pending) return;
  notifyListeners();
  auto i = socialIntent<RespondFriendTeleportIntent>();
  i->requesterActorId = pending->requesterActorId;
  i->accept = yes;
  socialIntentPorts().send(i);
}

void FriendTeleportState::requestTeleportTo(const std::string& friendId, const std::string& friendName) {
  auto i = socialIntent<TeleportToFriendIntent>();
  i->friendId = friendId;
  i->friendName = friendName;
  socialIntentPorts().send(i);
}

void FriendTeleportState::reset() {
  _pending.take();
  notifyListeners();
}

FriendTeleportState& friendTeleportState() {
  static const WorldStateSlot<FriendTeleportState> slot;
  return slot.get();
}

// ---------------------------------------------------------------- routing

std::optional<std::string> applyPartySocialEvent(const SimEvent& ev) {
  const SocialIntentPorts& ports = socialIntentPorts();
  // The casts below rely on each kind constant belonging to exactly the event type named beside
  // it; a new case must keep that pairing.
  switch (ev.kind()) {
    case PartyUpdatedEvent::kKind:
      // No `isLocal` test here: `applyUpdated` decides from the member list and the party id
      // whether the update concerns the player.
      return partyState().applyUpdated(static_cast<const PartyUpdatedEvent&>(ev));
    case PartyActionRejectedEvent::kKind: {
      const auto& e = static_cast<const PartyActionRejectedEvent&>(ev);
      if (!ports.isLocal(e.actorId)) return std::nullopt;
      return PartyState::rejectMessage(e.reason);
    }
    case PartyInviteReceivedEvent::kKind: {
      const auto& e = static_cast<const PartyInviteReceivedEvent&>(ev);
      // An invite returns no text; it shows through `pendingInvite` and the listeners'
      // notification.
      if (ports.isLocal(e.toActorId)) partyState().setPendingInvite(e.fromName);
      return std::nullopt;
    }
    case ActivitySummonOfferedEvent::kKind:
      return activitySummonState().applyOffered(static_cast<const ActivitySummonOfferedEvent&>(ev));
    case ActivitySummonRejectedEvent::kKind: {
      const auto& e = static_cast<const ActivitySummonRejectedEvent&>(ev);
      if (!ports.isLocal(e.actorId)) return std::nullopt;
      return ActivitySummonState::rejectMessage(e.reason);
    }
    case FriendTeleportRequestedEvent::kKind:
      return friendTeleportState().applyRequested(static_cast<const FriendTeleportRequestedEvent&>(ev));
    default:
      return std::nullopt;
  }
}

// Each of the three states defined here notifies its listeners on reset even if it was already
// empty.
void resetPartySocialStates() {
  partyState().reset();
  activitySummonState().reset();
  friendTeleportState().reset();
  guildState().reset();
}

}  // namespace vorthune
