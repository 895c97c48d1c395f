// Wire form of the combat, spell and character-build intents.
#include "sim/protocol/sim_intent_wire_detail.h"

namespace vorthune {
// These lists decide which fields travel and in what order, so a field added to a struct stays off
// the wire until it is named here. The acting actor is left out on purpose: readIntent fills it
// from the caller.
BOOST_DESCRIBE_STRUCT(AttackActorIntent, (),
                      (targetActorId, attackKind, spellId, element, armorPenetration, weaponFamily))
BOOST_DESCRIBE_STRUCT(AttackEntityIntent, (), (entityId, attackKind, spellId, element, armorPenetration, weaponFamily))
BOOST_DESCRIBE_STRUCT(SetCombatTargetIntent, (), (entityId, targetActorId))
BOOST_DESCRIBE_STRUCT(CastSpellIntent, (),
                      (spellId, entityId, targetActorId, centerTileX, centerTileY, element, armorPenetration))
BOOST_DESCRIBE_STRUCT(UseRuneIntent, (), (itemClassId, entityId, targetActorId, element, centerTileX, centerTileY))
BOOST_DESCRIBE_STRUCT(UseHealingItemIntent, (), (itemClassId))
BOOST_DESCRIBE_STRUCT(CombatSheetIntent, (),
                      (level, totalDamage, physicalDamageRating, rankDamageBoostPercent, elementProficiency,
                       armorPenetration, armor, physicalResistancePercent, mana, maxMana, magicShieldActive,
                       damageToManaPercent, hunterClassId, regenHpPercentPerTick, regenManaPercentPerTick,
                       regenHpPerTick, regenManaPerTick, pvpEnabled))
BOOST_DESCRIBE_STRUCT(RequestCombatStateIntent, (), ())
BOOST_DESCRIBE_STRUCT(SetPvpEnabledIntent, (), (pvpEnabled))
BOOST_DESCRIBE_STRUCT(AllocateSkillPointIntent, (), (nodeId, count, path))
BOOST_DESCRIBE_STRUCT(ResetSkillTreeIntent, (), (npcId))
BOOST_DESCRIBE_STRUCT(UseUnlearningTomeIntent, (), ())
BOOST_DESCRIBE_STRUCT(ReincarnateIntent, (), ())
BOOST_DESCRIBE_STRUCT(GrantExperienceIntent, (), (baseExperience))
}  // namespace vorthune

namespace vorthune::codec {
using namespace vorthune::intent_wire;

// A zero is left off the wire, which round-trips only while an absent key reads back as zero.
template <>
inline constexpr auto kWireRules<AttackActorIntent> = std::array{
    FieldRule{.member = "armorPenetration", .write = Write::nonZero},
};
// Same rule as the actor form, so a hit without penetration omits the key whichever target
// simHitIntent picks.
template <>
inline constexpr auto kWireRules<AttackEntityIntent> = std::array{
    FieldRule{.member = "armorPenetration", .write = Write::nonZero},
};
template <>
inline constexpr auto kWireRules<CastSpellIntent> = std::array{
    FieldRule{.member = "armorPenetration", .write = Write::nonZero},
};
// Values at their resting state are dropped to keep the sheet short. The two flags rest on
// opposite sides: magicShieldActive is sent only when true, pvpEnabled only when false, so a
// missing pvpEnabled has to read as true. A sheet with armor 12, mana 0 and pvp on carries armor
// but neither mana nor pvpEnabled.
template <>
inline constexpr auto kWireRules<CombatSheetIntent> = std::array{
    FieldRule{.member = "elementProficiency", .write = Write::nonEmpty},
    FieldRule{.member = "armorPenetration", .write = Write::nonZero},
    FieldRule{.member = "armor", .write = Write::nonZero},
    FieldRule{.member = "physicalResistancePercent", .write = Write::nonZero},
    FieldRule{.member = "mana", .write = Write::nonZero},
    FieldRule{.member = "maxMana", .write = Write::nonZero},
    FieldRule{.member = "magicShieldActive", .write = Write::whenTrue},
    FieldRule{.member = "damageToManaPercent", .write = Write::nonZero},
    FieldRule{.member = "regenHpPercentPerTick", .write = Write::nonZero},
    FieldRule{.member = "regenManaPercentPerTick", .write = Write::nonZero},
    FieldRule{.member = "regenHpPerTick", .write = Write::nonZero},
    FieldRule{.member = "regenManaPerTick", .write = Write::nonZero},
    FieldRule{.member = "pvpEnabled", .write = Write::whenFalse, .read = Read::falseFlag},
};
// Reads the flag as the combat sheet does, but sets no write condition, as the flag is this
// message's only field.
template <>
inline constexpr auto kWireRules<SetPvpEnabledIntent> = std::array{
    FieldRule{.member = "pvpEnabled", .read = Read::falseFlag},
};
// One point is the unspoken count: 1 is omitted, while 3 and even 0 are written.
template <>
inline constexpr auto kWireRules<AllocateSkillPointIntent> = std::array{
    FieldRule{.member = "count", .write = Write::notOne},
    FieldRule{.member = "path", .write = Write::whenTrue},
};
}  // namespace vorthune::codec

namespace vorthune::intent_wire {

// Makes withActor hand back the pointer it was given instead of a copy. It must stand before
// codecsOf below, which instantiates withActor for this class.
template <>
inline constexpr bool kKeepsActingActor<GrantExperienceIntent> = true;

std::span<const IntentCodec> combatIntentCodecs() {
  // Static storage is required, because the registry keeps pointers to these entries for as long
  // as it lives. A class left out of the list makes the registry throw when it is built.
  static constexpr auto kCodecs =
      codecsOf<AttackActorIntent, AttackEntityIntent, SetCombatTargetIntent, CastSpellIntent, UseRuneIntent,
               UseHealingItemIntent, CombatSheetIntent, RequestCombatStateIntent, SetPvpEnabledIntent,
               AllocateSkillPointIntent, ResetSkillTreeIntent, UseUnlearningTomeIntent, ReincarnateIntent,
               GrantExperienceIntent>();
  return kCodecs;
}

}  // namespace vorthune::intent_wire
