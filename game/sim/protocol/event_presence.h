/*
 * Declares plain value structs, one for each presence or movement event, and ties each to its
 * SimEventKind through the SimEventOf base. The structs hold data and no rules, so whoever builds
 * an event has to keep its fields in agreement. Fields left alone keep the defaults written here,
 * and optional members keep "not given" apart from zero. The look and the monster disposition are
 * held by value, which is why event_records.h is included in full.
 */
#pragma once
// Actor, presence and movement events.
#include <cstdint>
#include <optional>
#include <string>

#include "sim/protocol/event.h"
#include "sim/protocol/event_records.h"

namespace vorthune {

struct HeartbeatAckEvent : SimEventOf<SimEventKind::heartbeatAck> {
  std::string actorId;
  VORTHUNE_EVENT_EQ(HeartbeatAckEvent);
};
struct ActorJoinedEvent : SimEventOf<SimEventKind::actorJoined> {
  std::string actorId;
  std::string name = "Adventurer";
  int64_t floorId = 100;
  int64_t toX = 0;
  int64_t toY = 0;
  // Unset is not the same as a default look, which has "warrior" for all three piece sets.
  std::optional<CharacterPieceAppearance> appearance;
  // The server's vitals and level of the actor, so that the others' figures
  // and counterparts never start from a guess: a bot relays no pose of its
  // own that could tell its level later.
  std::optional<int64_t> hp;
  std::optional<int64_t> maxHp;
  std::optional<int64_t> level;
  VORTHUNE_EVENT_EQ(ActorJoinedEvent);
};
struct ActorLeftEvent : SimEventOf<SimEventKind::actorLeft> {
  std::string actorId;
  VORTHUNE_EVENT_EQ(ActorLeftEvent);
};
// One floorId serves both ends, so this event cannot describe a move between floors. The direction
// is stored beside the tiles and is not derived from them.
struct MoveStartedEvent : SimEventOf<SimEventKind::moveStarted> {
  std::string actorId;
  int64_t floorId = 0;
  int64_t fromX = 0;
  int64_t fromY = 0;
  int64_t toX = 0;
  int64_t toY = 0;
  int64_t dirX = 0;
  int64_t dirY = 0;
  double speed = 0;
  VORTHUNE_EVENT_EQ(MoveStartedEvent);
};
struct MoveRejectedEvent : SimEventOf<SimEventKind::moveRejected> {
  std::string actorId;
  int64_t floorId = 0;
  int64_t tileX = 0;
  int64_t tileY = 0;
  // A producer that gives no reason still sends this non-empty text.
  std::string reason = "rejected";
  int64_t moveSeq = 0;
  VORTHUNE_EVENT_EQ(MoveRejectedEvent);
};
// Has the same fields as MoveStartedEvent, so only the kind tells a pull from a move.
struct ActorPulledEvent : SimEventOf<SimEventKind::actorPulled> {
  std::string actorId;
  int64_t floorId = 0;
  int64_t fromX = 0;
  int64_t fromY = 0;
  int64_t toX = 0;
  int64_t toY = 0;
  int64_t dirX = 0;
  int64_t dirY = 0;
  double speed = 0;
  VORTHUNE_EVENT_EQ(ActorPulledEvent);
};
struct ActorPassThroughEvent : SimEventOf<SimEventKind::actorPassThrough> {
  std::string actorId;
  bool passThrough = false;
  VORTHUNE_EVENT_EQ(ActorPassThroughEvent);
};
struct TravelEvent : SimEventOf<SimEventKind::travel> {
  std::string actorId;
  int64_t floorId = 0;
  int64_t toX = 0;
  int64_t toY = 0;
  double spellCooldownSeconds = 0;
  // Unset says nothing about vitals, while 0 is a real value.
  std::optional<int64_t> hp;
  std::optional<int64_t> maxHp;
  VORTHUNE_EVENT_EQ(TravelEvent);
};
struct DoorToggledEvent : SimEventOf<SimEventKind::doorToggled> {
  int64_t floorId = 0;
  int64_t tileX = 0;
  int64_t tileY = 0;
  int64_t gid = 0;
  VORTHUNE_EVENT_EQ(DoorToggledEvent);
};
struct EntitySnapshotEvent : SimEventOf<SimEventKind::entitySnapshot> {
  int64_t entityId = 0;
  int64_t floorId = 0;
  double worldX = 0;
  double worldY = 0;
  int64_t hp = 0;
  // Starts at 1, so a health ratio taken from a default snapshot is 0/1 and not a division by
  // zero.
  int64_t maxHp = 1;
  bool alive = true;
  int64_t spriteId = 280;
  std::string name = "Monster";
  std::optional<double> fromX;  // start of the current motion
  std::optional<double> fromY;
  int64_t dirX = 0;
  int64_t dirY = 0;
  double speed = 0;
  bool moving = false;
  bool forceLongSlide = false;
  int64_t motionSequence = 0;
  int64_t simulationTick = 0;
  // Not optional: a monster without owner, summon or talk NPC has a disposition whose three
  // members are unset.
  MonsterDisposition disposition;  // flat on the wire
  VORTHUNE_EVENT_EQ(EntitySnapshotEvent);
};
struct EntityDespawnedEvent : SimEventOf<SimEventKind::entityDespawned> {
  int64_t entityId = 0;
  VORTHUNE_EVENT_EQ(EntityDespawnedEvent);
};
struct DayNightClockEvent : SimEventOf<SimEventKind::dayNightClock> {
  int64_t originMs = 0;
  VORTHUNE_EVENT_EQ(DayNightClockEvent);
};
struct LandWeatherEvent : SimEventOf<SimEventKind::landWeather> {
  std::string landId;
  bool raining = false;
  VORTHUNE_EVENT_EQ(LandWeatherEvent);
};
struct WorldDrainNoticeEvent : SimEventOf<SimEventKind::worldDrainNotice> {
  int64_t remainingSeconds = 0;
  VORTHUNE_EVENT_EQ(WorldDrainNoticeEvent);
};
struct AdminCommandAppliedEvent : SimEventOf<SimEventKind::adminCommandApplied> {
  std::string actorId;
  std::string command;
  std::string message;
  VORTHUNE_EVENT_EQ(AdminCommandAppliedEvent);
};
struct PvpEnabledAckEvent : SimEventOf<SimEventKind::pvpEnabledAck> {
  std::string actorId;
  // Starts true, so an acknowledgement of switching off has to set it to false.
  bool pvpEnabled = true;
  VORTHUNE_EVENT_EQ(PvpEnabledAckEvent);
};
struct CapturedSummonUpdatedEvent : SimEventOf<SimEventKind::capturedSummonUpdated> {
  std::string actorId;
  std::optional<int64_t> creatureId;
  VORTHUNE_EVENT_EQ(CapturedSummonUpdatedEvent);
};

}  // namespace vorthune
