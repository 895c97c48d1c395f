/*
 * Tells whether a rejection still matters by remembering the last applied tile and the newest
 * sequence issued by then.
 */
#include "components/game/move_rejection_filter.h"

namespace vorthune {

bool MoveRejectionFilter::shouldApply(int64_t floorId, int64_t moveSeq, int64_t tileX, int64_t tileY) {
  if (moveSeq > 0 && _appliedSequence >= moveSeq && _floorId == floorId && _tileX == tileX && _tileY == tileY)
    return false;
  // Covers all requests issued so far: with 7 issued, applying a rejection of 5 stores 7, so one
  // of 6 at that tile is dropped.
  _appliedSequence = _issuedSequence;
  _floorId = floorId;
  _tileX = tileX;
  _tileY = tileY;
  return true;
}

}  // namespace vorthune
