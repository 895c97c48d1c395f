#pragma once
// Every event class.
#include "sim/event_presence.h"
