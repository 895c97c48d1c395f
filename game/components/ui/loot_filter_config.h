#pragma once
// The loot filter is shared with the simulation (auto-hunt intents carry it).
#include "sim/protocol/loot_filter_config.h"
