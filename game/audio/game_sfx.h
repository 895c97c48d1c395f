#pragma once
// Interface sounds of the controls: the click after a button action, the
// toggle sounds of switches and the throttled slider tick. The audio engine
// plugs in as a UiSoundSink; without one the sounds are counted but silent.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/protocol/event.h"

namespace vorthune {

class ClientSfxWorldView;
enum class WeaponFamily;

// What the 200 ms sampler reads of the local character.
struct SfxLocalVitals {
  int64_t level = 1;
  int64_t hp = 0;
  int64_t maxHp = 0;
  bool dead = false;
};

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

  // The client world the event sounds read; a new view gets a new mapper.
  static void attachWorld(std::shared_ptr<const ClientSfxWorldView> view);
  static void detachWorld();
  // Maps a batch, before it is applied, to cues and plays them in order.
  // A failing event ends the batch's sounds with one line.
  static void onSimEvents(const std::vector<SimEventPtr>& events);
  static void localStep(int64_t floorId, int64_t x, int64_t y);
  static void localAttack(WeaponFamily family);
  static void localWandShot(std::string_view element);
  static void remoteShot(std::string_view kind, int64_t floorId, double x, double y);
  // Starts the 200 ms sampler over what `vitals` reads (none: skip a tick).
  static void enterWorld(std::function<std::optional<SfxLocalVitals>()> vitals);
  static void leaveWorld();
  // One tick of the sampler: the level-up cue and the low-health heartbeat.
  static void sampleLocalPlayer(const SfxLocalVitals& vitals);

 private:
  static void clickUnless(int64_t before);
};

}  // namespace vorthune
