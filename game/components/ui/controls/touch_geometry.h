#pragma once
// The pure geometry of the touch controls: the joystick's eight directions,
// the arrow pad's held arrows, the action arc's button places, the default
// places and movement zones of the two movable controls, and the target
// portrait's change test.
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "components/ui/settings/hud_layout_offsets.h"
#include "platform/ui/geometry.h"
#include "sim/items/bag_rules.h"
#include "sim/protocol/event_records.h"

namespace vorthune {

using engine::ui::EdgeInsets;
using engine::ui::Offset;
using engine::ui::Rect;
using engine::ui::Size;

struct WalkDirection {
  int64_t x = 0, y = 0;
  bool operator==(const WalkDirection&) const = default;
};

// Diagonals only within 2 degrees of 45; elsewhere the nearer axis (a tie
// goes to the horizontal one).
WalkDirection joystickDirection(double dx, double dy);

// The knob's displacement and the direction for a finger at `position` in a
// joystick of side `size`: the knob stays on the travel circle (0.55 of the
// radius) and inside the dead zone (0.18 of the radius) no direction is given.
struct JoystickReading {
  Offset knob;
  WalkDirection direction;
};
JoystickReading joystickReading(double size, Offset position);

// The arrow pad's arrows: 0 up, 1 left, 2 right, 3 down.
WalkDirection arrowPadDirection(const std::vector<int64_t>& heldArrows);

struct MobileActionArcSlot {
  int64_t slotIndex = 0;
  Offset center;
  double size = 0;
};
struct MobilePotionArcSlot {
  items::PotionCarryKind kind = items::PotionCarryKind::health;
  Offset center;
  double size = 0;
};

// Where the touch action cluster's buttons sit, relative to the cluster's
// top-left corner (centres; sizes are diameters).
struct MobileActionArcLayout {
  double arcRadius = 0;
  double size = 0;
  Offset attackCenter, pickupCenter, pageAnchor;
  std::vector<MobileActionArcSlot> slots;
  std::vector<MobilePotionArcSlot> potionSlots;  // both or none
  double attackSize = 0, pickupSize = 0, pageButtonSize = 0;

  static MobileActionArcLayout compute(double arcRadius, double clusterSize, double scale);
  // From the stored spacing (0..4) and HUD scale percent.
  static MobileActionArcLayout forSettings(int64_t spacing, double hudScalePercent);
  static Offset pointOnArc(Offset center, double radius, double t);
  double attackOnlyWidth() const { return size - (pickupCenter.x - pickupSize / 2); }
};
double mobileHotkeyArcRadius(int64_t spacing, double scale);
double mobileHotkeyClusterSize(int64_t spacing, double scale);

// The default rectangles of the two movable controls and the zones they
// may be dragged within.
struct HudLayoutGeometry {
  Size screenSize;
  EdgeInsets safeInsets;
  Rect walkRect;
  Rect actionsRect;

  static HudLayoutGeometry compute(EdgeInsets safeInsets, Size screenSize, bool useArrows, double clusterSize,
                                   double scale);
  bool portrait() const { return screenSize.height > screenSize.width; }
  Rect defaultRect(HudControl c) const { return c == HudControl::walk ? walkRect : actionsRect; }
  Rect zone(HudControl c) const;
  HudOffset clamp(HudControl c, HudOffset offset) const;
  Rect rect(HudControl c, HudOffset offset) const;
};

// ---- the attack button's target portrait

// Health compared in steps of 2 % of the maximum.
inline int64_t targetHealthBucket(double healthFraction);
struct TargetPortraitSpec {
  enum class Kind { player, creature } kind = Kind::creature;
  CharacterPieceAppearance appearance;  // players and layered NPCs
  std::optional<int64_t> weaponItemId;
  int64_t creatureId = 0;
  bool operator==(const TargetPortraitSpec&) const = default;
};
struct TargetPortraitSnapshot {
  TargetPortraitSpec spec;
  double healthFraction = 0;
  bool operator==(const TargetPortraitSnapshot& o) const {
    return spec == o.spec && targetHealthBucket(healthFraction) == targetHealthBucket(o.healthFraction);
  }
};
// What the health ring is drawn in.
enum class TargetHealthTone { green, amber, red };
TargetHealthTone targetHealthTone(double healthFraction);

inline int64_t targetHealthBucket(double healthFraction) {
  return int64_t(std::ceil(healthFraction * 50));
}

}  // namespace vorthune
