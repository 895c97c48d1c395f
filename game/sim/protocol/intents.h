#pragma once
// Every intent class.
#include "sim/protocol/intent_combat.h"
#include "sim/protocol/intent_items.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_quest.h"
#include "sim/protocol/intent_shop.h"
#include "sim/protocol/intent_social.h"
#include "sim/protocol/intent_trade.h"
