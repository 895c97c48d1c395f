/*
 * Hands a monster's death and shown numbers to its creature's manager; without a manager,
 * beginDeath gets a null pointer and damage and heal numbers are dropped.
 */
#include "components/game/creatures/creature_monster_view.h"

#include "components/game/creatures/creature_manager.h"

namespace vorthune {

void CreatureMonsterView::beginDeath() { _c.beginDeath(_c.manager ? _c.manager->character() : nullptr); }

void CreatureMonsterView::presentDamage(int64_t amount, const std::string& element, bool crit) {
  if (_c.manager) _c.manager->presentEntityDamageOnMonster(crit, amount, element, entityId(), &_c);
}

void CreatureMonsterView::presentHeal(int64_t amount) {
  if (_c.manager) _c.manager->presentMonsterHeal(amount, _c);
}

}  // namespace vorthune
