/*
 * Rebuilds an event list so that unnumbered rejections of the intent's actor carry its sequence
 * number; order and other events are kept.
 */
#include "sim/move_rejection_stamp.h"

#include "sim/protocol/events.h"

namespace vorthune::move_rejection_filter {

std::vector<SimEventPtr> stampMoveRejections(const std::vector<SimEventPtr>& events, const MoveStartIntent& intent) {
  // Numbers below 1 identify no request, so nothing is stamped.
  if (intent.moveSeq < 1) return events;
  std::vector<SimEventPtr> out;
  out.reserve(events.size());
  for (const auto& e : events) {
    auto rejected = eventAs<MoveRejectedEvent>(e);
    // A rejection that already has a number keeps it.
    if (rejected && rejected->actorId == intent.actorId && rejected->moveSeq == 0) {
      MoveRejectedEvent stamped = *rejected;
      stamped.moveSeq = intent.moveSeq;
      out.push_back(makeEvent(std::move(stamped)));
    } else {
      out.push_back(e);
    }
  }
  return out;
}

}  // namespace vorthune::move_rejection_filter
