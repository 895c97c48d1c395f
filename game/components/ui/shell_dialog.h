#pragma once
// The frame the shell's dialogs share: a title, a scrolling body and a row of
// actions on the dark surface, and the localised text helper they all use.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"

namespace vorthune {

struct DialogFrame {
  std::string title;
  std::vector<engine::ui::V> content;
  std::vector<engine::ui::V> actions;
  std::optional<engine::ui::Color> titleColor;
  std::optional<engine::ui::Color> background;
  std::optional<engine::ui::Color> border;
  double maxWidth = 520;
};
engine::ui::V dialogFrame(engine::ui::BuildContext& c, DialogFrame f);

// An English literal shown in the language in force.
engine::ui::V uiText(const std::string& english, engine::ui::TextStyle style = {},
                     engine::ui::TextAlign align = engine::ui::TextAlign::start);
engine::ui::TextStyle bodyTextStyle(engine::ui::BuildContext& c);
engine::ui::TextStyle mutedTextStyle(engine::ui::BuildContext& c);

}  // namespace vorthune
