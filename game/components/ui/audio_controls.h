#pragma once
// Small controls over the settings store: step dots, the music and sound
// volume sliders, the mute button and the lighting options dialog. Each one
// rebuilds when the store notifies, so it always shows the stored value.
#include <functional>
#include <string>

#include "components/ui/game_ui_settings.h"
#include "platform/runtime/future.h"
#include "platform/ui/element.h"

namespace vorthune {

class StepDots : public engine::ui::StatelessView {
 public:
  StepDots(int64_t count, int64_t current, double dotSize, double gap, double minDotSize)
      : count(count), current(current), dotSize(dotSize), gap(gap), minDotSize(minDotSize) {}
  int64_t count, current;
  double dotSize, gap, minDotSize;
  // The scale for an available width, and whether the dots stay dots.
  double scaleFor(double available) const;
  bool drawsDots(double available) const { return dotSize * scaleFor(available) >= minDotSize; }
  // The filled share of the bar form.
  double barFill() const;
  engine::ui::V build(engine::ui::BuildContext& c) const override;
};

// Which of the settings' volumes a slider sets.
enum class AudioVolume { music, sfx };

// A volume slider over the settings: each move is heard and shown, the
// value is stored when the drag ends.
class AudioVolumeControl : public engine::ui::StatelessView {
 public:
  explicit AudioVolumeControl(AudioVolume v) : volume(v) {}
  AudioVolume volume;
  static std::string speakerIcon(int64_t percent);
  engine::ui::V build(engine::ui::BuildContext& c) const override;
};

engine::ui::V musicVolumeControl();
engine::ui::V sfxVolumeControl();

class SoundMuteButton : public engine::ui::StatelessView {
 public:
  engine::ui::V build(engine::ui::BuildContext& c) const override;
};

class LightingOptionsPanel : public engine::ui::StatelessView {
 public:
  explicit LightingOptionsPanel(std::function<void()> close) : onClose(std::move(close)) {}
  std::function<void()> onClose;
  engine::ui::V build(engine::ui::BuildContext& c) const override;
};

engine::Future<void> openLightingOptionsDialog(engine::ui::BuildContext& context);

// A titled row with a switch; `onChanged` null disables it.
engine::ui::V settingsSwitch(const std::string& key, const std::string& title, const std::string& subtitle, bool value,
                             std::function<void(bool)> onChanged, double indent = 0);

}  // namespace vorthune
