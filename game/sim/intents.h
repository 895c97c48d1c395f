#pragma once
// Every intent class.
#include "sim/intent_combat.h"
#include "sim/intent_items.h"
#include "sim/intent_movement.h"
#include "sim/intent_quest.h"
#include "sim/intent_shop.h"
#include "sim/intent_social.h"
#include "sim/intent_trade.h"
