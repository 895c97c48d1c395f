/*
 * Applies party intents to the party tables and answers with events; the world is read but not
 * changed. Three maps hold the state: parties by id, party id by actor, and one open invite per
 * invited actor. The first two must change together, because partyFor goes from actor to id to
 * party. Accepted invites end in acceptFor; leaving, being kicked and departing end in
 * removeMember, which hands over the lead or disbands. A party is created by the first accepted
 * invite or by rejoinKept, not by sending an invite.
 */
#include "sim/social/party_authority.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/codec/wire_text.h"
#include "sim/protocol/event_social.h"
#include "sim/social/chat_authority.h"
#include "sim/social/chat_text.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// A tile is 16 world units wide, so world 95.9 is tile 5 and 96 is tile 6. Distances are compared
// in whole tiles, not in world units.
int64_t shareTile(double world) { return static_cast<int64_t>(std::trunc(world / 16.0)); }

// Keeps the order of the remaining ids, which the leader hand-over in removeMember relies on.
void removeId(std::vector<std::string>& ids, const std::string& id) {
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

}  // namespace

bool Party::contains(const std::string& actorId) const {
  return std::find(memberActorIds.begin(), memberActorIds.end(), actorId) != memberActorIds.end();
}

std::string partyDisplayName(const HeadlessDungeonState& world, const std::string& actorId) {
  const HeadlessActor* a = world.actorState(actorId);
  if (!a) return "Adventurer";
  std::string name(codec::trimWhiteSpace(a->name));
  return name.empty() ? "Adventurer" : name;
}

SimEvents PartyAuthority::reject(const std::string& actorId, const char* reason) const {
  PartyActionRejectedEvent e;
  e.actorId = actorId;
  e.reason = reason;
  return {makeEvent(std::move(e))};
}

SimEvents PartyAuthority::updated(const Party& party, const char* reason, const HeadlessDungeonState& world) const {
  PartyUpdatedEvent e;
  e.partyId = party.id;
  e.leaderActorId = party.leaderActorId;
  for (const std::string& id : party.memberActorIds) e.members.push_back({id, partyDisplayName(world, id)});
  e.reason = reason;
  return {makeEvent(std::move(e))};
}

const Party* PartyAuthority::partyFor(const std::string& actorId) const {
  auto it = _partyByActor.find(actorId);
  return it == _partyByActor.end() ? nullptr : _parties.find(it->second);
}

// The cast is sound because this method is not const, so the party it finds in _parties is not
// const either. It keeps the lookup in one place.
Party* PartyAuthority::mutablePartyFor(const std::string& actorId) { return const_cast<Party*>(partyFor(actorId)); }

std::vector<std::string> PartyAuthority::memberIdsFor(const std::string& actorId) const {
  if (const Party* p = partyFor(actorId)) return p->memberActorIds;
  return {actorId};
}

// The id is tried first. An id that is blank, unknown or the requester's own does not fail the
// lookup but falls through to the name; null means that neither led to an actor.
const HeadlessActor* PartyAuthority::resolveTarget(const std::string& requesterId,
                                                   const std::optional<std::string>& targetActorId,
                                                   const std::optional<std::string>& targetName,
                                                   const HeadlessDungeonState& world) const {
  // Copied into a string because the text that value_or yields lives only until the end of this
  // statement.
  const std::string id(codec::trimWhiteSpace(targetActorId.value_or("")));
  if (!id.empty() && id != requesterId) {
    if (const HeadlessActor* a = world.actorState(id)) return a;
  }
  const std::string name(codec::trimWhiteSpace(targetName.value_or("")));
  if (name.empty()) return nullptr;
  return ChatAuthority::resolveActorByName(requesterId, name, world);
}

// Called once resolveTarget has found nobody, to choose the reason for the refusal. The name is
// compared without regard to ASCII case.
bool PartyAuthority::namesInviter(const InvitePartyIntent& intent, const HeadlessDungeonState& world) {
  const HeadlessActor* inviter = world.actorState(intent.actorId);
  if (!inviter) return false;
  if (codec::trimWhiteSpace(intent.targetActorId.value_or("")) == intent.actorId) return true;
  const std::string name(codec::trimWhiteSpace(intent.targetName.value_or("")));
  return !name.empty() && chat_text::lowerAscii(name) == chat_text::lowerAscii(inviter->name);
}

// Invites are keyed by the invited actor, so an inviter's offers can only be found by walking them
// all; one inviter may have several open.
void PartyAuthority::dropInvitesFrom(const std::string& inviterId) {
  for (const std::string& target : _invites.keys()) {
    if (_invites.find(target)->inviterId == inviterId) _invites.erase(target);
  }
}

