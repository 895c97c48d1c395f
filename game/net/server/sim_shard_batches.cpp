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

SimBodyPart wholeOf(const SimBody& body) { return {body, body->text()}; }

// A list's room given back to the one it was taken from (unless that one
// gathered more meanwhile), so that the next turn's lists do not grow anew.
template <class T>
void giveBack(std::vector<T>& taken, std::vector<T>& from) {
  taken.clear();
  if (from.empty() && from.capacity() < taken.capacity()) from.swap(taken);
}

// The bodies of one delivery by the positions they hold, each joined once,
// with where each event's text starts in it: a receiver that skips some of
// a shared selection's events (its own step among its floor's) gets
// stretches of that body, not a copy of its own that its log would keep.
class SharedBodies {
 public:
  explicit SharedBodies(const EncodedEvents& all) : _all(all) {}

  // The body of `positions` without the events `cut` names, `own`'s bodies
  // from `d` on put before the events at their places, appended to `parts`.
  template <class Cut>
  void appendParts(const std::vector<uint32_t>& positions, Cut&& cut,
                   const std::vector<std::pair<size_t, SimBody>>& own, size_t& d, std::vector<SimBodyPart>& parts) {
    const Built& b = of(positions);
    size_t from = 0;  // the stretch's first event in `positions`
    const auto close = [&](size_t to) {
      if (to > from) parts.push_back(stretch(b, from, to));
    };
    for (size_t j = 0; j < positions.size(); ++j) {
      const uint32_t i = positions[j];
      if (d < own.size() && own[d].first <= i) {
        close(j);
        while (d < own.size() && own[d].first <= i) parts.push_back(wholeOf(own[d++].second));
        from = j;
      }
      if (cut(i)) {
        close(j);
        from = j + 1;
      }
    }
    close(positions.size());
  }

 private:
  struct Built {
    SimBody body;
    std::vector<uint32_t> starts;  // of each event's text
  };

  const Built& of(const std::vector<uint32_t>& positions) {
    Built& b = _bodies[positions];
    if (b.body) return b;
    _chosen.clear();
    b.starts.reserve(positions.size());
    uint32_t at = 0;
    for (uint32_t i : positions) {
      _chosen.push_back(_all[i]);
      b.starts.push_back(at);
      at += uint32_t(_all[i]->text.size() + 1);
    }
    b.body = std::make_shared<const engine::SharedPiece>(joinEventTexts(_chosen));
    return b;
  }

  // Events [from, to) of the body: all of it, or the text between them.
  static SimBodyPart stretch(const Built& b, size_t from, size_t to) {
    const std::string& text = b.body->text();
    if (from == 0 && to == b.starts.size()) return wholeOf(b.body);
    const size_t end = to < b.starts.size() ? b.starts[to] - 1 : text.size();
    return {b.body, std::string_view(text).substr(b.starts[from], end - b.starts[from])};
  }

  const EncodedEvents& _all;
  std::map<std::vector<uint32_t>, Built> _bodies;
  EncodedEvents _chosen;
};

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

void SimShard::sendBatch(const SimConnectionPtr& conn, std::span<const SimBodyPart> bodies, size_t count) {
  if (bodies.empty()) return;
  if (!holding()) return sendNumbered(conn, bodies, count);
  if (conn->gatheredBodies.empty()) _gatheredFor.push_back(conn);
  conn->gatheredBodies.insert(conn->gatheredBodies.end(), bodies.begin(), bodies.end());
  conn->gatheredEvents += count;
}

void SimShard::sendNumbered(const SimConnectionPtr& conn, std::span<const SimBodyPart> bodies, size_t count) {
  // The log's list is copied into its record before anything is sent.
  _loggedTexts.clear();
  for (const auto& b : bodies) _loggedTexts.push_back({b.body, b.text});
  const int64_t seq = logOf(conn).append(_loggedTexts, count);
  _loggedTexts.clear();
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
    for (size_t i = 0; i < bodies.size(); ++i) {
      if (i) pieces.push_back({","});
      // Only a whole body is the same piece in other receivers' messages.
      pieces.push_back({bodies[i].text, bodies[i].whole() ? bodies[i].body.get() : nullptr});
    }
    pieces.push_back({"]}"});
    sendPiecesNow(conn, pieces);
  } else {
    size_t size = head.size() + 2;
    for (const auto& b : bodies) size += b.text.size() + 1;
    head.reserve(size);
    for (size_t i = 0; i < bodies.size(); ++i) {
      if (i) head += ',';
      head += bodies[i].text;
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
    std::vector<SimBodyPart> bodies;
    for (const auto& [at, body] : conn->heldOwn) bodies.push_back(wholeOf(body));
    conn->heldOwn.clear();
    if (!bodies.empty()) sendBatch(conn, bodies, std::exchange(conn->heldOwnEvents, 0));
    conn->heldOwnEvents = 0;
  }
  giveBack(events, _heldWide);
  giveBack(skips, _heldSkips);
  giveBack(ownFor, _heldOwnFor);
}

