#pragma once
// The chat at the lower left of the game screen.
#include "platform/ui/element.h"
#include "platform/ui/geometry.h"

namespace vorthune {

// The tabs of the channel views and private chats, the selected view's lines
// in a list that follows new ones, Report and Block on another player's line
// (a right click or a long press), and the input row.
engine::ui::V chatPanel(engine::ui::BuildContext& c);

// The chat's width: 400 with the keyboard; on touch a share of the screen's
// width (more of a narrow portrait one), kept between 220 and 360.
double chatPanelWidth(bool touch, engine::ui::Size screen);

}  // namespace vorthune
