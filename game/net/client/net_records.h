#pragma once
// The room wire records shared by the sessions, the replication and the
// saves: a player's pose, a monster's pose and a room member.
// Readers take absent and null keys as their defaults and truncate numbers
// toward zero; a key of the wrong JSON kind fails with WireError. Writers
// leave out what carries no information.
#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "sim/player_reputation.h"
#include "sim/protocol/event_records.h"

namespace vorthune {

struct NetPose {
  std::string peerId;
  std::string name;
  // Parts of the player this pose does not carry: the receiver keeps what it knew.
  bool nameOmitted = false;
  bool appearanceOmitted = false;
  bool weaponLoadoutOmitted = false;
  std::optional<PlayerReputation> reputation;
  bool reputationOmitted = false;
  int64_t floorId = 0;
  double x = 0, y = 0;
  int64_t hp = 0, maxHp = 1;
  // The vitals are a stand-in (nothing told them yet): a receiver that
  // knows the player's keeps its own.
  bool vitalsOmitted = false;
  int64_t facingX = 0, facingY = 0;
  double vx = 0, vy = 0;
  bool moving = false;
  int64_t spriteId = 45;
  CharacterPieceAppearance appearance;
  std::optional<int64_t> weaponItemId, secondaryWeaponItemId;
  std::optional<std::string> weaponAttackElement, secondaryWeaponAttackElement;
  int64_t weaponEnhanceLevel = 0, secondaryWeaponEnhanceLevel = 0;
  int64_t weaponMaterialTier = 0, secondaryWeaponMaterialTier = 0;
  int64_t headEnhanceLevel = 0, bodyEnhanceLevel = 0;
  std::optional<std::string> chestLayer, armorLayers;
  std::optional<int64_t> petItemId, wingsItemId;
  bool uniqueArmorCarried = false;
  bool uniqueArmorCarriedOmitted = false;
  int64_t uniqueEquippedCount = 0;
  double lightRadius = 4;
  bool greatLight = false;
  bool nightDash = false, stalk = false;
  bool nightDashOmitted = false, stalkOmitted = false;
  int64_t level = 1;
  bool levelOmitted = false;

  boost::json::object toJson() const;
  // Every key of the full form but "name", "appearance" and "reputation".
  boost::json::object toMovementJson() const;
  static NetPose fromJson(const boost::json::object& o);
};

// True when the object carries "weaponItemId" or "secondaryWeaponItemId" (null counts).
bool netPoseJsonIncludesWeaponLoadout(const boost::json::object& o);

// The name to keep for a remote player: a sent name unless it is the
// placeholder "Adventurer" over a real one, else the current one, else
// "Adventurer".
std::string retainRemotePlayerName(const std::string& newName, bool nameOmitted, const std::optional<std::string>& current);

struct NetEntityPose {
  int64_t id = 0;
  int64_t spriteId = 280;
  std::string name = "Monster";
  int64_t floorId = 0;
  double x = 0, y = 0;
  int64_t hp = 0, maxHp = 1;
  std::optional<double> fromX, fromY;
  double speed = 0;
  int64_t motionSequence = 0, simulationTick = 0;
  int64_t facingX = 0, facingY = 0;
  double vx = 0, vy = 0;
  bool moving = false;
  bool alive = true;
  std::optional<std::string> ownerActorId, summonId, talkNpcId;
};

struct NetPeerInfo {
  std::string peerId;
  std::string name = "Adventurer";
  std::string role = "guest";
  bool operator==(const NetPeerInfo&) const = default;

  // "peerId" is required.
  static NetPeerInfo fromJson(const boost::json::object& o);
};

}  // namespace vorthune
