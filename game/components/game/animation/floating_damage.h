#pragma once
// The numbers and splashes a creature keeps live with the animation effects;
// this header keeps the creatures' include of them in one place.
#include "components/game/animation/damage_numbers.h"
#include "components/game/animation/hit_splash.h"
