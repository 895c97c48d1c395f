/*
 * Turns a DialogFrame into the element tree of a dialog, with its texts rendered through L10n and
 * its colours taken from the theme of the calling context. dialogFrame takes the frame by value
 * and moves the content and action lists out of it, so a caller fills a fresh frame for each
 * build. An unset colour falls back to a default, and the styles are computed per call.
 */
#include "components/ui/shell_dialog.h"

#include "l10n/l10n.h"
#include "platform/ui/scroll.h"
#include "platform/ui/theme.h"

namespace vorthune {

using namespace engine::ui;

V uiText(const std::string& english, TextStyle style, TextAlign align) {
  TextOptions o;
  o.style = std::move(style);
  o.align = align;
  return text(L10n::render(english), o);
}

TextStyle bodyTextStyle(BuildContext& c) {
  TextStyle s;
  s.fontSize = 16;
  s.color = ThemeData::of(c).onSurface;
  return s;
}

TextStyle mutedTextStyle(BuildContext& c) {
  TextStyle s;
  s.fontSize = 13;
  s.color = ThemeData::of(c).onSurface.withOpacity(0.65);
  return s;
}

V dialogFrame(BuildContext& c, DialogFrame f) {
  auto& theme = ThemeData::of(c);
  TextStyle title;
  title.fontSize = 22;
  title.fontWeight = 700;
  title.color = f.titleColor.value_or(theme.primary);
  // The content sits alone in the flexible scroll view, so a long body scrolls while the title
  // stays above it and the actions below.
  std::vector<V> body{uiText(f.title, title), sizedBox(NAN, 14),
                      flexible(scrollView(column(std::move(f.content),
                                                 FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::start,
                                                             MainAxisSize::min, 8}),
                                 nullptr, ScrollOptions{.shrinkWrap = true}))};
  // The gap belongs to the actions, so a dialog without them ends right after its body.
  if (!f.actions.empty()) {
    body.push_back(sizedBox(NAN, 18));
    body.push_back(wrap(std::move(f.actions), WrapOptions{8, 8, WrapAlignment::end, WrapAlignment::start}));
  }
  ContainerOptions box;
  box.padding = EdgeInsets::all(22);
  box.decoration = BoxDecoration{f.background.value_or(theme.surface), {},
                                 BorderSide{f.border.value_or(Color(0xFF5A4630)), 1}, 12};
  return maxWidth(f.maxWidth,
                  container(box, column(std::move(body), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                                     MainAxisSize::min, 0})));
}

}  // namespace vorthune
