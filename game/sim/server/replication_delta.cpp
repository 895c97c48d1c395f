/*
 * Encodes events once as JSON text, numbers the batches sent to an actor, and judges those numbers
 * on the client's side. The log hands out sequences and keeps recent batches in a ring for replay.
 * The consumer's decide only classifies a sequence; its baseline moves through markApplied or
 * absorbBaseline, so the caller must report what it applied before the next batch is judged.
 */
#include "sim/server/replication_delta.h"

#include <boost/json.hpp>

#include "core/json.h"
#include "platform/crypto/crypto.h"
#include "sim/protocol/sim_event_wire.h"

namespace vorthune {

EncodedSimEvent EncodedSimEvent::of(const SimEventPtr& event) {
  EncodedSimEvent e;
  e.event = event;
  const boost::json::object o = simEventToJson(*event);
  e.text = vorthune::json::serialize(o);
  if (const auto* a = o.if_contains("actorId"); a && a->is_string()) e.actorId = std::string(a->get_string());
  // Invitations and requests are addressed to their receiver.
  switch (event->kind()) {
    case SimEventKind::activitySummonOffered:
    case SimEventKind::partyInviteReceived:
    case SimEventKind::friendTeleportRequested:
    case SimEventKind::tradeInviteReceived:
      if (const auto* t = o.if_contains("toActorId"); t && t->is_string()) e.subjectId = std::string(t->get_string());
      break;
    // Leaves subjectId empty although actorId may be set, so this acknowledgement is not treated
    // as addressed to one actor.
    case SimEventKind::pvpEnabledAck:
      break;
    default:
      e.subjectId = e.actorId;
  }
  return e;
}

std::string joinEventTexts(const EncodedEvents& events) {
  size_t n = 0;
  for (const auto* e : events) n += e->text.size() + 1;
  std::string out;
  out.reserve(n);
  for (const auto* e : events) {
    if (!out.empty()) out.push_back(',');
    out += e->text;
  }
  return out;
}

void ReplicationBatchRecord::appendEventsTo(std::string& out) const {
  for (size_t i = 0; i < bodies.size(); ++i) {
    // No comma goes before the first body, so a caller whose `out` already ends in an event adds
    // its own.
    if (i) out.push_back(',');
    out += bodies[i].text;
  }
}

int64_t ReplicationBatchLog::append(std::span<const LoggedText> bodies, size_t eventCount) {
  // An empty batch uses up no number, which keeps the sequence without holes.
  if (eventCount == 0) return _baselineSeq;
  ++_baselineSeq;
  if (_records.size() < kCapacity) {
    _records.push_back({_baselineSeq, {bodies.begin(), bodies.end()}, eventCount});
    return _baselineSeq;
  }
  // The oldest record's texts let go, its room kept for the new ones.
  ReplicationBatchRecord& r = _records[_oldest];
  r.toBatchSeq = _baselineSeq;
  r.bodies.assign(bodies.begin(), bodies.end());
  r.eventCount = eventCount;
  // Batch 513 overwrites slot 0 and moves `_oldest` to 1, so nth(0) is then batch 2.
  _oldest = (_oldest + 1) % _records.size();
  return _baselineSeq;
}

// Oldest first. The pointers lead into the ring, so use them before the next append, which may
// overwrite or move records.
std::vector<const ReplicationBatchRecord*> ReplicationBatchLog::recordsAfter(int64_t seq) const {
  std::vector<const ReplicationBatchRecord*> out;
  for (size_t i = 0; i < _records.size(); ++i) {
    if (nth(i).toBatchSeq > seq) out.push_back(&nth(i));
  }
  return out;
}

bool ReplicationBatchLog::replayExhausted(int64_t seq) const {
  return seq > 0 && !_records.empty() && seq < nth(0).toBatchSeq;
}

std::string newSimEpoch() { return engine::crypto::secureRandomHex(4); }

ReplicationBatchDecision ReplicationBatchConsumer::decide(std::optional<int64_t> seq) {
  using D = ReplicationBatchDecision;
  if (!seq || *seq <= 0) return _started ? D::stale : D::legacy;
  const int64_t s = *seq;
  // With no baseline yet, the first numbered batch applies whatever its number: a client that
  // starts at 40 and marks it applied expects 41 next.
  if (!_started) {
    _started = true;
    if (s <= _baselineSeq && _baselineSeq > 0) return s == _baselineSeq ? D::duplicate : D::stale;
    if (s != _baselineSeq + 1 && _baselineSeq > 0) return D::gap;
    return D::apply;
  }
  if (s == _baselineSeq) return D::duplicate;
  if (s < _baselineSeq) return D::stale;
  // A gap leaves the baseline alone, so later batches are gaps too until a baseline is absorbed or
  // the missing one arrives.
  if (s != _baselineSeq + 1) return D::gap;
  return D::apply;
}

void ReplicationBatchConsumer::absorbBaseline(int64_t seq) {
  // Before the start any baseline is taken; afterwards a lower one is ignored, so a late snapshot
  // cannot turn the numbering back.
  if (!_started || seq >= _baselineSeq) {
    _baselineSeq = seq;
    _started = true;
  }
}

bool FloorInterestBaselineConsumer::shouldApply(int64_t seq, const std::optional<std::string>& reason) {
  // Snapshots sent for another reason, or without a number, apply and leave the baseline as it
  // was.
  if (reason != "floor_interest_changed" || seq <= 0) return true;
  if (seq <= _baselineSeq) return false;
  _baselineSeq = seq;
  return true;
}

bool simWelcomeFromRestartedServer(int64_t lastAckedTick, const std::optional<std::string>& keptEpoch,
                                   const std::optional<std::string>& welcomeEpoch, int64_t welcomeTick) {
  if (keptEpoch && welcomeEpoch) return *keptEpoch != *welcomeEpoch;
  // With an epoch missing, a welcome at tick 40 after an acknowledged 900 means a restart; an
  // equal tick does not.
  return welcomeTick < lastAckedTick;
}

}  // namespace vorthune
