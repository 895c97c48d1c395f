#pragma once
// What the dispatch rows of the bridge share: each event family keeps its
// rows in a bridge_rows_<family>.cpp of its own, and this is all they
// include.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "components/catalogs/item_import.h"
#include "components/game/items/gold_pile.h"
#include "components/game/items/item_factory.h"
#include "components/game/items/weapon.h"
#include "components/game/sim/game_world_sim_bridge.h"
#include "core/codec/wire_time.h"
#include "imports/item_services.h"
#include "platform/runtime/frame_pacing.h"
#include "sim/account_play_cooldown.h"
#include "sim/admin/admin_command_authority.h"
#include "sim/day_night_cycle.h"
#include "sim/items/bag_rules.h"
#include "sim/lands.h"
#include "sim/progression/experience_rules.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intent_actor_id.h"
#include "sim/protocol/sim_event_payloads.h"
#include "sim/spells/spell_access.h"
#include "sim/waygate_authority.h"
#include "sim/weather.h"

namespace vorthune {

// The wall clock as a wire time (arena and activity stamps).
inline codec::WireTime bridgeUtcNow() { return codec::WireTime{engine::FramePacing::epochMicros()}; }

}  // namespace vorthune
