#pragma once
// The veil over the screen while the world changes floors ("Traveling to"
// the destination), so the player never watches the old floor torn down and
// the new one built; and the card that celebrates a newly found warp stone.
// Both are change notifiers of the running world that it drives and overlay
// layers of the in-game screen draw.
#include <optional>
#include <string>

#include "platform/runtime/executor.h"
#include "platform/ui/element.h"
#include "utils/change_notifier.h"

namespace vorthune {

class TravelState : public ChangeNotifier {
 public:
  // The veil lifts over this long once a change has ended: a change to a
  // floor kept in memory ends within a frame, and the player still reads
  // where the road went. The world takes input meanwhile.
  static constexpr int64_t kLiftMillis = 900;

  bool active() const { return _active; }
  const std::string& label() const { return _label; }
  // How many changes have shown the veil since the start.
  int64_t shown() const { return _shown; }
  // The last change ended less than the lift's time ago.
  bool lifting() const;
  // Shows the veil with the destination's name; a second call while shown
  // only replaces the label (listeners are told every time).
  void begin(const std::string& destinationName);
  // Hides the veil; nothing happens (and nobody hears) when it is hidden.
  void end();

 private:
  bool _active = false;
  std::string _label;
  int64_t _shown = 0;
  engine::Duration _endedAt{0};
};
TravelState& travelState();

// Covers the whole screen while the travel state is active; after it, the
// veil and the destination's name fade over the new floor, letting every
// tap through; nothing once faded.
engine::ui::V travelOverlay();

class TeleportStoneUnlockState : public ChangeNotifier {
 public:
  const std::optional<std::string>& stoneName() const { return _name; }
  void show(const std::string& stoneName);
  void dismiss();

 private:
  std::optional<std::string> _name;
};
TeleportStoneUnlockState& teleportStoneUnlockState();

// Shows the card of the newly found stone when its catalogue knows it;
// false (no card) for an unknown id.
bool showTeleportStoneUnlockFor(const std::string& stoneId);

// The card while a name is shown: a tap on the backdrop, the button or any
// key press (which still reaches the game) dismisses it.
engine::ui::V teleportStoneUnlockOverlay();

}  // namespace vorthune
