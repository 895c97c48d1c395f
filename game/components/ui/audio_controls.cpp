/*
 * Builds small views over the shared gameUiSettings() store and keeps no copy of the settings in
 * them. The volume sliders, the mute button and the lighting dialog sit inside a notifierBuilder,
 * so a press or drag writes to the store and the store's notification redraws the view from the
 * new value. A volume drag writes without persisting until it ends. StepDots stands apart: it
 * draws progress from its own fields and turns from dots into a bar when the width gets too small.
 */
#include "components/ui/audio_controls.h"
#include "components/ui/game_ui_theme.h"
#include "components/ui/my_app_theme.h"

#include <algorithm>
#include <cmath>

#include "audio/game_sfx.h"
#include "components/ui/notifier_builder.h"
#include "components/ui/shell_dialog.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_root.h"

namespace vorthune {

using namespace engine::ui;

namespace {
constexpr uint32_t kDimBrown = 0xFF3A2E24;
constexpr uint32_t kFrameBorder = 0xFF5A4630;
}  // namespace

// Shrinks dots and gaps by one factor and never enlarges them. Ten dots of 12 with gaps of 6 need
// 120 + 54 = 174, so a width of 87 gives 0.5 and a width of 300 gives 1. An unbounded width also
// gives 1, and the natural > 0 test rules out dividing by zero.
double StepDots::scaleFor(double available) const {
  double natural = double(count) * dotSize + double(std::max<int64_t>(count - 1, 0)) * gap;
  if (std::isfinite(available) && available < natural && natural > 0) return available / natural;
  return 1;
}

// Clamps current into 0..count - 1 first, so the share stays within 0..1. With count 7, current 3
// gives 3 / 6 = 0.5 and current 9 gives 1. A count of 0 or 1 returns early because count - 1 could
// not serve as the divisor.
double StepDots::barFill() const {
  if (count <= 1) return 1;
  double cur = double(std::min(std::max<int64_t>(current, 0), count - 1));
  return cur / double(count - 1);
}

V StepDots::build(BuildContext&) const {
  // The layout callback gets its own copy of the view, so it does not depend on this object still
  // existing when layout runs.
  auto self = *this;
  return layoutBuilder([self](BuildContext&, const Constraints& c) -> V {
    double available = c.maxWidth;
    double s = self.scaleFor(available);
    // The same test as drawsDots: once a scaled dot would fall below minDotSize, the bar takes
    // over. With dots of 12 and a minimum of 4, that happens at any scale under one third.
    if (self.dotSize * s >= self.minDotSize) {
      std::vector<V> dots;
      for (int64_t i = 0; i < self.count; ++i) {
        if (i > 0) dots.push_back(sizedBox(self.gap * s, NAN));
        BoxDecoration d;
        d.circle = true;
        // Steps up to and including the current one are gold, so current 0 already lights the
        // first dot, while the bar form is empty there.
        d.color = Color(i <= self.current ? kAccentGold : kDimBrown);
        dots.push_back(sizedBox(self.dotSize * s, self.dotSize * s, decoratedBox(d)));
      }
      return keyed("step-dots-row",
                   row(std::move(dots), FlexOptions{MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min, 0}));
    }
    double h = self.minDotSize;
    BoxDecoration track;
    track.color = Color(kDimBrown);
    track.borderRadius = h / 2;
    BoxDecoration fill;
    fill.color = Color(kAccentGold);
    fill.borderRadius = h / 2;
    // An unbounded width cannot be used as a size, so the bar falls back to 0.
    double width = std::isfinite(available) ? available : 0;
    return keyed("step-dots-bar",
                 sizedBox(width, h, stack({positionedFill(decoratedBox(track)),
                                           positioned(PositionedSpec{0, 0, NAN, 0, width * self.barFill(), NAN},
                                                      decoratedBox(fill))})));
  });
}

// 0 and below is off, 1 to 49 is down, 50 and above is up.
std::string AudioVolumeControl::speakerIcon(int64_t v) {
  if (v <= 0) return "volume-off";
  if (v < 50) return "volume-down";
  return "volume-up";
}

namespace {

int64_t volumePercent(AudioVolume volume) {
  const GameUiSettings& s = gameUiSettings();
  return volume == AudioVolume::music ? s.musicVolumePercent : s.sfxVolumePercent;
}

// `persist` is false for the moves within a drag and true for its end, so one drag asks for a
// single stored write.
void setVolumePercent(AudioVolume volume, int64_t percent, bool persist) {
  if (volume == AudioVolume::music) gameUiSettings().setMusicVolumePercent(percent, persist);
  else gameUiSettings().setSfxVolumePercent(percent, persist);
}

}  // namespace

V AudioVolumeControl::build(BuildContext& c) const {
  const AudioVolume volume = this->volume;
  const std::string key = volume == AudioVolume::music ? "music_volume_slider" : "sfx_volume_slider";
  return notifierBuilder(gameUiSettings().notifier(), [volume, key](BuildContext& ctx) -> V {
    int64_t v = volumePercent(volume);
    SliderOptions o;
    o.min = 0;
    o.max = 100;
    // Twenty divisions over 0..100 put the thumb on multiples of 5.
    o.divisions = 20;
    o.label = std::to_string(v) + "%";
    o.onChanged = [volume, v](double x) {
      int64_t r = int64_t(std::llround(x));
      // The tick sounds only when the rounded value differs from the one this build captured, so a
      // thumb resting on its step stays silent.
      if (r != v) GameSfx::sliderTick();
      setVolumePercent(volume, r, false);
    };
    // Must run even when the last move already set this value, because that move did not persist
    // it.
    o.onChangeEnd = [volume](double x) { setVolumePercent(volume, int64_t(std::llround(x)), true); };
    TextStyle pct = bodyTextStyle(ctx);
    TextOptions to;
    to.style = pct;
    to.align = TextAlign::right;
    ContainerOptions frame;
    frame.padding = EdgeInsets::symmetric(10, 4);
    frame.decoration = BoxDecoration{Color(0x33000000), {}, BorderSide{Color(kFrameBorder), 1}, 10};
    return container(
        frame, row({icon(speakerIcon(v), 22, Color(kAccentGold)), sizedBox(8, NAN),
                    expanded(keyed(key, slider(double(v), o))), sizedBox(44, NAN, text(std::to_string(v) + "%", to))}));
  });
  (void)c;
}

V musicVolumeControl() { return make<AudioVolumeControl>(AudioVolume::music); }

V sfxVolumeControl() { return make<AudioVolumeControl>(AudioVolume::sfx); }

V SoundMuteButton::build(BuildContext&) const {
  return notifierBuilder(gameUiSettings().notifier(), [](BuildContext&) -> V {
    bool m = gameUiSettings().audioMuted;
    ButtonOptions o;
    o.kind = ButtonKind::icon;
    o.icon = m ? "volume-off" : "volume-up";
    o.iconSize = 22;
    o.color = Color(kAccentGold);
    // Icon and semantic label tell the present state, the tooltip tells what a press does: when
    // muted they read "Sound off" and "Unmute sound".
    o.semanticLabel = L10n::render(m ? "Sound off" : "Sound on");
    o.tooltip = L10n::render(m ? "Unmute sound" : "Mute sound");
    o.onPressed = GameSfx::withClick([] { gameUiSettings().toggleAudioMuted(); });
    return keyed("sound-mute-button", MyAppTheme::cornerIconButton(o));
  });
}

V settingsSwitch(const std::string& key, const std::string& title, const std::string& subtitle, bool value,
                 std::function<void(bool)> onChanged, double indent) {
  // Captures by value, since the builder runs after this function has returned and its arguments
  // are gone.
  return builder([=](BuildContext& c) -> V {
    TextStyle t = bodyTextStyle(c);
    // Dims the title of a disabled row; this relies on bodyTextStyle setting a colour.
    if (!onChanged) t.color = t.color->withOpacity(0.5);
    V sw = toggle(value, onChanged ? GameSfx::withToggle(onChanged) : nullptr);
    V body = row({expanded(column({uiText(title, t), uiText(subtitle, mutedTextStyle(c))},
                                  FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min, 2})),
                  sizedBox(12, NAN), sw});
    V r = padding(EdgeInsets::only(indent, 6, 0, 6), body);
    return key.empty() ? r : keyed(key, r);
  });
}

