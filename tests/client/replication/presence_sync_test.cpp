// What the presence sync keeps of other players and the poses it hands on:
// rows, rosters, pins, stealth, revivals and gear.
#include <gtest/gtest.h>

#include "client/replication/replication_fixture.h"
#include "core/json.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_presence.h"

namespace vorthune::repltest {
namespace {

// The hub a sync reports to: the local player "a-1" on floor 1, and what it
// was told, in order.
struct PresenceHubRecorder : PresenceSyncHub {
  // Each committed pose is kept with its snap flag, in the order of arrival, so tests can check
  // both how many came and which was last.
  std::vector<std::pair<NetPose, bool>> poses;
  std::vector<std::string> removed;
  std::vector<TravelEvent> travels;
  std::string localActorId() const override { return "a-1"; }
  int64_t currentFloorId() const override { return 1; }
  void poseCommitted(const NetPose& p, bool snap) override { poses.emplace_back(p, snap); }
  // These three calls are deliberately left unrecorded; a test that needs them has to add a list
  // of its own.
  void remotePoseMoved(const NetPose&) override {}
  void moveStarted(const MoveStartedEvent&) override {}
  void actorPulled(const ActorPulledEvent&) override {}
  void travelled(const TravelEvent& e) override { travels.push_back(e); }
  void actorRemoved(const std::string& id) override { removed.push_back(id); }
};

struct PresenceSyncTest : ::testing::Test {
  PresenceHubRecorder hub;
  // The hub is declared first because the sync is built on it, and the references below only alias
  // the hub's lists. Clearing one of them clears the record itself.
  MmoClientPresenceSync sync{hub};
  std::vector<std::pair<NetPose, bool>>& poses = hub.poses;
  std::vector<std::string>& removed = hub.removed;
  std::vector<TravelEvent>& travels = hub.travels;
  // Until the layer is wired, poses are held back and not committed, so each test here starts with
  // a wired sync.
  void SetUp() override { sync.wirePresenceLayer(); }
  // Passing nullopt leaves the floor key out of the row altogether, which is a different input
  // from naming a floor.
  static boost::json::object row(const std::string& id, std::optional<int64_t> floor = 1) {
    boost::json::object r{{"actorId", id}, {"name", "Bryn"}, {"worldX", 32}, {"worldY", 48}};
    if (floor) r["floorId"] = *floor;
    return r;
  }
  // A travel event pins the actor to the given floor; later snapshot rows are held against that
  // pin.
  void travel(const std::string& id, int64_t floor) {
    sync.applySimEvents({std::make_shared<TravelEvent>(TravelEvent{.actorId = id, .floorId = floor, .toX = 1, .toY = 1})});
  }
};

TEST_F(PresenceSyncTest, ARowOnAnotherFloorThanItsPinIsSkippedWhole) {
  travel("b-1", 5);
  // The travel may have committed a pose of its own, so the list is emptied to count only what the
  // row causes.
  poses.clear();
  auto r = row("b-1", 4);
  r["rebirths"] = 3;
  r["name"] = "Other";
  sync.applySnapshotPlayers({r}, true, nullptr);
  EXPECT_TRUE(poses.empty());
  // The row also carries 3 rebirths and a new name. The count staying at 0 shows that the row is
  // dropped before its other fields are read into state, not merely kept from moving the player.
  EXPECT_EQ(RemoteRebirths::of("b-1"), 0);
  EXPECT_EQ(sync.views.at("b-1").floorId, 5);
}

TEST_F(PresenceSyncTest, ARowWithoutAFloorStandsOnFloorHundred) {
  sync.applySnapshotPlayers({row("b-1", std::nullopt)}, true, nullptr);
  ASSERT_EQ(poses.size(), 1u);
  EXPECT_EQ(poses[0].first.floorId, 100);
  EXPECT_TRUE(poses[0].second);
  EXPECT_FALSE(sync.views.at("b-1").visible);
}

// A null roster means that nothing is known about who is present, so an empty list of rows removes
// nobody. With a roster given, absence from it is what removes: it holds only "b-2", so "b-1" goes
// although neither has a row in that call.
TEST_F(PresenceSyncTest, ARosterRemovesTheMissingAndNoRosterRemovesNobody) {
  sync.applySnapshotPlayers({row("b-1"), row("b-2")}, true, nullptr);
  sync.applySnapshotPlayers({}, true, nullptr);
  EXPECT_TRUE(removed.empty());
  const std::vector<boost::json::object> roster{row("b-2")};
  sync.applySnapshotPlayers({}, true, &roster);
  EXPECT_EQ(removed, std::vector<std::string>{"b-1"});
  EXPECT_FALSE(sync.views.contains("b-1"));
  EXPECT_TRUE(sync.views.contains("b-2"));
}

TEST_F(PresenceSyncTest, AForgottenPlayerIsSeenAgainOnAnyFloor) {
  travel("b-1", 5);
  // This roster is empty but not null, so it removes everyone. The pin to floor 5 goes with the
  // player, and the row on floor 1 is accepted where it would otherwise be skipped.
  const std::vector<boost::json::object> empty;
  sync.applySnapshotPlayers({}, true, &empty);
  ASSERT_EQ(removed, std::vector<std::string>{"b-1"});
  poses.clear();
  sync.applySnapshotPlayers({row("b-1", 1)}, true, nullptr);
  ASSERT_EQ(poses.size(), 1u);
  EXPECT_EQ(poses[0].first.name, "Bryn");
}

TEST_F(PresenceSyncTest, AStalkCastSendsOnePoseAndTheSameCastNothing) {
  sync.applySnapshotPlayers({row("b-1")}, true, nullptr);
  poses.clear();
  auto cast = std::make_shared<SpellCastEvent>();
  cast->actorId = "b-1";
  cast->accepted = true;
  cast->buffKind = "stalk";
  cast->buffActive = true;
  // The same event is applied twice in one batch. The first turns stalk on and commits a pose; the
  // second changes nothing and must stay silent.
  sync.applySimEvents({cast, cast});
  ASSERT_EQ(poses.size(), 1u);
  EXPECT_TRUE(poses[0].first.stalk);
  // This copy would switch stalk off if it were believed. Since it was not accepted, no further
  // pose may come of it.
  auto refused = std::make_shared<SpellCastEvent>(*cast);
  refused->accepted = false;
  refused->buffActive = false;
  sync.applySimEvents({refused});
  EXPECT_EQ(poses.size(), 1u);
}

TEST_F(PresenceSyncTest, ARevivalOnTheArenaGivesAPoseAndATravelAndEndsTheMatch) {
  sync.applySimEvents({std::make_shared<ArenaMatchStartedEvent>(
      ArenaMatchStartedEvent{.actorId = "b-1", .botActorId = "vp-1", .floorId = 103})});
  EXPECT_EQ(sync.arenaMatchActorIds.size(), 2u);
  sync.applySimEvents({std::make_shared<ActorRevivedEvent>(
      ActorRevivedEvent{.actorId = "b-1", .hp = 40, .maxHp = 80, .floorId = 103, .tileX = 3, .tileY = 4})});
  ASSERT_EQ(poses.size(), 1u);
  // Tile 3 becomes x 48, which is 16 units a tile, while the travel event keeps plain tile
  // numbers, as its toY of 4 shows.
  EXPECT_EQ(poses[0].first.x, 48);
  EXPECT_EQ(poses[0].first.hp, 40);
  ASSERT_EQ(travels.size(), 1u);
  EXPECT_EQ(travels[0].spellCooldownSeconds, 0);
  EXPECT_EQ(travels[0].toY, 4);
  // Only the revived actor leaves the set; the opponent "vp-1" stays in it until something else
  // removes it.
  EXPECT_FALSE(sync.arenaMatchActorIds.count("b-1"));
  EXPECT_TRUE(sync.arenaMatchActorIds.count("vp-1"));
}

// Gear in a row is taken as one part: once any weapon field is present, the fields left out are
// reset and not carried over. The second row names only item 501, so weapon 500, its level 7 and
// the armor layers all go. Merging field by field would leave a mix that no row ever described.
TEST_F(PresenceSyncTest, ASecondWeaponAloneResetsTheWholeWeaponPart) {
  auto full = row("b-1");
  full["weaponItemId"] = 500;
  full["weaponEnhanceLevel"] = 7;
  full["armorLayers"] = "legs=heavy:2";
  sync.applySnapshotPlayers({full}, true, nullptr);
  auto thin = row("b-1");
  thin["secondaryWeaponItemId"] = 501;
  sync.applySnapshotPlayers({thin}, true, nullptr);
  // This refers into the stored view, so it is read only before the next snapshot; the check after
  // that looks the view up again.
  const auto& l = *sync.views.at("b-1").loadout;
  EXPECT_FALSE(l.weaponItemId);
  EXPECT_EQ(l.secondaryWeaponItemId, 501);
  EXPECT_EQ(l.weaponEnhanceLevel, 0);
  EXPECT_FALSE(l.armorLayers);
  // A row without gear keeps what was known, and the pose says so.
  sync.applySnapshotPlayers({row("b-1")}, true, nullptr);
  EXPECT_EQ(sync.views.at("b-1").loadout->secondaryWeaponItemId, 501);
  EXPECT_FALSE(poses.back().first.weaponLoadoutOmitted);
}

TEST_F(PresenceSyncTest, ALoadoutSurvivesAPoseWithoutGear) {
  NetPose p = remotePose("b-1", 0, 0);
  p.weaponItemId = 7;
  p.uniqueArmorCarried = true;
  auto first = MmoRemotePlayerLoadout::fromPose(p, std::nullopt);
  ASSERT_TRUE(first);
  NetPose bare = remotePose("b-1", 0, 0);
  // The omitted flags say that the pose is silent about gear. With nothing known before, that
  // gives no loadout; with a previous one, exactly that one is returned.
  bare.weaponLoadoutOmitted = bare.uniqueArmorCarriedOmitted = true;
  EXPECT_FALSE(MmoRemotePlayerLoadout::fromPose(bare, std::nullopt));
  EXPECT_EQ(MmoRemotePlayerLoadout::fromPose(bare, first), first);
}

TEST_F(PresenceSyncTest, BeforeWiringOnlyTheLatestPoseOfEachActorWaits) {
  PresenceHubRecorder earlyHub;
  MmoClientPresenceSync early{earlyHub};
  // The x values run from 0 to 99, so the surviving pose can be told by its 99.
  for (int i = 0; i < 100; ++i) early.applyPose(remotePose("b-1", i, 0));
  early.applyPose(remotePose("b-2", 5, 0));
  early.applyPose(remotePose("a-1", 5, 0));
  // Two are left from 102 poses: one for each remote actor, and none for "a-1", which is the local
  // player.
  EXPECT_EQ(early.pendingPoses.size(), 2u);
  EXPECT_TRUE(earlyHub.poses.empty());
  early.wirePresenceLayer();
  std::vector<std::string> committed;
  // The cast drops the decimals that to_string would print for a double, so the text reads
  // "b-1@99".
  for (const auto& [p, snap] : earlyHub.poses) committed.push_back(p.peerId + "@" + std::to_string(int(p.x)));
  EXPECT_EQ(committed, (std::vector<std::string>{"b-1@99", "b-2@5"}));
}

TEST_F(PresenceSyncTest, AnArenaCorpseIsNotVisible) {
  // The last three arguments are floor, hit points and maximum. Both players have 0 of 100, so the
  // pair differs in floor: on floor 1 the fallen player stays visible, on 103 not.
  sync.applyPose(remotePose("b-1", 0, 0, 1, 0, 100));
  EXPECT_TRUE(sync.views.at("b-1").visible);
  sync.applyPose(remotePose("b-2", 0, 0, 103, 0, 100));
  EXPECT_FALSE(sync.views.at("b-2").visible);
}

}  // namespace
}  // namespace vorthune::repltest
