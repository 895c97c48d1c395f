#pragma once
// Unique gear's standing glow on a figure. Each frame it is drawn, a figure
// notes its unique armour (at the body's centre, with the count of unique
// items worn) and each held unique weapon (at the weapon's centre, slot 1 for
// the left hand). While the glow layer draws them, one glow per wearer, kind
// and slot lives as long as the notes keep coming (400 ms after the last) and
// follows the noted point; when no layer takes it the note answers false and
// the figure paints its plain aura or crackle (`UniqueGearPlainLooks`).
//
// The glow layer is found through the creatures' glow spawners: the glow
// engine that implements `GlowSpawners` also implements `UniqueGearGlowPort`.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "components/game/sfx/glow_port.h"
#include "imports/shop_import.h"
#include "platform/gfx/canvas.h"

namespace vorthune {

// `UniqueGearKind` is the glow port's.

// The orbs of a unique-gear glow, as the glow layer lays them out.
struct UniqueGearPlan {
  UniqueGearKind kind = UniqueGearKind::armor;
  int64_t orbs = 4;
  // `count` clamped to 1..10; none takes the kind's default (4 armour, 3 weapon).
  UniqueGearPlan(UniqueGearKind k, std::optional<int64_t> count);
  // All orbs from quality 2, else max(1, round(orbs * 2 / 3)).
  int64_t orbsFor(int64_t quality) const;
  static int64_t trailFor(int64_t quality);
  // A sharp pulse at the start of every 3 s.
  static double burst(double t);
  // The ring wave's progress in the first 1.05 s of every 5 s, else -1.
  static double ring(double t);
  // 0.55 for one unique item up to 1 for six or more.
  static double strengthFor(int64_t uniques);
};

class UniqueGearGlowPort {
 public:
  virtual ~UniqueGearGlowPort() = default;
  // Starts one glow that follows `anchor` while `alive` holds; `uniques`
  // gives the armour's count of unique items each frame (none for a weapon).
  // None when the layer takes no such glow.
  virtual GlowPtr startUniqueGearGlow(UniqueGearKind kind, GlowAlive alive, GlowAnchor anchor,
                                      std::function<std::optional<int64_t>()> uniques) = 0;
};

class UniqueGearGlow {
 public:
  // A glow outlives its last note by this long.
  static constexpr int64_t kLingerMs = 400;
  // ... and then fades out over about this long before the layer drops it.
  static constexpr int64_t kFadeOutMs = 340;
  // True while a glow runs for this wearer's gear; false, keeping nothing,
  // when no enhanced glow layer is there (the caller paints the plain look).
  // `wearerDying` is asked for as long as the glow lives.
  static bool note(GlowSpawners* spawners, UniqueGearKind kind, const std::weak_ptr<const void>& wearer,
                   const std::function<bool()>& wearerDying, double x, double y, int64_t slot = 0,
                   std::optional<int64_t> uniques = std::nullopt);
  // Wearers with glows kept; their entries go with them.
  static size_t wearerCount();
  // Milliseconds since the tracker's clock started; tests hand in their own.
  static int64_t nowMs();
  static void useClock(std::function<int64_t()> clock);
  static void reset();
};

// The plain looks a figure paints when no glow layer takes its unique gear.
class UniqueGearPlainLooks {
 public:
  // The body's visual size and the armour clock in seconds.
  virtual void armorAura(engine::gfx::Canvas& canvas, engine::gfx::Size body, double t) = 0;
  // The body frame, the weapon's pose and the crackle clock in seconds.
  virtual void weaponCrackle(engine::gfx::Canvas& canvas, int64_t frame, const HeldWeaponPose& pose, double t) = 0;

 protected:
  ~UniqueGearPlainLooks() = default;
};
// The looks in force: the unique gear effects (unique_gear_looks.h) unless a
// test hands in its own to count them; none hands the effects back.
UniqueGearPlainLooks& uniqueGearPlainLooks();
void useUniqueGearPlainLooks(UniqueGearPlainLooks* looks);

}  // namespace vorthune
