#pragma once
// Ambience beds for the spot where the player stands, in phases: a bed
// plays 45 to 90 s, then 20 to 50 s of silence, then a bed again (another
// one where the zone has several). While the music rests the beds fill the
// silence; in a fight they duck to half.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/audio_backends.h"
#include "audio/sfx_library.h"

namespace vorthune {

class AmbienceDirector {
 public:
  static constexpr double bedFactor = 0.6;
  static constexpr double fightFactor = 0.5;
  static constexpr int64_t playMinMs = 45000, playMaxMs = 90000;
  static constexpr int64_t silentMinMs = 20000, silentMaxMs = 50000;
  static constexpr int64_t settleMs = 2000;
  static constexpr int64_t fadeInMs = 5000, fadeOutMs = 6000, leaveFadeMs = 3000, fightFadeMs = 1500;

  using VolumeSource = std::function<double()>;
  using GroundsOf = std::function<std::vector<HuntingGround>(int64_t floorId)>;
  explicit AmbienceDirector(VolumeSource volume, std::shared_ptr<SfxRandom> random = nullptr,
                            GroundsOf grounds = nullptr);

  void useBackend(std::shared_ptr<MusicBackend> backend);
  void catalogLoaded();
  void enterWorld();
  void leaveWorld();
  void updateWorld(int64_t floorId, int64_t x, int64_t y);
  void setCombat(bool inCombat);
  void setMusicResting(bool resting);
  void setPaused(bool paused);
  void volumeChanged();
  void tick();

  const AudioEntryPtr& currentBed() const { return _bed; }
  bool playing() const { return _playing; }
  const MusicVoicePtr& currentVoice() const { return _voice; }

 private:
  double volumeFor(const AudioEntry& e) const;
  void startBed(const AmbienceZone& zone);
  void stopBed(int64_t fadeMs);
  void restartPhase();

  VolumeSource _volume;
  std::shared_ptr<SfxRandom> _random;
  GroundsOf _grounds;
  std::shared_ptr<MusicBackend> _backend;
  HuntingGroundLocator _locator;
  bool _catalogReady = false, _paused = false, _inCombat = false, _musicResting = false, _inWorld = false;
  std::optional<int64_t> _floor;
  int64_t _x = 0, _y = 0;
  std::optional<AmbienceZone> _zone;
  AudioEntryPtr _bed;
  MusicVoicePtr _voice;
  std::optional<std::string> _lastBed;
  bool _playing = false;
  std::optional<int64_t> _phaseEnd;
  uint64_t _generation = 0;
};

}  // namespace vorthune
