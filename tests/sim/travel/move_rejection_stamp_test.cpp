/*
 * Checks that the mover's sequence number is put on that player's own rejections where none is set
 * yet, and that the input list is left alone.
 */
#include <gtest/gtest.h>

#include "sim/protocol/events.h"
#include "sim/move_rejection_stamp.h"

using namespace vorthune;

TEST(StampMoveRejections, OnlyTheMoversUnstampedRejectionsGetTheSequence) {
  auto rejected = [](std::string actor, int64_t seq) {
    MoveRejectedEvent e;
    e.actorId = std::move(actor);
    e.reason = "blocked";
    e.moveSeq = seq;
    return makeEvent(std::move(e));
  };
  DoorToggledEvent door;
  const std::vector<SimEventPtr> events{rejected("p1", 0), makeEvent(door), rejected("p2", 0), rejected("p1", 3)};
  MoveStartIntent intent;
  intent.actorId = "p1";
  intent.moveSeq = 9;
  auto out = move_rejection_filter::stampMoveRejections(events, intent);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(eventAs<MoveRejectedEvent>(out[0])->moveSeq, 9);
  EXPECT_EQ(eventAs<MoveRejectedEvent>(out[0])->reason, "blocked");
  // Passed through: another kind of event, another player's rejection, and one already numbered 3.
  EXPECT_EQ(out[1], events[1]);
  EXPECT_EQ(out[2], events[2]);
  EXPECT_EQ(out[3], events[3]);
  EXPECT_EQ(eventAs<MoveRejectedEvent>(events[0])->moveSeq, 0);  // the input stays as it was
  // Sequence 0 means there is no number to stamp, so the list comes back equal.
  intent.moveSeq = 0;
  EXPECT_EQ(move_rejection_filter::stampMoveRejections(events, intent), events);
}
