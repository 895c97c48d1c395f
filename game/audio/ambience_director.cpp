/*
 * Runs the ambience as a small state machine driven by tick, which works out the zone under the
 * player and moves between playing and silent phases. The setters record world, combat, music and
 * pause state; some of them tick at once, others only adjust the running voice. Voices start
 * asynchronously, so a generation counter decides whether a voice that arrives late is still
 * wanted. Nothing starts until the catalogue is loaded, the world is entered and a position is
 * known.
 */
#include "audio/ambience_director.h"

#include <algorithm>

#include "audio/audio_clock.h"
#include "sim/lands.h"

namespace vorthune {

// Null arguments get defaults: a freshly seeded generator and the real hunting ground lookup. An
// empty volume source is kept and counts as volume 0.
AmbienceDirector::AmbienceDirector(VolumeSource volume, std::shared_ptr<SfxRandom> random, GroundsOf grounds)
    : _volume(std::move(volume)),
      _random(random ? std::move(random) : std::make_shared<SfxRandom>(std::random_device{}())),
      _grounds(grounds ? std::move(grounds) : GroundsOf(&huntingGroundsOnFloor)),
      _backend(SilentMusicBackend::instance()) {}

// With a source volume of 0.8 and an entry volume of 1.0 this gives 0.8 * 0.6 = 0.48, and 0.24 in
// combat.
double AmbienceDirector::volumeFor(const AudioEntry& e) const {
  double v = std::clamp(_volume ? _volume() : 0.0, 0.0, 1.0);
  return std::clamp(v * e.volume * bedFactor * (_inCombat ? fightFactor : 1.0), 0.0, 1.0);
}

// Ending the phase now lets the next tick start a bed without a wait, provided a zone is known.
void AmbienceDirector::restartPhase() {
  _playing = false;
  if (_zone) _phaseEnd = audioNowMs();
  else _phaseEnd.reset();
}

// The old bed must stop before the swap, since its voice belongs to the old backend.
void AmbienceDirector::useBackend(std::shared_ptr<MusicBackend> backend) {
  stopBed(0);
  _backend = backend ? std::move(backend) : SilentMusicBackend::instance();
  restartPhase();
}

void AmbienceDirector::catalogLoaded() {
  _catalogReady = true;
  tick();
}

// The phase fields can stay as they are: with bed and zone cleared, the first tick that finds a
// zone takes the zone-change branch, which sets both.
void AmbienceDirector::enterWorld() {
  stopBed(0);
  _inWorld = true;
  _floor.reset();
  _zone.reset();
  _inCombat = false;
  _locator.reset();
}

void AmbienceDirector::leaveWorld() {
  stopBed(leaveFadeMs);
  _inWorld = false;
  _musicResting = false;
  _floor.reset();
  _zone.reset();
  _phaseEnd.reset();
  _playing = false;
  _inCombat = false;
  _locator.reset();
}

void AmbienceDirector::updateWorld(int64_t floorId, int64_t x, int64_t y) {
  if (!_inWorld) return;
  // An empty floor also differs from any id, so the first update resets the locator too.
  if (_floor != floorId) _locator.reset();
  _floor = floorId;
  _x = x;
  _y = y;
  tick();
}

void AmbienceDirector::setCombat(bool inCombat) {
  if (inCombat == _inCombat) return;
  _inCombat = inCombat;
  if (_bed && _voice) _backend->fadeVolume(_voice, AudioDuration(fightFadeMs), volumeFor(*_bed));
}

void AmbienceDirector::setMusicResting(bool resting) {
  if (resting == _musicResting) return;
  _musicResting = resting;
  tick();
}

void AmbienceDirector::setPaused(bool paused) {
  if (paused == _paused) return;
  _paused = paused;
  if (_voice) _backend->setPaused(_voice, paused);
}

void AmbienceDirector::volumeChanged() {
  if (_bed && _voice) _backend->setVolume(_voice, volumeFor(*_bed));
}

void AmbienceDirector::tick() {
  if (!_inWorld || !_catalogReady || _paused || !_floor) return;
  const HuntingGround* g = _locator.update(*_floor, _grounds(*_floor), _x, _y);
  const MusicPlace* p = AudioCatalog::placeAt(*_floor, _x, _y);
  auto zone = AudioCatalog::ambienceFor(*_floor, g ? std::optional<std::string>(g->name) : std::nullopt,
                                        Lands::landOf(*_floor) == nullptr,
                                        p ? std::optional<std::string>(p->name) : std::nullopt);
  const int64_t now = audioNowMs();
  auto keyOf = [](const std::optional<AmbienceZone>& z) { return z ? std::optional<std::string>(z->key) : std::nullopt; };
  // Zones are compared by key. A bed that the new zone also lists plays on with its phase end
  // unchanged; otherwise it fades out and the new zone waits 2 s, so brief crossings start
  // nothing.
  if (keyOf(zone) != keyOf(_zone)) {
    _zone = zone;
    bool carries = _bed && zone &&
                   std::any_of(zone->entries.begin(), zone->entries.end(), [&](const AudioEntryPtr& e) { return e->id == _bed->id; });
    if (!carries) {
      stopBed(leaveFadeMs);
      _playing = false;
      if (zone) _phaseEnd = now + settleMs;
      else _phaseEnd.reset();
    }
  }
  if (!_zone) return;
  // Resting music cuts a silent or settling phase short, but not a playing one.
  if (_phaseEnd && now < *_phaseEnd && !(_musicResting && !_playing)) return;
  if (_playing) {
    // The phase end stays in the past, so the first tick after the rest fades the bed out.
    if (_musicResting) return;  // the bed plays on through the music's rest
    stopBed(fadeOutMs);
    _playing = false;
    _phaseEnd = now + audioBetweenMs(*_random, silentMinMs, silentMaxMs);
    return;
  }
  startBed(*_zone);
  _playing = true;
  _phaseEnd = now + audioBetweenMs(*_random, playMinMs, playMaxMs);
}

void AmbienceDirector::startBed(const AmbienceZone& zone) {
  const auto& beds = zone.entries;
  if (beds.empty()) return;
  size_t n = beds.size();
  size_t i = std::uniform_int_distribution<size_t>(0, n - 1)(*_random);
  // Avoids a repeat by stepping 1 to n - 1 places on. With n = 3 and i = 1, the step is 1 or 2 and
  // lands on 2 or 0.
  if (n >= 2 && _lastBed && beds[i]->id == *_lastBed)
    i = (i + 1 + std::uniform_int_distribution<size_t>(0, n - 2)(*_random)) % n;
  AudioEntryPtr bed = beds[i];
  _lastBed = bed->id;
  _bed = bed;
  uint64_t gen = ++_generation;
  auto backend = _backend;
  backend->start(*bed, AudioDuration(fadeInMs), volumeFor(*bed)).then([this, gen, backend](MusicVoicePtr v) {
    if (!v) return;
    // A stop, a newer start or another backend came in between; the voice goes back to the backend
    // that made it.
    if (gen != _generation || backend != _backend) {
      backend->stop(v, AudioDuration(0)).then([] {});
      return;
    }
    _voice = v;
    // The pause may have come while the voice was still loading, when setPaused had nothing to act
    // on.
    if (_paused) _backend->setPaused(_voice, true);
  });
}

void AmbienceDirector::stopBed(int64_t fadeMs) {
  // Counted up even without a voice, which is what cancels a start still under way.
  ++_generation;
  MusicVoicePtr v = std::exchange(_voice, nullptr);
  _bed.reset();
  if (v) _backend->stop(v, AudioDuration(fadeMs)).then([] {});
}

}  // namespace vorthune