void SimShard::flushGathered() {
  _flushPosted = false;
  ++_gathering;  // what the held pass chooses joins each receiver's batch
  cutHeldWide();
  --_gathering;
  std::vector<SimConnectionPtr> waiting = std::move(_gatheredFor);
  _gatheredFor.clear();
  for (const auto& conn : waiting) {
    std::vector<SimBodyPart> bodies = std::move(conn->gatheredBodies);
    conn->gatheredBodies.clear();
    const size_t count = std::exchange(conn->gatheredEvents, 0);
    if (!bodies.empty()) sendNumbered(conn, bodies, count);
    giveBack(bodies, conn->gatheredBodies);
  }
  giveBack(waiting, _gatheredFor);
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
  // skip their client (the players' own steps) are cut apart from the rest,
  // and a body holds a run's share with the receiver's own step still in:
  // a floor's receivers share it, each getting the stretches around its own
  // step, so the body is built and logged once, not once for each of them.
  const uint32_t n = uint32_t(all.size());
  std::vector<uint32_t> runStarts{0};
  for (uint32_t i = 1; i < n && anySkip; ++i)
    if ((skips[i] != 0) != (skips[i - 1] != 0)) runStarts.push_back(i);
  runStarts.push_back(n);
  SimBody fullBody;
  SharedBodies bodies(all);
  std::vector<uint32_t> picked, part;
  std::vector<uint8_t> keep;  // the reign plan's answer, when there is one
  std::vector<SimBodyPart> parts;
  const auto receivers = connectionList();
  for (const auto& conn : *receivers) {
    bool every = true;
    size_t cut = 0;  // of the picked, those that skip this receiver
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
      if (anyHidden)
        std::erase_if(picked, [&](uint32_t i) { return hiddenOwner[i] && *hiddenOwner[i] != conn->actorId; });
      if (anySkip)
        cut =
            size_t(std::count_if(picked.begin(), picked.end(), [&](uint32_t i) { return skips[i] == conn->clientId; }));
      every = picked.size() == n && cut == 0;
    }
    const auto& own = conn->heldOwn;
    if (!own.empty() && every) {
      picked.resize(n);
      std::iota(picked.begin(), picked.end(), 0u);
      every = false;
    }
    if (own.empty() && (n == 0 || (!every && picked.size() == cut))) continue;
    parts.clear();
    if (every) {
      if (!fullBody) fullBody = std::make_shared<const engine::SharedPiece>(joinEventTexts(all));
      parts.push_back(wholeOf(fullBody));
    } else {
      // Each run's share in turn, this receiver's own deliveries between
      // them where they came.
      const auto skipsThis = [&](uint32_t i) { return anySkip && skips[i] == conn->clientId; };
      auto from = picked.begin();
      size_t d = 0;
      for (size_t r = 1; r < runStarts.size(); ++r) {
        const auto to = std::lower_bound(from, picked.end(), runStarts[r]);
        if (to != from) {
          part.assign(from, to);
          bodies.appendParts(part, skipsThis, own, d, parts);
          from = to;
        }
        while (d < own.size() && own[d].first <= runStarts[r]) parts.push_back(wholeOf(own[d++].second));
      }
      while (d < own.size()) parts.push_back(wholeOf(own[d++].second));
    }
    sendBatch(conn, parts, (every ? n : picked.size() - cut) + std::exchange(conn->heldOwnEvents, 0));
    conn->heldOwn.clear();
  }
}

void SimShard::deliverToClient(int64_t clientId, const SimEvents& events) {
  auto conn = connectionFor(clientId);
  if (!conn || events.empty()) return;
  if (!holding() && gatheredAny()) flushGathered();
  appendRecent(events, conn->actorId);
  std::vector<EncodedSimEvent> encoded = encodeAll(events);
  // One event (a heartbeat's answer, a refusal) is its own body as it is.
  auto body = std::make_shared<const engine::SharedPiece>(encoded.size() == 1 ? std::move(encoded.front().text)
                                                                              : joinEventTexts(pointersTo(encoded)));
  if (holding()) {
    // After what was delivered before it to every receiver: held with it,
    // its place among those events kept, and cut with them.
    if (conn->heldOwn.empty()) _heldOwnFor.push_back(conn);
    conn->heldOwn.emplace_back(_heldWide.size(), std::move(body));
    conn->heldOwnEvents += encoded.size();
    return;
  }
  const SimBodyPart bodies[] = {wholeOf(body)};
  sendBatch(conn, bodies, encoded.size());
}

}  // namespace vorthune
