#pragma once
// Every event class.
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_instance.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/event_build.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/event_social.h"
#include "sim/protocol/event_world.h"
