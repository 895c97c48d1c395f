/*
 * Turns cues into backend voices or drops them, and keeps named loops alive. play() runs its tests
 * in a fixed order, and a cue enters _actives and _lastPlayed only after the backend has taken it.
 * Loops skip the distance, repeat and voice limits; they stay in _loops even without a voice, so
 * restartLoops() can start them again after a pause, a backend change or a catalog load.
 */
#include "audio/sfx_director.h"

#include <algorithm>
#include <cmath>

#include "audio/audio_clock.h"

namespace vorthune {

SfxDirector::SfxDirector(VolumeSource volume, std::shared_ptr<SfxRandom> random)
    : _volume(std::move(volume)),
      _random(random ? std::move(random) : std::make_shared<SfxRandom>(std::random_device{}())),
      _backend(SilentSfxBackend::instance()),
      _library(SfxLibrary::empty()) {}

// A setting that is not finite counts as 0, which mutes cues.
double SfxDirector::volume() const {
  double v = _volume ? _volume() : 0.0;
  return std::isfinite(v) ? v : 0.0;
}

bool SfxDirector::play(const SfxCue& cue) {
  ++_playRequests;
  if (_paused) return false;
  const double v = volume();
  if (v <= 0) return false;
  double gain = cue.volume;
  double pan = 0;
  if (cue.at) {
    if (!listener || listener->floorId != cue.at->floorId) return false;
    double dx = cue.at->x - listener->x, dy = cue.at->y - listener->y;
    double d = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN distance is refused too.
    if (!(d <= maxDistanceTiles)) return false;
    // Gain falls in a straight line from 1 at 3 tiles to 0.15 at 14: at 8.5 tiles it is 1 - 0.5 *
    // 0.85 = 0.575.
    if (d > fadeStartTiles) gain *= 1 - (d - fadeStartTiles) / (maxDistanceTiles - fadeStartTiles) * (1 - farGain);
    // A source 4.5 tiles to the side gives 0.5; one 9 tiles away would give 1 and is held at 0.7.
    pan = std::clamp(dx / panSpanTiles, -maxPan, maxPan);
  }
  std::optional<std::string> resolved;
  if (cue.exact) {
    if (_library->contains(cue.key)) resolved = cue.key;
  } else {
    resolved = _library->resolve(cue.key);
  }
  if (!resolved) return false;
  const int64_t now = audioNowMs();
  // Ended sounds must go before the counts below, or they would use up the voice limits.
  std::erase_if(_actives, [now](const Active& a) { return a.endMs <= now; });
  if (auto last = _lastPlayed.find(*resolved); last != _lastPlayed.end()) {
    // The gap is looked up by resolved key, so different cues that resolve alike share it. A hurt
    // sound at 1000 blocks the next until 1350, others until 1045.
    int64_t gap = resolved->ends_with("_hurt") ? hurtRepeatGapMs : repeatGapMs;
    if (now - last->second < gap) return false;
  }
  int sameKey = 0;
  for (const Active& a : _actives) sameKey += a.key == *resolved;
  if (sameKey >= maxVoicesPerKey || static_cast<int>(_actives.size()) >= maxVoices) return false;
  AudioEntryPtr take = _library->pickResolved(*resolved);
  if (!take) return false;
  double finalVolume = v * take->volume * gain;
  if (!(finalVolume >= 0.01)) return false;
  double pitch;
  if (cue.pitch) pitch = *cue.pitch;
  else if (cue.key.starts_with("ui/")) pitch = 1.0;
  else pitch = 1.0 + (2.0 * std::uniform_real_distribution<double>(0.0, 1.0)(*_random) - 1.0) * pitchJitter;
  if (!_backend->play(take, finalVolume, {false, pan, pitch})) return false;
  double length = take->durationMs && *take->durationMs > 0 ? static_cast<double>(*take->durationMs) : 1000.0;
  // Pitch changes the playing time: 1000 ms at pitch 2 frees its place after 500 ms.
  _actives.push_back({*resolved, now + static_cast<int64_t>(std::ceil(length / pitch))});
  _lastPlayed[*resolved] = now;
  // Counted under the key that was asked for, not the resolved one.
  ++_started[cue.key];
  return true;
}

bool SfxDirector::playUi(const std::string& key) { return play(SfxCue{key}); }

void SfxDirector::playAll(const std::vector<SfxCue>& cues) {
  for (const auto& c : cues) play(c);
}

double SfxDirector::loopVolume(const Loop& l) const { return volume() * l.entry->volume * l.gain; }

void SfxDirector::startLoop(Loop& l) {
  if (_paused || l.voice) return;
  l.voice = _backend->play(l.entry, loopVolume(l), {true, 0.0, 1.0});
}

void SfxDirector::restartLoops() {
  for (auto& [_, l] : _loops) startLoop(l);
}

// The same key keeps its voice and at most changes gain; another key stops the old loop and picks
// a new take. No key just stops the loop.
void SfxDirector::setLoop(const std::string& id, std::optional<std::string> key, double gain) {
  auto it = _loops.find(id);
  if (key && it != _loops.end() && it->second.key == *key) {
    Loop& l = it->second;
    if (l.gain == gain) {
      // A loop whose start gave no voice (not yet loaded) is tried again.
      startLoop(l);
      return;
    }
    l.gain = gain;
    if (l.voice) _backend->setVolume(l.voice, loopVolume(l));
    else startLoop(l);
    return;
  }
  if (it != _loops.end()) {
    SfxVoice v = it->second.voice;
    _loops.erase(it);
    if (v) _backend->stop(v, AudioDuration(400));
  }
  if (!key) return;
  AudioEntryPtr take = _library->pick(*key);
  if (!take) return;
  Loop& l = _loops[id] = Loop{*key, take, gain, 0};
  startLoop(l);
}

void SfxDirector::leaveWorld() {
  for (auto& [_, l] : _loops)
    if (l.voice) _backend->stop(l.voice, AudioDuration(400));
  _loops.clear();
  // Without a listener, cues that have a position are dropped.
  listener.reset();
}

void SfxDirector::setPaused(bool paused) {
  if (paused == _paused) return;
  _paused = paused;
  if (paused) {
    for (auto& [_, l] : _loops) {
      if (l.voice) _backend->stop(l.voice, AudioDuration(150));
      // The entry stays with no voice; startLoop() skips loops that still have one.
      l.voice = 0;
    }
  } else {
    restartLoops();
  }
}

void SfxDirector::volumeChanged() {
  for (auto& [_, l] : _loops)
    if (l.voice) _backend->setVolume(l.voice, loopVolume(l));
}

void SfxDirector::useBackend(std::shared_ptr<SfxBackend> backend) {
  // Voice numbers belong to the old backend, so they are stopped and zeroed before the swap.
  for (auto& [_, l] : _loops) {
    if (l.voice) _backend->stop(l.voice);
    l.voice = 0;
  }
  _backend = backend ? std::move(backend) : SilentSfxBackend::instance();
  _actives.clear();
  _lastPlayed.clear();
  restartLoops();
}

engine::Future<void> SfxDirector::catalogLoaded() {
  _library = SfxLibrary::fromCatalog(_random);
  std::vector<AudioEntryPtr> preload;
  for (const auto& g : _library->groups())
    for (const auto& t : _library->takesOf(g))
      if (t->preload) preload.push_back(t);
  try {
    co_await _backend->preload(std::move(preload));
  } catch (...) {
    // Takes that did not preload load when first played.
  }
  restartLoops();
}

void SfxDirector::markUnavailable(const AudioEntryPtr& entry) {
  if (entry) _library->removeFile(entry->file);
}

}  // namespace vorthune
