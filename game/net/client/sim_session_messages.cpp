// What the session receives (one dispatcher on "t") and every request it
// sends for others.
#include <boost/json/array.hpp>
#include <boost/json/value.hpp>

#include "core/codec/wire_error.h"
#include "core/codec/wire_values.h"
#include "net/client/sim_session.h"
#include "net/client/sim_session_waits.h"
#include "sim/combat/combat_timers.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/intent_combat.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/sim_event_wire.h"
#include "sim/protocol/sim_intent_actor.h"
#include "sim/protocol/sim_intent_wire.h"
#include "sim/server/login_queue.h"

namespace vorthune {

namespace bj = boost::json;
using namespace sim_waits;

namespace {

// A missing or null key gives an empty list, and any other value that is not a list throws
// WireError. Items that are not objects are dropped without a word, so [{..}, 3, {..}] comes back
// as two objects.
std::vector<bj::object> objectsOf(const bj::object& m, const char* key) {
  std::vector<bj::object> out;
  const auto* v = m.if_contains(key);
  if (!v || v->is_null()) return out;
  if (!v->is_array()) throw codec::WireError(key, "a list");
  for (const auto& item : v->get_array())
    if (item.is_object()) out.push_back(item.get_object());
  return out;
}

// More lenient than objectsOf: a value of the wrong type counts as absent here and does not throw.
std::optional<bj::object> objectOf(const bj::object& m, const char* key) {
  const auto* v = m.if_contains(key);
  if (v && v->is_object()) return v->get_object();
  return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------- snapshots

SimWorldSnapshot SimWorldSnapshot::fromWire(const bj::object& m, int64_t tick, const std::string& fallbackActorId) {
  SimWorldSnapshot s;
  s.tick = tick;
  // A snapshot that names no actor is taken to be about the fallback, which onSnapshotMessage
  // fills with the session's own actorId, or "" before there is one.
  auto actor = codec::readOptionalString(m.if_contains("actorId"), "actorId");
  s.actorId = actor ? *actor : fallbackActorId;
  s.baselineSeq = codec::readInt(m.if_contains("baselineSeq"), 0, "baselineSeq");
  s.snapshotReason = codec::readOptionalString(m.if_contains("snapshotReason"), "snapshotReason");
  s.scopeFloorIds = simIntList(m.if_contains("scopeFloorIds"));
  s.replayExhausted = codec::readTrueFlag(m.if_contains("replayExhausted"));
  s.floorDynamics = floorDynamicsFromWire(m.if_contains("floorDynamics"));
  s.actor = objectOf(m, "actor");
  s.groundLoot = objectsOf(m, "groundLoot");
  s.entities = objectsOf(m, "entities");
  s.players = objectsOf(m, "players");
  s.onlinePlayers = objectsOf(m, "onlinePlayers");
  // Keeps "no roster in this message" apart from "the roster is empty", which look the same in the
  // list itself. A null value counts as present, so it clears the roster when merged.
  s.hasOnlinePlayers = m.contains("onlinePlayers");
  s.instance = objectOf(m, "instance");
  return s;
}

// Lays a roster-only snapshot over the last full one. With a previous snapshot at tick 100 holding
// three entities and a roster at tick 120 holding none, the result has tick 120, the new online
// players and still the three entities. Without a previous snapshot the roster stands as it is.
SimWorldSnapshot mergeHudRosterSnapshot(const std::optional<SimWorldSnapshot>& previous, const SimWorldSnapshot& roster) {
  if (!previous) return roster;
  SimWorldSnapshot merged = *previous;
  merged.tick = roster.tick;
  if (!roster.actorId.empty()) merged.actorId = roster.actorId;
  if (roster.hasOnlinePlayers) {
    merged.onlinePlayers = roster.onlinePlayers;
    merged.hasOnlinePlayers = true;
  }
  return merged;
}

// Before the batch consumer has started, any baseline will do. Afterwards the snapshot must not be
// older than what was already absorbed: with the consumer at baseline 42, a snapshot at 42 passes,
// while 41 or 0 (no baseline given) does not.
bool SimSession::canProjectSnapshotOccupancy(int64_t baselineSeq) const {
  return !batchConsumer.started() || (baselineSeq > 0 && baselineSeq >= batchConsumer.baselineSeq());
}

// ---------------------------------------------------------------- dispatch

void SimSession::handleMessage(const bj::object& message) {
  // One malformed message costs only itself: a WireError thrown while reading it is logged here
  // and the connection goes on with the next message.
  try {
    dispatch(message);
  } catch (const std::exception& e) {
    std::string t;
    // Read by hand and not through the codec, so that a "t" of the wrong type cannot throw again
    // inside the handler.
    if (auto* v = message.if_contains("t"); v && v->is_string()) t = std::string(v->get_string());
    log("SimSession failed to handle " + t + ": " + e.what() + "\n");
  }
}

void SimSession::dispatch(const bj::object& m) {
  // The local copy keeps the monitor alive should a callback clear _heartbeat. dead() is asked on
  // both sides of recordAlive(), so that a message is dropped before it moves _lastMessageAt or
  // changes anything else once the monitor has given up on the connection.
  if (auto hb = _heartbeat) {
    if (hb->dead()) return;
    hb->recordAlive();
    if (hb->dead()) return;
  }
  // Any message counts here, even one whose type is not handled below. scheduleAttempt measures
  // the silence from this time to decide whether replication progress can still be used.
  _lastMessageAt = now();
  const auto t = codec::readOptionalString(m.if_contains("t"), "t");
  if (!t) return;
  const std::string& type = *t;
  if (type == "sim_welcome") {
    onWelcome(m);
  } else if (type == "sim_events") {
    onEventsMessage(m);
  } else if (type == "sim_catchup") {
    onCatchup(m);
  } else if (type == "sim_snapshot") {
    onSnapshotMessage(m);
  } else if (type == "sim_pose") {
    if (auto pose = objectOf(m, "pose")) tell("pose", [&](SimSessionListener& l) { l.worldPose(*pose); });
  } else if (type == "sim_spell_fx") {
    const auto* fx = m.if_contains("fx");
    // An "fx" that is no object is ignored, but an object that does not parse as an effect is an
    // error and ends up in the log.
    if (fx && fx->is_object()) {
      auto effect = NetSpellFx::fromJson(*fx);
      if (!effect) throw codec::WireError("fx", "a spell effect");
      tell("spell effect", [&](SimSessionListener& l) { l.worldSpellFx(*effect); });
    }
  } else if (type == "sim_error") {
    onError(m);
  } else if (type == "sim_logout_ack") {
    if (_logoutWait && !_logoutWait->isCompleted()) {
      // Set before the wait completes, so that a caller who goes straight on to disconnect finds
      // it: disconnectNow then skips both the checkpoint and a second logout.
      _logoutAcknowledged = true;
      _logoutWait->complete(std::nullopt);
    }
  } else if (type == "sim_checkpoint_ack" || type == "sim_checkpoint_nack") {
    // A refused checkpoint ends the wait as an accepted one does; the line
    // says which it was.
    if (type == "sim_checkpoint_nack") log("SimSession checkpoint refused by the world");
    if (_checkpointWait && !_checkpointWait->isCompleted()) _checkpointWait->complete();
  } else if (type == "sim_social") {
    onSocial(m);
  } else if (type == "sim_world_migrate") {
    worldFailover();
  }
}

// ---------------------------------------------------------------- batches

void SimSession::deliverEvents(const bj::object& m) {
  const auto* batch = m.if_contains("events");
  if (batch && !batch->is_null() && !batch->is_array()) throw codec::WireError("events", "a list");
  // A single event that cannot be read is logged and skipped while the rest of the batch is still
  // delivered; only an "events" value that is not a list fails the whole message.
  auto events = simEventsFromWire(batch, [this](size_t index, const codec::WireError& e) {
    log("SimSession skipped event " + std::to_string(index) + ": " + e.what());
  });
  if (actorId) {
    for (const auto& e : events) {
      if (e->kind() != SimEventKind::heartbeatAck) continue;
      const auto& ack = static_cast<const HeartbeatAckEvent&>(*e);
      // An ack without an actor id is accepted as ours; one that names another actor is not. The
      // acks are not filtered out, so listeners receive them with the other events.
      if (ack.actorId.empty() || ack.actorId == *actorId) {
        if (auto hb = _heartbeat) hb->recordAck();
      }
    }
  }
  if (!events.empty()) tell("events", [&](SimSessionListener& l) { l.worldEvents(events); });
}

void SimSession::onEventsMessage(const bj::object& m) {
  // A message without a tick leaves serverTick as it was. The tick is taken over whatever is
  // decided about the batch below.
  serverTick = codec::readInt(m.if_contains("tick"), serverTick, "tick");
  const auto seq = codec::readOptionalInt(m.if_contains("batchSeq"), "batchSeq");
  switch (batchConsumer.decide(seq)) {
    case ReplicationBatchDecision::apply:
      // Marked before delivery, so that code reached from a listener already sees the consumer at
      // this batch.
      if (seq) batchConsumer.markApplied(*seq);
      deliverEvents(m);
      ackEvents(serverTick, seq);
      return;
    case ReplicationBatchDecision::gap:
      // Batches are missing in between, so this one is neither delivered nor acknowledged; a
      // snapshot is requested to restore the state as a whole.
      requestSnapshotRefresh("recovery");
      return;
    case ReplicationBatchDecision::duplicate:
    case ReplicationBatchDecision::stale:
    case ReplicationBatchDecision::legacy:
      return;
  }
}

// Covers a run of batches in one message, so it does not ask decide() as single batches do. With
// toBatchSeq 57 the consumer is marked up to 57, the events are delivered, and the ack names 57.
void SimSession::onCatchup(const bj::object& m) {
  serverTick = codec::readInt(m.if_contains("tick"), serverTick, "tick");
  const auto to = codec::readOptionalInt(m.if_contains("toBatchSeq"), "toBatchSeq");
  if (to) batchConsumer.markApplied(*to);
  deliverEvents(m);
  ackEvents(serverTick, to);
}

void SimSession::ackEvents(int64_t tick, std::optional<int64_t> batchSeq) {
  // Recorded even when there is no transport to send on: the next reconnect attempt passes both
  // values along to tell the world how far this client got.
  lastAckedTick = tick;
  if (batchSeq && *batchSeq > 0) lastAckedBatchSeq = *batchSeq;
  if (!_transport) return;
  bj::object ack{{"t", "sim_ack"}, {"tick", tick}};
  // The field is left out when the batch had no positive number; the tick alone is then
  // acknowledged.
  if (batchSeq && *batchSeq > 0) ack["batchSeq"] = *batchSeq;
  _transport->send(ack);
}

void SimSession::onSnapshotMessage(const bj::object& m) {
  serverTick = codec::readInt(m.if_contains("tick"), serverTick, "tick");
  const auto baseline = codec::readOptionalInt(m.if_contains("baselineSeq"), "baselineSeq");
  const auto reason = codec::readOptionalString(m.if_contains("snapshotReason"), "snapshotReason");
  auto snapshot = SimWorldSnapshot::fromWire(m, serverTick, actorId.value_or(""));
  // A missing baseline is judged as 0. The answer only decides whether listeners hear of the
  // snapshot; lastSnapshot is replaced either way.
  const bool apply = floorInterestBaseline.shouldApply(baseline.value_or(0), reason);
  const bool roster = reason == "online_roster";
  // Absorbed before the listeners are told, so that a canProjectSnapshotOccupancy call from one of
  // them compares against this baseline. A roster carries no full world state and must not move
  // it.
  if (baseline && !roster) batchConsumer.absorbBaseline(*baseline);
  if (roster) {
    lastSnapshot = mergeHudRosterSnapshot(lastSnapshot, snapshot);
  } else {
    lastSnapshot = snapshot;
    if (apply) tell("snapshot", [&](SimSessionListener& l) { l.worldSnapshot(*lastSnapshot); });
  }
  notify();
}

// ---------------------------------------------------------------- errors

void SimSession::onError(const bj::object& m) {
  // The order of the cases matters. An update demand and a queue place are recognised first,
  // whatever the fatal flag says; then the one fatal error that can be recovered from, then the
  // other fatal ones. What is left is reported and the connection stays.
  const auto given = codec::readOptionalString(m.if_contains("message"), "message");
  const std::string text = given ? *given : "sim error";
  const bool isFatal = codec::readTrueFlag(m.if_contains("fatal"));
  const auto code = codec::readOptionalString(m.if_contains("code"), "code");
  log(std::string("SimSession ") + (isFatal ? "fatal " : "") + "error: " + text);
  if (code == "client_update_required") {
    clientUpdateRequired();
    return;
  }
  if (auto queued = LoginQueueStatus::tryFromWire(m)) {
    message = text;
    // A full world is no failure of the session: only the pending hello ends, with the queue place
    // inside the exception, and no recovery starts.
    failHello(std::make_exception_ptr(LoginQueuedException(*queued)));
    notify();
    return;
  }
  if (isFatal && text == "session expired after inactivity") {
    // With no last message time, scheduleAttempt calls forgetReplication before it reconnects,
    // instead of resuming a session the world has dropped. This has to come before beginRecovery,
    // which may start the attempt at once.
    _lastMessageAt.reset();
    failHello(std::make_exception_ptr(SimSessionStateError(text)));
    beginRecovery(text, true);
    return;
  }
  if (isFatal) {
    fatalServerError(text);
    return;
  }
  const bool logoutRefusal = code == "logout_rejected" || text == "Cannot log out while fight status is active." ||
                             CombatStatusAuthority::isLogoutRejectedMessage(text);
  // The refusal text becomes the result of requestLogout, where nullopt means that the player may
  // leave.
  if (_logoutWait && !_logoutWait->isCompleted() && logoutRefusal) _logoutWait->complete(text);
  message = text;
  failHello(std::make_exception_ptr(SimSessionStateError(text)));
  tell("error", [&](SimSessionListener& l) { l.worldError(text); });
  notify();
}

// ---------------------------------------------------------------- social

void SimSession::onSocial(const bj::object& m) {
  const auto kindGiven = codec::readOptionalString(m.if_contains("kind"), "kind");
  const std::string kind = kindGiven ? *kindGiven : "snapshot";
  const auto rid = codec::readOptionalString(m.if_contains("clientRequestId"), "clientRequestId");
  const auto text = codec::readOptionalString(m.if_contains("message"), "message");
  const auto social = objectOf(m, "social");
  if (rid && !rid->empty()) {
    auto it = _pendingSocial.find(*rid);
    if (it != _pendingSocial.end()) {
      // Copied out and erased before it is completed, since completing it can resume the sender,
      // which looks into the same map.
      auto pending = it->second;
      _pendingSocial.erase(it);
      if (!pending.isCompleted()) {
        if (kind == "error") {
          pending.complete(SocialActionResult{std::nullopt, text.value_or("Social action failed")});
          return;
        }
        if (kind == "result") {
          // No listener is told here: the waiting sendSocialRequest passes the new social state on
          // itself, so returning avoids telling it twice.
          if (social) pending.complete(SocialActionResult{social, std::nullopt});
          else pending.complete(SocialActionResult{std::nullopt, std::string("Malformed social response")});
          return;
        }
      }
    }
  }
  if (kind == "error") {
    // An error for a request nobody waits for any more, such as one that has timed out, is
    // dropped. A late result is still worth having and reaches the listeners below as an ordinary
    // change.
    if (rid && !rid->empty()) return;
    message = text.value_or("Social action failed");
    const std::string text = *message;
    tell("social error", [&](SimSessionListener& l) { l.socialError(text); });
  } else {
    if (!social) return;
    tell("social", [&](SimSessionListener& l) { l.socialChanged(*social); });
  }
  notify();
}

// Gives nullopt on success and otherwise the text to show. The id ties the answer to the request,
// so it must not be empty or already waiting. The arguments are taken by value because they have
// to outlive the suspension.
engine::Future<std::optional<std::string>> SimSession::sendSocialRequest(std::string action, std::string clientRequestId,
                                                                         SocialTarget target) {
  if (!_transport || !actorId) co_return std::string("Not connected to sim server");
  if (clientRequestId.empty()) co_return std::string("Missing clientRequestId");
  if (_pendingSocial.count(clientRequestId)) co_return std::string("Duplicate clientRequestId");
  auto alive = _alive;
  engine::Completer<SocialActionResult> pending;
  // Registered before the request goes out, so that onSocial finds the entry however soon the
  // answer comes.
  _pendingSocial.emplace(clientRequestId, pending);
  bj::object request{{"t", "sim_social_request"}, {"action", action}};
  if (target.targetActorId) request["targetActorId"] = *target.targetActorId;
  if (target.targetAccountId) request["targetAccountId"] = *target.targetAccountId;
  if (target.requestId) request["requestId"] = *target.requestId;
  request["clientRequestId"] = clientRequestId;
  send(request);
  std::optional<SocialActionResult> result;
  try {
    auto answered = within(pending.future(), kSocialWait,
                           [] { return std::make_exception_ptr(SimTimeoutError("Social request timed out")); });
    result = co_await answered;
  } catch (...) {
  }
  // The session may be gone after the wait. The flag is a shared copy and can still be read then;
  // no member may be touched before this test.
  if (!*alive) co_return std::string("Disconnected from sim server");
  if (!result) {
    if (auto it = _pendingSocial.find(clientRequestId); it != _pendingSocial.end() && it->second.future().valid() &&
                                                        !it->second.isCompleted())
      _pendingSocial.erase(it);
    co_return std::string("Social request timed out");
  }
  if (result->message) co_return *result->message;
  if (result->social) {
    tell("social", [&](SimSessionListener& l) { l.socialChanged(*result->social); });
    notify();
  }
  co_return std::nullopt;
}

// ---------------------------------------------------------------- requests

void SimSession::sendIntent(const SimIntentPtr& intent) {
  if (!_transport || !actorId || !intent) return;
  _transport->send(bj::object{{"t", "sim_intent"}, {"intent", simIntentToJson(*intent)}});
}

// A revision of zero or less is left out of the message.
void SimSession::requestFloorInterest(int64_t floorId, const std::string& mapPath, int64_t runtimeRevision) {
  if (!isConnected()) return;
  bj::object m{{"t", "sim_floor_interest"}, {"floorId", floorId}, {"mapPath", mapPath}};
  if (runtimeRevision > 0) m["runtimeRevision"] = runtimeRevision;
  send(m);
}

void SimSession::requestCombatState() {
  if (!isConnected() || !actorId) return;
  auto intent = std::make_shared<RequestCombatStateIntent>();
  intent->actorId = *actorId;
  sendIntent(intent);
}

void SimSession::publishPose(const bj::object& poseJson) {
  if (!isConnected()) return;
  send(bj::object{{"t", "sim_pose"}, {"pose", poseJson}});
}

void SimSession::setPvpEnabled(bool enabled) {
  if (!isConnected() || !actorId) return;
  auto intent = std::make_shared<SetPvpEnabledIntent>();
  intent->actorId = *actorId;
  intent->pvpEnabled = enabled;
  sendIntent(intent);
}

void SimSession::requestSnapshotRefresh(const std::string& reason) {
  if (!isConnected()) return;
  bj::object m{{"t", "sim_refresh"}};
  // A manual refresh is the unnamed case on the wire; other reasons are spelled out.
  if (reason != "manual_refresh") m["snapshotReason"] = reason;
  send(m);
}

void SimSession::publishSpellFx(const NetSpellFx& fx) {
  if (!isConnected()) return;
  // An effect that already names its peer keeps it. Otherwise it is stamped with our actor, if
  // there is one.
  const NetSpellFx stamped = fx.peerId || !actorId ? fx : fx.withPeer(*actorId);
  send(bj::object{{"t", "sim_spell_fx"}, {"fx", stamped.toJson()}});
}

// The actor is fixed when the sender is made, "local" if none is logged in, and every intent is
// rewritten to it. A sender kept across a login as another actor goes on using the old id, so a
// new one is needed then.
std::function<void(const SimIntentPtr&)> SimSession::remoteSender() {
  const std::string actor = actorId.value_or("local");
  std::weak_ptr<bool> alive = _alive;
  return [this, alive, actor](const SimIntentPtr& intent) {
    if (alive.expired() || !intent) return;
    sendIntent(simIntentWithActorId(intent, actor));
  };
}

}  // namespace vorthune
