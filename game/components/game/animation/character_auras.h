#pragma once
// Looks that belong to a player's body, painted by its own render step when
// no glow shows them: the cinder aura of axe rage, the crackle of a held
// unique weapon and the violet ring sweeping up a wearer of unique armour.
// Also the rings and stars a shielded player leaves at every step.
#include <array>
#include <optional>

#include "components/game/animation/classic_effect.h"
#include "imports/shop_import.h"

namespace vorthune {

struct RageAuraEffect {
  static double intensity(double max, double current);
  static double radiusFor(double max, double current);
  static void paint(engine::gfx::Canvas& canvas, engine::e2d::Vector2 body, double max, double phase, double current);
};

struct UniqueWeaponCracklingEffect {
  // The opacity byte of the crackle at a clock (0 outside its window).
  static int alphaAt(double t);
  static void paint(engine::gfx::Canvas& canvas, int64_t facing, const HeldWeaponPose& pose, double t);
  // Asks the glow first (through the port); paints only when it answers no.
  static void noteOrPaint(engine::gfx::Canvas& canvas, GlowSpawners* glows, const void* wearer,
                          engine::e2d::Vector2 weaponCentre, int slot, int64_t facing, const HeldWeaponPose& pose,
                          double t);
};

struct UniqueArmorAuraEffect {
  struct Ring {
    double y = 0;
    int alpha = 0;
    double radius = 0;
  };
  // The ring at a clock, none outside its window.
  static std::optional<Ring> ringAt(engine::e2d::Vector2 body, double t);
  static void paint(engine::gfx::Canvas& canvas, engine::e2d::Vector2 body, double t);
  static void noteOrPaint(engine::gfx::Canvas& canvas, GlowSpawners* glows, const void* wearer,
                          engine::e2d::Vector2 bodyCentre, int uniques, engine::e2d::Vector2 body, double t);
};

// Hands every figure the two plain looks above for the unique gear that no
// glow layer takes (the enhanced lighting off, another floor).
void installUniqueGearPlainLooks();

class MagicShieldFootStompEffect : public ClassicEffect {
 public:
  static constexpr double kDuration = 0.38;
  struct Star {
    double angle, distance, size, tint, spin;
  };
  explicit MagicShieldFootStompEffect(engine::e2d::Vector2 point);
  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  const std::array<Star, 6>& stars() const { return _stars; }
  // The same point always rolls the same stars.
  static std::array<Star, 6> rollStars(engine::e2d::Vector2 point);

 private:
  std::array<Star, 6> _stars;
  bool _glowSpawned = false;
};

// A remote player's stomp rule: a mark at each new tile within 2 tiles of
// the last one, at least 0.15 s apart, while its shield is up.
class RemoteStompTracker {
 public:
  // Returns the tile centre to stomp at, if one is due this frame.
  std::optional<engine::e2d::Vector2> step(double dt, engine::e2d::Vector2 position, bool alive, bool onViewedFloor,
                                           bool shieldUp);

 private:
  std::optional<std::pair<int64_t, int64_t>> _tile;
  double _timer = 1e9;
};

}  // namespace vorthune
