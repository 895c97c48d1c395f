/*
 * Decides whether a player may teleport to a friend, words the refusals and keeps the requests
 * that wait for an answer. rejectionFor gives a code that messageFor turns into a sentence, and
 * presenceByName resolves a typed name to an actor id. A request is stored under its requester by
 * open and removed by take, and both judge age with the same clock and the same expiry test.
 * Nothing here runs on a timer, so an unanswered request leaves the map during a later open.
 */
#include "sim/friend_teleport.h"

#include <chrono>

#include "core/codec/wire_text.h"
#include "sim/friend_teleport_messages.h"

namespace vorthune {

namespace {

// Lowers ASCII letters only. Other bytes pass unchanged, so accented letters must match in case as
// well.
std::string trimmedLower(const std::string& s) {
  std::string out(codec::trimWhiteSpace(s));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int64_t utcNowMs() { return FriendTeleportRequests::systemUtcMs(); }

}  // namespace

// The actor's own state is tested before the friend's, so when both are in combat the code is
// "in_combat", not "friend_in_combat". "unavailable" has no line in kLines and gets the general
// sentence of messageFor.
std::optional<std::string> FriendTeleport::rejectionFor(const FriendTeleportContext& c) {
  if (!c.actorAlive) return "unavailable";
  if (c.actorFightStatus) return "fight_status";
  if (c.actorEngaged) return "in_combat";
  if (!c.targetAlive) return "friend_dead";
  if (c.targetFightStatus) return "friend_in_pvp";
  if (c.targetEngaged) return "friend_in_combat";
  if (c.targetInArena) return "friend_in_arena";
  if (c.targetOnEventFloor) return "friend_in_event";
  if (c.targetInInstance || c.targetInHiddenPocket) return "friend_in_instance";
  if (c.actorLandId != c.targetLandId) return "other_land";
  return std::nullopt;
}

std::string FriendTeleportMessages::messageFor(const std::string& reason, const std::string& friendName) {
  std::string name(codec::trimWhiteSpace(friendName));
  if (name.empty()) name = "Your friend";
  struct Line {
    const char* reason;
    const char* before;  // null: the text is `after` alone
    const char* after;
  };
  static constexpr Line kLines[] = {
      {"not_friends", "", " is not on your friends list."},
      {"friend_offline", "", " is not online."},
      {"friend_other_world", "", " is playing on another world."},
      {"in_combat", nullptr, "You cannot teleport while in combat."},
      {"fight_status", nullptr, "You cannot teleport while fight status is active."},
      {"friend_dead", "", " is dead."},
      {"friend_in_pvp", "", " is in a PvP fight."},
      {"friend_in_combat", "", " is in combat."},
      {"not_in_party", "", " is not in your party."},
      {"friend_in_instance", "", " is inside a private instance."},
      {"friend_in_arena", "", " is in an arena match."},
      {"friend_in_event", "", " is in an event you cannot join this way."},
      {"other_land", "", " is in another land. Sail there first."},
      {"no_landing", "There is no room to land next to ", "."},
      {"no_request", nullptr, "No teleport request is waiting."},
      {"request_expired", nullptr, "That teleport request expired."},
  };
  for (const Line& l : kLines) {
    if (reason != l.reason) continue;
    // An empty `before` is not null: the name then opens the sentence, as in "Your friend is
    // dead."
    if (!l.before) return l.after;
    return std::string(l.before) + name + l.after;
  }
  return "You cannot teleport to " + name + " right now.";
}

FriendPresence FriendTeleport::presenceByName(const std::string& actorId, const std::string& friendName,
                                              const std::vector<std::pair<std::string, std::string>>& actorNames) {
  const std::string wanted = trimmedLower(friendName);
  // Without this, a blank search would match an actor whose name is blank.
  if (wanted.empty()) return {FriendPresence::Status::offline, std::nullopt};
  for (const auto& [id, name] : actorNames) {
    // The searcher's own id is skipped, so typing one's own name finds only a namesake.
    if (id != actorId && trimmedLower(name) == wanted) return {FriendPresence::Status::online, id};
  }
  return {FriendPresence::Status::offline, std::nullopt};
}

int64_t FriendTeleportRequests::systemUtcMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// An empty std::function would throw when called, so the system clock takes its place and _clock
// stays callable.
FriendTeleportRequests::FriendTeleportRequests(Clock clock) : _clock(clock ? std::move(clock) : Clock(utcNowMs)) {}

void FriendTeleportRequests::open(const std::string& targetActorId, const std::string& friendId,
                                  const std::string& requesterActorId) {
  // One reading serves both the sweep and the stamp of the new request.
  const int64_t now = _clock();
  // Until this sweep, size() also counts requests that have already run out.
  for (const std::string& key : _requests.keys()) {
    if (expired(*_requests.find(key), now)) _requests.erase(key);
  }
  _requests.erase(requesterActorId);  // a newer request goes last
  _requests.set(requesterActorId, Request{requesterActorId, targetActorId, friendId, now});
}

FriendTeleportRequests::Taken FriendTeleportRequests::take(const std::string& responderId,
                                                            const std::string& requesterId) {
  const Request* r = _requests.find(requesterId);
  if (!r || r->targetActorId != responderId) return {std::nullopt, "no_request"};
  // The pointer refers to the map's entry, so the request is copied before the erase.
  Request request = *r;
  _requests.erase(requesterId);
  // The entry is already gone here, so a late answer hears "request_expired" once and "no_request"
  // after that. At exactly 60000 ms the request still holds; at 60001 it has expired.
  if (expired(request, _clock())) return {std::nullopt, "request_expired"};
  return {std::move(request), ""};
}

}  // namespace vorthune
