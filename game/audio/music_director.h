/*
 * Declares a state machine that turns game state into one current music voice. Callers report the
 * world, position, combat and pauses; the private steps choose an entry, start it asynchronously
 * and put rests between tracks. The pair _running and _rerun keeps passes from overlapping,
 * because a start can suspend.
 */
#pragma once
// Which music plays: the menu track outside the world; in it the event
// track, a boss track in a boss fight, else the track of the place,
// hunting ground, floor or instance, with fades and rests of silence
// between tracks.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/audio_backends.h"
#include "audio/sfx_library.h"
#include "platform/runtime/executor.h"

namespace vorthune {

class MusicDirector {
 public:
  static constexpr int64_t menuFadeMs = 2500;
  static constexpr int64_t worldFadeMs = 6000;
  static constexpr double worldFactor = 0.5;
  static constexpr int64_t fightFadeInMs = 1000;
  static constexpr int64_t fightLingerMs = 3000;
  static constexpr int64_t fightFadeOutMs = 5000;
  static constexpr int64_t restDueMinMs = 240000, restDueMaxMs = 420000;
  static constexpr int64_t restMinMs = 10000, restMaxMs = 40000;
  // How long a due rest is put off when a fight is on or no track is current.
  static constexpr int64_t restPostponeMs = 30000;

  using VolumeSource = std::function<double()>;
  using GroundsOf = std::function<std::vector<HuntingGround>(int64_t floorId)>;
  // A null random gets a freshly seeded generator, and null grounds gets huntingGroundsOnFloor.
  explicit MusicDirector(VolumeSource volume, std::shared_ptr<SfxRandom> random = nullptr, GroundsOf grounds = nullptr);

  void useBackend(std::shared_ptr<MusicBackend> backend);
  void catalogLoaded();
  void enterWorld();
  void showMenu();
  void updateWorld(int64_t floorId, int64_t x, int64_t y);
  void setCombat(std::optional<int64_t> bossId, bool inCombat);
  void setEventTrack(std::optional<std::string> id);
  void setPaused(bool paused);
  void volumeChanged();

  bool resting() const { return _resting; }
  std::optional<int64_t> combatBossId() const { return _combatBossId; }
  const std::optional<std::string>& currentId() const { return _currentId; }
  bool inWorld() const { return _inWorld; }
  const MusicVoicePtr& currentVoice() const { return _voice; }

 private:
  struct Hold {};
  double volumeFor(const AudioEntry& e) const;
  void schedule();
  engine::Future<void> run();
  engine::Future<void> applyOnce();
  // nullopt: hold; a null pointer: silence.
  std::optional<AudioEntryPtr> resolve();
  AudioEntryPtr pick(const std::vector<AudioEntryPtr>& pool);
  void checkRest();
  bool beginRest(int64_t from);
  void endRest();
  void planRest();
  void endCombat();
  void clearCombat();
  void fadeCurrent(int64_t ms);

  VolumeSource _volume;
  std::shared_ptr<SfxRandom> _random;
  GroundsOf _grounds;
  std::shared_ptr<MusicBackend> _backend;
  HuntingGroundLocator _locator;
  bool _catalogReady = false, _inWorld = false, _paused = false;
  std::optional<int64_t> _pausedSince;
  std::optional<int64_t> _floor;
  int64_t _x = 0, _y = 0;
  std::optional<std::string> _eventTrack;
  bool _inCombat = false;
  std::optional<int64_t> _combatBossId;
  std::optional<std::string> _combatBossLand;
  engine::Timer _combatEnd;
  // Set before the voice starts and empty during silence, so it can name a track while _voice is
  // still null.
  std::optional<std::string> _currentId;
  AudioEntryPtr _current;
  MusicVoicePtr _voice;
  // True if the current track began in the world; a change away from it may then pass through a
  // rest, while a menu track is replaced directly.
  bool _startedInWorld = false;
  std::optional<std::string> _lastWorldTrack;
  // Deadlines in audioNowMs() time, where empty means nothing is planned. setPaused() moves them
  // on by the length of the pause.
  std::optional<int64_t> _trackEnd, _nextRest, _restEnd;
  bool _resting = false, _replay = false;
  bool _running = false, _rerun = false;
};

}  // namespace vorthune
