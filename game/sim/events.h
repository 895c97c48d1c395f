#pragma once
// Every event class.
#include "sim/event_presence.h"
#include "sim/event_instance.h"
#include "sim/event_combat.h"
#include "sim/event_items.h"
#include "sim/event_economy.h"
#include "sim/event_build.h"
#include "sim/event_quest.h"
#include "sim/event_social.h"
#include "sim/event_world.h"
