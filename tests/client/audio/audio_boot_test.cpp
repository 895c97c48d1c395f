// The audio boot as the shell runs it: once however often it is asked, over
// the process-wide engine, then following the settings' volumes and mute and
// the app's hide and show. This is the only test that boots (the boot is
// once per process).
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "audio/ambience_director.h"
#include "audio/audio_backends.h"
#include "audio/audio_boot.h"
#include "audio/audio_log.h"
#include "audio/music_director.h"
#include "components/ui/game_ui_settings.h"
#include "platform/runtime/executor.h"
#include "platform/testing/fake_audio_engine.h"
#include "utils/app_visibility.h"

namespace vorthune {
namespace {

using engine::testing::FakeAudioEngine;

TEST(AudioBoot, BootsOnceAndFollowsVolumesMuteAndHiding) {
  engine::VirtualExecutor ex;
  auto frame = [&] {
    ex.runUntilIdle();
    ex.runPostFrameCallbacks(engine::Duration(0));
    ex.runUntilIdle();
  };
  // The directors' backends keep a reference to the engine: it outlives the test.
  static auto fake = std::make_shared<FakeAudioEngine>();
  engine::audio::AudioEngine::setShared(fake);
  AudioLog::setSink([](const std::string&) {});
  resetGameUiSettings(
      [] { return engine::Future<engine::Preferences*>::error(std::make_exception_ptr(std::runtime_error("none"))); });
  ex.runUntilIdle();
  ASSERT_TRUE(gameUiSettings().settingsReady().isReady());

  const size_t lifecycleBefore = AppLifecycle::instance().listenerCount();
  auto first = GameAudio::boot();
  auto second = GameAudio::boot();
  ex.runUntilIdle();
  ASSERT_TRUE(first.isReady() && second.isReady());
  EXPECT_FALSE(first.hasError() || second.hasError());
  GameAudio::boot();
  ex.runUntilIdle();
  EXPECT_EQ(AppLifecycle::instance().listenerCount(), lifecycleBefore + 1) << "one boot, one hide listener";

  // The menu track plays on the shared engine at the music volume.
  gameMusic().showMenu();
  ex.advanceMs(3000);
  ex.runUntilIdle();
  const MusicVoicePtr voice = gameMusic().currentVoice();
  ASSERT_NE(voice, nullptr) << "the boot installed the engine's music backend and loaded the catalogue";
  ASSERT_TRUE(fake->voices.count(voice->handle));
  auto heard = [&] {
    const FakeAudioEngine::Voice& v = fake->voices.at(voice->handle);
    return v.fadeTo.value_or(v.volume);
  };
  const double at70 = heard();
  EXPECT_GT(at70, 0);

  gameUiSettings().setMusicVolumePercent(35);
  frame();  // the settings notify after the next frame
  EXPECT_NEAR(heard(), at70 / 2, 1e-9) << "a settings change reaches the playing track";
  gameUiSettings().setSfxVolumePercent(60);
  frame();
  EXPECT_DOUBLE_EQ(gameSfxVolume(), 0.6);

  gameUiSettings().setAudioMuted(true);
  frame();
  EXPECT_DOUBLE_EQ(gameMusicVolume(), 0);
  EXPECT_DOUBLE_EQ(gameSfxVolume(), 0);
  EXPECT_DOUBLE_EQ(heard(), 0);
  gameUiSettings().setAudioMuted(false);
  frame();
  EXPECT_NEAR(heard(), at70 / 2, 1e-9);

  AppLifecycle::instance().report(AppLifecycleEvent::hide);
  EXPECT_TRUE(fake->voices.at(voice->handle).paused);
  EXPECT_TRUE(gameSfx().paused());
  AppLifecycle::instance().report(AppLifecycleEvent::show);
  EXPECT_FALSE(fake->voices.at(voice->handle).paused);
  EXPECT_FALSE(gameSfx().paused());

  // An ambience bed plays at the effects volume: the music's leaves it be,
  // the effects' and the mute reach the playing bed, and hiding pauses it.
  gameUiSettings().setSfxVolumePercent(80);
  frame();
  gameAmbience().enterWorld();
  gameAmbience().setMusicResting(true);  // a bed fills the music's rest at once
  gameAmbience().updateWorld(101, 100, 100);
  ex.advanceMs(3000);
  ex.runUntilIdle();
  const MusicVoicePtr bed = gameAmbience().currentVoice();
  ASSERT_NE(bed, nullptr) << "floor 101 has its wind beds in the bundle's catalogue";
  ASSERT_NE(bed->handle, voice->handle);
  auto bedHeard = [&] {
    const FakeAudioEngine::Voice& v = fake->voices.at(bed->handle);
    return v.fadeTo.value_or(v.volume);
  };
  const double bedAt80 = bedHeard();
  EXPECT_GT(bedAt80, 0);
  gameUiSettings().setMusicVolumePercent(10);
  frame();
  EXPECT_NEAR(bedHeard(), bedAt80, 1e-9) << "the music volume is not the beds'";
  gameUiSettings().setSfxVolumePercent(20);
  frame();
  EXPECT_NEAR(bedHeard(), bedAt80 / 4, 1e-9) << "the effects volume reaches the playing bed";
  gameUiSettings().setAudioMuted(true);
  frame();
  EXPECT_DOUBLE_EQ(bedHeard(), 0);
  gameUiSettings().setAudioMuted(false);
  frame();
  EXPECT_NEAR(bedHeard(), bedAt80 / 4, 1e-9);
  AppLifecycle::instance().report(AppLifecycleEvent::hide);
  EXPECT_TRUE(fake->voices.at(bed->handle).paused);
  AppLifecycle::instance().report(AppLifecycleEvent::show);
  EXPECT_FALSE(fake->voices.at(bed->handle).paused);
  gameAmbience().leaveWorld();
  ex.advanceMs(4000);
  ex.runUntilIdle();

  // Later tests of this process hear nothing of it.
  gameMusic().useBackend(SilentMusicBackend::instance());
  gameAmbience().useBackend(SilentMusicBackend::instance());
  engine::audio::AudioEngine::setShared(nullptr);
  AudioLog::setSink(nullptr);
}

}  // namespace
}  // namespace vorthune
