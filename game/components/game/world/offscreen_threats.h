#pragma once
// Monster ranged casts aimed at the local player, remembered for 4 s at the
// caster's position. Threats outside the world window get an arrow at the
// window's edge and, when the player asks for it, a smooth zoom-out.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/engine2d/camera.h"
#include "platform/engine2d/component.h"
#include "platform/engine2d/geometry.h"

namespace vorthune {

struct OffscreenThreat {
  double x = 0, y = 0;
  double expiresAt = 0;
};

class OffscreenThreatTracker {
 public:
  static constexpr double kLifetime = 4;
  void note(int64_t monsterEntityId, double x, double y);
  void update(double dt);
  const std::map<int64_t, OffscreenThreat>& threats() const { return _threats; }
  bool empty() const { return _threats.empty(); }
  void clear() { _threats.clear(); }
  // A killed monster threatens no more: its arrow goes at once.
  void remove(int64_t monsterEntityId) { _threats.erase(monsterEntityId); }
  double clock() const { return _clock; }

 private:
  double _clock = 0;
  std::map<int64_t, OffscreenThreat> _threats;
};

// The process-wide tracker; the game object empties it when it loads.
OffscreenThreatTracker& offscreenThreats();

// The factor currently applied to the view zoom (1 at start); the game view
// listens to it.
class ThreatZoomFactor {
 public:
  double value() const { return _value; }
  void set(double v);
  // The game view's listener lasts as long as the process; none is removed.
  void addListener(std::function<void()> listener);

 private:
  double _value = 1;
  std::vector<std::function<void()>> _listeners;
};
ThreatZoomFactor& threatZoomFactor();

struct ThreatOffset {
  double dx = 0, dy = 0;
};

// In [0.5, 1]: how far the view must zoom out so every threat is inside.
double computeThreatZoomFactor(const std::vector<ThreatOffset>& offsets, double halfHeight, double halfWidth,
                               std::optional<double> halfHeightCap = std::nullopt,
                               std::optional<double> halfWidthCap = std::nullopt);

struct EdgeArrow {
  double angle = 0;  // radians
  double x = 0, y = 0;  // screen pixels from the window centre
};
std::optional<EdgeArrow> edgeArrowFor(double dx, double dy, double halfHeight, double halfWidth, double inset);

class ThreatZoomAnimator {
 public:
  explicit ThreatZoomAnimator(double smoothTime = 0.45, double holdTime = 1.5)
      : _smoothTime(smoothTime), _holdTime(holdTime) {}
  double update(double dt, double wanted);
  bool isIdle() const { return _current == _target && _velocity == 0 && _target == 1; }
  void reset();
  double current() const { return _current; }
  double target() const { return _target; }
  double velocity() const { return _velocity; }

 private:
  double _smoothTime;
  double _holdTime;
  double _holdTimer = 0;
  double _current = 1;
  double _velocity = 0;
  double _target = 1;
};

// Draws a chevron at the window edge for each threat outside the window,
// while `shown` (the player's setting) holds. The game that adds it owns the
// window, the setting and the camera's viewfinder it reads, and outlives it.
class OffscreenThreatArrows : public engine::e2d::Component {
 public:
  OffscreenThreatArrows(const OffscreenThreatTracker& tracker, const engine::e2d::Rect& worldWindow, const bool& shown,
                        const engine::e2d::Viewfinder& view)
      : _tracker(tracker), _worldWindow(worldWindow), _shown(shown), _view(view) {}
  void render(engine::gfx::Canvas& canvas) override;

  static constexpr double kInset = 20;

 private:
  const OffscreenThreatTracker& _tracker;
  const engine::e2d::Rect& _worldWindow;
  const bool& _shown;
  const engine::e2d::Viewfinder& _view;
};

}  // namespace vorthune
