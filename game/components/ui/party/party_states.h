#pragma once
// The client's picture of the local player's party and of the requests
// other players make of it: a party invite, an invite into a party member's
// activity and a friend's teleport. None changes game state: the operations
// send intents and every change comes back as a simulation event, which the
// bridge hands to `applyPartySocialEvent`. Each state belongs to the running
// world (world_states.h) and is emptied when the session disconnects.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/executor.h"
#include "sim/protocol/event_social.h"
#include "components/ui/social_intent_ports.h"
#include "sim/protocol/intent.h"
#include "utils/change_notifier.h"

namespace vorthune {

class SimEvent;

struct PendingPartyInvite {
  std::string fromName;
};

class PartyState : public ChangeNotifier {
 public:
  std::optional<std::string> partyId, leaderActorId;
  std::vector<PartyMemberView> members;
  std::optional<PendingPartyInvite> pendingInvite;

  // Brings the party up to date; the text to show, if any.
  std::optional<std::string> applyUpdated(const PartyUpdatedEvent& e);
  static std::string rejectMessage(const std::string& reason);
  void setPendingInvite(const std::string& fromName);

  // A blank name with a blank target id sends nothing.
  void invite(const std::string& name, const std::string& targetActorId = {});
  void inviteByName(const std::string& name);
  void kickByName(const std::string& name);
  void leave();
  void acceptInvite();
  void declineInvite();
  void teleportTo(const std::string& memberActorId);
  bool contains(const std::string& actorId) const;
  bool hasParty() const { return members.size() >= 2; }
  void reset();
};
PartyState& partyState();

// One pending request that its own timer may clear: a newer request
// replaces it and restarts the time, and a timer clears only the request it
// was started for (its key still matches).
template <class T>
class ExpiringRequest {
 public:
  ~ExpiringRequest() { _timer.cancel(); }
  const std::optional<T>& value() const { return _value; }
  // `key` names the request; a timer of 0 seconds or less never runs.
  void set(T v, int64_t seconds, std::string (*key)(const T&), ChangeNotifier& owner) {
    _value = std::move(v);
    _timer.cancel();
    _timer = {};
    if (seconds <= 0) return;
    _timer = engine::Executor::current().addTimer(engine::milliseconds(seconds * 1000),
                                                  [this, key, k = key(*_value), &owner] {
                                                    _timer = {};
                                                    if (!_value || key(*_value) != k) return;
                                                    _value.reset();
                                                    owner.notifyListeners();
                                                  });
  }
  // The request, gone with its timer.
  std::optional<T> take() {
    _timer.cancel();
    _timer = {};
    return std::exchange(_value, std::nullopt);
  }

 private:
  std::optional<T> _value;
  engine::Timer _timer;
};

struct PendingActivitySummon {
  std::string fromName, activityTitle, instanceId;
};

class ActivitySummonState : public ChangeNotifier {
 public:
  const std::optional<PendingActivitySummon>& pending() const { return _pending.value(); }
  std::optional<std::string> applyOffered(const ActivitySummonOfferedEvent& e);
  static std::string rejectMessage(const std::string& reason);
  void accept() { answer(true); }
  void decline() { answer(false); }
  void reset();

 private:
  void answer(bool yes);
  ExpiringRequest<PendingActivitySummon> _pending;
};
ActivitySummonState& activitySummonState();

struct PendingFriendTeleport {
  std::string requesterActorId, requesterName;
};

class FriendTeleportState : public ChangeNotifier {
 public:
  const std::optional<PendingFriendTeleport>& pending() const { return _pending.value(); }
  std::optional<std::string> applyRequested(const FriendTeleportRequestedEvent& e);
  void accept() { answer(true); }
  void decline() { answer(false); }
  // Asks the world to take the local player to an online friend; the answer
  // comes back as the friend's prompt and its result event.
  static void requestTeleportTo(const std::string& friendId, const std::string& friendName);
  void reset();

 private:
  void answer(bool yes);
  ExpiringRequest<PendingFriendTeleport> _pending;
};
FriendTeleportState& friendTeleportState();

// Hands a party, activity-summon or friend-teleport event to its state and
// returns the text the bridge shows; other events give none and change nothing.
std::optional<std::string> applyPartySocialEvent(const SimEvent& ev);

// What a disconnect clears: the party, the guild, the pending prompts.
void resetPartySocialStates();

}  // namespace vorthune
