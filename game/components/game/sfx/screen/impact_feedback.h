#pragma once
// Two small drivers of the screen post-process: hits become shake, flash
// and freeze, and a thunderstorm strikes lightning now and then. Neither
// draws anything itself.
#include <cstdint>
#include <functional>

#include "core/rng.h"

namespace vorthune {

struct ImpactFeedback {
  // Each is felt only on a live picture whose scene has the impact option
  // on. A hit on the local character: 12 % of the maximum and more shakes and
  // flashes red, more than 27 % freezes the picture too.
  static void playerHit(int64_t damage, int64_t maxHitPoints);
  // Only the local player's critical hits on monsters are felt.
  static void monsterHit(bool fromLocalPlayer, bool crit);
  static void groundSlam();
};

// The pale blue-white of a lightning flash, and its length.
inline constexpr uint32_t kStormFlashArgb = 0xFFDDE6FF;
inline constexpr double kStormFlashStrength = 0.42;
inline constexpr double kStormFlashSeconds = 0.3;
inline constexpr const char* kThunderCue = "world/thunder";

class StormLightning {
 public:
  // Seeded from the process-wide unseeded source; tests give a seed.
  StormLightning();
  explicit StormLightning(uint64_t seed) : _random(seed) {}

  void update(bool active, const std::function<void(double strength)>& flash, const std::function<void()>& thunder,
              double dt);

  double strikeCountdown() const { return _strikeCountdown; }
  double secondFlashDelay() const { return _secondFlashDelay; }
  double thunderDelay() const { return _thunderDelay; }

 private:
  Rng _random;
  double _strikeCountdown = 14;
  double _secondFlashDelay = -1;
  double _thunderDelay = -1;
};

}  // namespace vorthune
