/*
 * Drives animation frame by frame. Started tickers register with the current scheduler, whose
 * tickTickers runs them and asks for another frame while an unmuted one remains. runFrameCallbacks
 * runs the per-frame callbacks, which may vote through restFor to let the host idle. Requests are
 * held in two flags until clearFrameRequest, so the host is told of the first one only.
 */
#include "platform/ui/scheduler.h"

#include <algorithm>

namespace engine::ui {
namespace {
FrameScheduler* gCurrentScheduler = nullptr;
}

Ticker::Ticker(std::function<void(Duration)> onTick) : _onTick(std::move(onTick)) {}

Ticker::~Ticker() { stop(); }

void Ticker::start() {
  if (_active) return;
  _scheduler = FrameScheduler::current();
  if (!_scheduler) return;  // no UI running: nothing will tick
  _active = true;
  _started = false;
  _scheduler->add(this);
}

void Ticker::stop() {
  if (!_active) return;
  _active = false;
  if (_scheduler) _scheduler->remove(this);
  _scheduler = nullptr;
}

void Ticker::setMuted(bool muted) {
  if (_muted == muted) return;
  _muted = muted;
  if (!muted && _active && _scheduler) _scheduler->requestFrame();
}

void Ticker::tick(Duration timestamp) {
  if (!_started) {
    _started = true;
    // Time counts from the first tick, not from start(): ticks at 100 and 116 ms report 0 and 16.
    _start = timestamp;
  }
  _onTick(timestamp - _start);
}

FrameScheduler::FrameScheduler() : _previous(gCurrentScheduler) { gCurrentScheduler = this; }

FrameScheduler::~FrameScheduler() {
  // Tickers may outlive the scheduler; once detached here, their later stop() does not call back
  // into it.
  for (auto* t : _tickers) {
    t->_active = false;
    t->_scheduler = nullptr;
  }
  if (gCurrentScheduler == this) gCurrentScheduler = _previous;
}

FrameScheduler* FrameScheduler::current() { return gCurrentScheduler; }

void FrameScheduler::add(Ticker* t) {
  _tickers.push_back(t);
  requestFrame();
}

void FrameScheduler::remove(Ticker* t) {
  _tickers.erase(std::remove(_tickers.begin(), _tickers.end(), t), _tickers.end());
}

void FrameScheduler::tickTickers(Duration timestamp) {
  _lastFrame = timestamp;
  // The frame's tickers go to a list kept between frames, so that an
  // animated frame allocates nothing; a tick that ticks a scheduler again
  // (nested roots) takes a list of its own.
  thread_local std::vector<Ticker*> kept;
  thread_local int depth = 0;
  std::vector<Ticker*> nested;
  std::vector<Ticker*>& copy = depth == 0 ? kept : nested;
  ++depth;
  copy.assign(_tickers.begin(), _tickers.end());
  for (auto* t : copy) {
    // A tick may stop or destroy other tickers.
    if (std::find(_tickers.begin(), _tickers.end(), t) != _tickers.end() && !t->_muted) t->tick(timestamp);
  }
  copy.clear();
  --depth;
  if (hasActiveTickers()) requestFrame();
}

bool FrameScheduler::hasActiveTickers() const {
  for (auto* t : _tickers)
    if (!t->_muted) return true;
  return false;
}

int FrameScheduler::addFrameCallback(std::function<void(double)> cb) {
  int id = _nextId++;
  _callbacks.push_back({id, std::move(cb)});
  requestFrame();
  return id;
}

void FrameScheduler::removeFrameCallback(int id) {
  // Only emptied here, since runFrameCallbacks may be walking the list by index; it erases the
  // emptied entries after its loop.
  for (auto& c : _callbacks)
    if (c.id == id) c.fn = nullptr;
}

void FrameScheduler::runFrameCallbacks(double dt) {
  _restVotes = 0;
  _rest = 0;
  for (size_t i = 0; i < _callbacks.size(); ++i) {
    // A copy, because the callback may remove itself or add others, which can reallocate the list
    // while it runs.
    auto fn = _callbacks[i].fn;
    if (fn) fn(dt);
  }
  _callbacks.erase(std::remove_if(_callbacks.begin(), _callbacks.end(), [](const Callback& c) { return !c.fn; }),
                   _callbacks.end());
}

void FrameScheduler::restFor(double seconds) {
  if (!(seconds > 0)) {
    requestFrame();
    return;
  }
  // The first vote replaces the zero left by the reset; later ones can only shorten it: 0.5 then
  // 0.2 gives 0.2.
  _rest = _restVotes == 0 ? seconds : std::min(_rest, seconds);
  ++_restVotes;
}

double FrameScheduler::restAllowed() const {
  // One callback that did not vote is enough to refuse the rest: two votes from three callbacks
  // give 0.
  if (_frameRequested || _restVotes == 0 || _restVotes < _callbacks.size() || hasActiveTickers()) return 0;
  return _rest;
}

void FrameScheduler::requestFrame() {
  if (_frameRequested) return;
  const bool asked = _paintRequested;
  _frameRequested = true;
  if (!asked && onFrameRequested) onFrameRequested();
}

void FrameScheduler::requestPaint() {
  if (frameRequested()) return;
  _paintRequested = true;
  if (onFrameRequested) onFrameRequested();
}

}  // namespace engine::ui
