#pragma once
// The audio subsystem's process-wide pieces and its start: the effect
// director every sound goes through, the volume functions over the
// settings (0 while muted), and the boot that installs the engine's
// backends, follows the settings and the app's visibility and loads the
// catalogue. `GameAudio::install` hands the boot and the pointer hook to the
// shell (GameMusic; the shell's composition defines it, shell_services.cpp).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "audio/sfx_director.h"
#include "platform/runtime/future.h"

namespace vorthune {

class MusicDirector;
class AmbienceDirector;

// What the audio reads of the player's settings: the mute switch, the
// volumes (0..100), their changes and when they are read. The settings' room
// implements it over the settings (components/ui/game_ui_settings.cpp).
class AudioSettings {
 public:
  virtual ~AudioSettings() = default;
  virtual bool muted() const = 0;
  virtual int64_t musicVolumePercent() const = 0;
  virtual int64_t sfxVolumePercent() const = 0;
  // `changed` runs after each change of the settings.
  virtual void onChange(std::function<void()> changed) = 0;
  // Completes once the settings are read.
  virtual engine::Future<void> ready() = 0;
};
AudioSettings& audioSettings();

SfxDirector& gameSfx();
MusicDirector& gameMusic();
// Follows the effects volume, as the beds are part of the world's sound.
AmbienceDirector& gameAmbience();

// 0..1 from the settings: 0 while audio is muted.
double gameMusicVolume();
double gameSfxVolume();

struct GameAudio {
  // Once: installs the boot and the pointer-down hook of the shell.
  static void install();
  // Boots the whole audio once; a second call answers the first one's future.
  static engine::Future<void> boot();
  // The application's pointer-down: starts the effect warm-up.
  static void unlock();
  // Where the local player stands, sampled every 500 ms while in the world.
  struct PlayerSample {
    int64_t floorId = 0;
    int64_t x = 0, y = 0;
    bool inCombat = false;
    // The creature id of the living boss the hero targets.
    std::optional<int64_t> bossId;
    // A world event's own music on its floor.
    std::optional<std::string> eventTrack;
  };
  // The creature balance gives the creature the boss role.
  static bool isBossCreature(int64_t creatureId);
  using Sampler = std::function<std::optional<PlayerSample>()>;
  static void enterWorld(Sampler sampler);
  static void leaveWorld();
};

}  // namespace vorthune