// The order of the ids matters: the question is put to the target's friend list, about the
// inviter. A test that was set decides alone. Otherwise the inviter needs an account id, and every
// status but notFriends counts as a friend.
bool PartyAuthority::areFriends(const std::string& targetId, const std::string& inviterId,
                                const HeadlessDungeonState& world) const {
  if (_areFriends) return _areFriends(targetId, inviterId);
  // The server's friend lists, through the world's presence port.
  const HeadlessActor* inviter = world.actorState(inviterId);
  if (!world.friendPresenceFor || !inviter || !inviter->accountId || inviter->accountId->empty()) return false;
  return world.friendPresenceFor(targetId, *inviter->accountId).status != FriendPresence::Status::notFriends;
}

// An inviter who is not in the world gets no event at all, not even a refusal. Any member may
// invite, not just the leader, and someone in no party may too, as the party is formed on
// acceptance.
SimEvents PartyAuthority::applyInvite(const InvitePartyIntent& intent, const HeadlessDungeonState& world) {
  const std::string& inviter = intent.actorId;
  if (!world.actorState(inviter)) return {};
  const HeadlessActor* target = resolveTarget(inviter, intent.targetActorId, intent.targetName, world);
  if (!target) return reject(inviter, namesInviter(intent, world) ? "cannot_invite_self" : "unknown_player");
  if (partyFor(target->id)) return reject(inviter, "already_in_party");
  if (const Party* own = partyFor(inviter); own && own->memberActorIds.size() >= kMaxMembers) {
    return reject(inviter, "party_full");
  }
  _invites.erase(target->id);  // a newer invite replaces the older one
  _invites.set(target->id, Invite{inviter, target->id});
  // Auto-accept joins only a friend's party.
  if (world.autoAcceptsPartyInvites(target->id) && areFriends(target->id, inviter, world)) {
    // acceptFor takes the invite out of the map, so it has to be stored before this call even when
    // it is accepted at once.
    return acceptFor(target->id, world);
  }
  PartyInviteReceivedEvent e;
  e.fromActorId = inviter;
  e.fromName = partyDisplayName(world, inviter);
  e.toActorId = target->id;
  e.toName = partyDisplayName(world, target->id);
  return {makeEvent(std::move(e))};
}

SimEvents PartyAuthority::applyAccept(const AcceptPartyInviteIntent& intent, const HeadlessDungeonState& world) {
  if (!world.actorState(intent.actorId)) return {};
  return acceptFor(intent.actorId, world);
}

// Taking the invite comes first, so it is used up even when a later check refuses; the actor then
// needs a new one. The remaining checks are repeated here because things may have changed since
// the invite was sent.
SimEvents PartyAuthority::acceptFor(const std::string& actorId, const HeadlessDungeonState& world) {
  std::optional<Invite> invite = _invites.take(actorId);
  if (!invite) return reject(actorId, "no_invite");
  if (partyFor(actorId)) return reject(actorId, "already_in_party");
  if (!world.actorState(invite->inviterId)) return reject(actorId, "invite_expired");
  // Looked up now rather than stored in the invite, so the actor joins whatever party the inviter
  // is in at this moment.
  Party* party = mutablePartyFor(invite->inviterId);
  if (!party) {
    Party fresh;
    fresh.id = "party-" + std::to_string(_counter++);
    fresh.leaderActorId = invite->inviterId;
    fresh.memberActorIds = {invite->inviterId};
    const std::string id = fresh.id;  // the key must not be read from a moved-from party
    _partyByActor[invite->inviterId] = id;
    party = &_parties.set(id, std::move(fresh));
  }
  // Several invites can be open at once: a party of four may send two, the first acceptance makes
  // five and the second is refused here. A party formed just above has one member and passes, so
  // no party of one is left behind.
  if (party->memberActorIds.size() >= kMaxMembers) return reject(actorId, "party_full");
  party->memberActorIds.push_back(actorId);
  _partyByActor[actorId] = party->id;
  return updated(*party, "joined", world);
}

SimEvents PartyAuthority::applyDecline(const DeclinePartyInviteIntent& intent, const HeadlessDungeonState& world) {
  std::optional<Invite> invite = _invites.take(intent.actorId);
  if (!invite) return reject(intent.actorId, "no_invite");
  PartyInviteDeclinedEvent e;
  e.fromActorId = invite->inviterId;
  e.toActorId = intent.actorId;
  e.toName = world.actorState(intent.actorId) ? partyDisplayName(world, intent.actorId) : "";
  return {makeEvent(std::move(e))};
}

