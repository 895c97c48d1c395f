#include "components/game/player/character_bridge_port.h"

namespace vorthune {

void CharacterBridgePort::syncCombatSkills(const ElementProgression& skills) {
  bool levelChanged = false;
  for (int i = 0; i < kCombatSkillCount && !levelChanged; ++i) {
    const auto s = static_cast<CombatSkill>(i);
    levelChanged = skills.levelOf(s) != _hero.elementProgress.levelOf(s);
  }
  _hero.elementProgress = skills;
  // Only a new level moves the proficiencies and resistances.
  if (levelChanged) _hero.onEquipmentChange();
}

void CharacterBridgePort::showDamage(int64_t amount, const std::string& element, bool paidFromMana) {
  if (amount <= 0) return;
  // Paid from mana, the number takes the shield's colour.
  const std::optional<engine::gfx::Color> colour =
      paidFromMana ? std::optional<engine::gfx::Color>(engine::gfx::Color(0xFF2A5098)) : std::nullopt;
  _hero.damageNumbers.emplace_back(amount, damageStackIndex(_hero.damageNumbers),
                                   damage_element::fromName(element), colour);
}

}  // namespace vorthune
