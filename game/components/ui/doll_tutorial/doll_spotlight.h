#pragma once
// The training-doll step of a new character: after the first hit the
// character panel opens once with its offense card in a pulsing spotlight
// and an arrow under the proficiency bar; closing the panel tells the
// simulation the step is done.
#include <functional>
#include <memory>

#include "components/game/world/doll_tutorial_guide.h"
#include "platform/ui/element.h"
#include "platform/ui/layer_link.h"

namespace vorthune {

// The spotlight around the character panel's offense card.
engine::ui::V dollTutorialSpotlight(engine::ui::V card);
// The card's proficiency bar, made the target of the spotlight's arrow.
engine::ui::V dollTutorialProficiencyTarget(engine::ui::V bar);
// The upward arrow's outline in a w by h box, tip first.
std::vector<engine::ui::Offset> dollTutorialUpArrow(double w, double h);

}  // namespace vorthune
