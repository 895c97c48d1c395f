/*
 * Turns the locale into a list of choices, shows that list as a modal menu and feeds the pick back
 * into the locale. The empty string stands for the device entry throughout: languageChoices lists
 * it, currentLanguageChoice returns it while no code is chosen, and chooseLanguage turns it into
 * nullopt. The menu and the drop-down both build inside listenableBuilder on one GameLocale, so
 * they need no state of their own to follow a change.
 */
#include "components/ui/language_picker.h"

#include <algorithm>
#include <memory>

#include "audio/game_sfx.h"
#include "components/ui/game_ui_text.h"
#include "platform/ui/gestures.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/scroll.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_root.h"

namespace vorthune {

namespace ui = engine::ui;

std::vector<LanguageChoice> languageChoices(const GameLocale& locale) {
  std::vector<LanguageChoice> out;
  const GameLanguage& device = GameLanguages::forDeviceLocale(locale.deviceLanguage());
  out.push_back({"", L10n::trf("Device language ({name})", {{"name", std::string(device.nativeName)}}), true,
                 "language-choice-device"});
  for (const auto& lang : GameLanguages::all())
    out.push_back({std::string(lang.code), std::string(lang.nativeName), false,
                   "language-choice-" + std::string(lang.code)});
  return out;
}

// Reads the code from the language in force rather than from the chosen code, so that it can be
// compared with the values languageChoices takes from the language table.
std::string currentLanguageChoice(const GameLocale& locale) {
  return locale.chosenCode() ? std::string(locale.language().code) : std::string();
}

void chooseLanguage(GameLocale& locale, const std::optional<std::string>& value) {
  if (!value) return;
  // Not awaited: the controls stay usable while the table loads.
  if (value->empty()) locale.choose(std::nullopt);
  else locale.choose(*value);
}

namespace {

ui::TextStyle ancient14() {
  ui::TextStyle s;
  s.fontFamilies = {"Ancient"};
  s.fontSize = 14;
  return s;
}

ui::V choiceLabel(const LanguageChoice& c, std::optional<ui::TextStyle> style) {
  auto t = ui::make<GameUiText>(c.label, c.localize, std::move(style));
  t->maxLines = 1;
  t->softWrap = false;
  t->overflow = ui::TextOverflow::ellipsis;
  return t;
}

}  // namespace

engine::Future<std::optional<std::string>> showLanguageMenu(ui::BuildContext& c, ui::Rect anchor, double width,
                                                            GameLocale& locale) {
  const ui::Size screen = ui::ScreenMetrics::of(c).size;
  GameLocale* loc = &locale;
  // Worked out once, from the number of rows at opening: 17 rows of 48 come to 816, which a low
  // screen cannot hold.
  const ui::Rect place = ui::placeMenu(screen, anchor, width, int(languageChoices(locale).size()), kLanguageMenuRowHeight);
  // Outlives the menu's builds; the chosen row is scrolled into view once.
  auto scroll = std::make_shared<ui::ScrollController>();
  auto builder = [loc, width, place, scroll](ui::BuildContext&) -> ui::V {
    return ui::listenableBuilder(loc, [loc, width, place, scroll](ui::BuildContext& inner) -> ui::V {
      const auto& th = ui::ThemeData::of(inner);
      std::vector<LanguageChoice> choices = languageChoices(*loc);
      const std::string selected = currentLanguageChoice(*loc);
      auto* nav = ui::Navigator::maybeOf(inner);
      std::vector<ui::V> rows;
      // Stays -1 when no row matches the selection.
      int chosen = -1;
      for (const auto& choice : choices) {
        const bool on = choice.value == selected;
        // Taken before the row is pushed, so the size is the index the row is about to get: 0 for
        // the device entry.
        if (on) chosen = int(rows.size());
        ui::BoxDecoration d;
        d.color = on ? th.primary.withOpacity(0.25) : th.surface;
        // An empty box of the icon's size keeps the label width the same in marked and unmarked
        // rows.
        ui::V mark = on ? ui::icon("check", 18, th.primary) : ui::sizedBox(18, 18);
        ui::V row = ui::sizedBox(
            width, kLanguageMenuRowHeight,
            ui::decoratedBox(d, ui::padding(ui::EdgeInsets::symmetric(16, 0),
                                            ui::row({ui::expanded(ui::align(ui::Alignment::centerLeft(),
                                                                            choiceLabel(choice, std::nullopt))),
                                                     mark},
                                                    {.gap = 8}))));
        std::string value = choice.value;
        row = ui::menuRow(row, [nav, value] {
          // The result travels as std::any, so it is wrapped in the very type that the
          // continuation below asks for.
          if (nav) nav->pop(std::optional<std::string>(value));
        }, on);
        rows.push_back(ui::keyed(choice.key, row));
      }
      return ui::menuPanel(inner, std::move(rows), place, kLanguageMenuRowHeight, chosen, scroll.get(), "language-menu");
    });
  };
  ui::ModalOptions o;
  o.barrierColor = ui::Color::transparent();
  o.barrierKey = "language-menu-barrier";
  return ui::Navigator::of(c)
      .push(std::make_shared<ui::ModalRoute>(builder, o, ui::ModalRoute::Placement::none))
      .then([scroll](const std::any& a) -> std::optional<std::string> {
        // An empty string is a real pick, the device entry; only a result without a value counts
        // as dismissed.
        if (auto v = ui::resultAs<std::optional<std::string>>(a)) return *v;
        return std::nullopt;
      });
}

void openLanguageMenu(ui::BuildContext& c, ui::Rect anchor, double width, GameLocale& locale) {
  // Without a navigator there is nothing to push the menu on, so the request ends here.
  if (!ui::Navigator::maybeOf(c)) return;
  GameLocale* loc = &locale;
  auto alive = c.mountedFlag();
  // The locale is held by plain pointer and must outlive the open menu.
  auto pick = GameSfx::withClickOn<std::optional<std::string>>(
      [loc](std::optional<std::string> v) { chooseLanguage(*loc, v); });
  showLanguageMenu(c, anchor, width, locale).then([pick, alive](const std::optional<std::string>& v) {
    // A dismissed menu picks nothing and stays silent.
    if (v && *alive) pick(v);
  });
}

ui::V LanguagePicker::build(ui::BuildContext&) const {
  GameLocale* loc = locale ? locale : &GameLocale::instance();
  return ui::listenableBuilder(loc, [loc](ui::BuildContext& c) -> ui::V {
    const auto& th = ui::ThemeData::of(c);
    std::vector<LanguageChoice> choices = languageChoices(*loc);
    const std::string selected = currentLanguageChoice(*loc);
    // The device entry is the fallback. It is pushed first in languageChoices, so front() has an
    // element to return.
    const LanguageChoice* shown = &choices.front();
    for (const auto& ch : choices)
      if (ch.value == selected) shown = &ch;
    ui::BoxDecoration d;
    d.color = th.surface;
    d.border = {th.secondary, 1};
    d.borderRadius = 8;
    ui::V body = ui::decoratedBox(
        d, ui::padding(ui::EdgeInsets::symmetric(12, 10),
                       ui::row({ui::expanded(choiceLabel(*shown, ancient14())), ui::icon("expand-more", 20, th.onSurface)},
                               {.gap = 6})));
    ui::Element* self = &c;
    auto alive = c.mountedFlag();
    body = ui::onTap(body, [self, alive, loc] {
      if (!*alive) return;
      ui::Rect r = self->globalRect();
      // The menu is as wide as the control but no less than 160: a control of 120 gives 160, one
      // of 300 gives 300.
      openLanguageMenu(*self, r, std::max(160.0, r.width()), *loc);
    });
    return ui::keyed("language-picker", ui::sizedBox(ui::kInfinity, NAN, body));
  });
}

}  // namespace vorthune
