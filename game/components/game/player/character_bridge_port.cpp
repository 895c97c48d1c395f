#include "components/game/player/character_bridge_port.h"

namespace vorthune {

void CharacterBridgePort::showDamage(int64_t amount, const std::string& element, bool paidFromMana) {
  if (amount <= 0) return;
  // Paid from mana, the number takes the shield's colour.
  const std::optional<engine::gfx::Color> colour =
      paidFromMana ? std::optional<engine::gfx::Color>(engine::gfx::Color(0xFF2A5098)) : std::nullopt;
  _hero.damageNumbers.emplace_back(amount, damageStackIndex(_hero.damageNumbers),
                                   damage_element::fromName(element), colour);
}

}  // namespace vorthune
