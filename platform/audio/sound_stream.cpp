#include "platform/audio/sound_stream.h"

#include <algorithm>

namespace engine::audio {

StreamFeeder::StreamFeeder(std::chrono::milliseconds period)
    : _period(period), _thread([this](std::stop_token stop) { run(stop); }) {}

StreamFeeder::~StreamFeeder() {
  _thread.request_stop();
  _wake.notify_all();
}

void StreamFeeder::add(std::weak_ptr<SoundStream> stream) {
  {
    std::lock_guard lock(_mutex);
    _streams.push_back(std::move(stream));
    _woken = true;
  }
  _wake.notify_all();
}

void StreamFeeder::wake() {
  {
    std::lock_guard lock(_mutex);
    _woken = true;
  }
  _wake.notify_all();
}

void StreamFeeder::run(std::stop_token stop) {
  std::vector<std::shared_ptr<SoundStream>> round;
  while (!stop.stop_requested()) {
    {
      std::unique_lock lock(_mutex);
      // No stream, no rounds: an idle game does not wake for sound.
      if (_streams.empty()) _wake.wait(lock, stop, [this] { return _woken; });
      else _wake.wait_for(lock, stop, _period, [this] { return _woken; });
      _woken = false;
      std::erase_if(_streams, [](const std::weak_ptr<SoundStream>& s) { return s.expired(); });
      for (const auto& s : _streams)
        if (auto held = s.lock()) round.push_back(std::move(held));
    }
    // Decoded outside the lock: a stream being added does not wait on it.
    for (const auto& s : round) s->fill();
    // The last hold of a stream the game freed may be this one: it goes here.
    round.clear();
  }
}

}  // namespace engine::audio