// Reads the store directly and does not listen to it, so whoever shows the panel must rebuild it
// on a change, as openLightingOptionsDialog does with its notifierBuilder.
V LightingOptionsPanel::build(BuildContext& c) const {
  auto& s = gameUiSettings();
  bool on = s.enhancedLightning;
  std::vector<V> rows{
      settingsSwitch("settings-enhanced-lightning", "Enhanced lightning",
                     "Glow around every light, vyres, sparks, spell scorch marks, lightning flashes, a unique mood per "
                     "biome, by day sun shafts, pollen, wind over the grass and dappled shade, and the haunts of "
                     "Hallowmere. Uses more battery",
                     on, [](bool v) { gameUiSettings().setEnhancedLightning(v); }),
      sizedBox(NAN, 1, coloredBox(Color(kFrameBorder)))};
  for (const auto& info : lightingEffects()) {
    LightingEffect e = info.effect;
    std::function<void(bool)> change;
    // With the main switch off, `change` stays null and the row is disabled, yet it still shows
    // the stored choice, so switching back on brings the earlier selection into force.
    if (on) change = [e](bool v) { gameUiSettings().setLightingEffect(e, v); };
    rows.push_back(settingsSwitch("settings-lighting-" + std::string(info.key), std::string(info.label),
                                  std::string(info.description), s.lightingEffectChoice(e), change, 24));
  }
  auto close = onClose;
  std::vector<V> content{uiText("Turn the lighting effects on or off one by one.", mutedTextStyle(c)),
                         column(std::move(rows), FlexOptions{MainAxisAlignment::start, CrossAxisAlignment::stretch,
                                                             MainAxisSize::min, 0})};
  std::vector<V> actions{textButton(L10n::render("Close"), GameSfx::withClick([close] {
                                      if (close) close();
                                    }))};
  // Leaves 24 of the screen width free: a screen 400 wide gives 376, one of 800 is held at 560.
  double width = std::min(560.0, ScreenMetrics::of(c).size.width - 24);
  DialogFrame f{"Lightning options", std::move(content), std::move(actions)};
  f.maxWidth = width;
  return constrainedBox(Constraints{0, width, 0, 520}, dialogFrame(c, std::move(f)));
}

// Completes when the dialog has closed, so a caller can await it. The close action pops through
// the context handed to the dialog's builder, not the opener's.
engine::Future<void> openLightingOptionsDialog(BuildContext& context) {
  ModalOptions o;
  o.barrierColor = Color(0xCC0A0806);
  std::function<V(BuildContext&)> build = [](BuildContext& c) -> V {
    return notifierBuilder(gameUiSettings().notifier(), [&c](BuildContext&) -> V {
      return make<LightingOptionsPanel>([&c] { popRoute(c); });
    });
  };
  auto closed = showDialog(context, build, o);
  co_await closed;
}

}  // namespace vorthune
