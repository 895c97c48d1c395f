/*
 * Keeps one music track that suits the current state and swaps it with fades. Most public calls
 * record state and then call schedule(), which starts run() or, if a pass is under way, sets
 * _rerun so that the loop goes round again. Each pass of applyOnce() asks resolve() for the wanted
 * track, compares it with _currentId and moves the backend to it. Rests and track ends are
 * deadlines tested from updateWorld(), so it must be called regularly even while the character
 * stands still.
 */
#include "audio/music_director.h"

#include <algorithm>

#include "audio/audio_clock.h"
#include "sim/lands.h"

namespace vorthune {

MusicDirector::MusicDirector(VolumeSource volume, std::shared_ptr<SfxRandom> random, GroundsOf grounds)
    : _volume(std::move(volume)),
      _random(random ? std::move(random) : std::make_shared<SfxRandom>(std::random_device{}())),
      _grounds(grounds ? std::move(grounds) : GroundsOf(&huntingGroundsOnFloor)),
      _backend(SilentMusicBackend::instance()) {}

// A setting of 0.8 and an entry volume of 0.5 give 0.4 in the menu and 0.2 in the world. Without a
// volume source the result is 0.
double MusicDirector::volumeFor(const AudioEntry& e) const {
  double v = std::clamp(_volume ? _volume() : 0.0, 0.0, 1.0);
  return std::clamp(v * e.volume * (_inWorld ? worldFactor : 1.0), 0.0, 1.0);
}

// The old voice is stopped through the backend that made it, so this comes before the swap.
// Clearing _currentId lets the next pass see the wanted track as new and start it again.
void MusicDirector::useBackend(std::shared_ptr<MusicBackend> backend) {
  if (_voice) _backend->stop(_voice, AudioDuration(0)).then([] {});
  _backend = backend ? std::move(backend) : SilentMusicBackend::instance();
  _currentId.reset();
  _current.reset();
  _voice.reset();
  schedule();
}

void MusicDirector::catalogLoaded() {
  _catalogReady = true;
  schedule();
}

void MusicDirector::enterWorld() {
  clearCombat();
  endRest();
  _trackEnd.reset();
  _nextRest.reset();
  _inWorld = true;
  // _inWorld must be set by now, so that volumeFor() applies worldFactor to the menu track still
  // sounding. With _floor empty, resolve() holds that track until the first updateWorld(), unless
  // an event track is found.
  fadeCurrent(worldFadeMs);
  _floor.reset();
  _locator.reset();
  schedule();
}

void MusicDirector::showMenu() {
  clearCombat();
  endRest();
  _trackEnd.reset();
  _nextRest.reset();
  _inWorld = false;
  _floor.reset();
  _locator.reset();
  schedule();
}

void MusicDirector::updateWorld(int64_t floorId, int64_t x, int64_t y) {
  if (!_inWorld) return;
  // Runs before the same-tile return, or deadlines would not expire for a standing character.
  checkRest();
  if (_floor == floorId && _x == x && _y == y) return;
  if (_floor != floorId) _locator.reset();
  _floor = floorId;
  _x = x;
  _y = y;
  schedule();
}

void MusicDirector::setEventTrack(std::optional<std::string> id) {
  if (id == _eventTrack) return;
  _eventTrack = std::move(id);
  if (_inWorld) schedule();
}

// A null bossId during a fight keeps the boss already known. The boss's land is taken from the
// floor at the moment the boss is first reported.
void MusicDirector::setCombat(std::optional<int64_t> bossId, bool inCombat) {
  if (!_inWorld) return;
  if (inCombat) {
    _combatEnd.cancel();
    bool already = _inCombat;
    _inCombat = true;
    if (bossId && bossId != _combatBossId) {
      _combatBossId = bossId;
      const Land* land = _floor ? Lands::landOf(*_floor) : nullptr;
      _combatBossLand = land ? std::optional<std::string>(std::string(land->id)) : std::nullopt;
      schedule();
    }
    if (!already) fadeCurrent(fightFadeInMs);
    return;
  }
  // Repeated calls with false do not push the end back: it comes fightLingerMs after the first,
  // unless combat resumes and cancels the timer.
  if (_inCombat && !_combatEnd.isActive())
    _combatEnd = engine::Executor::current().addTimer(engine::milliseconds(fightLingerMs), [this] { endCombat(); });
}

void MusicDirector::endCombat() {
  _combatEnd = engine::Timer();
  if (!_inCombat) return;
  _inCombat = false;
  bool hadBoss = _combatBossId.has_value();
  _combatBossId.reset();
  _combatBossLand.reset();
  if (hadBoss) schedule();
  fadeCurrent(fightFadeOutMs);
}

// Unlike endCombat() this does not schedule; the callers do so once they have set _inWorld.
void MusicDirector::clearCombat() {
  _combatEnd.cancel();
  _combatEnd = engine::Timer();
  bool was = _inCombat;
  _inCombat = false;
  _combatBossId.reset();
  _combatBossLand.reset();
  if (was) fadeCurrent(fightFadeOutMs);
}

void MusicDirector::fadeCurrent(int64_t ms) {
  if (_voice && _current) _backend->fadeVolume(_voice, AudioDuration(ms), volumeFor(*_current));
}

void MusicDirector::volumeChanged() {
  if (_voice && _current) _backend->setVolume(_voice, volumeFor(*_current));
}

void MusicDirector::setPaused(bool paused) {
  if (paused == _paused) return;
  _paused = paused;
  if (paused) {
    _pausedSince = audioNowMs();
  } else if (_pausedSince) {
    // Deadlines move on by the length of the pause: a track end at 100000 with a pause from 20000
    // to 50000 becomes 130000.
    int64_t d = audioNowMs() - *_pausedSince;
    for (auto* t : {&_trackEnd, &_nextRest, &_restEnd})
      if (*t) **t += d;
    _pausedSince.reset();
  }
  if (_voice) _backend->setPaused(_voice, paused);
}

void MusicDirector::schedule() {
  if (_running) {
    _rerun = true;
    return;
  }
  run().then([] {});
}

engine::Future<void> MusicDirector::run() {
  _running = true;
  try {
    do {
      // Cleared before the pass, so a request made while applyOnce() is suspended is kept for
      // another round.
      _rerun = false;
      co_await applyOnce();
    } while (_rerun);
  } catch (...) {
    // If this stayed true after an error, schedule() would only set _rerun and no pass would start
    // again.
    _running = false;
    throw;
  }
  _running = false;
}

// A current track that is still in the pool is kept, so walking about does not restart music.
// Otherwise the draw leaves out the last world track: with A, B, C and B last, it is between A and
// C.
AudioEntryPtr MusicDirector::pick(const std::vector<AudioEntryPtr>& pool) {
  if (pool.empty()) return nullptr;
  for (const auto& e : pool)
    if (_currentId && e->id == *_currentId) return e;
  if (pool.size() == 1) return pool[0];
  std::vector<AudioEntryPtr> others;
  for (const auto& e : pool)
    if (!_lastWorldTrack || e->id != *_lastWorldTrack) others.push_back(e);
  if (others.empty()) others = pool;
  return others[std::uniform_int_distribution<size_t>(0, others.size() - 1)(*_random)];
}

std::optional<AudioEntryPtr> MusicDirector::resolve() {
  if (!_inWorld) return AudioCatalog::musicFor();
  if (_eventTrack) {
    if (auto e = AudioCatalog::music(*_eventTrack)) {
      endRest();
      return e;
    }
  }
  if (!_floor) return std::nullopt;
  const HuntingGround* g = _locator.update(*_floor, _grounds(*_floor), _x, _y);
  std::optional<std::string> ground = g ? std::optional<std::string>(g->name) : std::nullopt;
  const MusicPlace* p = AudioCatalog::placeAt(*_floor, _x, _y);
  std::optional<std::string> place = p ? std::optional<std::string>(p->name) : std::nullopt;
  bool instance = Lands::landOf(*_floor) == nullptr;
  AudioEntryPtr chosen =
      pick(AudioCatalog::musicPoolFor(_combatBossId, _combatBossLand, *_floor, ground, instance, place));
  // Past the event track above, only a boss track breaks a rest; other choices stay silent until
  // checkRest() ends it.
  if (_resting) {
    if (chosen && AudioCatalog::isBossTrack(*chosen)) {
      endRest();
      return chosen;
    }
    return AudioEntryPtr();
  }
  // Leaving a track that began in the world goes through a rest first, unless a boss track is on
  // either side. After the silence _startedInWorld is false, so the next track starts without a
  // second rest.
  if (_startedInWorld && (!chosen || !_currentId || chosen->id != *_currentId) &&
      !(chosen && AudioCatalog::isBossTrack(*chosen)) && !(_current && AudioCatalog::isBossTrack(*_current))) {
    if (beginRest(audioNowMs())) return AudioEntryPtr();
  }
  return chosen;
}

engine::Future<void> MusicDirector::applyOnce() {
  if (!_catalogReady) co_return;
  auto resolved = resolve();
  if (!resolved) co_return;
  AudioEntryPtr entry = *resolved;
  std::optional<std::string> chosenId = entry ? std::optional<std::string>(entry->id) : std::nullopt;
  // _replay lets the same id start again, which the comparison below would otherwise skip.
  bool restart = _replay && chosenId;
  _replay = false;
  if (chosenId == _currentId && !restart) co_return;
  AudioDuration fade(_inWorld ? worldFadeMs : menuFadeMs);
  MusicVoicePtr detached = std::exchange(_voice, nullptr);
  _currentId = chosenId;
  _current = entry;
  _startedInWorld = entry && _inWorld;
  if (_startedInWorld) _lastWorldTrack = chosenId;
  _trackEnd.reset();
  if (detached) _backend->stop(detached, fade).then([] {});
  if (!entry) {
    _nextRest.reset();
    co_return;
  }
  bool once = _inWorld && entry->durationMs && *entry->durationMs > 0 && !AudioCatalog::isBossTrack(*entry);
  AudioEntryPtr toStart = entry;
  if (once) {
    _nextRest.reset();
    toStart = entry->withLoop(false);
  } else {
    planRest();
  }
  // useBackend() may run during the await, and a voice must be stopped by the backend that started
  // it.
  auto backend = _backend;
  MusicVoicePtr voice;
  try {
    voice = co_await backend->start(*toStart, fade, volumeFor(*entry));
  } catch (...) {
    voice = nullptr;
  }
  if (backend != _backend || _currentId != chosenId) {
    // Replaced while it started: it must not play unowned.
    if (voice) backend->stop(voice, AudioDuration(0)).then([] {});
    co_return;
  }
  if (once && voice) _trackEnd = audioNowMs() + *entry->durationMs;
  _voice = voice;
  // A pause that came during the start found no _voice to pause, so it is applied now.
  if (_voice && _paused) _backend->setPaused(_voice, true);
}

void MusicDirector::planRest() {
  if (_inWorld) _nextRest = audioNowMs() + audioBetweenMs(*_random, restDueMinMs, restDueMaxMs);
  else _nextRest.reset();
}

// Returns false if the drawn length is below 1 ms; both other deadlines are cleared even then.
bool MusicDirector::beginRest(int64_t from) {
  int64_t len = audioBetweenMs(*_random, restMinMs, restMaxMs);
  _nextRest.reset();
  _trackEnd.reset();
  if (len < 1) return false;
  _resting = true;
  _restEnd = from + len;
  return true;
}

void MusicDirector::endRest() {
  _resting = false;
  _restEnd.reset();
}

void MusicDirector::checkRest() {
  int64_t now = audioNowMs();
  if (_resting) {
    if (_restEnd && *_restEnd <= now) {
      endRest();
      schedule();
    }
    return;
  }
  if (_trackEnd && *_trackEnd <= now) {
    _trackEnd.reset();
    // In a fight the track repeats at once instead of giving way to silence.
    if (_inCombat || _combatBossId) _replay = true;
    else if (!beginRest(now)) _replay = true;
    schedule();
    return;
  }
  if (_nextRest && *_nextRest <= now) {
    // The track plays on and the rest is tried again after restPostponeMs.
    if (_inCombat || _combatBossId || !_currentId) {
      _nextRest = now + restPostponeMs;
      return;
    }
    beginRest(now);
    schedule();
  }
}

}  // namespace vorthune
