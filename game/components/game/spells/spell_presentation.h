#pragma once
// What an accepted cast looks like on screens that did not draw it: the
// effect kind of each spell, the look of a monster's ranged cast, and the
// small rules of the stealth spells and the scorching ground fields.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine2d/vector2.h"

namespace engine::e2d {
class Component;
}

namespace vorthune {

struct SpellCastEvent;
struct MonsterRangedCastEvent;
struct NetSpellFx;
class Creature;
class SpellFxPort;

enum class MonsterRangedFxKind { arrow, areaBall, heavyMissile, chainLightning, cone, wave };

namespace Spells {
std::optional<std::string> authoritativeSpellVfxKind(int64_t spellId);
MonsterRangedFxKind monsterRangedFxKindFor(const MonsterRangedCastEvent& e);
// A missile's five colours: its body, its classic impact's burst and
// sparks, its bright core and the light where it lands.
struct MissileLook {
  uint32_t body, burst, spark, core, light;
};
const MissileLook& heavyMissileLookFor(std::string_view element);
const MissileLook& areaBallLookFor(std::string_view element);
const MissileLook& shurikenLook();
// The record the caster of an accepted cast would have relayed; none for
// ids without a look and for the follow kinds, which need a wearer.
std::optional<NetSpellFx> authoritativeCastRecord(int64_t spellId, engine::e2d::Vector2 casterCentre,
                                                  engine::e2d::Vector2 target);
void playAuthoritativeSpellCastVfx(SpellFxPort& port, int64_t spellId, engine::e2d::Vector2 casterCentre,
                                   engine::e2d::Vector2 target);
// An accepted cast worn on its caster's body (stances, haste, light,
// perseverance, channels toward `target`), played on the caster as its
// relay would be; false when the spell's look is not worn.
bool playAuthoritativeWornCastVfx(SpellFxPort& port, const SpellCastEvent& e, engine::e2d::Component& caster,
                                  engine::e2d::Component* target);
// A monster's ranged cast the simulation reported, from the centre of
// `caster` (the monster when it is on screen), else from the event's point.
void applyMonsterRangedCastFx(const MonsterRangedCastEvent& e, SpellFxPort& port, const Creature* caster);
}  // namespace Spells

// Night dash, stalk and final trap show their cast only when it starts the
// effect; the event that reports the end shows nothing.
bool stealthEndedCastPlaysVfx(const SpellCastEvent& e);

}  // namespace vorthune
