/*
 * Wires the audio together: it owns the process-wide directors, gives them their backends, and
 * feeds them settings, visibility and the player's position. The boot runs once as a coroutine
 * that installs backends and listeners first, then waits for the settings and the catalogue. While
 * the player is in the world, a periodic timer takes one sample and passes it to the music and
 * ambience directors. Entering and leaving the world both cancel that timer, so at most one
 * sampler runs.
 */
#include "audio/audio_boot.h"

#include <algorithm>
#include <cmath>

#include "audio/ambience_director.h"
#include "audio/audio_log.h"
#include "audio/game_sfx.h"
#include "audio/sfx_ui.h"
#include "imports/creature_balance.h"
#include "audio/music_director.h"
#include "core/error_text.h"
#include "platform/runtime/asset_bundle.h"
#include "utils/app_visibility.h"

namespace vorthune {
namespace {

// Returns the holder itself, empty until the boot fills it, so that unlock can tell whether there
// is a backend to warm up.
std::shared_ptr<MixerSfxBackend>& sfxBackend() {
  static std::shared_ptr<MixerSfxBackend> b;
  return b;
}

// Maps 35 to 0.35 and pins values outside the range: 150 gives 1.0 and -5 gives 0.
double percent(int64_t p) { return std::clamp(static_cast<double>(p), 0.0, 100.0) / 100.0; }

void onSettingsChange(std::function<void()> changed) { audioSettings().onChange(std::move(changed)); }

// The volume while audio plays; 0 while muted.
double settingsVolume(int64_t percentOf) { return audioSettings().muted() ? 0.0 : percent(percentOf); }

engine::Future<void> bootOnce() {
  try {
    gameMusic().useBackend(std::make_shared<MixerMusicBackend>());
    gameAmbience().useBackend(std::make_shared<MixerMusicBackend>());
    // Effects have their own try, so a failure here is logged and the music and ambience still
    // start.
    try {
      if (!sfxBackend()) {
        sfxBackend() = std::make_shared<MixerSfxBackend>([](const AudioEntryPtr& e) { gameSfx().markUnavailable(e); });
        gameSfx().useBackend(sfxBackend());
        onSettingsChange([] { gameSfx().volumeChanged(); });
      }
    } catch (...) {
      AudioLog::line("Sfx: disabled (" + describeCurrentException() + ")");
    }
    onSettingsChange([] { gameMusic().volumeChanged(); });
    onSettingsChange([] { gameAmbience().volumeChanged(); });
    AppLifecycle::instance().addListener([](AppLifecycleEvent e) {
      // Any event other than hide lifts the pause again.
      bool hidden = e == AppLifecycleEvent::hide;
      gameMusic().setPaused(hidden);
      gameAmbience().setPaused(hidden);
      gameSfx().setPaused(hidden);
    });
    engine::Future<void> ready = audioSettings().ready();
    // The settings are waited for before the catalogue is loaded, so the directors learn of their
    // tracks when the player's volumes and mute are already known.
    co_await ready;
    std::string text = co_await engine::AssetBundle::root().loadString(AudioCatalog::path);
    AudioCatalog::loadFromJsonString(text);
    gameMusic().catalogLoaded();
    gameAmbience().catalogLoaded();
    co_await gameSfx().catalogLoaded();
  } catch (...) {
    AudioLog::line("Music: disabled (" + describeCurrentException() + ")");
  }
}

}  // namespace

SfxDirector& gameSfx() {
  // Allocated and never deleted, so a callback that runs late in the process's exit cannot meet a
  // destroyed director. It is given the volume function rather than a number, so it can ask for
  // the current volume.
  static auto* d = new SfxDirector(&gameSfxVolume);
  return *d;
}

MusicDirector& gameMusic() {
  static auto* d = new MusicDirector(&gameMusicVolume);
  return *d;
}

AmbienceDirector& gameAmbience() {
  static auto* d = new AmbienceDirector(&gameSfxVolume);
  return *d;
}

double gameMusicVolume() { return settingsVolume(audioSettings().musicVolumePercent()); }

double gameSfxVolume() { return settingsVolume(audioSettings().sfxVolumePercent()); }

engine::Future<void> GameAudio::boot() {
  static std::optional<engine::Future<void>> once;
  if (!once) once = bootOnce();
  return once->then([] {});
}

void GameAudio::unlock() {
  if (sfxBackend()) sfxBackend()->warmUp().then([] {});
}

namespace {
engine::Timer& samplingTimer() {
  static engine::Timer t;
  return t;
}
SfxRisingEdge<int64_t>& bossIntro() {
  static SfxRisingEdge<int64_t> edge;
  return edge;
}
}  // namespace

void GameAudio::enterWorld(Sampler sampler) {
  gameMusic().enterWorld();
  gameAmbience().enterWorld();
  samplingTimer().cancel();
  bossIntro().forget();
  // The sampler is copied into the timer's callback, so what it captures must stay valid until
  // leaveWorld or the next enterWorld.
  samplingTimer() = engine::Executor::current().addPeriodicTimer(engine::milliseconds(500), [sampler] {
    // A sample that fails changes nothing; the next one tries again.
    try {
      auto s = sampler ? sampler() : std::nullopt;
      if (!s) return;
      gameMusic().setEventTrack(s->eventTrack);
      gameMusic().updateWorld(s->floorId, s->x, s->y);
      gameAmbience().setCombat(s->inCombat);
      // Asked after the music has taken this sample's position, so the beds hear of a rest that
      // the move itself began or ended.
      gameAmbience().setMusicResting(gameMusic().resting());
      gameAmbience().updateWorld(s->floorId, s->x, s->y);
      gameMusic().setCombat(s->bossId, s->inCombat);
      // Once per boss fight, and again for a different boss.
      if (bossIntro().update(gameMusic().combatBossId())) GameSfx::ui("monster/boss_intro");
    } catch (...) {
    }
  });
}

bool GameAudio::isBossCreature(int64_t creatureId) {
  // A creature without a balance row counts as no boss.
  const CreatureBalanceEntry* row = CreatureBalanceData::entryFor(creatureId);
  return row && row->role == CreatureProgressionRole::boss;
}

void GameAudio::leaveWorld() {
  // Sampling stops first, so no later sample can put world state back into directors that have
  // been sent to the menu.
  samplingTimer().cancel();
  bossIntro().forget();
  samplingTimer() = engine::Timer();
  // Only the samples set this track, and with the timer gone nothing else here would clear it.
  gameMusic().setEventTrack(std::nullopt);
  gameMusic().showMenu();
  gameAmbience().leaveWorld();
  gameSfx().leaveWorld();
}

}  // namespace vorthune
