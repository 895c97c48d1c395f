#pragma once
// Drops move rejections the local player was already put back for: a
// rejection of an older request at the same tile changes nothing.
#include <cstdint>
#include <optional>

namespace vorthune {

class MoveRejectionFilter {
 public:
  // The next move sequence number, sent as the move start's moveSeq.
  int64_t issue() { return ++_issuedSequence; }
  bool shouldApply(int64_t floorId, int64_t moveSeq, int64_t tileX, int64_t tileY);

  int64_t issuedSequence() const { return _issuedSequence; }
  int64_t appliedSequence() const { return _appliedSequence; }

 private:
  int64_t _issuedSequence = 0;
  int64_t _appliedSequence = 0;
  std::optional<int64_t> _floorId, _tileX, _tileY;
};

}  // namespace vorthune
