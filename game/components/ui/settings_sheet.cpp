/*
 * Builds the settings sheet and opens it as a modal sheet at the bottom of the screen. The content
 * reads the shared game settings and lays out its rows with the small helper builders; the
 * controls write back through the settings' own methods or through the game service. The open
 * sheet is wrapped in a builder on the settings' notifier, so a change rebuilds it with fresh
 * values and the controls keep no copies. A flag lets one sheet be open at a time. The rows that
 * leave the game pass both the game's and the sheet's context to the exit flows.
 */
#include "components/ui/settings_sheet.h"
#include "components/ui/game_ui_theme.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdio>
#include <iostream>

#include "audio/game_sfx.h"
#include "components/ui/audio_controls.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/notifier_builder.h"
#include "components/ui/shell_dialog.h"
#include "components/ui/shell_services.h"
#include "l10n/game_locale.h"
#include "l10n/l10n.h"
#include "legal/play_legal.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scroll.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_root.h"

namespace vorthune {

using namespace engine::ui;

// True from just before the sheet is shown until it has closed; openSettingsSheet sets, tests and
// clears it.
bool settingsSheetOpen = false;

namespace {

constexpr uint32_t kNearBlack = 0xFF16110E;
constexpr uint32_t kDarkBrown = 0xFF3A2E24;
constexpr uint32_t kLight = 0xFFEDE3D0;
constexpr uint32_t kBorder = 0xFF5A4630;
constexpr uint32_t kWarning = 0xFFC45C5C;
// The top of the game's banner (72) and a banner of two lines, with a gap.
constexpr double kSheetClearsBanner = 148;

// Gives the class name of the element's view for the diagnostic line, without its namespace:
// "vorthune::GameScreen" becomes "GameScreen". If the name can't be demangled, the raw one is
// used.
std::string typeName(const Element& e) {
  const char* raw = typeid(e.view()).name();
  int status = 0;
  // The buffer returned here is allocated with malloc and belongs to the caller, so it is copied
  // into out and then freed. After a failure the pointer is null, which free accepts.
  char* d = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
  std::string out = status == 0 && d ? d : raw;
  std::free(d);
  if (auto p = out.rfind("::"); p != std::string::npos) out = out.substr(p + 2);
  return out;
}


V heading(BuildContext& c, const std::string& title) {
  TextStyle s;
  s.fontSize = 15;
  s.fontWeight = 700;
  s.color = ThemeData::of(c).primary;
  return padding(EdgeInsets::only(0, 14, 0, 4), uiText(title, s));
}
V caption(BuildContext& c, const std::string& t) { return uiText(t, mutedTextStyle(c)); }

// A language's own name is never translated.
V nativeNameCaption(BuildContext& c, const std::string& name) {
  TextOptions o;
  o.style = mutedTextStyle(c);
  return text(name, o);
}

V framed(V child) {
  ContainerOptions o;
  o.padding = EdgeInsets::symmetric(8, 4);
  o.decoration = BoxDecoration{Color(0x33000000), {}, BorderSide{Color(kBorder), 1}, 10};
  return container(o, std::move(child));
}

// An icon button for one step of a setting. It has no visible text, so the translated tip serves
// both as the tooltip and as the label for screen readers.
V stepButton(const std::string& key, const std::string& iconName, const std::string& tip, bool enabled,
             std::function<void()> action) {
  ButtonOptions o;
  o.kind = ButtonKind::icon;
  o.icon = iconName;
  o.color = Color(kAccentGold);
  o.tooltip = L10n::render(tip);
  o.semanticLabel = L10n::render(tip);
  // A null handler is what disables the button. The callers pass enabled as false at a limit, so a
  // press there has nothing to run.
  o.onPressed = enabled ? GameSfx::withClick(std::move(action)) : nullptr;
  return keyed(key, button(o));
}

// Each segment is a value, a label and an icon name. Only the label is translated; the value goes
// into the key, is compared with the selected one and is passed to onChosen, so choices don't
// depend on the language. Pressing the selected segment calls onChosen again.
V segmented(const std::vector<std::tuple<std::string, std::string, std::string>>& segments, const std::string& selected,
            std::function<void(std::string)> onChosen) {
  std::vector<V> parts;
  auto choose = GameSfx::withClickOn<std::string>(std::move(onChosen));
  for (auto& [value, label, iconName] : segments) {
    bool on = value == selected;
    ButtonOptions o;
    o.kind = ButtonKind::filled;
    o.label = L10n::render(label);
    o.icon = iconName;
    o.color = Color(on ? kAccentGold : kDarkBrown);
    o.foreground = Color(on ? kNearBlack : kLight);
    o.minHeight = 40;
    o.expand = true;
    // The handler runs long after this loop, so it needs its own copy and not a reference into the
    // segment list.
    std::string v = value;
    o.onPressed = [choose, v] { choose(v); };
    parts.push_back(expanded(keyed("settings-segment-" + value, button(o))));
  }
  return row(std::move(parts), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::max, 6});
}

// Shows a percentage between a minus and a plus button with a row of dots below it. The buttons
// pass only -1 or 1; how much one step changes is decided by the setting's adjust method.
V percentStepControl(BuildContext& c, const std::string& key, int64_t value, int64_t min, int64_t max,
                     std::function<void(int64_t)> adjust) {
  // One dot for every 10 percent, both ends included: 70 to 140 gives 70 / 10 + 1 = 8 dots, and a
  // value of 100 marks index 3. A value between two dots rounds down.
  int64_t dots = (max - min) / 10 + 1;
  TextOptions o;
  o.style = bodyTextStyle(c);
  o.align = TextAlign::center;
  return keyed(key, framed(row({stepButton(key + "-minus", "minus", "Smaller", value > min, [adjust] { adjust(-1); }),
                                 expanded(column({text(std::to_string(value) + "%", o),
                                                  make<StepDots>(dots, (value - min) / 10, 8, 5, 4)},
                                                 FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::center,
                                                             MainAxisSize::min, 4})),
                                 stepButton(key + "-plus", "plus", "Larger", value < max, [adjust] { adjust(1); })})));
}

