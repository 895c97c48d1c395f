// How a shard's events leave it: each delivery's choice per receiver, the
// batches numbered per receiving actor, and the gathering that sends a
// receiver one batch for a tick (or for the intents of one executor turn).
#include <algorithm>
#include <boost/json.hpp>
#include <charconv>
#include <map>
#include <numeric>

#include "core/json.h"
#include "core/world_sim_log.h"
#include "net/server/sim_shard.h"
#include "platform/runtime/executor.h"
#include "sim/server/admin_invisibility.h"
#include "sim/server/floor_interest_delivery.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_presence.h"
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

// The log keeps the texts (each sharing its piece's ownership).
std::shared_ptr<const std::string> textOf(const SimBody& body) { return {body, &body->text()}; }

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

void SimShard::sendPiecesNow(const SimConnectionPtr& conn, std::span<const engine::MessagePiece> pieces) {
  if (!conn->attached) return;
  try {
    conn->sendPieces(pieces);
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

void SimShard::sendBatch(const SimConnectionPtr& conn, std::span<const SimBody> bodies, size_t count) {
  if (bodies.empty()) return;
  if (!holding())
    return sendNumbered(conn, bodies.front(), count, std::vector<SimBody>(bodies.begin() + 1, bodies.end()));
  if (conn->gatheredBodies.empty()) _gatheredFor.push_back(conn);
  conn->gatheredBodies.insert(conn->gatheredBodies.end(), bodies.begin(), bodies.end());
  conn->gatheredEvents += count;
}

void SimShard::sendNumbered(const SimConnectionPtr& conn, const SimBody& body, size_t count,
                            std::vector<SimBody> moreBodies) {
  std::vector<std::shared_ptr<const std::string>> moreTexts;
  moreTexts.reserve(moreBodies.size());
  for (const auto& b : moreBodies) moreTexts.push_back(textOf(b));
  const int64_t seq = logOf(conn).append(textOf(body), count, std::move(moreTexts));
  if (!conn->attached) return;  // logged for a later catch-up, not sent
  // Every receiver of every batch passes here: the head's buffer is reused
  // unless a send reaches back into the shard and sends again.
  std::string nested;
  std::vector<engine::MessagePiece> nestedPieces;
  const bool outer = !_frameInUse;
  std::string& head = outer ? _frame : nested;
  head.clear();
  head += R"({"t":"sim_events","tick":)";
  appendDecimal(head, _tick);
  head += R"(,"batchSeq":)";
  appendDecimal(head, seq);
  head += R"(,"events":[)";
  _frameInUse = true;
  if (conn->sendPieces) {
    std::vector<engine::MessagePiece>& pieces = outer ? _framePieces : nestedPieces;
    pieces.clear();
    pieces.push_back({head});
    pieces.push_back({body->text(), body.get()});
    for (const auto& b : moreBodies) {
      pieces.push_back({","});
      pieces.push_back({b->text(), b.get()});
    }
    pieces.push_back({"]}"});
    sendPiecesNow(conn, pieces);
  } else {
    size_t size = head.size() + body->text().size() + 2;
    for (const auto& b : moreBodies) size += b->text().size() + 1;
    head.reserve(size);
    head += body->text();
    for (const auto& b : moreBodies) {
      head += ',';
      head += b->text();
    }
    head += "]}";
    sendNow(conn, head);
  }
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
  if (_heldWide.empty() && _heldOwnFor.empty()) return;
  SimEvents events = std::move(_heldWide);
  std::vector<int64_t> skips = std::move(_heldSkips);
  std::vector<SimConnectionPtr> ownFor = std::move(_heldOwnFor);
  _heldWide.clear();
  _heldSkips.clear();
  _heldOwnFor.clear();
  if (!events.empty()) deliverWide(events, skips);
  // Those deliverWide did not visit: nothing shard-wide was held, or the
  // connection left the shard meanwhile (its actor's log still keeps them).
  for (const auto& conn : ownFor) {
    std::vector<SimBody> bodies;
    for (auto& [at, body] : conn->heldOwn) bodies.push_back(std::move(body));
    conn->heldOwn.clear();
    if (!bodies.empty()) sendBatch(conn, bodies, std::exchange(conn->heldOwnEvents, 0));
    conn->heldOwnEvents = 0;
  }
}

void SimShard::flushGathered() {
  _flushPosted = false;
  ++_gathering;  // what the held pass chooses joins each receiver's batch
  cutHeldWide();
  --_gathering;
  std::vector<SimConnectionPtr> waiting = std::move(_gatheredFor);
  _gatheredFor.clear();
  for (const auto& conn : waiting) {
    std::vector<SimBody> bodies = std::move(conn->gatheredBodies);
    conn->gatheredBodies.clear();
    const size_t count = std::exchange(conn->gatheredEvents, 0);
    if (bodies.empty()) continue;
    SimBody first = std::move(bodies.front());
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

void SimShard::noteFallen(const SimEvents& events, bool despawns) {
  for (const auto& e : events) {
    if (const auto* kill = despawns ? nullptr : eventAs<EntityKilledEvent>(*e)) {
      // Bounded: an entity killed and never despawned (a revived one) is
      // forgotten with the rest now and then.
      if (_fallenOn.size() >= kFallenRemembered) _fallenOn.clear();
      if (const HeadlessMonsterSnapshot* m = _world->monster(kill->entityId)) _fallenOn[kill->entityId] = m->floorId;
    } else if (const auto* gone = despawns ? eventAs<EntityDespawnedEvent>(*e) : nullptr) {
      _fallenOn.erase(gone->entityId);
    }
  }
}

void SimShard::deliverWide(const SimEvents& present, const std::vector<int64_t>& skips) {
  const std::vector<EncodedSimEvent> encoded = encodeAll(present);
  const EncodedEvents all = pointersTo(encoded);
  // An event addressed to one actor that the tick sends shard-wide goes
  // where a fight about that actor goes, not to every floor.
  std::vector<const std::string*> subjects(encoded.size(), nullptr);
  for (size_t i = 0; i < encoded.size(); ++i)
    if (!encoded[i].subjectId.empty() && simEventAudience(present[i]->kind()) == SimEventAudience::actor)
      subjects[i] = &encoded[i].subjectId;
  noteFallen(present, false);
  auto interest = FloorInterestDeliveryPlan::forBatch(present, *_world, _interestScopes, _tick, &_partyOfActor,
                                                      &subjects, &_fallenOn);
  noteFallen(present, true);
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
  // A receiver's selection is the list of what it keeps, as long as what
  // concerns it, never a walk over the whole batch. The runs of events that
  // skip their client (the players' own steps) are cut apart from the rest:
  // there each receiver's choice differs, elsewhere a floor's receivers
  // share theirs, and the shared body is built and logged once, not once
  // for each of them.
  const uint32_t n = uint32_t(all.size());
  std::vector<uint32_t> runStarts{0};
  for (uint32_t i = 1; i < n && anySkip; ++i)
    if ((skips[i] != 0) != (skips[i - 1] != 0)) runStarts.push_back(i);
  runStarts.push_back(n);
  SimBody fullBody;
  std::map<std::vector<uint32_t>, SimBody> bodies;
  std::vector<uint32_t> picked, part;
  std::vector<uint8_t> keep;  // the reign plan's answer, when there is one
  std::vector<SimBody> parts;
  EncodedEvents chosen;
  const auto bodyOf = [&](const std::vector<uint32_t>& positions) -> const SimBody& {
    SimBody& body = bodies[positions];
    if (!body) {
      chosen.clear();
      for (uint32_t i : positions) chosen.push_back(all[i]);
      body = std::make_shared<const engine::SharedPiece>(joinEventTexts(chosen));
    }
    return body;
  };
  const auto receivers = connectionList();
  for (const auto& conn : *receivers) {
    bool every = true;
    if (interest || reign || anyHidden || anySkip) {
      if (!interest || !interest->allowedFor(conn->actorId, picked)) {
        picked.resize(n);
        std::iota(picked.begin(), picked.end(), 0u);
      }
      if (reign) {
        keep.assign(n, 0);
        for (uint32_t i : picked) keep[i] = 1;
        reign->keepAllowed(conn->actorId, keep);
        std::erase_if(picked, [&](uint32_t i) { return !keep[i]; });
      }
      if (anyHidden || anySkip) {
        std::erase_if(picked, [&](uint32_t i) {
          return (hiddenOwner[i] && *hiddenOwner[i] != conn->actorId) || (anySkip && skips[i] == conn->clientId);
        });
      }
      every = picked.size() == n;
    }
    const auto& own = conn->heldOwn;
    if (!own.empty() && every) {
      picked.resize(n);
      std::iota(picked.begin(), picked.end(), 0u);
      every = false;
    }
    if (own.empty() && (n == 0 || (!every && picked.empty()))) continue;
    parts.clear();
    if (every) {
      if (!fullBody) fullBody = std::make_shared<const engine::SharedPiece>(joinEventTexts(all));
      parts.push_back(fullBody);
    } else {
      // Each run's share in turn, this receiver's own deliveries between
      // them where they came.
      auto from = picked.begin();
      size_t r = 1, d = 0;
      for (;;) {
        const bool ownFirst = d < own.size() && own[d].first <= runStarts[r];
        const auto to = std::lower_bound(from, picked.end(), ownFirst ? uint32_t(own[d].first) : runStarts[r]);
        if (to != from) {
          part.assign(from, to);
          parts.push_back(bodyOf(part));
          from = to;
        }
        if (ownFirst) {
          parts.push_back(own[d++].second);
        } else if (++r == runStarts.size()) {
          break;
        }
      }
    }
    sendBatch(conn, parts, (every ? n : picked.size()) + std::exchange(conn->heldOwnEvents, 0));
    conn->heldOwn.clear();
  }
}

void SimShard::deliverToClient(int64_t clientId, const SimEvents& events) {
  auto conn = connectionFor(clientId);
  if (!conn || events.empty()) return;
  if (!holding() && gatheredAny()) flushGathered();
  appendRecent(events, conn->actorId);
  const auto encoded = encodeAll(events);
  auto body = std::make_shared<const engine::SharedPiece>(joinEventTexts(pointersTo(encoded)));
  if (holding()) {
    // After what was delivered before it to every receiver: held with it,
    // its place among those events kept, and cut with them.
    if (conn->heldOwn.empty()) _heldOwnFor.push_back(conn);
    conn->heldOwn.emplace_back(_heldWide.size(), std::move(body));
    conn->heldOwnEvents += encoded.size();
    return;
  }
  const SimBody bodies[] = {std::move(body)};
  sendBatch(conn, bodies, encoded.size());
}

}  // namespace vorthune
