#include "components/game/spells/cast_reject_text.h"

#include <cmath>
#include <cstdio>

#include "components/game/creatures/creature.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/spells/spell_cast_road.h"
#include "components/game/spells/spell_caster.h"
#include "components/game/spells/spell_cooldowns.h"
#include "components/game/spells/spells.h"

namespace vorthune {

std::string CastRejectText::forReason(std::string_view reason, std::string_view spellName) {
  const std::string name(spellName);
  if (reason == "night_reign_darkness") return name + " does not work in this darkness";
  if (reason == "skill") return name + " is not learned in your skill tree";
  if (reason == "dead") return "Cannot cast while dead";
  if (reason == "stunned") return "Cannot cast " + name + " while stunned";
  if (reason == "class") return name + " is not available to your class";
  if (reason == "level") return "Your level is too low for " + name;
  if (reason == "locked") return name + " is not unlocked yet";
  if (reason == "cooldown") return name + " is still on cooldown";
  if (reason == "mana") return "Not enough mana for " + name;
  if (reason == "active") return name + " is already active";
  if (reason == "safe_zone") return name + " cannot be cast in a safe zone";
  if (reason == "range") return "Target out of range";
  if (reason == "line_of_sight") return "Target not in line of sight";
  if (reason == "no_target" || reason == "target" || reason == "not_targeting_caster")
    return "No valid target for " + name;
  if (reason == "full_health") return "Already at full health";
  if (reason == "no_space" || reason == "no_landing") return "No room to cast " + name + " here";
  return "Could not cast " + name + " (" + std::string(reason) + ")";
}

namespace Spells {

std::optional<std::string> castRefusal(const SpellCaster& character, const SpellDef& spell) {
  const Creature& body = character.body();
  const std::string& name = spell.name;
  if (!isAvailableForCharacter(character, spell.id)) return name + " is not available to your class";
  if (isBlockedOnFloor(character, spell.id)) return std::string("Light spells do not work in the Zorer Iziru darkness.");
  if (body.dead()) return std::string("Cannot cast while dead");
  if (body.isStunned() && !isHealExempt(spell.id)) return "Cannot cast " + name + " while stunned";
  if (character.leaping()) return "Cannot cast " + name + " while leaping";
  if (character.channelRunning()) return "Cannot cast " + name + " while channeling";
  if (isBlockedBySafeZone(character, spell.id)) return name + " cannot be cast in a safe zone";
  // Switching a running toggle off is always allowed.
  if (isToggleSpell(spell.id) && character.toggleActive(spell.id)) return std::nullopt;
  if (isOnCooldown(spell.id)) {
    const auto seconds = int64_t(std::ceil(cooldownRemaining(spell.id)));
    return name + " ready in " + std::to_string(seconds) + "s";
  }
  const int64_t cost = manaCostFor(&character, spell);
  if (character.mana() < cost) return "Not enough mana (" + std::to_string(cost) + " needed)";
  if (spell.needsTarget) {
    const Creature* t = activeTarget(character);
    if (!t) return std::string("Select a target first");
    if (!targetInSpellRange(body, *t, spell.range)) return std::string("Target out of range");
  }
  return std::nullopt;
}

std::string castDiagnostics(const SpellCaster& character, int64_t spellId, std::string_view origin) {
  const Creature& body = character.body();
  const SpellDef* spell = def(spellId);
  const int64_t cost = spell ? manaCostFor(&character, *spell) : 0;
  char cd[32];
  std::snprintf(cd, sizeof cd, "%.2f", cooldownRemaining(spellId));
  const auto b = [](bool v) { return v ? std::string("true") : std::string("false"); };
  const auto opt = [](std::optional<int64_t> v) { return v ? std::to_string(*v) : std::string("null"); };
  std::string line = "[VYRE-DIAG] cast refused spell=" + std::to_string(spellId);
  line += " by=" + std::string(origin);
  line += " mana=" + std::to_string(character.mana()) + "/" + std::to_string(cost);
  line += " cd=" + std::string(cd);
  line += " stunned=" + b(body.stunSeconds() > 0);
  line += " leaping=" + b(character.leaping());
  line += " channel=" + opt(character.channelRunning() ? character.channelSpellId() : std::nullopt);
  line += " soul=" + b(character.hasConsumeSoulTarget());
  line += " dying=" + b(body.dead());
  line += " safeZone=" + b(character.combat().isOnNonPvpGround());
  line += " launch=" + opt(launchSpellId());
  return line;
}

}  // namespace Spells
}  // namespace vorthune