// The upper limit is 200 in both modes, while the lower one depends on online play. The same
// online value is passed to the limit, the shown value and both buttons, so they agree on the
// range.
V viewZoomControl(BuildContext& c, bool online) {
  auto& s = gameUiSettings();
  int64_t m = GameUiSettings::viewZoomMinFor(online);
  int64_t v = s.effectiveViewZoomPercent(online);
  TextOptions o;
  o.style = bodyTextStyle(c);
  o.align = TextAlign::center;
  // One dot for every 5 percent: with a minimum of 50 that would be 150 / 5 + 1 = 31 dots, and a
  // zoom of 100 would mark index 10.
  return keyed("view-zoom-control",
               framed(row({stepButton("view-zoom-out", "zoom-out", "Zoom out", m < v,
                                      [online] { gameUiSettings().adjustViewZoom(-1, online); }),
                           expanded(column({keyed("view-zoom-label", text(viewZoomLabel(v), o)),
                                            make<StepDots>((200 - m) / 5 + 1, (v - m) / 5, 6, 3, 3)},
                                           FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::center,
                                                       MainAxisSize::min, 4})),
                           stepButton("view-zoom-in", "zoom-in", "Zoom in", v < 200,
                                      [online] { gameUiSettings().adjustViewZoom(1, online); })})));
}

V hotkeySpacingControl(BuildContext& c) {
  static const char* names[] = {"Tight", "Narrow", "Medium", "Wide", "Spacious"};
  // The clamp keeps the index within the five names whatever number is stored. The 4 here, the 5
  // dots and the plus button's limit all follow from the length of that list and must change with
  // it.
  int64_t s = std::clamp<int64_t>(gameUiSettings().mobileHotkeySpacing, 0, 4);
  TextOptions o;
  o.style = bodyTextStyle(c);
  o.align = TextAlign::center;
  return keyed("hotkey-spacing-control",
               framed(row({stepButton("hotkey-spacing-minus", "minus", "Tighter", s > 0,
                                      [] { gameUiSettings().adjustMobileHotkeySpacing(-1); }),
                           expanded(column({text(L10n::render(names[s]), o), make<StepDots>(5, s, 8, 5, 4)},
                                           FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::center,
                                                       MainAxisSize::min, 4})),
                           stepButton("hotkey-spacing-plus", "plus", "Wider", s < 4,
                                      [] { gameUiSettings().adjustMobileHotkeySpacing(1); })})));
}

// The whole padded row is the tap target, not just the arrow. An empty key leaves the row without
// one.
V linkRow(BuildContext& c, const std::string& key, const std::string& title, const std::string& subtitle,
          std::function<void()> action) {
  V body = row({expanded(column({uiText(title, bodyTextStyle(c)), caption(c, subtitle)},
                                FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min, 2})),
                icon("chevron-right", 22, Color(kAccentGold))});
  V r = onTap(padding(EdgeInsets::symmetric(0, 8), body), GameSfx::withClick(std::move(action)));
  return key.empty() ? r : keyed(key, r);
}

