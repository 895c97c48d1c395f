#pragma once
// The shop family of the world step: selling from the bag. Purchases and the
// marketplace keep their neutral answers until their rules join.
#include "sim/step/world_step_families.h"

namespace vorthune {

class StepShopRulesFromShops final : public StepShopRules {
 public:
  SimEvents apply(const SimIntent& intent, HeadlessDungeonState& state) override;
};

}  // namespace vorthune
