// Wire form of the combat hit, healing and cast events and of the combat
// status, death and progression events.
#include "core/json.h"

#include <boost/json/value.hpp>
#include "sim/protocol/experience_triple.h"
#include "sim/protocol/sim_event_wire_detail.h"

namespace vorthune {
// ExperienceLostEvent and DebugProgressionAppliedEvent list only actorId here; their other members
// go through the hooks further down, which use key names that differ from a plain member-by-member
// form.
BOOST_DESCRIBE_STRUCT(EntityKilledEvent, (), (entityId, actorId, baseExperience, spriteId))
BOOST_DESCRIBE_STRUCT(EntityDamagedEvent, (),
                      (entityId, damageDealt, element, statusKind, statusSeconds, slowSeconds, slowFactor, spellId,
                       sourceActorId, crit, shotKind))
BOOST_DESCRIBE_STRUCT(ActorDamagedEvent, (),
                      (actorId, damageDealt, hp, maxHp, sourceEntityId, sourceActorId, element, mana, maxMana, manaPaid,
                       magicShieldActive, statusKind, statusSeconds, slowSeconds, slowFactor, denyDeathProc, spellId))
BOOST_DESCRIBE_STRUCT(ActorHealedEvent, (),
                      (actorId, hp, maxHp, clearCrowdControl, mana, maxMana, sourceActorId, spellId, itemClassId))
BOOST_DESCRIBE_STRUCT(ActorRevivedEvent, (), (actorId, hp, maxHp, mana, maxMana, floorId, tileX, tileY))
BOOST_DESCRIBE_STRUCT(ActorShieldEvent, (), (actorId, shield, maxHp, remainingSeconds))
BOOST_DESCRIBE_STRUCT(MonsterHealedEvent, (), (entityId, hp, maxHp, sourceEntityId, spellId, targetEntityId))
BOOST_DESCRIBE_STRUCT(MonsterRangedCastEvent, (),
                      (entityId, spellId, targetActorId, targetEntityId, floorId, fromWorldX, fromWorldY, toWorldX,
                       toWorldY, radiusWorld, isArrow, isCone, dirX, dirY, coneRangeTiles, coneHalfAngleRadians))
BOOST_DESCRIBE_STRUCT(SpellCastEvent, (),
                      (actorId, spellId, accepted, reason, mana, maxMana, hp, maxHp, floorId, buffKind, buffSeconds,
                       buffActive, toTileX, toTileY, cooldownRemainingSeconds, offensiveGroupCooldownRemainingSeconds))
BOOST_DESCRIBE_STRUCT(CombatStateEvent, (),
                      (actorId, level, totalDamage, physicalDamageRating, rankDamageBoostPercent, elementProficiency,
                       proficiencyProgress, armorPenetration, armor, physicalResistancePercent, mana, maxMana,
                       magicShieldActive, damageToManaPercent, regenHpPercentPerTick, regenManaPercentPerTick,
                       regenHpPerTick, regenManaPerTick, expMultiplier, walkSpeedPxPerSec, pvpEnabled,
                       lifeStealPercent, manaLeechPercent, healingReceivedPercent, stunResistancePercent))
BOOST_DESCRIBE_STRUCT(CombatStatusEvent, (), (actorId, remainingSeconds, monstersTargeting, targeterEntityIds))
BOOST_DESCRIBE_STRUCT(FightStatusEvent, (), (actorId, remainingSeconds))
BOOST_DESCRIBE_STRUCT(StunProtectionEvent, (), (actorId, remainingSeconds))
BOOST_DESCRIBE_STRUCT(MomentumStatusEvent, (), (actorId, stacks, damagePercent, remainingSeconds))
BOOST_DESCRIBE_STRUCT(RiteStackStatusEvent, (), (actorId, rite, stacks, maxStacks, value, remainingSeconds))
BOOST_DESCRIBE_STRUCT(UniquePassiveCooldownEvent, (), (actorId, passive, remainingSeconds, totalSeconds, readyAt))
BOOST_DESCRIBE_STRUCT(FinalTrapStatusEvent, (), (actorId, active, charges, remainingSeconds))
BOOST_DESCRIBE_STRUCT(SpellCooldownsResetEvent, (), (actorId))
BOOST_DESCRIBE_STRUCT(DeathMarkerEvent, (), (actorId, marker))
BOOST_DESCRIBE_STRUCT(GoldDroppedOnDeathEvent, (), (actorId, goldBefore, goldAfter, goldDropped))
BOOST_DESCRIBE_STRUCT(ExperienceLostEvent, (), (actorId))
BOOST_DESCRIBE_STRUCT(ExperienceGrantedEvent, (), (actorId, baseExperience, gainedExperience))
BOOST_DESCRIBE_STRUCT(HunterClassAssignedEvent, (), (actorId, hunterClassId, hunterRankId))
BOOST_DESCRIBE_STRUCT(DebugProgressionAppliedEvent, (), (actorId))
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::event_wire;

// A key left out by a write rule still tells the reader something: the member keeps its default. A
// rule and the default of its member must therefore agree, here and in the tables below.
template <>
inline constexpr auto kWireRules<EntityKilledEvent> = std::array{
    FieldRule{.member = "spriteId", .write = Write::positive},
};
template <>
inline constexpr auto kWireRules<EntityDamagedEvent> = std::array{
    FieldRule{.member = "statusSeconds", .write = Write::atLeastTenth},
    FieldRule{.member = "slowSeconds", .write = Write::atLeastTenth},
    FieldRule{.member = "slowFactor", .write = Write::positive},
    FieldRule{.member = "crit", .write = Write::whenTrue},
};
template <>
inline constexpr auto kWireRules<ActorDamagedEvent> = std::array{
    FieldRule{.member = "manaPaid", .write = Write::positive},
    FieldRule{.member = "statusSeconds", .write = Write::atLeastTenth},
    FieldRule{.member = "slowSeconds", .write = Write::atLeastTenth},
    FieldRule{.member = "slowFactor", .write = Write::positive},
    FieldRule{.member = "denyDeathProc", .write = Write::whenTrue},
};
template <>
inline constexpr auto kWireRules<ActorHealedEvent> = std::array{
    FieldRule{.member = "clearCrowdControl", .write = Write::whenTrue},
};
template <>
inline constexpr auto kWireRules<ActorShieldEvent> = std::array{
    FieldRule{.member = "remainingSeconds", .write = Write::positive},
};
// The four cone members are marked never because the decision depends on isCone, which a rule for
// a single field cannot see. The hook below writes them instead.
template <>
inline constexpr auto kWireRules<MonsterRangedCastEvent> = std::array{
    FieldRule{.member = "radiusWorld", .write = Write::positive},
    FieldRule{.member = "isArrow", .write = Write::whenTrue},
    FieldRule{.member = "isCone", .write = Write::whenTrue},
    FieldRule{.member = "dirX", .write = Write::never},
    FieldRule{.member = "dirY", .write = Write::never},
    FieldRule{.member = "coneRangeTiles", .write = Write::never},
    FieldRule{.member = "coneHalfAngleRadians", .write = Write::never},
};
template <>
inline constexpr auto kWireRules<SpellCastEvent> = std::array{
    FieldRule{.member = "floorId", .write = Write::nonZero},
    FieldRule{.member = "buffKind", .write = Write::nonEmpty},
    FieldRule{.member = "buffSeconds", .write = Write::atLeastTenth},
    FieldRule{.member = "buffActive", .write = Write::whenTrue},
    FieldRule{.member = "cooldownRemainingSeconds", .write = Write::positive},
    FieldRule{.member = "offensiveGroupCooldownRemainingSeconds", .write = Write::positive},
};
// Most of the optional figures are left out at their neutral value, which is 0 for the percentages
// and regeneration but 1 for expMultiplier. Resistances, leech and regeneration use nonZero and
// not positive, so negative values travel too.
template <>
inline constexpr auto kWireRules<CombatStateEvent> = std::array{
    FieldRule{.member = "elementProficiency", .write = Write::nonEmpty, .bound = kMapEntriesMax},
    FieldRule{.member = "proficiencyProgress", .write = Write::nonEmpty, .bound = kMapEntriesMax},
    FieldRule{.member = "armorPenetration", .write = Write::positive},
    FieldRule{.member = "armor", .write = Write::positive},
    FieldRule{.member = "physicalResistancePercent", .write = Write::nonZero},
    FieldRule{.member = "mana", .write = Write::nonZero},
    FieldRule{.member = "maxMana", .write = Write::nonZero},
    FieldRule{.member = "magicShieldActive", .write = Write::whenTrue},
    FieldRule{.member = "damageToManaPercent", .write = Write::nonZero},
    FieldRule{.member = "regenHpPercentPerTick", .write = Write::nonZero},
    FieldRule{.member = "regenManaPercentPerTick", .write = Write::nonZero},
    FieldRule{.member = "regenHpPerTick", .write = Write::nonZero},
    FieldRule{.member = "regenManaPerTick", .write = Write::nonZero},
    FieldRule{.member = "expMultiplier", .write = Write::notOne},
    FieldRule{.member = "walkSpeedPxPerSec", .write = Write::positive},
    FieldRule{.member = "pvpEnabled", .write = Write::whenFalse, .read = Read::falseFlag},
    FieldRule{.member = "lifeStealPercent", .write = Write::nonZero},
    FieldRule{.member = "manaLeechPercent", .write = Write::nonZero},
    FieldRule{.member = "healingReceivedPercent", .write = Write::nonZero},
    FieldRule{.member = "stunResistancePercent", .write = Write::nonZero},
};
template <>
inline constexpr auto kWireRules<CombatStatusEvent> = std::array{
    FieldRule{.member = "targeterEntityIds", .write = Write::nonEmpty, .read = Read::intList, .bound = kShortListMax},
};

// The cone keys travel only for a cone; range and angle only when positive.
template <>
struct WireHooks<MonsterRangedCastEvent> {
  // Nothing to do after reading: the cone members are described, and their rules restrict only the
  // writing.
  static void afterRead(const object&, MonsterRangedCastEvent&) {}
  static void afterWrite(const MonsterRangedCastEvent& e, object& o) {
    if (!e.isCone) return;
    // For a cone both components are written even when one is 0: a cone along an axis, with
    // direction (1, 0), needs its dirY as well.
    o["dirX"] = json::number(e.dirX);
    o["dirY"] = json::number(e.dirY);
    if (e.coneRangeTiles > 0) o["coneRangeTiles"] = e.coneRangeTiles;
    // NaN already fails the comparison with 0, but infinity passes it, and JSON has no form for
    // either; the second test covers that.
    if (e.coneHalfAngleRadians > 0 && isWritableReal(e.coneHalfAngleRadians)) {
      o["coneHalfAngleRadians"] = e.coneHalfAngleRadians;
    }
  }
};

// The event carries two experience triples, each spread over three top-level keys, so each needs
// its own set of key names. Reading and writing share the two constants, which keeps the names in
// step.
template <>
struct WireHooks<ExperienceLostEvent> {
  static constexpr ExperienceTripleKeys kBefore{"experienceBefore", "levelXpBefore", "levelXp2Before"};
  static constexpr ExperienceTripleKeys kAfter{"experienceAfter", "levelXpAfter", "levelXp2After"};
  static void afterRead(const object& o, ExperienceLostEvent& e) {
    e.experienceBefore = readExperienceTriple(o, kBefore);
    e.experienceAfter = readExperienceTriple(o, kAfter);
    e.xpLost = readInt(o.if_contains("xpLost"), 0, "xpLost");
  }
  static void afterWrite(const ExperienceLostEvent& e, object& o) {
    writeExperienceTriple(o, e.experienceBefore, kBefore);
    writeExperienceTriple(o, e.experienceAfter, kAfter);
    o["xpLost"] = e.xpLost;
  }
};

// With a single triple no key set is passed, so the helpers use their own key names.
template <>
struct WireHooks<DebugProgressionAppliedEvent> {
  static void afterRead(const object& o, DebugProgressionAppliedEvent& e) {
    e.experience = readExperienceTriple(o);
    const value* skills = o.if_contains("combatSkills");
    // A missing or non-object "combatSkills" becomes an empty object and raises no error. The
    // writer puts the key in every time, even for an empty object.
    e.combatSkills = skills && skills->is_object() ? OpaqueJsonObject(skills->get_object()) : OpaqueJsonObject();
  }
  static void afterWrite(const DebugProgressionAppliedEvent& e, object& o) {
    writeExperienceTriple(o, e.experience);
    o["combatSkills"] = e.combatSkills.object();
  }
};
}  // namespace vorthune::codec

