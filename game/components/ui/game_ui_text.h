#pragma once
// The text elements every panel shows its texts with: translated through
// L10n::render when asked, cleaned of typographic symbols the game font
// cannot draw, and without letter spacing in scripts whose combining marks
// break under it. Beside them the first-fit label and the outlined number.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/layout.h"
#include "platform/ui/text.h"

namespace vorthune {

// True when the text holds a Thai (U+0E00..U+0E7F) or Devanagari (U+0900..U+097F) character.
bool containsMarkedScript(std::string_view utf8);

// The letter spacing to draw `text` with: 0 for marked scripts, else unchanged.
inline double scriptSafeLetterSpacing(double letterSpacing, std::string_view text) {
  return letterSpacing != 0 && containsMarkedScript(text) ? 0.0 : letterSpacing;
}

// The style without letter spacing when the text holds a marked script; no style stays none.
std::optional<engine::ui::TextStyle> scriptSafeStyle(const std::optional<engine::ui::TextStyle>& style,
                                                     std::string_view text);

// The index of the first candidate whose single-line width is not greater
// than `maxWidth`; the last one is never measured. An infinite or NaN width
// takes the first candidate.
size_t pickFirstFit(const std::vector<std::string>& candidates, double maxWidth,
                    const std::function<double(const std::string&)>& measureWidth);

// Outline width of an outlined number for a font size.
inline double outlinedNumberStrokeWidth(double fontSize) { return std::clamp(fontSize * 0.18, 1.5, 3.5); }

// ---------------------------------------------------------------- elements

class GameUiText : public engine::ui::StatelessView {
 public:
  GameUiText(std::string text, bool localize, std::optional<engine::ui::TextStyle> style = {})
      : text(std::move(text)), localize(localize), style(std::move(style)) {}
  std::string text;
  bool localize;
  std::optional<engine::ui::TextStyle> style;
  std::optional<engine::ui::TextAlign> textAlign;
  std::optional<bool> softWrap;
  std::optional<engine::ui::TextOverflow> overflow;
  std::optional<int> maxLines;
  engine::ui::V build(engine::ui::BuildContext& context) const override;
};
inline engine::ui::V gameUiText(std::string text, bool localize = true,
                                std::optional<engine::ui::TextStyle> style = {}) {
  return engine::ui::make<GameUiText>(std::move(text), localize, std::move(style));
}
// The text laid out for painters as a GameUiText of it (no alignment, wrap
// or line limit set) draws it under the inherited style.
engine::ui::LaidOutText laidOutGameUiText(const std::string& text, bool localize, const engine::ui::TextStyle& style,
                                          const engine::ui::TextStyle& inherited);

// Where copied text goes; the process-wide sink keeps the last copy.
struct GameClipboard {
  static void setSink(std::function<void(const std::string&)> sink);
  static void copy(const std::string& text);
  static const std::string& lastCopied();
};

// A text the player can copy (a long press or the secondary button opens the
// copy menu). Always translated; its style keeps its letter spacing.
class GameUiSelectableText : public engine::ui::StatelessView {
 public:
  explicit GameUiSelectableText(std::string text, std::optional<engine::ui::TextStyle> style = {})
      : text(std::move(text)), style(std::move(style)) {}
  std::string text;
  std::optional<engine::ui::TextStyle> style;
  engine::ui::V build(engine::ui::BuildContext& context) const override;
};

// Shows the first of its candidates (longest form first) that fits the width
// on one line; the last one is scaled down when even it is too wide.
class FirstFitText : public engine::ui::StatelessView {
 public:
  explicit FirstFitText(std::vector<std::string> candidates, std::optional<engine::ui::TextStyle> style = {})
      : candidates(std::move(candidates)), style(std::move(style)) {}
  std::vector<std::string> candidates;  // at least one
  std::optional<engine::ui::TextStyle> style;
  std::optional<engine::ui::TextAlign> textAlign;
  engine::ui::Alignment alignment = engine::ui::Alignment::center();
  engine::ui::V build(engine::ui::BuildContext& context) const override;

  // The index of the candidate to show, measured with `style` on one line.
  static size_t pick(const std::vector<std::string>& candidates, const engine::ui::TextStyle& style,
                     engine::gfx::TextDirection direction, double textScale, double maxWidth);
};

// A number with a black outline under its fill, readable over the map.
class OutlinedNumberText : public engine::ui::StatelessView {
 public:
  OutlinedNumberText(std::string text, engine::ui::TextStyle style) : text(std::move(text)), style(std::move(style)) {}
  std::string text;
  engine::ui::TextStyle style;
  static double strokeWidthFor(double fontSize) { return outlinedNumberStrokeWidth(fontSize); }
  // The outline's style (a black stroke, merged over the inherited style)
  // and the fill's (the given one without shadows, for a GameUiText).
  struct Styles {
    engine::ui::TextStyle outline, fill;
  };
  static Styles stylesFor(const engine::ui::TextStyle& style, const engine::ui::TextStyle& inherited);
  engine::ui::V build(engine::ui::BuildContext& context) const override;
};

}  // namespace vorthune
