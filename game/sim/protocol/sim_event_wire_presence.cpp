// Wire form of the actor, presence and movement events.
#include "sim/protocol/sim_event_wire_detail.h"

namespace vorthune {
// Lists the members of the actor, presence and movement events so that codecsOf can build a codec
// for each type named in presenceEventCodecs. The generic pass works from these lists, kWireRules
// changes how single members are treated, and WireHooks adds what the lists leave out.
// EntitySnapshotEvent has an empty list, so its hook reads and writes the whole event. The
// descriptions, rules and hooks have to stand before the codecsOf call, because a template
// specialisation must be declared before the use that would instantiate it.
BOOST_DESCRIBE_STRUCT(HeartbeatAckEvent, (), (actorId))
BOOST_DESCRIBE_STRUCT(ActorJoinedEvent, (), (actorId, name, floorId, toX, toY, hp, maxHp, level))
BOOST_DESCRIBE_STRUCT(ActorLeftEvent, (), (actorId))
BOOST_DESCRIBE_STRUCT(MoveStartedEvent, (), (actorId, floorId, fromX, fromY, toX, toY, dirX, dirY, speed))
BOOST_DESCRIBE_STRUCT(MoveRejectedEvent, (), (actorId, floorId, tileX, tileY, reason, moveSeq))
BOOST_DESCRIBE_STRUCT(ActorPulledEvent, (), (actorId, floorId, fromX, fromY, toX, toY, dirX, dirY, speed))
BOOST_DESCRIBE_STRUCT(ActorPassThroughEvent, (), (actorId, passThrough))
BOOST_DESCRIBE_STRUCT(TravelEvent, (), (actorId, floorId, toX, toY, spellCooldownSeconds, hp, maxHp))
BOOST_DESCRIBE_STRUCT(DoorToggledEvent, (), (floorId, tileX, tileY, gid))
BOOST_DESCRIBE_STRUCT(EntitySnapshotEvent, (), ())
BOOST_DESCRIBE_STRUCT(EntityDespawnedEvent, (), (entityId))
BOOST_DESCRIBE_STRUCT(DayNightClockEvent, (), (originMs))
BOOST_DESCRIBE_STRUCT(LandWeatherEvent, (), (landId, raining))
BOOST_DESCRIBE_STRUCT(WorldDrainNoticeEvent, (), (remainingSeconds))
BOOST_DESCRIBE_STRUCT(AdminCommandAppliedEvent, (), (actorId, command, message))
BOOST_DESCRIBE_STRUCT(PvpEnabledAckEvent, (), (actorId, pvpEnabled))
BOOST_DESCRIBE_STRUCT(CapturedSummonUpdatedEvent, (), (actorId, creatureId))
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::event_wire;

// The rule is tied to its member by text, so renaming speed means changing the description and
// this string together. A speed of 0 adds no key.
template <>
inline constexpr auto kWireRules<MoveStartedEvent> = std::array{
    FieldRule{.member = "speed", .write = Write::positive},
};
template <>
inline constexpr auto kWireRules<ActorPulledEvent> = std::array{
    FieldRule{.member = "speed", .write = Write::positive},
};
template <>
inline constexpr auto kWireRules<MoveRejectedEvent> = std::array{
    FieldRule{.member = "moveSeq", .write = Write::positive},
};
template <>
inline constexpr auto kWireRules<TravelEvent> = std::array{
    FieldRule{.member = "spellCooldownSeconds", .write = Write::positive},
};
// Only the read side is set here; writing keeps the default of FieldRule.
template <>
inline constexpr auto kWireRules<PvpEnabledAckEvent> = std::array{
    FieldRule{.member = "pvpEnabled", .read = Read::falseFlag},
};

// The look is read only from an object; anything else gives no look.
template <>
struct WireHooks<ActorJoinedEvent> {
  // The look is missing from the described members, so this hook alone carries it. if_contains
  // gives null for an absent key, hence the pointer test before is_object.
  static void afterRead(const object& o, ActorJoinedEvent& e) {
    const value* look = o.if_contains("appearance");
    if (look && look->is_object()) e.appearance = CharacterPieceAppearance::fromJsonOrDefault(look, "actor_joined");
  }
  // Without a look the key is left out instead of being written as null, and afterRead then finds
  // nothing to set.
  static void afterWrite(const ActorJoinedEvent& e, object& o) {
    if (e.appearance) o["appearance"] = e.appearance->toJson();
  }
};

// The hottest event, written by hand: the motion start falls back to the
// current position, and the owner travels only with its summon id.
template <>
struct WireHooks<EntitySnapshotEvent> {
  // The keys are asked for in the same order in which emit puts them. A new key needs a line in
  // both places.
  static void afterRead(const object& o, EntitySnapshotEvent& e) {
    detail::KeyCursor keys(o);
    auto at = [&](const char* k) { return keys.at(k); };
    e.entityId = readInt(at("entityId"), 0, "entityId");
    e.floorId = readInt(at("floorId"), 0, "floorId");
    e.worldX = readReal(at("worldX"), 0, "worldX");
    e.worldY = readReal(at("worldY"), 0, "worldY");
    e.hp = readInt(at("hp"), 0, "hp");
    // The fallback is 1 here but 0 for hp, so an object with neither key reads as 0 of 1.
    e.maxHp = readInt(at("maxHp"), 1, "maxHp");
    e.alive = readFalseFlag(at("alive"));
    e.spriteId = readInt(at("spriteId"), 280, "spriteId");
    e.name = readString(at("name"), "Monster", "name");
    // A missing or null start must leave the optional unset, since readReal would turn it into a
    // real position of 0. With worldX 12.5 and no fromX, emit later writes fromX as 12.5; a fromX
    // of 0 on the wire is kept as 0.
    const value* fx = at("fromX");
    const value* fy = at("fromY");
    if (fx && !fx->is_null()) e.fromX = readReal(fx, 0, "fromX");
    if (fy && !fy->is_null()) e.fromY = readReal(fy, 0, "fromY");
    e.dirX = readInt(at("dirX"), 0, "dirX");
    e.dirY = readInt(at("dirY"), 0, "dirY");
    e.speed = readReal(at("speed"), 0, "speed");
    e.moving = readTrueFlag(at("moving"));
    e.forceLongSlide = readTrueFlag(at("forceLongSlide"));
    e.motionSequence = readInt(at("motionSequence"), 0, "motionSequence");
    e.simulationTick = readInt(at("simulationTick"), 0, "simulationTick");
    // The three ids are read independently. The pairing of owner and summon is applied in emit, so
    // an owner read without a summon is not written again.
    e.disposition.ownerActorId = readOptionalString(at("ownerActorId"), "ownerActorId");
    e.disposition.summonId = readOptionalString(at("summonId"), "summonId");
    e.disposition.talkNpcId = readOptionalString(at("talkNpcId"), "talkNpcId");
  }
  // The keys in order, for the document and for the text writer alike.
  template <class Put>
  static void emit(const EntitySnapshotEvent& e, Put&& put) {
    // JSON has no number for NaN or infinity, so a value that fails isWritableReal is replaced by
    // 0.0 and its key stays present.
    auto real = [](double d) { return isWritableReal(d) ? d : 0.0; };
    put("entityId", e.entityId);
    put("floorId", e.floorId);
    put("worldX", real(e.worldX));
    put("worldY", real(e.worldY));
    put("hp", e.hp);
    put("maxHp", e.maxHp);
    put("alive", e.alive);
    put("spriteId", e.spriteId);
    put("name", e.name);
    // The fallback to the current position comes first and the check second. A start that is set
    // but not writable therefore becomes 0.0, not worldX.
    put("fromX", real(e.fromX.value_or(e.worldX)));
    put("fromY", real(e.fromY.value_or(e.worldY)));
    put("dirX", e.dirX);
    put("dirY", e.dirY);
    put("speed", real(e.speed));
    put("moving", e.moving);
    put("forceLongSlide", e.forceLongSlide);
    put("motionSequence", e.motionSequence);
    put("simulationTick", e.simulationTick);
    const MonsterDisposition& d = e.disposition;
    // An owner without a summon gives neither key, a summon without an owner gives summonId alone,
    // and both together give both keys.
    if (d.ownerActorId && d.summonId) put("ownerActorId", *d.ownerActorId);
    if (d.summonId) put("summonId", *d.summonId);
    if (d.talkNpcId) put("talkNpcId", *d.talkNpcId);
  }
  static void afterWrite(const EntitySnapshotEvent& e, object& o) {
    emit(e, [&](std::string_view k, const auto& v) { o[k] = v; });
  }
  // Evaluating the argument w.key(k) comes before the call to valueText, so the key is placed
  // before its value.
  static void afterWriteText(const EntitySnapshotEvent& e, ObjectText& w) {
    emit(e, [&](std::string_view k, const auto& v) { detail::valueText(v, w.key(k)); });
  }
};
}  // namespace vorthune::codec

namespace vorthune::event_wire {

// The table is static, so the returned span stays valid after the call. An event that is described
// above but not listed here gets no codec from this function.
std::span<const EventCodec> presenceEventCodecs() {
  static constexpr auto kCodecs =
      codecsOf<HeartbeatAckEvent, ActorJoinedEvent, ActorLeftEvent, MoveStartedEvent, MoveRejectedEvent,
               ActorPulledEvent, ActorPassThroughEvent, TravelEvent, DoorToggledEvent, EntitySnapshotEvent,
               EntityDespawnedEvent, DayNightClockEvent, LandWeatherEvent, WorldDrainNoticeEvent,
               AdminCommandAppliedEvent, PvpEnabledAckEvent, CapturedSummonUpdatedEvent>();
  return kCodecs;
}

}  // namespace vorthune::event_wire
