#pragma once
// The client's memory of the other players of the world it plays in: per
// remote actor id its name, look, floor and position, vitals, stealth,
// reputation, level and gear, kept as one immutable view, and every change
// turned into a NetPose handed on to its hub. It is fed by snapshot rows,
// event batches (the world's, or the in-process world's while offline) and
// the wiring of the presence layer, before which poses are only collected.
//
// It also decides which positions are stale (floor pins set by arena starts,
// travels and revivals), which players lie as arena corpses and who has left.
#include <boost/json/object.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/ordered_map.h"
#include "net/client/net_records.h"
#include "sim/protocol/event.h"

namespace vorthune {

struct MoveStartedEvent;
struct ActorPulledEvent;
struct TravelEvent;

// Another player's gear as last known: the weapon part and the unique part
// each keep their last value when an update lacks them.
struct MmoRemotePlayerLoadout {
  std::optional<int64_t> weaponItemId, secondaryWeaponItemId;
  std::optional<std::string> weaponAttackElement, secondaryWeaponAttackElement;
  int64_t weaponEnhanceLevel = 0, secondaryWeaponEnhanceLevel = 0;
  int64_t weaponMaterialTier = 0, secondaryWeaponMaterialTier = 0;
  int64_t bodyEnhanceLevel = 0;
  std::optional<std::string> chestLayer, armorLayers;
  std::optional<int64_t> petItemId, wingsItemId;
  bool uniqueArmorCarried = false;
  int64_t uniqueEquippedCount = 0;
  bool weaponLoadoutKnown = false;
  bool uniqueGearKnown = false;
  bool operator==(const MmoRemotePlayerLoadout&) const = default;

  // None while neither part was ever received.
  static std::optional<MmoRemotePlayerLoadout> fromPose(const NetPose& pose,
                                                        const std::optional<MmoRemotePlayerLoadout>& previous);
  // A row carries the weapon part with "weaponItemId" or
  // "secondaryWeaponItemId" (null counts), the unique part with
  // "uniqueArmorCarried"; without either the previous loadout stands.
  static std::optional<MmoRemotePlayerLoadout> fromSnapshot(const boost::json::object& row,
                                                            const std::optional<MmoRemotePlayerLoadout>& previous);
};

struct MmoRemotePlayerView {
  std::string actorId;
  std::string name;
  int64_t floorId = 0;
  double x = 0, y = 0;
  bool visible = false;
  bool hasPose = true;
  bool moving = false;
  std::optional<int64_t> hp, maxHp;
  CharacterPieceAppearance appearance;
  bool stalk = false, nightDash = false;
  std::optional<PlayerReputation> reputation;
  std::optional<MmoRemotePlayerLoadout> loadout;
  std::optional<int64_t> level;
};

// An arena corpse is hidden instead of drawn as a corpse.
inline bool isArenaCorpse(int64_t hp, bool inArenaMatch, int64_t floorId) {
  return hp <= 0 && (inArenaMatch || floorId == 103);
}

// The last pose of each actor, in the order each actor first appeared;
// poses with an empty id are skipped.
std::vector<NetPose> latestPendingRemotePoses(const std::vector<NetPose>& poses);

// What the sync asks of and tells the replication hub that owns it (the one
// answer is `NetWorldSync`; a test answers with its recorder).
class PresenceSyncHub {
 public:
  virtual ~PresenceSyncHub() = default;
  // The session's actor id ("local" without one) and the hero's floor.
  virtual std::string localActorId() const = 0;
  virtual int64_t currentFloorId() const = 0;
  // A committed pose of another player (from the server when
  // `authoritySnap`), and a pose that only moves its counterpart.
  virtual void poseCommitted(const NetPose& pose, bool authoritySnap) = 0;
  virtual void remotePoseMoved(const NetPose& pose) = 0;
  virtual void moveStarted(const MoveStartedEvent& e) = 0;
  virtual void actorPulled(const ActorPulledEvent& e) = 0;
  // A player changed floor (the world's travel, or a revival elsewhere).
  virtual void travelled(const TravelEvent& e) = 0;
  // A player left: its figure, counterpart and tiles go.
  virtual void actorRemoved(const std::string& actorId) = 0;
};

class MmoClientPresenceSync {
 public:
  explicit MmoClientPresenceSync(PresenceSyncHub& hub) : _hub(hub) {}

  void applySnapshotPlayers(const std::vector<boost::json::object>& players, bool authoritySnap,
                            const std::vector<boost::json::object>* roster);
  void applyPose(const NetPose& pose, bool authoritySnap = false);
  void applySimEvents(const std::vector<SimEventPtr>& events);
  void applyActorPulled(const ActorPulledEvent& e);
  void applyMoveStarted(const MoveStartedEvent& e);
  void wirePresenceLayer();
  void refreshLocalFloorVisibility();
  void hideActorsOutsideFloors(const std::set<int64_t>& floorIds);
  void clear();
  // Forgets one actor's name, look, known id and view (not its pin).
  void forget(const std::string& actorId);
  // The server's word on a player's hit points (a hit, a heal, a revive):
  // the view keeps it, so that every later pose carries it.
  void noteVitals(const std::string& actorId, int64_t hp, int64_t maxHp);

  // The name to show for an actor: stored, else the view's, else "Adventurer".
  std::string knownName(const std::string& actorId) const;
  const MmoRemotePlayerView* view(const std::string& actorId) const;
  // The pose that stands for a view.
  NetPose poseOfView(const MmoRemotePlayerView& v) const;

  std::map<std::string, std::string> namesByActor;
  std::map<std::string, CharacterPieceAppearance> appearancesByActor;
  InsertionOrderedSet<std::string> knownActorIds;
  InsertionOrderedMap<std::string, MmoRemotePlayerView> views;
  std::map<std::string, int64_t> pinnedFloors;
  // Before wiring only the latest pose of each actor is kept, so a flood of
  // poses cannot grow it without bound.
  std::vector<NetPose> pendingPoses;
  std::set<std::string> arenaMatchActorIds;
  bool presenceWired = false;

 private:
  struct WorldPose {
    std::string actorId;
    std::optional<CharacterPieceAppearance> appearance;
    int64_t floorId = 0;
    std::optional<int64_t> hp, maxHp;
    double x = 0, y = 0;
    std::string name;
    bool nightDash = false, nightDashAbsent = true;
    std::optional<PlayerReputation> reputation;
    bool reputationAbsent = true;
    bool stalk = false, stalkAbsent = true;
    std::optional<int64_t> level;
    std::optional<MmoRemotePlayerLoadout> loadout;
  };
  bool acceptFloorUpdate(const std::string& id, int64_t floor) const;
  bool isLocal(const std::string& id) const { return id == _hub.localActorId(); }
  NetPose poseFromWorld(const WorldPose& w) const;
  NetPose poseFromTile(const std::string& id, int64_t floor, const std::string& name, int64_t tileX, int64_t tileY,
                       const std::optional<CharacterPieceAppearance>& appearance, std::optional<int64_t> hp,
                       std::optional<int64_t> maxHp, std::optional<int64_t> level = std::nullopt) const;
  void commitPose(const NetPose& pose, bool authoritySnap);
  void replaceView(const MmoRemotePlayerView& v, bool announce);
  void applyRemoteStealth(const std::string& id, std::optional<bool> nightDash, std::optional<bool> stalk);
  void applyMoveLike(const std::string& id, int64_t floorId, double x, double y);

  PresenceSyncHub& _hub;
};

}  // namespace vorthune
