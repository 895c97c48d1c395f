#pragma once
// Where the orbs, rings, runes and rays of a skill burst (challenge, pull,
// push, ground slam and the slam's wind-up) are at a normalised time 0..1,
// and the path of a leap with its take-off, flight and landing. Both are
// pure: the same kind, radius, seed and time give the same samples, so the
// glow may sample them at any frame rate. Offsets are world pixels from the
// burst's centre, y down.
#include <cstdint>
#include <utility>

#include "components/game/sfx/glow_port.h"

namespace vorthune {

// Sample records the caller owns and reuses every frame; alpha 0 is hidden.
struct SkillPart {
  double x = 0, y = 0, size = 0, alpha = 0, tone = 0, angle = 0, trail = 0;
};
struct SkillRing {
  double radius = 0, alpha = 0, tone = 0;
};
struct SkillRune {
  double x = 0, y = 0, alpha = 0, tone = 0;
};
struct SkillRay {
  double x = 0, y = 0, alpha = 0, angle = 0, length = 0, tone = 0;
};

class SkillBurstPlan {
 public:
  // `seed`: the start angle of the orb, ray and rune circles (radians).
  SkillBurstPlan(SkillBurstKind kind, double radius, double seed) : _kind(kind), _radius(radius), _seed(seed) {}

  SkillBurstKind kind() const { return _kind; }
  double radius() const { return _radius; }
  double seed() const { return _seed; }
  double duration() const;
  int orbCount(int quality) const;
  int rayCount(int quality) const;
  // The rings a glow draws: 3 for a challenge, 1 for the wind-up, else 2.
  int ringCount() const;

  void orb(int i, int n, SkillPart& part, double t) const;
  void ring(int i, SkillRing& ring, double t) const;
  void rune(int ringIndex, int j, int n, SkillRune& rune, double t) const;
  void ray(int i, int n, SkillRay& ray, double t) const;
  double pulse(double t) const;
  double flash(double t) const;
  // The shadow pool under the centre: radius and alpha.
  std::pair<double, double> pool(double t) const;

 private:
  SkillBurstKind _kind;
  double _radius, _seed;
};

struct LeapPoint {
  double x = 0, y = 0;
};

// A leap of 0.95 s: take-off to 0.35 s, a flight of 0.45 s on an arc 48 px
// high, the landing from 0.45 s to the end.
class LeapPlan {
 public:
  static constexpr double kFlight = 0.45, kEnd = 0.95, kPeak = 48;
  LeapPlan(double fromX, double fromY, double toX, double toY, double seed)
      : fromX(fromX), fromY(fromY), toX(toX), toY(toY), seed(seed) {}

  LeapPoint groundAt(double f) const;
  LeapPoint bodyAt(double f) const;
  double headingAt(double f) const;
  LeapPoint orbOffset(int i, int n, double f) const;
  static double takeoffFlash(double age);
  static std::pair<double, double> takeoffRing(double age);
  // -1 before the landing, then 0..1 over its half second.
  static double landingProgress(double age);
  static double landingFlash(double age);
  static std::pair<double, double> landingRing(int i, double age);
  void landingMote(int i, int n, SkillPart& part, double age) const;

  double fromX, fromY, toX, toY, seed;
};

}  // namespace vorthune
