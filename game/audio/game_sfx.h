#pragma once
// Interface sounds of the controls: the click after a button action, the
// toggle sounds of switches and the throttled slider tick. The audio engine
// plugs in as a UiSoundSink; without one the sounds are counted but silent.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vorthune {

class UiSoundSink {
 public:
  virtual ~UiSoundSink() = default;
  virtual void play(std::string_view cue) = 0;
};

struct GameSfx {
  static void setSink(std::shared_ptr<UiSoundSink> sink);
  // Plays an interface sound and counts it.
  static void ui(std::string_view cue);
  // How many sounds were asked of the effect director so far.
  static int64_t uiSoundCount();

  // Runs the action, then "ui/click" unless the action played an interface
  // sound itself; also when it throws (the error is passed on). Null stays null.
  static std::function<void()> withClick(std::function<void()> action);
  template <class A>
  static std::function<void(A)> withClickOn(std::function<void(A)> action) {
    if (!action) return nullptr;
    return [action = std::move(action)](A value) {
      int64_t before = uiSoundCount();
      try {
        action(std::move(value));
      } catch (...) {
        clickUnless(before);
        throw;
      }
      clickUnless(before);
    };
  }
  // "ui/toggle_on" or "ui/toggle_off" first, then the callback.
  static std::function<void(bool)> withToggle(std::function<void(bool)> onChanged);
  // "ui/slider_tick" unless one played less than 70 ms before.
  static void sliderTick();

 private:
  static void clickUnless(int64_t before);
};

}  // namespace vorthune
