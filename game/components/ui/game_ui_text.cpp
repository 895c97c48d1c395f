/*
 * GameUiText and, for painters, laidOutGameUiText take a string through the same steps:
 * translation where asked for, symbol clean-up, then the letter-spacing check, which has to see
 * the final characters. A change to one path belongs in the other too. FirstFitText picks a form
 * by width and shows it through a GameUiText, while OutlinedNumberText lays a GameUiText over a
 * stroked copy of the same characters. Selectable text hands what it shows to GameClipboard, whose
 * state is shared by the whole process.
 */
#include "components/ui/game_ui_text.h"

#include <cstdint>

#include "components/ui/game_ui_theme.h"
#include "l10n/l10n.h"
#include "l10n/l10n_scope.h"
#include "platform/ui/gestures.h"
#include "platform/ui/navigator.h"

namespace vorthune {

namespace ui = engine::ui;
namespace gfx = engine::gfx;

bool containsMarkedScript(std::string_view s) {
  // Both ranges encode as three bytes: E0 A4..A5 xx (Devanagari), E0 B8..B9 xx (Thai).
  for (size_t i = 0; i + 2 < s.size(); ++i) {
    // In UTF-8 0xE0 is only ever a lead byte (continuation bytes lie in 0x80..0xBF), so stepping
    // byte by byte cannot match inside another character. U+0E01, for example, is E0 B8 81 and is
    // recognised by its second byte.
    if (static_cast<uint8_t>(s[i]) != 0xE0) continue;
    uint8_t b = static_cast<uint8_t>(s[i + 1]);
    if (b == 0xA4 || b == 0xA5 || b == 0xB8 || b == 0xB9) return true;
  }
  return false;
}

std::optional<ui::TextStyle> scriptSafeStyle(const std::optional<ui::TextStyle>& style, std::string_view text) {
  if (!style) return std::nullopt;
  double spacing = style->letterSpacing.value_or(0);
  // Equal values mean there is nothing to remove: no spacing was set, or the text holds no marked
  // script. Only otherwise is the style copied, so a spacing of 1.5 over Thai text becomes 0 while
  // the caller's style stays as it was.
  if (scriptSafeLetterSpacing(spacing, text) == spacing) return style;
  ui::TextStyle safe = *style;
  safe.letterSpacing = 0.0;
  return safe;
}

size_t pickFirstFit(const std::vector<std::string>& candidates, double maxWidth,
                    const std::function<double(const std::string&)>& measureWidth) {
  // An empty list also yields 0, which is then no valid index, so a caller must rule out emptiness
  // before using the result.
  if (candidates.empty() || !std::isfinite(maxWidth)) return 0;
  // With widths 120, 80 and 50 and a limit of 60, the first two fail and index 2 is returned
  // without measuring the third. The caller has to cope with a last candidate that is too wide.
  for (size_t i = 0; i + 1 < candidates.size(); ++i) {
    if (measureWidth(candidates[i]) <= maxWidth) return i;
  }
  return candidates.size() - 1;
}

// ---------------------------------------------------------------- GameUiText

ui::LaidOutText laidOutGameUiText(const std::string& text, bool localize, const ui::TextStyle& style,
                                  const ui::TextStyle& inherited) {
  const std::string shown = GameUiTheme::sanitizeDisplayText(localize ? L10n::render(text) : text);
  ui::TextOptions o;
  // The style parameter is always present here, so the returned optional holds a value and can be
  // dereferenced.
  o.style = *scriptSafeStyle(style, shown);
  return ui::laidOutText(shown, inherited.merge(o.style), o);
}

ui::V GameUiText::build(ui::BuildContext& c) const {
  L10nScope::watch(c);
  std::string shown = GameUiTheme::sanitizeDisplayText(localize ? L10n::render(text) : text);
  ui::TextOptions o;
  // Checked against the translated text, because a Latin source string can turn into Thai or
  // Devanagari. Options left unset on the view keep the defaults of TextOptions.
  if (auto safe = scriptSafeStyle(style, shown)) o.style = *safe;
  if (textAlign) o.align = *textAlign;
  if (softWrap) o.softWrap = *softWrap;
  if (overflow) o.overflow = *overflow;
  o.maxLines = maxLines;
  return ui::text(std::move(shown), std::move(o));
}

// ---------------------------------------------------------------- selectable text

namespace {
struct ClipboardState {
  std::function<void(const std::string&)> sink;
  std::string last;
};
ClipboardState& clipboard() {
  static ClipboardState s;
  return s;
}
}  // namespace

void GameClipboard::setSink(std::function<void(const std::string&)> sink) { clipboard().sink = std::move(sink); }
void GameClipboard::copy(const std::string& text) {
  // Stored before the sink runs, so the text is remembered even when no sink is set, and a sink
  // that asks for lastCopied() already gets the new one.
  clipboard().last = text;
  if (clipboard().sink) clipboard().sink(text);
}
// The reference points into the shared state and changes with the next copy; take a copy of the
// string to keep it.
const std::string& GameClipboard::lastCopied() { return clipboard().last; }

ui::V GameUiSelectableText::build(ui::BuildContext& c) const {
  L10nScope::watch(c);
  std::string shown = GameUiTheme::sanitizeDisplayText(L10n::render(text));
  ui::TextOptions o;
  if (style) o.style = *style;
  ui::V body = ui::text(shown, std::move(o));
  ui::Element* self = &c;
  auto alive = c.mountedFlag();
  auto openMenu = [self, alive, shown] {
    // The closure holds a raw element pointer and may run after the element is unmounted, so the
    // shared flag must be tested before self is touched.
    if (!*alive) return;
    // With no navigator above to show a menu, the gesture copies at once.
    if (!ui::Navigator::maybeOf(*self)) {
      GameClipboard::copy(shown);
      return;
    }
    std::vector<ui::MenuItem> items{{"copy", L10n::render("Copy"), "selectable-text-copy", true}};
    ui::showMenu(*self, self->globalRect(), std::move(items)).then([shown](const std::optional<std::string>& v) {
      // A menu closed without a choice gives no value and copies nothing. Only the text is
      // captured, so this does not depend on the element still being mounted.
      if (v && *v == "copy") GameClipboard::copy(shown);
    });
  };
  ui::GestureCallbacks cb;
  cb.onLongPress = openMenu;
  cb.onSecondaryTapUp = [openMenu](const ui::TapDetails&) { openMenu(); };
  return ui::gestureDetector(std::move(body), std::move(cb), ui::HitBehavior::opaque);
}

// ---------------------------------------------------------------- first fit

size_t FirstFitText::pick(const std::vector<std::string>& candidates, const ui::TextStyle& style,
                          gfx::TextDirection direction, double textScale, double maxWidth) {
  gfx::TextStyle measured = style;
  // Measure in the fonts the text will be drawn with (tests pin them).
  if (!ui::pinnedTextFonts().empty()) measured.fontFamilies = ui::pinnedTextFonts();
  gfx::ParagraphStyle para;
  para.maxLines = 1;
  para.softWrap = false;
  para.textDirection = direction;
  para.textScale = textScale;
  // Wrapping is off, so the intrinsic width is that of the whole candidate on one line; maxWidth
  // is only compared with it and never shapes the layout.
  return pickFirstFit(candidates, maxWidth, [&](const std::string& candidate) {
    gfx::TextLayout layout(candidate, measured, para);
    layout.layout();
    return layout.maxIntrinsicWidth();
  });
}

ui::V FirstFitText::build(ui::BuildContext& c) const {
  L10nScope::watch(c);
  // Needed before the layout callback, which indexes the rendered list with the result of pick().
  if (candidates.empty()) return ui::emptyBox();
  ui::TextStyle merged = ui::DefaultTextStyle::of(c).merge(style.value_or(ui::TextStyle{}));
  std::vector<std::string> rendered;
  rendered.reserve(candidates.size());
  for (const auto& t : candidates) rendered.push_back(L10n::render(t));
  // Local copies hide the members of the same names, so the callback below captures values and not
  // this, and can run without the view being alive.
  auto style = this->style;
  auto textAlign = this->textAlign;
  auto alignment = this->alignment;
  return ui::layoutBuilder([=](ui::BuildContext&, const ui::Constraints& k) -> ui::V {
    size_t i = pick(rendered, merged, gfx::TextDirection::ltr, 1.0, k.maxWidth);
    auto t = ui::make<GameUiText>(rendered[i], true, style);
    t->textAlign = textAlign;
    t->softWrap = false;
    t->maxLines = 1;
    // Only the last candidate can be wider than the space, so it alone gets the shrinking box. An
    // unbounded width leaves nothing to shrink to.
    if (i + 1 == rendered.size() && std::isfinite(k.maxWidth)) return ui::fittedBox(t, ui::BoxFit::scaleDown, alignment);
    return t;
  });
}

// ---------------------------------------------------------------- outlined number

OutlinedNumberText::Styles OutlinedNumberText::stylesFor(const ui::TextStyle& style, const ui::TextStyle& inherited) {
  Styles s{{}, style};
  // Cleared before the merge below, so the outline too is built from the style without shadows.
  s.fill.shadows = std::vector<gfx::TextShadow>{};
  // A style with no font size counts as 14, giving 14 * 0.18 = 2.52. Size 8 gives 1.44 and is
  // raised to 1.5; size 20 gives 3.6 and is cut to 3.5.
  gfx::Paint stroke = gfx::Paint::stroke(gfx::Color::black(), strokeWidthFor(s.fill.fontSize.value_or(14)));
  stroke.strokeJoin = gfx::StrokeJoin::round;
  s.outline = inherited.merge(s.fill);
  // Set after the merge and on the outline only, so the fill keeps its own colour.
  s.outline.foreground = stroke;
  return s;
}

ui::V OutlinedNumberText::build(ui::BuildContext& c) const {
  L10nScope::watch(c);
  Styles styles = stylesFor(style, ui::DefaultTextStyle::of(c));
  const ui::TextStyle& fill = styles.fill;
  auto outline = ui::make<ui::RichTextBox>();
  outline->style = std::move(styles.outline);
  // Translated and cleaned as the GameUiText on top does for itself, so both layers show the same
  // characters.
  outline->plain = GameUiTheme::sanitizeDisplayText(L10n::render(text));
  outline->spans = {gfx::TextSpan{outline->plain, {}}};
  outline->options.align = ui::TextAlign::start;
  // The outline comes first so that the fill is drawn over the inner half of its stroke.
  return ui::stack({outline, gameUiText(text, true, fill)});
}

}  // namespace vorthune
