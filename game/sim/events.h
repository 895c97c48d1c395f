#pragma once
// Every event class.
#include "sim/event_presence.h"
#include "sim/event_instance.h"