// The target has to resolve to an actor in the world and also be in the leader's own party; both
// failures give the same reason.
SimEvents PartyAuthority::applyKick(const KickPartyMemberIntent& intent, const HeadlessDungeonState& world) {
  const Party* party = partyFor(intent.actorId);
  if (!party) return reject(intent.actorId, "not_in_party");
  if (party->leaderActorId != intent.actorId) return reject(intent.actorId, "not_leader");
  const HeadlessActor* target = resolveTarget(intent.actorId, intent.targetActorId, intent.targetName, world);
  if (!target || !party->contains(target->id)) return reject(intent.actorId, "unknown_player");
  return removeMember(target->id, "kicked", false, world);
}

SimEvents PartyAuthority::applyLeave(const LeavePartyIntent& intent, const HeadlessDungeonState& world) {
  return removeMember(intent.actorId, "left", true, world);
}

SimEvents PartyAuthority::detachActor(const std::string& actorId, const HeadlessDungeonState& world) {
  // Done here as well because removeMember returns before dropping any invites when the actor is
  // in no party.
  _invites.erase(actorId);
  dropInvitesFrom(actorId);
  return removeMember(actorId, "left", false, world);
}

// The actorId passed in must not refer to a string inside the party itself, because the member
// list is changed while the id is still needed. rejectWhenNone separates a player's own request,
// which gets an answer, from a departure, which stays silent.
SimEvents PartyAuthority::removeMember(const std::string& actorId, const char* reason, bool rejectWhenNone,
                                       const HeadlessDungeonState& world) {
  Party* party = mutablePartyFor(actorId);
  if (!party) return rejectWhenNone ? reject(actorId, "not_in_party") : SimEvents{};
  removeId(party->memberActorIds, actorId);
  _partyByActor.erase(actorId);
  dropInvitesFrom(actorId);
  // The list is in joining order, so the lead goes to the longest-standing member left: when A
  // leaves A, B, C, B leads. With fewer than two left the party is dissolved below.
  if (party->memberActorIds.size() >= 2) {
    if (party->leaderActorId == actorId) party->leaderActorId = party->memberActorIds.front();
    return updated(*party, reason, world);
  }
  // The member list of this event stays empty, since nobody is in the party any more.
  PartyUpdatedEvent e;
  e.partyId = party->id;
  e.reason = "disbanded";
  for (const std::string& rest : party->memberActorIds) {
    _partyByActor.erase(rest);
    dropInvitesFrom(rest);
  }
  // Copied because erasing the party also destroys the id stored in it.
  const std::string id = party->id;
  _parties.erase(id);
  return {makeEvent(std::move(e))};
}

// Sorts the kept members in the world into those without a party, who can be added, and those who
// already have one. With A, B and C kept, A alone changes nothing, A and B form a party, and C
// later finds that party through A.
SimEvents PartyAuthority::rejoinKept(const Party& kept, const HeadlessDungeonState& world) {
  Party* formed = nullptr;
  std::vector<std::string> back;
  for (const std::string& id : kept.memberActorIds) {
    if (!world.actorState(id)) continue;
    Party* own = mutablePartyFor(id);
    if (!own) {
      back.push_back(id);
      continue;
    }
    // The party found again is one made of the kept members alone.
    const bool ofKept = std::all_of(own->memberActorIds.begin(), own->memberActorIds.end(),
                                    [&](const std::string& m) { return kept.contains(m); });
    if (!formed && ofKept) formed = own;
  }
  // Nobody to add, or a single member with no party to join, which would make a party of one.
  if (back.empty() || (!formed && back.size() < 2)) return {};
  if (!formed) {
    Party fresh;
    fresh.id = "party-" + std::to_string(_counter++);
    const bool leaderBack = std::find(back.begin(), back.end(), kept.leaderActorId) != back.end();
    // Without the kept leader, the first returned member in the kept order leads.
    fresh.leaderActorId = leaderBack ? kept.leaderActorId : back.front();
    fresh.memberActorIds = {fresh.leaderActorId};
    const std::string id = fresh.id;
    _partyByActor[fresh.leaderActorId] = id;
    formed = &_parties.set(id, std::move(fresh));
  }
  bool changed = false;
  for (const std::string& id : back) {
    // Skips the leader, who was put into a new party above, and anyone for whom a party already
    // filled by other kept members has no room.
    if (formed->contains(id) || formed->memberActorIds.size() >= kMaxMembers) continue;
    formed->memberActorIds.push_back(id);
    _partyByActor[id] = formed->id;
    // An invite still open would only be refused now that the actor is in a party.
    _invites.erase(id);
    changed = true;
  }
  if (!changed) return {};
  return updated(*formed, "joined", world);
}

// An actor in no party also gets an answer: a "sync" update with no members.
SimEvents PartyAuthority::applyRequestState(const RequestPartyStateIntent& intent, const HeadlessDungeonState& world) {
  if (const Party* party = partyFor(intent.actorId)) return updated(*party, "sync", world);
  PartyUpdatedEvent e;
  e.reason = "sync";
  return {makeEvent(std::move(e))};
}

