#pragma once
// The one door of every sound effect: cues are checked against pause,
// volume, floor, distance, repeat throttles and voice limits, resolved to a
// take, given volume, pan and pitch, and handed to the effect backend. Named
// loops (the low-health heartbeat) live on across pauses and backends.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio_backends.h"
#include "audio/sfx_library.h"

namespace vorthune {

struct SfxPos {
  int64_t floorId = 0;
  double x = 0, y = 0;  // tiles
  friend bool operator==(const SfxPos&, const SfxPos&) = default;
};

struct SfxCue {
  std::string key;
  std::optional<SfxPos> at;
  double volume = 1.0;
  bool exact = false;
  std::optional<double> pitch;
  friend bool operator==(const SfxCue&, const SfxCue&) = default;
};

class SfxDirector {
 public:
  static constexpr double maxDistanceTiles = 14;
  static constexpr double fadeStartTiles = 3;
  static constexpr double farGain = 0.15;
  static constexpr double panSpanTiles = 9;
  static constexpr double maxPan = 0.7;
  static constexpr double pitchJitter = 0.05;
  static constexpr int maxVoicesPerKey = 3;
  static constexpr int maxVoices = 24;
  static constexpr int64_t repeatGapMs = 45;
  static constexpr int64_t hurtRepeatGapMs = 350;

  using VolumeSource = std::function<double()>;
  explicit SfxDirector(VolumeSource volume, std::shared_ptr<SfxRandom> random = nullptr);

  bool play(const SfxCue& cue);
  bool playUi(const std::string& key);
  void playAll(const std::vector<SfxCue>& cues);
  void setLoop(const std::string& id, std::optional<std::string> key, double gain = 1.0);
  void leaveWorld();
  void setPaused(bool paused);
  void volumeChanged();
  void useBackend(std::shared_ptr<SfxBackend> backend);
  engine::Future<void> catalogLoaded();
  void markUnavailable(const AudioEntryPtr& entry);

  std::optional<SfxPos> listener;
  int64_t playRequests() const { return _playRequests; }
  // How many sounds a cue of this key started (what reached the backend).
  int64_t startedCount(const std::string& key) const {
    auto it = _started.find(key);
    return it == _started.end() ? 0 : it->second;
  }
  bool paused() const { return _paused; }
  SfxLibrary& library() { return *_library; }
  size_t activeCount() const { return _actives.size(); }
  bool hasLoop(const std::string& id) const { return _loops.count(id) != 0; }

 private:
  struct Active {
    std::string key;
    int64_t endMs;
  };
  struct Loop {
    std::string key;
    AudioEntryPtr entry;
    double gain = 1;
    SfxVoice voice = 0;
  };
  double volume() const;
  double loopVolume(const Loop& l) const;
  void startLoop(Loop& l);
  void restartLoops();

  VolumeSource _volume;
  std::shared_ptr<SfxRandom> _random;
  std::shared_ptr<SfxBackend> _backend;
  std::shared_ptr<SfxLibrary> _library;
  bool _paused = false;
  std::vector<Active> _actives;
  std::map<std::string, int64_t> _lastPlayed;
  std::map<std::string, Loop> _loops;
  int64_t _playRequests = 0;
  std::map<std::string, int64_t> _started;
};

}  // namespace vorthune
