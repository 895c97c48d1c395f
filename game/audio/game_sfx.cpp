#include "audio/game_sfx.h"

#include "audio/audio_boot.h"

#include "platform/runtime/executor.h"

namespace vorthune {
namespace {
struct SfxState {
  std::shared_ptr<UiSoundSink> sink;
  bool ticked = false;
  engine::Duration lastTick{0};
};
SfxState& sfx() {
  static SfxState s;
  return s;
}
}  // namespace

void GameSfx::setSink(std::shared_ptr<UiSoundSink> sink) { sfx().sink = std::move(sink); }

void GameSfx::ui(std::string_view cue) {
  if (sfx().sink) sfx().sink->play(cue);
  gameSfx().playUi(std::string(cue));
}

// Every play request of the director counts, so an action that asked for
// any sound of its own (an interface sound or a cue) is not clicked over.
int64_t GameSfx::uiSoundCount() { return gameSfx().playRequests(); }

void GameSfx::clickUnless(int64_t before) {
  if (uiSoundCount() == before) ui("ui/click");
}

std::function<void()> GameSfx::withClick(std::function<void()> action) {
  if (!action) return nullptr;
  return [action = std::move(action)] {
    int64_t before = uiSoundCount();
    try {
      action();
    } catch (...) {
      clickUnless(before);
      throw;
    }
    clickUnless(before);
  };
}

std::function<void(bool)> GameSfx::withToggle(std::function<void(bool)> onChanged) {
  return [onChanged = std::move(onChanged)](bool value) {
    ui(value ? "ui/toggle_on" : "ui/toggle_off");
    if (onChanged) onChanged(value);
  };
}

void GameSfx::sliderTick() {
  SfxState& s = sfx();
  engine::Duration now = engine::Executor::current().now();
  if (s.ticked && now - s.lastTick < engine::milliseconds(70)) return;
  s.ticked = true;
  s.lastTick = now;
  ui("ui/slider_tick");
}

}  // namespace vorthune