namespace vorthune::event_wire {
// An event without a marker has nothing to show, so it is refused and its reading gives nullptr.
// In a batch it is then skipped without a call to onFailure, as no WireError is involved.
template <>
struct EventRefusal<DeathMarkerEvent> {
  static bool refuses(const DeathMarkerEvent& e) { return !e.marker; }
};
}  // namespace vorthune::event_wire

namespace vorthune {

// All four keys are written whatever their values, zeros included, which lets fromWire insist on
// each of them.
boost::json::value DeathMarker::toWire() const {
  return boost::json::object{
      {"floorId", floorId}, {"tileX", tileX}, {"tileY", tileY}, {"expiresAtEpochMs", expiresAtEpochMs}};
}

// All or nothing: a marker with floorId 3, tileX 0 and tileY 7 but no expiry gives nullopt, not a
// marker that expires at 0.
std::optional<DeathMarker> DeathMarker::fromWire(const boost::json::value* v) {
  if (!v || !v->is_object()) return std::nullopt;
  const boost::json::object& o = v->get_object();
  DeathMarker m;
  bool complete = true;
  auto take = [&](const char* key, int64_t& out) {
    // Tests whether a number was present, not whether it is nonzero, so tile 0 is a valid
    // coordinate. A missing one only clears the flag, and the partly filled marker is discarded
    // after the last field.
    auto n = codec::readOptionalInt(o.if_contains(key), key);
    if (n) out = *n;
    else complete = false;
  };
  take("floorId", m.floorId);
  take("tileX", m.tileX);
  take("tileY", m.tileY);
  take("expiresAtEpochMs", m.expiresAtEpochMs);
  if (!complete) return std::nullopt;
  return m;
}

}  // namespace vorthune

namespace vorthune::event_wire {

std::span<const EventCodec> combatEventCodecs() {
  // Comes after all the rules, hooks and the refusal above, since codecsOf instantiates the
  // templates they specialize. The array is static because the registry keeps pointers to its
  // elements, and each class may appear in one family only: a second entry for a kind makes the
  // registry throw.
  static constexpr auto kCodecs =
      codecsOf<EntityKilledEvent, EntityDamagedEvent, ActorDamagedEvent, ActorHealedEvent, ActorRevivedEvent,
               ActorShieldEvent, MonsterHealedEvent, MonsterRangedCastEvent, SpellCastEvent, CombatStateEvent,
               CombatStatusEvent, FightStatusEvent, StunProtectionEvent, MomentumStatusEvent, RiteStackStatusEvent,
               UniquePassiveCooldownEvent, FinalTrapStatusEvent, SpellCooldownsResetEvent, DeathMarkerEvent,
               GoldDroppedOnDeathEvent, ExperienceLostEvent, ExperienceGrantedEvent, HunterClassAssignedEvent,
               DebugProgressionAppliedEvent>();
  return kCodecs;
}

}  // namespace vorthune::event_wire