// The actor's own health is not tested, so a fallen actor still finds the living around it;
// applyExperienceShares needs this to pass on what it earned.
std::vector<std::string> PartyAuthority::nearbyMembersOf(const std::string& actorId,
                                                         const HeadlessDungeonState& world) const {
  const Party* party = partyFor(actorId);
  const HeadlessActor* actor = world.actorState(actorId);
  if (!party || !actor) return {};
  const int64_t ax = shareTile(actor->worldX), ay = shareTile(actor->worldY);
  std::vector<std::string> out;
  for (const std::string& id : party->memberActorIds) {
    if (id == actorId) continue;
    const HeadlessActor* m = world.actorState(id);
    // A fallen member shares in no kill until it stands again.
    if (!m || m->floorId != actor->floorId || m->hp < 1) continue;
    const int64_t dx = shareTile(m->worldX) - ax, dy = shareTile(m->worldY) - ay;
    // The larger of the two distances counts: from tile (10, 10), a member at (15, 7) is 5 away
    // and shares, one at (16, 10) is 6 away and does not.
    if (std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy) <= kShareTiles) out.push_back(id);
  }
  return out;
}

// Rewrites awards in place. Actors without a party keep theirs untouched; for a party, the
// members' awards are pooled, taken out and replaced by shares.
void PartyAuthority::applyExperienceShares(const std::string& killerId, std::map<std::string, int64_t>& awards,
                                           const HeadlessDungeonState& world) const {
  // The ids are copied because the loop below erases from awards, which would break an iteration
  // over the map itself.
  std::vector<std::string> awardedIds;
  for (const auto& [id, amount] : awards) awardedIds.push_back(id);
  std::set<std::string> handled;
  std::map<std::string, int64_t> shared;
  for (const std::string& id : awardedIds) {
    const Party* party = partyFor(id);
    // Several awarded actors may be in one party; the first one met handles it for all, so the
    // pool is shared once.
    if (!party || !handled.insert(party->id).second) continue;
    std::vector<std::string> awarded;
    int64_t pool = 0;
    for (const std::string& m : party->memberActorIds) {
      auto it = awards.find(m);
      if (it == awards.end()) continue;
      awarded.push_back(m);
      pool += it->second;
    }
    // Awarded members count wherever they stand. Others must be near at least one of them, not
    // near the killer in particular.
    std::set<std::string> eligible(awarded.begin(), awarded.end());
    for (const std::string& m : awarded) {
      for (const std::string& near : nearbyMembersOf(m, world)) eligible.insert(near);
    }
    // What a member hit before it fell goes to the living (a dead player's
    // bar grew from a partner's kills).
    for (const std::string& m : awarded) {
      const HeadlessActor* a = world.actorState(m);
      if (a && a->hp < 1) eligible.erase(m);
    }
    // The order decides who gets the odd points in the split: the killer, then the others as they
    // joined.
    std::vector<std::string> recipients;
    if (eligible.count(killerId)) recipients.push_back(killerId);
    for (const std::string& m : party->memberActorIds) {
      if (m != killerId && eligible.count(m)) recipients.push_back(m);
    }
    // The pooled awards go even when there are no recipients, so a party whose awarded members
    // have all fallen with nobody living nearby gets nothing.
    for (const std::string& m : awarded) awards.erase(m);
    const int64_t extra = std::clamp<int64_t>(static_cast<int64_t>(recipients.size()) - 1, 0, 5);
    // Multiplies before dividing so that the fraction is lost only once. A pool of 100 for three
    // recipients has extra 2 and becomes 130, split 44, 43, 43; five recipients share 160.
    const int64_t total = pool * (100 + 15 * extra) / 100;
    for (auto& [m, share] : splitExperienceEvenly(total, recipients)) shared[m] += share;
  }
  for (const auto& [m, share] : shared) awards[m] += share;
}

// The shares add up to exactly total. With 3 points for five ids, base is 0 and rest is 3, so the
// first three get 1 each and the last two do not appear in the map.
std::map<std::string, int64_t> PartyAuthority::splitExperienceEvenly(int64_t total,
                                                                     const std::vector<std::string>& ids) {
  std::map<std::string, int64_t> out;
  if (total <= 0 || ids.empty()) return out;
  const int64_t n = static_cast<int64_t>(ids.size());
  const int64_t base = total / n;
  int64_t rest = total - n * base;
  for (const std::string& id : ids) {
    int64_t share = base;
    if (rest > 0) {
      ++share;
      --rest;
    }
    if (share > 0) out[id] += share;
  }
  return out;
}

}  // namespace vorthune