// A full-width outlined button; warning changes its colour and nothing else.
V actionButton(const std::string& key, const std::string& iconName, const std::string& label,
               std::function<void()> action, bool warning = false) {
  ButtonOptions o;
  o.kind = ButtonKind::outlined;
  o.icon = iconName;
  o.label = L10n::render(label);
  o.color = Color(warning ? kWarning : kAccentGold);
  o.minHeight = 44;
  o.expand = true;
  o.onPressed = GameSfx::withClick(std::move(action));
  V b = button(o);
  return key.empty() ? b : keyed(key, b);
}

V divider() { return padding(EdgeInsets::symmetric(0, 8), sizedBox(NAN, 1, coloredBox(Color(kBorder)))); }

}  // namespace

// A zoom of 100 percent stands for a factor of 3, so 50 reads "50% (1.50×)" and 200 reads "200%
// (6.00×)".
std::string viewZoomLabel(int64_t percent) {
  char factor[32];
  std::snprintf(factor, sizeof factor, "%.2f", double(percent) * 3.0 / 100.0);
  return std::to_string(percent) + "% (" + factor + "×)";
}

// Lays out the whole sheet from the settings as they are now. Rows are appended in display order,
// and the control scheme and online play decide which optional ones appear. Handlers capture
// pointers to the contexts and a copy of the services, and change settings through
// gameUiSettings() instead of the reference used here.
V SettingsSheetContent::build(BuildContext& c) const {
  auto& s = gameUiSettings();
  bool online = playingOnline();
  bool mobile = s.scheme == ControlScheme::mobile;
  BuildContext* sheet = &c;
  // The game's context is needed only by the exit rows; closing the sheet and opening dialogs go
  // through the sheet's own.
  BuildContext* game = gameContext;
  auto services = ShellServicesScope::of(c);
  std::vector<V> rows;
  rows.push_back(heading(c, "Language"));
  // Without a page service, or when it gives no picker, the current language's own name is shown
  // as plain text.
  V picker = services->pages ? services->pages->languagePicker() : nullptr;
  rows.push_back(picker ? picker : nativeNameCaption(c, std::string(GameLocale::instance().language().nativeName)));
  rows.push_back(heading(c, "Controls"));
  // Only "mobile" selects the touch scheme; any other value means the keyboard.
  rows.push_back(segmented({{"keyboard", "Keyboard", "keyboard"}, {"mobile", "Mobile", "touch"}},
                           mobile ? "mobile" : "keyboard", [](std::string v) {
                             gameUiSettings().setScheme(v == "mobile" ? ControlScheme::mobile : ControlScheme::keyboard);
                           }));
  rows.push_back(heading(c, "HUD size"));
  // The limits given here bound the buttons and the dots, so they have to match the range that the
  // setting itself accepts.
  rows.push_back(percentStepControl(c, "hud-scale-control", s.hudScalePercent, 70, 140,
                                    [](int64_t d) { gameUiSettings().adjustHudScale(d); }));
  rows.push_back(caption(c, "Status size (icons + text)"));
  rows.push_back(percentStepControl(c, "status-scale-control", s.statusScalePercent, 60, 150,
                                    [](int64_t d) { gameUiSettings().adjustStatusScale(d); }));
  rows.push_back(heading(c, "Audio"));
  rows.push_back(caption(c, "Music volume"));
  rows.push_back(musicVolumeControl());
  rows.push_back(caption(c, "Sound effects volume"));
  rows.push_back(sfxVolumeControl());
  rows.push_back(heading(c, "Display"));
  rows.push_back(heading(c, "View zoom"));
  rows.push_back(caption(c, online ? "Lower to see more of the map (100% = default, online down to " +
                                         std::to_string(GameUiSettings::mmoViewZoomMin) + "%)"
                                   : std::string("Lower to see more of the map (100% = default)")));
  rows.push_back(viewZoomControl(c, online));
  rows.push_back(settingsSwitch("settings-show-fps", "Show FPS counter", "Bottom-left frame rate overlay", s.showFps,
                                [](bool v) { gameUiSettings().setShowFps(v); }));
  rows.push_back(settingsSwitch("settings-offscreen-attack-arrows", "Off-screen attacker arrows",
                                "Point to monsters shooting from outside the view", s.offscreenAttackArrows,
                                [](bool v) { gameUiSettings().setOffscreenAttackArrows(v); }));
  rows.push_back(settingsSwitch("settings-threat-zoom-out", "Zoom out for off-screen attackers",
                                "Gently widens the view, then zooms back in", s.threatZoomOut,
                                [](bool v) { gameUiSettings().setThreatZoomOut(v); }));
  // Shows the result of compactTopBarFor() and not a plain field as the neighbouring switches do,
  // because the default depends on the screen. Using the switch stores an explicit choice.
  rows.push_back(settingsSwitch("settings-compact-top-bar", "Compact top bar",
                                "Thin single-row top bar (on by default in landscape on phones, and on big screens "
                                "when the spells do not fit in the right pane)",
                                s.compactTopBarFor(), [](bool v) { gameUiSettings().setCompactTopBar(v); }));
  // Left out in the touch scheme, whatever the stored setting is.
  if (!mobile)
    rows.push_back(settingsSwitch("settings-side-panes", "Side panes",
                                  "On big screens, show the backpack, map, gear and spells beside the world instead of "
                                  "over it",
                                  s.sidePanes, [](bool v) { gameUiSettings().setSidePanes(v); }));
  rows.push_back(settingsSwitch("settings-enhance-glow", "Enhancement glow",
                                "Pulsing tint on +4 and higher gear and weapons (local display only)", s.showEnhanceGlow,
                                [](bool v) { gameUiSettings().setShowEnhanceGlow(v); }));
  rows.push_back(linkRow(c, "settings-lightning-options", "Lightning options",
                         "Enhanced lightning and each of its effects, one by one",
                         [sheet] { openLightingOptionsDialog(*sheet); }));
  rows.push_back(linkRow(c, "settings-loot-filter", "Loot filter",
                         "Control which ground loot is picked up automatically", [sheet, services] {
                           // The game service is tested when the row is pressed, not when it is
                           // built; without one the press does nothing.
                           if (services->game) services->game->openLootFilterDialog(*sheet);
                         }));
  rows.push_back(
      settingsSwitch("settings-pvp", "Player vs player",
                     "When off, you won't attack players (party hunts, no accidental 2 min fight lock). Does "
                     "not stop killers.",
                     s.pvpEnabled, [services](bool v) {
                       // With a game running, its service gets the change. Without one the setting
                       // is written directly, and only when it differs.
                       if (services->game) services->game->setPvpEnabled(v);
                       else if (v != gameUiSettings().pvpEnabled) gameUiSettings().setPvpEnabled(v);
                     }));
  // These rows exist only in the touch scheme, so changing the scheme at the top of the sheet adds
  // or removes them on the next rebuild.
  if (mobile) {
    rows.push_back(heading(c, "Walk control"));
    rows.push_back(segmented({{"joystick", "Joystick", "gamepad"}, {"arrows", "Arrows", "drag"}},
                             s.mobileWalkControl == MobileWalkControl::joystick ? "joystick" : "arrows",
                             [](std::string v) {
                               gameUiSettings().setMobileWalkControl(v == "joystick" ? MobileWalkControl::joystick
                                                                                     : MobileWalkControl::arrows);
                             }));
    rows.push_back(heading(c, "Hotkey spacing"));
    rows.push_back(hotkeySpacingControl(c));
    rows.push_back(actionButton("settings-arrange-hud", "drag", "Arrange touch controls", [sheet, services] {
      // The sheet closes first, since it would cover the controls being arranged. After the pop
      // only the captured services are used, not the sheet.
      popRoute(*sheet);
      if (services->game) services->game->startHudLayoutEditing();
    }));
  }
  // The scheme decides first; the arrow pad matters only for touch.
  rows.push_back(caption(c, !mobile ? "Desktop: WASD or arrow keys + hotkeys 1–0"
                                    : s.useWalkArrows() ? "Touch: arrow pad + right ability arc"
                                                        : "Touch: left joystick + right ability arc"));
  rows.push_back(divider());
  rows.push_back(heading(c, "Auto-hunt bot"));
  // Unlike arranging the controls, this leaves the sheet open and shows its dialog from the
  // sheet's context.
  rows.push_back(actionButton("settings-auto-hunt", "sync", "Bot settings", [sheet, services] {
    if (services->game) services->game->openAutoHuntSettingsDialog(*sheet);
  }));
  rows.push_back(caption(c, "Start and pause it with the play button by the map."));
  rows.push_back(divider());
  rows.push_back(heading(c, "Help"));
  rows.push_back(actionButton("settings-open-wiki", "open-book", "Open wiki", [sheet] { openGameWiki(*sheet); }));
  rows.push_back(divider());
  rows.push_back(heading(c, "Account"));
  rows.push_back(actionButton("settings-privacy-policy", "shield", "Privacy policy", [sheet] { showPlayPrivacyPolicy(*sheet); }));
  // Gets the sheet's context so that the delete dialog opens from the sheet.
  rows.push_back(make<SettingsAccountActions>(sheet));
  rows.push_back(divider());
  // Both labels start the same flow, which checks for itself whether play is online and skips the
  // refusals when it is not.
  rows.push_back(actionButton("settings-exit-button", "log-out", online ? "Logout" : "Save and Exit",
                              [game, sheet] { settingsLogoutFlow(*game, *sheet); }));
  // Leaving without a logout, or leaving the bot to play on, is offered only in online play.
  if (online) {
    rows.push_back(actionButton("settings-exit-without-logout", "door", "Exit without Logout",
                                [game, sheet] { settingsExitWithoutLogout(*game, *sheet); }, true));
    rows.push_back(actionButton("settings-exit-leave-bot", "sync", "Exit and leave the bot hunting (up to 8 h)",
                                [game, sheet] { settingsBotHandOver(*game, *sheet); }));
  }

  auto& theme = ThemeData::of(c);
  TextStyle title;
  title.fontSize = 22;
  title.fontWeight = 700;
  title.color = theme.primary;
  ButtonOptions close;
  close.kind = ButtonKind::icon;
  close.icon = "close";
  close.tooltip = L10n::render("Close");
  close.semanticLabel = L10n::render("Close");
  close.onPressed = GameSfx::withClick([sheet] { popRoute(*sheet); });
  V header = row({icon("settings", 24, theme.primary), sizedBox(10, NAN), expanded(uiText("Settings", title)),
                  keyed("settings-close", button(close))});
  ScreenMetrics metrics = ScreenMetrics::of(c);
  ContainerOptions panel;
  panel.padding = EdgeInsets::all(16);
  panel.decoration = BoxDecoration{theme.surface, {}, BorderSide{Color(kBorder), 1}, 14};
  // The sheet stays short of the game's banner band: a refusal shown while
  // the sheet stays open ("Cannot log out while a monster is targeting
  // you.") was drawn under the sheet's top edge in a 720-high window.
  const double tallest = std::min(metrics.size.height * 0.85, metrics.size.height - kSheetClearsBanner);
  // The height limit is the smaller of 85 percent of the window and the window less 148. At 720
  // that is min(612, 572) = 572, at 1200 min(1020, 1052) = 1020. A window under 148 high would
  // make it negative, so it is held at 0. The header stays outside the scroll view, which keeps
  // the close button in reach while the rows scroll. The bottom inset is added to the margin to
  // keep the panel clear of it.
  return padding(
      EdgeInsets::only(12, 0, 12, 12 + metrics.padding.bottom),
      constrainedBox(
          Constraints{0, kInfinity, 0, std::max(0.0, tallest)},
          keyed("settings-sheet-panel",
                container(panel,
                          column({header, sizedBox(NAN, 8),
                                  flexible(scrollView(column(std::move(rows), FlexOptions{MainAxisAlignment::start,
                                                                                          CrossAxisAlignment::stretch,
                                                                                          MainAxisSize::min, 4})))},
                                 FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min,
                                             0})))));
}

