#pragma once
// Numbered event batches. The server keeps, per actor, the newest 512
// batches it sent (sequences 1, 2, 3, ... without holes, whatever connection
// of the actor they went to), so a reconnecting client is replayed what it
// missed, or told to take a fresh snapshot when the log no longer reaches
// back. Each record keeps its events as the JSON text that was sent.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/protocol/event.h"

namespace vorthune {

// One event encoded once for every receiver of a delivery: its JSON text,
// its "type" and the actor it names ("actorId"), the admin filter's inputs.
struct EncodedSimEvent {
  SimEventPtr event;
  std::string text;
  std::string actorId;     // empty when the wire object has no "actorId" text
  std::string subjectId;   // the actor an actor-addressed event goes to
  static EncodedSimEvent of(const SimEventPtr& event);
};
using EncodedEvents = std::vector<const EncodedSimEvent*>;

// The events' texts joined by commas: the body of a JSON array.
std::string joinEventTexts(const EncodedEvents& events);

// A stretch of a text the log keeps alive through its owner: a whole body,
// or the part of a body shared with other receivers that this one got (a
// floor's steps without its own), so no receiver's copy is made.
struct LoggedText {
  std::shared_ptr<const void> owner;
  std::string_view text;
};

struct ReplicationBatchRecord {
  int64_t toBatchSeq = 0;
  // Joined by commas, the batch's events; a batch gathered from several
  // deliveries keeps their bodies, shared with the other receivers of each.
  std::vector<LoggedText> bodies;
  size_t eventCount = 0;
  // The events' texts, comma-separated, after `out`'s own.
  void appendEventsTo(std::string& out) const;
};

class ReplicationBatchLog {
 public:
  static constexpr size_t kCapacity = 512;
  // The new sequence; an empty batch appends nothing.
  // The texts are copied into a record whose room is kept from lap to lap.
  int64_t append(std::span<const LoggedText> bodies, size_t eventCount);
  std::vector<const ReplicationBatchRecord*> recordsAfter(int64_t seq) const;
  bool replayExhausted(int64_t seq) const;
  int64_t baselineSeq() const { return _baselineSeq; }
  size_t size() const { return _records.size(); }

 private:
  // A ring: once full, the oldest record is at `_oldest` and is overwritten
  // next (every batch sent appends, so this is on the delivery path).
  const ReplicationBatchRecord& nth(size_t i) const { return _records[(_oldest + i) % _records.size()]; }
  std::vector<ReplicationBatchRecord> _records;
  size_t _oldest = 0;
  int64_t _baselineSeq = 0;
};

// 8 lower-case hex digits from the secure random source: new per shard.
std::string newSimEpoch();

// The client's side of the numbering.
enum class ReplicationBatchDecision { apply, duplicate, stale, gap, legacy };

class ReplicationBatchConsumer {
 public:
  ReplicationBatchDecision decide(std::optional<int64_t> seq);
  void absorbBaseline(int64_t seq);
  void markApplied(int64_t seq) {
    if (seq > _baselineSeq) _baselineSeq = seq;
  }
  void reset() {
    _baselineSeq = 0;
    _started = false;
  }
  int64_t baselineSeq() const { return _baselineSeq; }
  bool started() const { return _started; }

 private:
  int64_t _baselineSeq = 0;
  bool _started = false;
};

// The client's order of floor-interest snapshots: one that answers a floor
// change applies only when its baseline is newer than the last such one.
class FloorInterestBaselineConsumer {
 public:
  bool shouldApply(int64_t seq, const std::optional<std::string>& reason);
  void reset() { _baselineSeq = 0; }
  int64_t baselineSeq() const { return _baselineSeq; }

 private:
  int64_t _baselineSeq = 0;
};

// Whether a welcome comes from a restarted server: the epochs differ when
// both are known, else the welcome's tick is behind the last acknowledged one.
bool simWelcomeFromRestartedServer(int64_t lastAckedTick, const std::optional<std::string>& keptEpoch,
                                   const std::optional<std::string>& welcomeEpoch, int64_t welcomeTick);

}  // namespace vorthune
