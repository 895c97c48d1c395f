#pragma once
// The parchment card in the lower-left corner with a short text (a sign's
// words, the hint of a lore page that cannot be read yet). A newer text
// replaces the shown one at once and owns the card's time.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/runtime/executor.h"
#include "platform/ui/element.h"
#include "utils/change_notifier.h"

namespace vorthune {

class HudInfoPopupState : public ChangeNotifier {
 public:
  static constexpr engine::Duration kDefaultDuration = engine::milliseconds(4000);
  // An empty text is ignored; every other show restarts the time.
  void show(const std::string& text, engine::Duration duration = kDefaultDuration);
  const std::optional<std::string>& text() const { return _text; }
  int64_t generation() const { return _generation; }
  // Back to no text, without a pending clear (tests and a new game).
  void reset();

 private:
  std::optional<std::string> _text;
  int64_t _generation = 0;
  engine::Timer _clear;
};
HudInfoPopupState& hudInfoPopupState();

struct HudInfoPopupPlacement {
  bool touchScheme = false, portrait = false, walkArrows = false;
  double bottomInset = 0, hudScale = 1, walkControlOffset = 0;
};
// The card's distance from the bottom edge.
double hudInfoPopupBottomOffset(const HudInfoPopupPlacement& p);

// The corner that shows the current text, ignoring all input.
engine::ui::V hudInfoPopupCorner();

}  // namespace vorthune
