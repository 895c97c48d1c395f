// How a shard's events leave it: each delivery's choice per receiver, the
// batches numbered per receiving actor, and the gathering that sends a
// receiver one batch for a tick (or for the intents of one executor turn).
#include <algorithm>
#include <boost/json.hpp>
#include <charconv>
#include <map>

#include "core/json.h"
#include "core/world_sim_log.h"
#include "net/server/sim_shard.h"
#include "platform/runtime/executor.h"
#include "sim/server/admin_invisibility.h"
#include "sim/server/floor_interest_delivery.h"
#include "sim/server/night_reign_delivery.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace bj = boost::json;

namespace shard_batches {

std::vector<EncodedSimEvent> encodeAll(const SimEvents& events) {
  std::vector<EncodedSimEvent> out;
  out.reserve(events.size());
  for (const auto& e : events) {
    if (e) out.push_back(EncodedSimEvent::of(e));
  }
  return out;
}

EncodedEvents pointersTo(const std::vector<EncodedSimEvent>& encoded) {
  EncodedEvents out;
  out.reserve(encoded.size());
  for (const auto& e : encoded) out.push_back(&e);
  return out;
}

void appendDecimal(std::string& out, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace shard_batches

using namespace shard_batches;

void SimShard::sendNow(const SimConnectionPtr& conn, const std::string& text) {
  if (!conn->attached || !conn->send) return;
  try {
    conn->send(text);
  } catch (const std::exception& e) {
    WorldSimLog::warn("sim send failed clientId=" + std::to_string(conn->clientId) + " actorId=" + conn->actorId +
                      ": " + e.what());
  }
}

void SimShard::safeSend(const SimConnectionPtr& conn, const std::string& text) {
  if (gatheredAny()) flushGathered();
  sendNow(conn, text);
}

void SimShard::safeSend(const SimConnectionPtr& conn, const bj::object& message) {
  if (!conn->attached) return;
  safeSend(conn, vorthune::json::serialize(message));
}

void SimShard::sendError(const SimConnectionPtr& conn, const std::string& message, bool fatal) {
  bj::object o{{"t", "sim_error"}, {"message", message}};
  if (fatal) o["fatal"] = true;
  safeSend(conn, o);
}

void SimShard::appendRecent(const SimEvents& events, std::optional<std::string> actorId) {
  _recent.push_back({_tick, events, std::move(actorId)});
  while (_recent.size() > kRecentEventsCapacity) _recent.pop_front();
}

ReplicationBatchLog& SimShard::logOf(const SimConnectionPtr& conn) {
  if (!conn->batchLog) conn->batchLog = &_logs[conn->actorId];
  return *conn->batchLog;
}

void SimShard::sendBatch(const SimConnectionPtr& conn, const std::shared_ptr<const std::string>& body, size_t count) {
  if (!holding()) return sendNumbered(conn, body, count, {});
  if (conn->gatheredBodies.empty()) _gatheredFor.push_back(conn);
  conn->gatheredBodies.push_back(body);
  conn->gatheredEvents += count;
}

void SimShard::sendNumbered(const SimConnectionPtr& conn, const std::shared_ptr<const std::string>& body, size_t count,
                            std::vector<std::shared_ptr<const std::string>> moreBodies) {
  const int64_t seq = logOf(conn).append(body, count, moreBodies);
  if (!conn->attached) return;  // logged for a later catch-up, not sent
  size_t size = body->size() + 64;
  for (const auto& b : moreBodies) size += b->size() + 1;
  // Every receiver of every batch passes here: the frame's buffer is reused
  // unless a send reaches back into the shard and sends again.
  std::string nested;
  const bool outer = !_frameInUse;
  std::string& text = outer ? _frame : nested;
  text.clear();
  text.reserve(size);
  text += R"({"t":"sim_events","tick":)";
  appendDecimal(text, _tick);
  text += R"(,"batchSeq":)";
  appendDecimal(text, seq);
  text += R"(,"events":[)";
  text += *body;
  for (const auto& b : moreBodies) {
    text += ',';
    text += *b;
  }
  text += "]}";
  _frameInUse = true;
  sendNow(conn, text);
  if (outer) _frameInUse = false;
}

void SimShard::endGathering(bool untilTurnEnds) {
  if (--_gathering > 0 || !gatheredAny()) return;
  engine::Executor* executor = untilTurnEnds ? engine::Executor::currentOrNull() : nullptr;
  try {
    if (!executor) return flushGathered();
    if (_flushPosted) return;
    _flushPosted = true;
    executor->post([weak = weak_from_this()] {
      if (auto self = weak.lock(); self && self->_flushPosted) self->flushGathered();
    });
  } catch (const std::exception& e) {
    WorldSimLog::error("gathered batches not sent shardId=" + _config.shardId, e.what());
  }
}

void SimShard::cutHeldWide() {
  if (_heldWide.empty()) return;
  SimEvents events = std::move(_heldWide);
  std::vector<int64_t> skips = std::move(_heldSkips);
  _heldWide.clear();
  _heldSkips.clear();
  deliverWide(events, skips);
}

void SimShard::flushGathered() {
  _flushPosted = false;
  ++_gathering;  // what the held pass chooses joins each receiver's batch
  cutHeldWide();
  --_gathering;
  std::vector<SimConnectionPtr> waiting = std::move(_gatheredFor);
  _gatheredFor.clear();
  for (const auto& conn : waiting) {
    std::vector<std::shared_ptr<const std::string>> bodies = std::move(conn->gatheredBodies);
    conn->gatheredBodies.clear();
    const size_t count = std::exchange(conn->gatheredEvents, 0);
    if (bodies.empty()) continue;
    std::shared_ptr<const std::string> first = std::move(bodies.front());
    bodies.erase(bodies.begin());
    sendNumbered(conn, first, count, std::move(bodies));
  }
}

void SimShard::deliverEvents(const SimEvents& events, std::optional<int64_t> skipClientId) {
  if (events.empty()) return;
  appendRecent(events, std::nullopt);
  if (!holding() && gatheredAny()) flushGathered();
  for (const auto& e : events) {
    if (!e) continue;
    _heldWide.push_back(e);
    _heldSkips.push_back(skipClientId.value_or(0));
  }
  if (!holding()) cutHeldWide();
}

void SimShard::deliverWide(const SimEvents& present, const std::vector<int64_t>& skips) {
  const std::vector<EncodedSimEvent> encoded = encodeAll(present);
  const EncodedEvents all = pointersTo(encoded);
  auto interest = FloorInterestDeliveryPlan::forBatch(present, *_world, _interestScopes, _tick, &_partyOfActor);
  const auto reign = NightReignDeliveryPlan::forBatch(present, *_world);
  const bool anySkip = std::any_of(skips.begin(), skips.end(), [](int64_t id) { return id != 0; });
  // The hidden actor each event is cut for (only its own client keeps it):
  // found once per batch, so a receiver's filter is a pass over flags.
  const std::set<std::string>& hidden = AdminInvisibility::hiddenActorIds(*_world);
  std::vector<const std::string*> hiddenOwner(all.size(), nullptr);
  bool anyHidden = false;
  for (size_t i = 0; i < all.size() && !hidden.empty(); ++i) {
    if (AdminInvisibility::cutForOthers(*all[i], hidden)) hiddenOwner[i] = &all[i]->actorId;
    anyHidden = anyHidden || hiddenOwner[i];
  }
  // Receivers that keep the same events share one body: the whole list for
  // most batches, one body per distinct selection when some are filtered.
  std::shared_ptr<const std::string> fullBody;
  std::map<std::vector<uint8_t>, std::shared_ptr<const std::string>> bodies;
  std::vector<uint8_t> keep;
  EncodedEvents chosen;
  const auto receivers = connectionList();
  for (const auto& conn : *receivers) {
    size_t kept = all.size();
    if (interest || reign || anyHidden || anySkip) {
      keep.assign(all.size(), 1);
      if (interest) interest->keepAllowed(conn->actorId, keep);
      if (reign) reign->keepAllowed(conn->actorId, keep);
      kept = 0;
      for (size_t i = 0; i < all.size(); ++i) {
        if (keep[i] && hiddenOwner[i] && *hiddenOwner[i] != conn->actorId) keep[i] = 0;
        if (anySkip && skips[i] == conn->clientId) keep[i] = 0;
        kept += keep[i] ? 1 : 0;
      }
    }
    if (kept == 0) continue;
    std::shared_ptr<const std::string>* body = &fullBody;
    if (kept != all.size()) body = &bodies[keep];
    if (!*body) {
      chosen.clear();
      for (size_t i = 0; i < all.size(); ++i) {
        if (kept == all.size() || keep[i]) chosen.push_back(all[i]);
      }
      *body = std::make_shared<const std::string>(joinEventTexts(chosen));
    }
    sendBatch(conn, *body, kept);
  }
}

void SimShard::deliverToClient(int64_t clientId, const SimEvents& events) {
  auto conn = connectionFor(clientId);
  if (!conn || events.empty()) return;
  // After what was delivered before it, to every receiver.
  if (holding()) {
    cutHeldWide();
  } else if (gatheredAny()) {
    flushGathered();
  }
  appendRecent(events, conn->actorId);
  const auto encoded = encodeAll(events);
  sendBatch(conn, std::make_shared<const std::string>(joinEventTexts(pointersTo(encoded))), encoded.size());
}

}  // namespace vorthune
