#pragma once
// The occultist's panel: tempering gear (to +9 at once, or +9 to +20 a
// step at a time), unbinding a rite and infusing one. The views foresee the
// refusals they can and send the intent; the world checks again and
// answers.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/ui/ingame/top_overlay_state.h"
#include "sim/character_build/temper_desk.h"
#include "platform/ui/element.h"

namespace vorthune {


// The desk's prices, odds and refusals are the world's own (`TemperDesk`):
// the views foresee with the same rules the world applies.
std::string temperBlockText(TemperBlock block);
// "+19 → +20: 60% to succeed; on failure it falls to +18."
std::string temperOddsLine(const TemperRise& rise);

class ForgeTemperView : public engine::ui::StatefulView {
 public:
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// The occultist panel while its overlay is open, else none.
engine::ui::V occultistOverlayPanel(TopOverlayStateManager& manager);

}  // namespace vorthune
