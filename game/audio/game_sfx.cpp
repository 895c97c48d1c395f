/*
 * Turns interface actions, simulation events and the local player's state into requests to the
 * effect director. One process-wide state holds the attached world view, the mapper built on it
 * and the timer that samples the player. attachWorld must supply a view before events or vitals
 * have any effect, while interface cues work without one. Leaving the world stops the sampling but
 * keeps the view until detachWorld.
 */
#include "audio/game_sfx.h"

#include "audio/audio_boot.h"
#include "audio/audio_log.h"
#include "audio/sfx_event_mapper.h"
#include "audio/sfx_sounds.h"

#include "platform/runtime/executor.h"

namespace vorthune {
namespace {
struct SfxState {
  std::shared_ptr<UiSoundSink> sink;
  bool ticked = false;
  engine::Duration lastTick{0};
  std::shared_ptr<const ClientSfxWorldView> view;
  std::unique_ptr<SfxEventMapper> mapper;
  SfxLocalStatus status;
  engine::Timer sampler;
};
SfxState& sfx() {
  static SfxState s;
  return s;
}
void refreshListener() {
  SfxState& s = sfx();
  if (!s.view) return;
  try {
    gameSfx().listener = s.view->listener();
  } catch (...) {
  }
}
}  // namespace

void GameSfx::setSink(std::shared_ptr<UiSoundSink> sink) { sfx().sink = std::move(sink); }

void GameSfx::ui(std::string_view cue) {
  // The sink hears the cue in addition to the director, not in its place.
  if (sfx().sink) sfx().sink->play(cue);
  gameSfx().playUi(std::string(cue));
}

// Every play request of the director counts, so an action that asked for
// any sound of its own (an interface sound or a cue) is not clicked over.
int64_t GameSfx::uiSoundCount() { return gameSfx().playRequests(); }

// Plays the click only if the count has not moved: 5 before and 5 after clicks, 5 before and 6
// after stays quiet.
void GameSfx::clickUnless(int64_t before) {
  if (uiSoundCount() == before) ui("ui/click");
}

std::function<void()> GameSfx::withClick(std::function<void()> action) {
  // An empty action gives an empty function, so a caller can still test whether there is anything
  // to run.
  if (!action) return nullptr;
  return [action = std::move(action)] {
    int64_t before = uiSoundCount();
    try {
      action();
    } catch (...) {
      // The press is still heard when the action fails, and the exception goes on to the caller.
      clickUnless(before);
      throw;
    }
    clickUnless(before);
  };
}

std::function<void(bool)> GameSfx::withToggle(std::function<void(bool)> onChanged) {
  return [onChanged = std::move(onChanged)](bool value) {
    // Sounds before the callback, so the toggle is heard even if the callback throws or is empty.
    ui(value ? "ui/toggle_on" : "ui/toggle_off");
    if (onChanged) onChanged(value);
  };
}

void GameSfx::sliderTick() {
  SfxState& s = sfx();
  engine::Duration now = engine::Executor::current().now();
  // A clock behind the last tick is another executor's (a new run): no wait.
  if (s.ticked && now >= s.lastTick && now - s.lastTick < engine::milliseconds(70)) return;
  s.ticked = true;
  // Only a tick that plays moves the time: with calls at 0, 50 and 80 ms, those at 0 and 80 play.
  s.lastTick = now;
  ui("ui/slider_tick");
}

void GameSfx::attachWorld(std::shared_ptr<const ClientSfxWorldView> view) {
  SfxState& s = sfx();
  // The mapper was built on the old view, so it goes first, before that view can be released.
  s.mapper.reset();
  s.view = std::move(view);
  if (s.view) s.mapper = std::make_unique<SfxEventMapper>(*s.view);
  s.status.reset();
}

void GameSfx::detachWorld() { attachWorld(nullptr); }

void GameSfx::onSimEvents(const std::vector<SimEventPtr>& events) {
  SfxState& s = sfx();
  if (!s.mapper || events.empty()) return;
  refreshListener();
  SfxDirector& director = gameSfx();
  // One try covers the whole batch: a failure drops the remaining events, but cues already played
  // stay.
  try {
    for (const SimEventPtr& event : events) {
      if (!event) continue;
      for (const SfxCue& cue : s.mapper->cuesFor(*event)) director.play(cue);
    }
  } catch (const std::exception& e) {
    AudioLog::line(std::string("Sfx: event mapping failed: ") + e.what());
  } catch (...) {
    AudioLog::line("Sfx: event mapping failed: unknown error");
  }
}

void GameSfx::localStep(int64_t floorId, int64_t x, int64_t y) {
  SfxState& s = sfx();
  std::optional<std::pair<int64_t, int64_t>> gids;
  if (s.view) gids = s.view->tileGidsAt(floorId, x, y);
  // Without a view or a tile both ids are 0, and the step cue is still requested.
  auto [ground, decor] = gids.value_or(std::pair<int64_t, int64_t>{0, 0});
  gameSfx().play(SfxEventMapper::localStepCue(floorId, ground, decor));
}

void GameSfx::localAttack(WeaponFamily family) {
  if (auto key = SfxSounds::attackFor(family)) gameSfx().playUi(*key);
}

void GameSfx::localWandShot(std::string_view element) {
  if (auto key = SfxSounds::wandShot(element)) gameSfx().playUi(*key);
}

void GameSfx::remoteShot(std::string_view kind, int64_t floorId, double x, double y) {
  auto key = SfxSounds::shotFor(kind);
  if (!key) return;
  SfxCue cue;
  cue.key = *key;
  cue.at = SfxPos{floorId, x, y};
  gameSfx().play(cue);
}

void GameSfx::enterWorld(std::function<std::optional<SfxLocalVitals>()> vitals) {
  SfxState& s = sfx();
  // Cancelling first keeps a second entry from leaving two samplers running.
  s.sampler.cancel();
  s.status.reset();
  if (s.mapper) s.mapper->reset();
  s.sampler = engine::Executor::current().addPeriodicTimer(engine::milliseconds(200), [vitals] {
    try {
      if (auto v = vitals ? vitals() : std::nullopt) sampleLocalPlayer(*v);
    } catch (...) {
    }
  });
}

void GameSfx::leaveWorld() {
  SfxState& s = sfx();
  s.sampler.cancel();
  s.sampler = engine::Timer();
  gameSfx().leaveWorld();
  if (s.mapper) s.mapper->reset();
  s.status.reset();
}

void GameSfx::sampleLocalPlayer(const SfxLocalVitals& v) {
  SfxState& s = sfx();
  // Without an attached view the samples do nothing, so the heartbeat does not start.
  if (!s.view) return;
  refreshListener();
  SfxDirector& director = gameSfx();
  director.playAll(s.status.sample(v.level));
  // Below a quarter of the maximum, alive: the heartbeat runs.
  bool low = !v.dead && v.maxHp >= 1 && v.hp >= 1 && v.hp * 4 < v.maxHp;
  // Called on each sample; passing none is how the loop is told to end after healing or death.
  director.setLoop("low_health", low ? std::optional<std::string>("player/low_health") : std::nullopt, 1.2);
}

}  // namespace vorthune
