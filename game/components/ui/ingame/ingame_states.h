#pragma once
// The states the in-game screen's frame follows: the HUD's control ports
// and the spell unlock queue; and, for the frame that mounts every panel,
// each room's panel state (a panel includes its own room's header, never
// this one). Each belongs to the running world (world_states.h), is made on
// its first use and goes with the world.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/arena/arena_state.h"
#include "components/ui/character/combat_display_state.h"
#include "components/ui/character/skill_tree_state.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/chronicle_state.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/doll_tutorial/doll_tutorial_state.h"
#include "components/ui/exchange/exchange_state.h"
#include "components/ui/forge/high_forge_state.h"
#include "components/ui/inventory/inventory_transfer_state.h"
#include "components/ui/marketplace/marketplace_overlay_state.h"
#include "components/ui/minimap/hud_minimap.h"
#include "components/ui/minimap/world_map_state.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/hud_control_ports.h"
#include "components/ui/overlay_state.h"
#include "components/ui/spellbook/spell_unlock_state.h"
#include "components/ui/ship/ship_voyage_state.h"
#include "components/ui/shop/shop_states.h"
#include "components/ui/stash/stash_state.h"
#include "components/ui/trade/player_trade.h"
#include "platform/ui/element.h"
#include "utils/change_notifier.h"

namespace vorthune {






}  // namespace vorthune
