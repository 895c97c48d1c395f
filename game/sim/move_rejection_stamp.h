#pragma once
// The server copies a move start's sequence number into the move rejections
// it produced, so the client can tell which request a refusal answers.
#include <vector>

#include "sim/protocol/event.h"
#include "sim/protocol/intent_movement.h"

namespace vorthune::move_rejection_filter {

std::vector<SimEventPtr> stampMoveRejections(const std::vector<SimEventPtr>& events, const MoveStartIntent& intent);

}  // namespace vorthune::move_rejection_filter