// Shows the sheet and finishes when it closes. A call made while one is open logs its line and
// returns at once.
engine::Future<void> openSettingsSheet(BuildContext& gameContext) {
  settingsDiag("openSettingsSheet ctx=" + typeName(gameContext) + " alreadyOpen=" + settingsBoolText(settingsSheetOpen));
  if (settingsSheetOpen) co_return;
  // Set before the first wait, so a second tap during the opening already finds it true.
  settingsSheetOpen = true;
  BuildContext* game = &gameContext;
  ModalOptions o;
  o.barrierColor = Color(0x8A000000);
  // The builder captures the game's context and ignores the one it is given, because the content
  // needs the game's for the exit rows and receives the sheet's in its own build.
  auto closed = showBottomSheet(gameContext, [game](BuildContext&) {
    return notifierBuilder(gameUiSettings().notifier(),
                           [game](BuildContext&) -> V { return make<SettingsSheetContent>(game); });
  }, o);
  // A failure while waiting is swallowed so that the flag below is still cleared; left true, it
  // would block every later opening.
  try {
    co_await closed;
  } catch (...) {
  }
  settingsSheetOpen = false;
}

// Only builds with the test seams show these; a player's Release game is quiet.
void settingsDiag([[maybe_unused]] const std::string& line) {
#ifdef VORTHUNE_TEST_SEAMS
  // Without the macro the body is empty and the parameter unused, which its attribute allows for;
  // callers build the text either way.
  std::cerr << "[VYRE-DIAG] " << line << "\n";
#endif
}
const char* settingsBoolText(bool b) { return b ? "true" : "false"; }

}  // namespace vorthune
