#pragma once
// Parties of up to five players: invites, joins, leaves, kicks and the
// leader's hand-over, and the sharing of kill experience among the members
// who stood near the fight. A server that keeps its parties over a restart
// hands them back through `rejoinKept`; every refusal is a
// "party_action_rejected" event, never an error.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "sim/protocol/event.h"
#include "sim/protocol/intent_social.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
using SimEvents = std::vector<SimEventPtr>;

struct Party {
  std::string id;
  std::string leaderActorId;
  std::vector<std::string> memberActorIds;  // joining order, leader first at creation
  bool contains(const std::string& actorId) const;
};

class PartyAuthority {
 public:
  static constexpr size_t kMaxMembers = 5;
  // Members within this many tiles (Chebyshev, same floor) share a kill.
  static constexpr int64_t kShareTiles = 5;

  // Whether `inviterId` is a friend of `targetId`. Auto-accept only ever
  // joins a friend's party: anyone else could pull an asleep hunter in and
  // then teleport to it. None: the world's friend presence port decides (no
  // port: nobody counts as a friend).
  using FriendTest = std::function<bool(const std::string& targetId, const std::string& inviterId)>;
  void setFriendTest(FriendTest test) { _areFriends = std::move(test); }

  SimEvents applyInvite(const InvitePartyIntent& intent, const HeadlessDungeonState& world);
  SimEvents applyAccept(const AcceptPartyInviteIntent& intent, const HeadlessDungeonState& world);
  SimEvents applyDecline(const DeclinePartyInviteIntent& intent, const HeadlessDungeonState& world);
  SimEvents applyKick(const KickPartyMemberIntent& intent, const HeadlessDungeonState& world);
  SimEvents applyLeave(const LeavePartyIntent& intent, const HeadlessDungeonState& world);
  SimEvents applyRequestState(const RequestPartyStateIntent& intent, const HeadlessDungeonState& world);
  // The actor left the world: its invites go, then it leaves its party.
  SimEvents detachActor(const std::string& actorId, const HeadlessDungeonState& world);

  // A party kept from an earlier run of the world, found again as its
  // members come back: those of `kept` in the world and in no other party
  // form it once two are back (the kept leader leads while there), and a
  // later arrival joins it. Its "joined" update; none while nothing changes.
  SimEvents rejoinKept(const Party& kept, const HeadlessDungeonState& world);

  const Party* partyFor(const std::string& actorId) const;
  const InsertionOrderedMap<std::string, Party>& parties() const { return _parties; }
  // The party's member ids in order (the actor included); the actor alone
  // when it is in no party.
  std::vector<std::string> memberIdsFor(const std::string& actorId) const;
  // Members other than the actor on its floor within `kShareTiles`.
  std::vector<std::string> nearbyMembersOf(const std::string& actorId, const HeadlessDungeonState& world) const;
  // Pools each party's awards and shares them, with 15% more per extra
  // recipient, among the members near an awarded member; the killer first.
  void applyExperienceShares(const std::string& killerId, std::map<std::string, int64_t>& awards,
                             const HeadlessDungeonState& world) const;
  // `total` over the ids: the first (total mod n) one point more; zero
  // shares are left out.
  static std::map<std::string, int64_t> splitExperienceEvenly(int64_t total, const std::vector<std::string>& ids);

 private:
  struct Invite {
    std::string inviterId;
    std::string targetId;
  };
  SimEvents reject(const std::string& actorId, const char* reason) const;
  SimEvents updated(const Party& party, const char* reason, const HeadlessDungeonState& world) const;
  SimEvents acceptFor(const std::string& actorId, const HeadlessDungeonState& world);
  SimEvents removeMember(const std::string& actorId, const char* reason, bool rejectWhenNone,
                         const HeadlessDungeonState& world);
  const HeadlessActor* resolveTarget(const std::string& requesterId, const std::optional<std::string>& targetActorId,
                                     const std::optional<std::string>& targetName,
                                     const HeadlessDungeonState& world) const;
  // An invite that names the inviter, by id or by name: refused as such.
  static bool namesInviter(const InvitePartyIntent& intent, const HeadlessDungeonState& world);
  void dropInvitesFrom(const std::string& inviterId);
  bool areFriends(const std::string& targetId, const std::string& inviterId, const HeadlessDungeonState& world) const;
  Party* mutablePartyFor(const std::string& actorId);

  InsertionOrderedMap<std::string, Party> _parties;
  std::map<std::string, std::string> _partyByActor;
  InsertionOrderedMap<std::string, Invite> _invites;  // by invited actor id
  int64_t _counter = 1;
  FriendTest _areFriends;
};

// The trimmed name, "Adventurer" for a missing actor or a blank name.
std::string partyDisplayName(const HeadlessDungeonState& world, const std::string& actorId);

}  // namespace vorthune
