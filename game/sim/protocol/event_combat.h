/*
 * Reports what combat does: hits, heals and casts first, then the status, death and progression
 * values that follow from it. The table in event_kinds.h sends the first group to all, and the
 * second to the actor concerned, apart from the debug progression event, which goes to the origin.
 * Actors are identified by string ids and entities by integer ids, so an event that can involve
 * both has a field for each. DeathMarker is the one type here with its own JSON conversion, and
 * DeathMarkerEvent wraps it.
 */
#pragma once
// Combat hit, healing and cast events, and the combat status, death and
// progression events around them.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/codec/wire_time.h"
#include "sim/protocol/event.h"
#include "sim/protocol/event_payloads.h"

namespace vorthune {

struct EntityKilledEvent : SimEventOf<SimEventKind::entityKilled> {
  int64_t entityId = 0;
  // A plain string, so a kill with no actor can only be expressed as an empty id. The damage
  // events differ: their sourceActorId can be absent.
  std::string actorId;
  int64_t baseExperience = 0;
  int64_t spriteId = 0;
  VORTHUNE_EVENT_EQ(EntityKilledEvent);
};
// A default-built event is a bare physical hit with no status, slow, spell or crit. The optional
// fields keep "not given" apart from real values such as spell id 0.
struct EntityDamagedEvent : SimEventOf<SimEventKind::entityDamaged> {
  int64_t entityId = 0;
  int64_t damageDealt = 0;
  std::string element = "physical";
  std::optional<std::string> statusKind;
  // Test statusKind to learn whether a status is named. This number cannot tell, because its
  // default of 0 looks the same as a status of no length.
  double statusSeconds = 0;
  double slowSeconds = 0;
  // Read together with slowSeconds. Both start at 0, so a factor of 0 in a default-built event
  // comes with no slow time and does not describe a full stop.
  double slowFactor = 0;
  std::optional<int64_t> spellId;
  std::optional<std::string> sourceActorId;
  bool crit = false;
  std::optional<std::string> shotKind;
  VORTHUNE_EVENT_EQ(EntityDamagedEvent);
};
// Carries hp and maxHp beside damageDealt, so a receiver can show health from this event alone,
// without keeping a running subtraction that would drift after one missed event.
struct ActorDamagedEvent : SimEventOf<SimEventKind::actorDamaged> {
  std::string actorId;
  int64_t damageDealt = 0;
  int64_t hp = 0;
  // With 1 as the default, hp / maxHp in a default-built event is 0 / 1 = 0 and not a division by
  // zero. The heal, revive, shield and spell cast events start at 1 as well.
  int64_t maxHp = 1;
  int64_t sourceEntityId = 0;
  std::optional<std::string> sourceActorId;
  std::string element = "physical";
  // Absent means this event says nothing about the mana pool. Reading that as 0 would show an
  // empty pool, so check before use; manaPaid below is a plain count with 0 as its default.
  std::optional<int64_t> mana;
  std::optional<int64_t> maxMana;
  int64_t manaPaid = 0;
  // Three states: absent, false and true. Writing if (magicShieldActive) tests only whether a
  // value is present, so a held false would pass; dereference it to get the flag.
  std::optional<bool> magicShieldActive;
  std::optional<std::string> statusKind;
  double statusSeconds = 0;
  double slowSeconds = 0;
  double slowFactor = 0;
  bool denyDeathProc = false;
  std::optional<int64_t> spellId;
  VORTHUNE_EVENT_EQ(ActorDamagedEvent);
};
// Gives the resulting health and no healed amount. A receiver that wants the gain has to compare
// with the hp it knew before: 40 known and 65 here is a heal of 25.
struct ActorHealedEvent : SimEventOf<SimEventKind::actorHealed> {
  std::string actorId;
  int64_t hp = 0;
  int64_t maxHp = 1;
  bool clearCrowdControl = false;
  std::optional<int64_t> mana;
  std::optional<int64_t> maxMana;
  std::optional<std::string> sourceActorId;
  std::optional<int64_t> spellId;
  std::optional<int64_t> itemClassId;
  VORTHUNE_EVENT_EQ(ActorHealedEvent);
};
struct ActorRevivedEvent : SimEventOf<SimEventKind::actorRevived> {
  std::string actorId;
  int64_t hp = 0;
  int64_t maxHp = 1;
  int64_t mana = 0;
  int64_t maxMana = 0;
  // Floor 100, tile (12, 14) matches the city defaults in InstanceOpenedEvent. They are separate
  // literals, so changing one set leaves the other as it is.
  int64_t floorId = 100;
  int64_t tileX = 12;
  int64_t tileY = 14;
  VORTHUNE_EVENT_EQ(ActorRevivedEvent);
};
struct ActorShieldEvent : SimEventOf<SimEventKind::actorShield> {
  std::string actorId;
  int64_t shield = 0;
  int64_t maxHp = 1;
  double remainingSeconds = 0;
  VORTHUNE_EVENT_EQ(ActorShieldEvent);
};
struct MonsterHealedEvent : SimEventOf<SimEventKind::monsterHealed> {
  int64_t entityId = 0;
  int64_t hp = 0;
  int64_t maxHp = 1;
  int64_t sourceEntityId = 0;
  int64_t spellId = 0;
  std::optional<int64_t> targetEntityId;
  VORTHUNE_EVENT_EQ(MonsterHealedEvent);
};
struct MonsterRangedCastEvent : SimEventOf<SimEventKind::monsterRangedCast> {
  int64_t entityId = 0;
  int64_t spellId = 0;
  std::string targetActorId;
  std::optional<int64_t> targetEntityId;
  int64_t floorId = 0;
  // The from, to and radius values are world units held as doubles, while coneRangeTiles counts
  // whole tiles. Convert one to the other before comparing or drawing them together.
  double fromWorldX = 0;
  double fromWorldY = 0;
  double toWorldX = 0;
  double toWorldY = 0;
  double radiusWorld = 0;
  bool isArrow = false;
  bool isCone = false;
  double dirX = 0;  // the cone keys travel only for a cone
  double dirY = 0;
  int64_t coneRangeTiles = 0;
  // Measured from the cone's direction to one edge, so the full opening is twice this: 0.5 here
  // spans 1.0 radian.
  double coneHalfAngleRadians = 0;
  VORTHUNE_EVENT_EQ(MonsterRangedCastEvent);
};
struct SpellCastEvent : SimEventOf<SimEventKind::spellCast> {
  std::string actorId;
  int64_t spellId = 0;
  // Accepted and refused casts share this struct. The default is false, so an event whose producer
  // does not set the flag reads as a refusal.
  bool accepted = false;
  std::string reason;
  int64_t mana = 0;
  int64_t maxMana = 0;
  int64_t hp = 0;
  int64_t maxHp = 1;
  int64_t floorId = 0;
  std::string buffKind;
  double buffSeconds = 0;
  bool buffActive = false;
  // Each coordinate is optional by itself, so check both before using the pair as a tile.
  std::optional<int64_t> toTileX;
  std::optional<int64_t> toTileY;
  double cooldownRemainingSeconds = 0;
  double offensiveGroupCooldownRemainingSeconds = 0;
  VORTHUNE_EVENT_EQ(SpellCastEvent);
};

// ---- status, death and progression -----------------------------------------

struct CombatStateEvent : SimEventOf<SimEventKind::combatState> {
  // No field in this struct can be absent. A value the producer leaves alone arrives as its
  // default, such as level 1 or pvpEnabled true, and not as "unchanged", so the whole set has to
  // be filled each time.
  std::string actorId;
  int64_t level = 1;
  int64_t totalDamage = 1;
  int64_t physicalDamageRating = 0;
  int64_t rankDamageBoostPercent = 0;
  // This map and the progress map below are independent, and a key may be in one without the
  // other. Look keys up with find, since operator[] would insert a 0 entry and alter the event.
  std::map<std::string, int64_t> elementProficiency;
  std::map<std::string, double> proficiencyProgress;
  int64_t armorPenetration = 0;
  int64_t armor = 0;
  double physicalResistancePercent = 0;
  int64_t mana = 0;
  int64_t maxMana = 0;
  bool magicShieldActive = false;
  double damageToManaPercent = 0;
  // Regeneration per tick comes in two forms, a percentage of type double here and a flat whole
  // amount below, so neither can stand in for the other.
  double regenHpPercentPerTick = 0;
  double regenManaPercentPerTick = 0;
  int64_t regenHpPerTick = 0;
  int64_t regenManaPerTick = 0;
  int64_t expMultiplier = 1;
  double walkSpeedPxPerSec = 0;
  bool pvpEnabled = true;
  double lifeStealPercent = 0;
  double manaLeechPercent = 0;
  double healingReceivedPercent = 0;
  double stunResistancePercent = 0;
  VORTHUNE_EVENT_EQ(CombatStateEvent);
};
struct CombatStatusEvent : SimEventOf<SimEventKind::combatStatus> {
  std::string actorId;
  double remainingSeconds = 0;
  bool monstersTargeting = false;
  std::vector<int64_t> targeterEntityIds;
  VORTHUNE_EVENT_EQ(CombatStatusEvent);
};
struct FightStatusEvent : SimEventOf<SimEventKind::fightStatus> {
  std::string actorId;
  double remainingSeconds = 0;
  VORTHUNE_EVENT_EQ(FightStatusEvent);
};
struct StunProtectionEvent : SimEventOf<SimEventKind::stunProtection> {
  std::string actorId;
  double remainingSeconds = 0;
  VORTHUNE_EVENT_EQ(StunProtectionEvent);
};
struct MomentumStatusEvent : SimEventOf<SimEventKind::momentumStatus> {
  std::string actorId;
  int64_t stacks = 0;
  double damagePercent = 0;
  double remainingSeconds = 0;
  VORTHUNE_EVENT_EQ(MomentumStatusEvent);
};
struct RiteStackStatusEvent : SimEventOf<SimEventKind::riteStackStatus> {
  std::string actorId;
  std::string rite;
  int64_t stacks = 0;
  int64_t maxStacks = 0;
  double value = 0;
  double remainingSeconds = 0;
  VORTHUNE_EVENT_EQ(RiteStackStatusEvent);
};
struct UniquePassiveCooldownEvent : SimEventOf<SimEventKind::uniquePassiveCooldown> {
  std::string actorId;
  std::string passive;
  double remainingSeconds = 0;
  double totalSeconds = 0;
  // A point in time, where remainingSeconds is a duration that is only right at the moment it was
  // measured. It can be absent, so readers need the duration as a fallback.
  std::optional<codec::WireTime> readyAt;
  VORTHUNE_EVENT_EQ(UniquePassiveCooldownEvent);
};
struct FinalTrapStatusEvent : SimEventOf<SimEventKind::finalTrapStatus> {
  std::string actorId;
  bool active = false;
  int64_t charges = 0;
  double remainingSeconds = 0;
  VORTHUNE_EVENT_EQ(FinalTrapStatusEvent);
};
struct SpellCooldownsResetEvent : SimEventOf<SimEventKind::spellCooldownsReset> {
  std::string actorId;
  VORTHUNE_EVENT_EQ(SpellCooldownsResetEvent);
};

// Where a player last died and until when the marker lasts.
struct DeathMarker {
  int64_t floorId = 0;
  int64_t tileX = 0;
  int64_t tileY = 0;
  // An absolute time in milliseconds, unlike the remainingSeconds of the status events. A marker
  // that lasts 30 seconds ends 30000 after its starting time.
  int64_t expiresAtEpochMs = 0;
  // Compares the members one by one, so a member added later is included automatically. It also
  // makes std::optional<DeathMarker> comparable, as used in DeathMarkerEvent.
  bool operator==(const DeathMarker&) const = default;
  // The include above only forward-declares the JSON types. That is enough for these declarations,
  // but code that calls them needs the complete Boost.JSON header.
  boost::json::value toWire() const;
  // A marker only for a map holding all four keys as numbers; a present key
  // of another kind throws codec::WireError.
  static std::optional<DeathMarker> fromWire(const boost::json::value* v);
};

struct DeathMarkerEvent : SimEventOf<SimEventKind::deathMarker> {
  std::string actorId;
  std::optional<DeathMarker> marker;  // an event read from the wire always has one
  VORTHUNE_EVENT_EQ(DeathMarkerEvent);
};
struct GoldDroppedOnDeathEvent : SimEventOf<SimEventKind::goldDroppedOnDeath> {
  std::string actorId;
  // The three amounts are stored independently and nothing here ties them together. The producer
  // keeps them in step: 500 before and 450 after go with 50 dropped.
  int64_t goldBefore = 0;
  int64_t goldAfter = 0;
  int64_t goldDropped = 0;
  VORTHUNE_EVENT_EQ(GoldDroppedOnDeathEvent);
};
struct ExperienceLostEvent : SimEventOf<SimEventKind::experienceLost> {
  std::string actorId;
  int64_t experienceBefore = 0;  // each travels as the experience triple
  int64_t experienceAfter = 0;
  int64_t xpLost = 0;
  VORTHUNE_EVENT_EQ(ExperienceLostEvent);
};
struct ExperienceGrantedEvent : SimEventOf<SimEventKind::experienceGranted> {
  std::string actorId;
  int64_t baseExperience = 0;
  int64_t gainedExperience = 0;
  VORTHUNE_EVENT_EQ(ExperienceGrantedEvent);
};
struct HunterClassAssignedEvent : SimEventOf<SimEventKind::hunterClassAssigned> {
  std::string actorId;
  std::string hunterClassId;
  std::optional<std::string> hunterRankId;
  VORTHUNE_EVENT_EQ(HunterClassAssignedEvent);
};
struct DebugProgressionAppliedEvent : SimEventOf<SimEventKind::debugProgressionApplied> {
  std::string actorId;
  int64_t experience = 0;        // travels as the experience triple
  OpaqueJsonObject combatSkills;  // the element progression's own JSON form
  VORTHUNE_EVENT_EQ(DebugProgressionAppliedEvent);
};

}  // namespace vorthune
