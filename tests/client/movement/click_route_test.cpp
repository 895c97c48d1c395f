/*
 * Pins down the client's click-to-move rules with fixed numbers: how often a blocked route is
 * retried, how long a refused tile is avoided, which rejections still count, when a snapshot may
 * snap an actor and which way held keys walk. Each test builds its own objects or calls free
 * functions, so no state passes between tests. Order matters inside the route and filter tests,
 * because counters, remembered tiles and applied rejections carry over from one expectation to the
 * next.
 */
#include <gtest/gtest.h>

#include "components/game/actor_movement_reconcile.h"
#include "components/game/click_move_route.h"
#include "components/game/held_walk_input.h"
#include "components/game/move_rejection_filter.h"

using namespace vorthune;

TEST(ClickMoveRoute, RepathsTwentyFourTimesThenStops) {
  ClickMoveRoute r(10, 10);
  for (int i = 1; i <= 24; ++i) EXPECT_EQ(r.onStepBlocked(), ClickMoveBlockedAction::repath) << i;
  EXPECT_EQ(r.onStepBlocked(), ClickMoveBlockedAction::stop);
  // The 25th call is answered with stop and leaves the count at 24.
  EXPECT_EQ(r.blockedCount(), 24);
}

TEST(ClickMoveRoute, RejectedTilesAreAvoidedForOneSecond) {
  ClickMoveRoute r(10, 10);
  r.rememberRejectedTile(3, 4);
  // 59 ticks of 1/60 s add up to about 0.983 s, just short of expiry.
  for (int i = 0; i < 59; ++i) r.tick(1.0 / 60);
  EXPECT_TRUE(r.isRejectedTile(3, 4));
  r.rememberRejectedTile(3, 4);  // remembering again restarts the second
  for (int i = 0; i < 59; ++i) r.tick(1.0 / 60);
  EXPECT_TRUE(r.isRejectedTile(3, 4));
  // 0.983 + 0.02 = 1.003 s since the second call, so the tile has expired.
  r.tick(0.02);
  EXPECT_FALSE(r.isRejectedTile(3, 4));
  r.rememberRejectedTile(1, 1);
  // A NaN step must not expire a tile that was only just remembered.
  r.tick(std::nan(""));
  EXPECT_TRUE(r.isRejectedTile(1, 1));
}

TEST(ClickMoveRoute, RepathableReasonsAndRefusedDestinations) {
  for (const char* r : {"blocked", "desync", "not_adjacent"}) EXPECT_TRUE(click_move_route::isRepathableMoveRejectReason(r));
  for (const char* r : {"fight_status", "snared", "dead", "level_required:20", ""})
    EXPECT_FALSE(click_move_route::isRepathableMoveRejectReason(r));
  const std::vector<PublishedStep> steps{{1, 1, 2, 1}, {2, 1, 3, 1}, {1, 1, 1, 2}};
  // Two steps leave (1, 1), to (2, 1) and later to (1, 2); the later one wins.
  EXPECT_EQ(click_move_route::rejectedStepDestination(steps, 1, 1), (TileXY{1, 2}));
  EXPECT_EQ(click_move_route::rejectedStepDestination(steps, 9, 9), std::nullopt);
}

TEST(MoveRejectionFilter, OnlyTheFirstOfStaleRejectionsApplies) {
  MoveRejectionFilter f;
  for (int i = 0; i < 5; ++i) f.issue();
  EXPECT_EQ(f.issuedSequence(), 5);
  EXPECT_TRUE(f.shouldApply(100, 3, 7, 7));
  // Applying rejection 3 marks everything issued so far, up to 5, as handled. That is why
  // rejection 4 for the same tile is dropped next.
  EXPECT_EQ(f.appliedSequence(), 5);
  EXPECT_FALSE(f.shouldApply(100, 4, 7, 7));
  EXPECT_TRUE(f.shouldApply(100, 4, 8, 7));   // another tile
  EXPECT_TRUE(f.shouldApply(100, 0, 8, 7));   // unnumbered rejections always apply
  EXPECT_TRUE(f.shouldApply(101, 5, 8, 7));   // another floor
  EXPECT_EQ(f.issue(), 6);
  EXPECT_TRUE(f.shouldApply(101, 6, 8, 7));   // a newer request than the last applied
}

