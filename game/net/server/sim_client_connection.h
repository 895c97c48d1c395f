#pragma once
// The server's state of one connected client. A connection is live while it
// is open and not replaced; nothing is sent to it once it is detached.
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/ordered_map.h"
#include "platform/net/message_pieces.h"
#include "sim/server/character_lease_store.h"
#include "sim/server/sim_traffic_policy.h"

namespace vorthune {

class ReplicationBatchLog;

// One outgoing message: its JSON text (one message, no line break).
using SimSend = std::function<void(const std::string& text)>;
// One outgoing message in pieces, some shared with other receivers' messages
// of the same turn (a compressing transport deflates those once).
using SimSendPieces = std::function<void(std::span<const engine::MessagePiece> pieces)>;
// A batch's events text, shared by every receiver that keeps the same events.
using SimBody = std::shared_ptr<const engine::SharedPiece>;
// What a receiver gets of a body: all of it, or a stretch of its events (a
// floor's steps up to the receiver's own, or after it), kept by the body.
struct SimBodyPart {
  SimBody body;
  std::string_view text;
  bool whole() const { return text.data() == body->text().data() && text.size() == body->text().size(); }
};

struct SimClientConnection {
  // No aggregate: its many fields are set one by one as the connection
  // lives, and the wiring check describes its ports alone.
  SimClientConnection() = default;

  int64_t clientId = 0;
  std::string actorId, name, shardId, characterId, accountId, token;
  std::optional<std::string> sid;
  std::optional<CharacterLease> lease;
  SimSend send;
  SimSendPieces sendPieces;  // none: the batches go through `send` whole
  std::function<void()> close;

  bool welcomed = false;
  bool ready = true;
  bool open = true;
  bool attached = true;
  bool replaced = false;
  int64_t lastAckedTick = 0;
  // Times are the shard clock's milliseconds.
  int64_t lastActivityAt = 0, lastSessionCheckAt = 0, connectedAt = 0, lastMoveAt = 0;
  std::optional<std::string> clientPlatform;
  bool idleWarningSent = false;
  bool logoutOnPageClose = false;
  bool huntingOffline = false;
  std::set<std::string> friendAccountIds;
  std::optional<std::string> lastRelayedPose;
  std::optional<int64_t> lastPoseRelayAt;
  std::optional<int64_t> lastCombatStateServedAt;
  bool combatStatePending = false;
  std::map<std::string, int64_t> lastSnapshotServedAt;
  InsertionOrderedMap<std::string, boost::json::object> pendingSnapshotRequests;
  std::optional<int64_t> lastInterestFloorId;
  std::optional<int64_t> rebaselineFloorId;
  double rebaselineX = 0, rebaselineY = 0;
  SimTrafficMeter traffic;
  // Spell effect relays in the current second (at most 20 go out).
  int64_t effectWindowStart = 0, effectsInWindow = 0;
  // Pose relays in the current second (at most 20 go out).
  int64_t poseWindowStart = 0, posesInWindow = 0;
  // Chat lines in the current window (SimShard::kMaxChatLines a window).
  int64_t chatWindowStart = 0, chatsInWindow = 0;
  // The shard's batch log of this actor, found once (the shard's logs are
  // never removed, and a connection belongs to one shard).
  ReplicationBatchLog* batchLog = nullptr;
  // The batches chosen for it while the shard gathers a tick's or an
  // intent's deliveries, in order; they go out as one "sim_events".
  std::vector<SimBodyPart> gatheredBodies;
  size_t gatheredEvents = 0;
  // What was delivered to it alone while shard-wide events were held: each
  // body after the held events before it (their count when it came), so
  // that an answer to one client costs no pass over every receiver.
  std::vector<std::pair<size_t, SimBody>> heldOwn;
  size_t heldOwnEvents = 0;

  bool live() const { return open && !replaced; }
};

using SimConnectionPtr = std::shared_ptr<SimClientConnection>;

}  // namespace vorthune
