#pragma once
// The road from a request to cast to the cast intent handed to the client
// runtime, and back from the simulation's answer. With an intent submitter
// the simulation decides every outcome and the client only predicts the
// cooldown; without one (a detached world) the client pays and locks itself.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine2d/vector2.h"

namespace vorthune {

class Creature;
class SpellCaster;
class MapLayer;
struct SpellDef;
struct SpellCastEvent;

namespace Spells {

// ---- launch mode (the spell armed for a target or a ground point)
std::optional<int64_t> launchSpellId();
void _enterLaunchMode(const SpellCaster& character, int64_t id);
void clearLaunchMode(const SpellCaster& character);
// Tests and a world teardown.
void _resetLaunchMode();

// ---- families
bool isHeavyMissile(int64_t id);
bool isAreaBall(int64_t id);
bool _isGroundAimSpell(int64_t id);
bool isPointHeal(int64_t id);
bool isPointTargetLaunch(std::optional<int64_t> id);
bool isHealExempt(int64_t id);
bool isToggleSpell(int64_t id);
// The spells that wait for a target or point when pressed without one.
bool isLaunchFamily(int64_t id);

// ---- the gate and its tests
bool cast(int64_t spellId, SpellCaster& character);
bool castOnSelf(int64_t spellId, SpellCaster& character);
bool castHealOnAlly(SpellCaster& character, int64_t spellId, Creature& ally);
bool tryLaunchOnTarget(SpellCaster& character);
bool tryGroundCast(SpellCaster& character, engine::e2d::Vector2 point);

Creature* activeTarget(const SpellCaster& character);
bool _isAutoTargetForSpell(const SpellCaster& character, int64_t spellId, const Creature& creature);
bool targetInSpellRange(const Creature& caster, const Creature& target, int64_t range);
bool _pointInSpellRange(const Creature& caster, engine::e2d::Vector2 point, int64_t range);
bool creatureSpellLineClear(const SpellCaster& character, const Creature& creature);
bool _creatureProjectileLineClear(const Creature& a, const Creature& b, const MapLayer* obstacles);
bool _worldCentersProjectileLineClear(engine::e2d::Vector2 a, engine::e2d::Vector2 b, const MapLayer* obstacles);
bool isBlockedBySafeZone(const SpellCaster& character, int64_t id);
bool isBlockedOnFloor(const SpellCaster& character, int64_t id);
bool canAfford(const SpellCaster& character, const SpellDef& spell);
int64_t _localFloor(const SpellCaster& character);
engine::e2d::Vector2 creatureCenter(const Creature& c);
std::string elementForSpell(int64_t id);

// ---- paying, locking and the intent
struct CastTarget {
  Creature* victim = nullptr;
  std::optional<engine::e2d::Vector2> aim;
  std::optional<int64_t> centerTileX, centerTileY;
  std::optional<std::string> targetActorIdOverride;
};
bool hasIntentSubmitter(const SpellCaster& character);
void _payAndLock(SpellCaster& character, const SpellDef& spell, const CastTarget& target = {}, bool sendIntent = true);
void _payManaAndCooldown(SpellCaster& character, const SpellDef& spell);
void _sendCastSpellIntent(SpellCaster& character, const SpellDef& spell, const CastTarget& target = {});
void setToggle(SpellCaster& character, int64_t spellId, bool wanted);

// ---- the simulation's answers for the local actor
void applyLocalCastRejected(SpellCaster& character, int64_t spellId, const std::string& reason,
                            std::optional<bool> buffActive);
// The whole answer: mana, hit points, then refusal or acceptance.
void applySpellCastEvent(SpellCaster& character, const SpellCastEvent& e);

}  // namespace Spells
}  // namespace vorthune