TEST(ActorMovementReconcile, SnapshotReasons) {
  using namespace actor_movement_reconcile;
  // Tiles are 16 px: 47.9 / 16 = 2.99 gives 2, and -5 gives 0, not -1.
  EXPECT_EQ(authoritativeTileFromWorld(-5, 47.9), (TileXY{0, 2}));
  // Same floor: only more than one tile off snaps, and never on "ready".
  EXPECT_FALSE(shouldSnapLocalActorToAuthoritativeTile(1, 5, 5, 1, 9, 9, "ready"));
  EXPECT_TRUE(shouldSnapLocalActorToAuthoritativeTile(1, 5, 5, 1, 7, 5, "teleport"));
  // One tile off on both axes is still within reach: the larger axis offset counts, not the sum.
  EXPECT_FALSE(shouldSnapLocalActorToAuthoritativeTile(1, 5, 5, 1, 6, 6, "teleport"));
  EXPECT_FALSE(shouldSnapLocalActorToAuthoritativeTile(1, 5, 5, 1, 9, 5, "floor_interest_changed"));
  // On differing floors the tile distance no longer matters, but the reason still does:
  // "reconnect" snaps and "teleport" does not.
  EXPECT_TRUE(shouldSnapLocalActorToAuthoritativeTile(2, 5, 5, 1, 5, 5, "reconnect"));
  EXPECT_FALSE(shouldSnapLocalActorToAuthoritativeTile(2, 5, 5, 1, 5, 5, "teleport"));
  EXPECT_TRUE(shouldSnapLocalActorToAuthoritativeTile(1, 5, 5, 1, 9, 5, std::nullopt));
  EXPECT_FALSE(shouldSnapLocalActorToAuthoritativeTile(1, 5, 5, 1, 9, 5, "tick"));
  EXPECT_FALSE(snapshotReasonSnapsRemotePlayerProxy("login"));
  EXPECT_FALSE(snapshotReasonSnapsRemotePlayerProxy("online_roster"));
  EXPECT_TRUE(snapshotReasonSnapsRemotePlayerProxy("floor_interest_changed"));
  EXPECT_TRUE(snapshotReasonSnapsRemotePlayerProxy("recovery"));
  EXPECT_FALSE(snapshotReasonSnapsRemotePlayerProxy("tick"));
}

TEST(HeldWalkInput, KeysToDirections) {
  using held_walk_input::heldWalkVectorFromKeys;
  //                                down   left   right  up     A      D      S      W
  EXPECT_EQ(heldWalkVectorFromKeys(false, true, true, false, false, false, false, false), std::nullopt);
  // Arrows and letters combine, and y grows downwards, so up with D gives (1, -1).
  EXPECT_EQ(heldWalkVectorFromKeys(false, false, false, true, false, true, false, false), (TileXY{1, -1}));
  // Up and W together still give one step, not -2.
  EXPECT_EQ(heldWalkVectorFromKeys(false, false, false, true, false, false, false, true), (TileXY{0, -1}));
  EXPECT_EQ(heldWalkVectorFromKeys(true, false, false, false, true, false, false, false), (TileXY{-1, 1}));
  EXPECT_EQ(held_walk_input::recoverKeyboardWalkFromPhysicalKeys(true, false, false, false, false, false, false, false,
                                                                 true, false),
            std::nullopt);
  // Same keys as above; only the ninth flag differs, and while it is true nothing is recovered.
  EXPECT_EQ(held_walk_input::recoverKeyboardWalkFromPhysicalKeys(true, false, false, false, false, false, false, false,
                                                                 false, false),
            (TileXY{0, 1}));
}
