#pragma once
// The frame scheduler: tickers that run once per frame with the time since
// they started, and per-frame callbacks (the game update).
#include <functional>
#include <vector>

#include "platform/runtime/executor.h"

namespace engine::ui {

class FrameScheduler;

class Ticker {
 public:
  explicit Ticker(std::function<void(Duration elapsed)> onTick);
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;
  // The first tick after start sees an elapsed time of zero.
  void start();
  void stop();
  bool isActive() const { return _active; }
  // A muted ticker stays started but does not tick nor ask for frames (its
  // page is hidden); its elapsed time goes on.
  void setMuted(bool muted);
  bool isMuted() const { return _muted; }

 private:
  friend class FrameScheduler;
  void tick(Duration timestamp);
  std::function<void(Duration)> _onTick;
  FrameScheduler* _scheduler = nullptr;
  bool _active = false;
  bool _muted = false;
  bool _started = false;
  Duration _start{0};
};

class FrameScheduler {
 public:
  FrameScheduler();
  ~FrameScheduler();
  FrameScheduler(const FrameScheduler&) = delete;
  FrameScheduler& operator=(const FrameScheduler&) = delete;
  // The scheduler of the running UI (the last one made).
  static FrameScheduler* current();

  void tickTickers(Duration timestamp);
  bool hasActiveTickers() const;

  // Called every frame with dt in seconds, after the tickers.
  int addFrameCallback(std::function<void(double dt)> cb);
  void removeFrameCallback(int id);
  void runFrameCallbacks(double dt);
  bool hasFrameCallbacks() const { return !_callbacks.empty(); }

  void requestFrame();
  // A frame asked for only to paint what the frame under way changed (its
  // own paint follows): as `requestFrame`, but no bar to a rest.
  void requestPaint();
  bool frameRequested() const { return _frameRequested || _paintRequested; }
  void clearFrameRequest() { _frameRequested = _paintRequested = false; }
  // A frame callback that will show nothing new for `seconds` unless
  // something else changes says so instead of asking for the next frame.
  void restFor(double seconds);
  // How long the host may go without a frame: the shortest rest, when every
  // frame callback of the last frame rested and nothing asked for a frame
  // nor ticks; else 0.
  double restAllowed() const;
  // The host let `seconds` pass before this frame on such a rest (0: none);
  // it says so before the frame, and the frame's end forgets it.
  void noteRested(double seconds) { _rested = seconds > 0 ? seconds : 0; }
  double rested() const { return _rested; }
  // Lets the host know a frame is wanted.
  std::function<void()> onFrameRequested;

  Duration lastFrameTime() const { return _lastFrame; }
  // Reduced motion is never asked for on the desktop.
  bool reducedMotion = false;

 private:
  friend class Ticker;
  void add(Ticker* t);
  void remove(Ticker* t);
  std::vector<Ticker*> _tickers;
  struct Callback {
    int id;
    std::function<void(double)> fn;
  };
  std::vector<Callback> _callbacks;
  int _nextId = 1;
  bool _frameRequested = false;
  bool _paintRequested = false;
  size_t _restVotes = 0;
  double _rest = 0;
  double _rested = 0;
  Duration _lastFrame{0};
  FrameScheduler* _previous = nullptr;
};

}  // namespace engine::ui
