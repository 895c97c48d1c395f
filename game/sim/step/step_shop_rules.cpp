/*
 * Answers the intent to sell a bag slot and returns no events for other kinds; the sale itself
 * runs in shop_sell, through a lookup that finds an actor by id in the given world.
 */
#include "sim/step/step_shop_rules.h"

#include "sim/protocol/intent_shop.h"
#include "sim/shop/shop_sell_rules.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

SimEvents StepShopRulesFromShops::apply(const SimIntent& intent, HeadlessDungeonState& state) {
  if (intent.kind() != SimIntentKind::sellInventorySlot) return {};
  const auto& sale = static_cast<const SellInventorySlotIntent&>(intent);
  return shop_sell::applySellInventorySlot(sale, [&state](const std::string& id) -> std::optional<items::ItemActorRef> {
    HeadlessActor* a = state.actorState(id);
    if (!a) return std::nullopt;
    return items::ItemActorRef{a->name, a->accountId, a->inventory, a->equipment, a->storyFlags};
  });
}

}  // namespace vorthune
