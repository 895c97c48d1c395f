#pragma once
// The high and holy forge panels' state: the last outcome and craft result.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "components/game/scheduler/inventory_notifier.h"
#include "components/ui/overlay_state.h"

namespace vorthune {
struct ForgeCraftResultEvent;

// One holy forge result as the forge panels show it.
struct HolyForgeOutcome {
  bool success = false;
  std::string message;
  int64_t itemClassId = 0;   // the resulting item's class; 0 when none
  int64_t enhanceLevel = 0;  // the level reached; 0 when no enhancement
  int64_t artClassId = 0;    // a forged item's art; 0 when none
  std::optional<int64_t> materialTier;
};

// The holy forge's overlay: the bridge reports every holy forge outcome and
// every forge craft result of the local player here. Each notifier fires
// once after the frame however often it was told, so a listener reads the
// latest report and compares the serial to know whether any came since.
class HighForgeOverlayState : public OverlayOpenState {
 public:
  InventoryNotifier outcomeNotifier;
  InventoryNotifier craftNotifier;
  std::optional<HolyForgeOutcome> lastOutcome;
  int64_t outcomeSerial = 0;
  std::shared_ptr<const ForgeCraftResultEvent> lastCraft;
  std::optional<std::string> lastCraftMessage;
  int64_t craftSerial = 0;
  // The stand-in card's own notice of its last kindling.
  std::optional<std::string> craftMessage;

  // Opens the panel with no stored outcome or craft result; the serials
  // stay, so a panel already shown does not take the clearing for news.
  void open();
  void reportOutcome(HolyForgeOutcome outcome);
  void reportCraft(const ForgeCraftResultEvent& event, std::string message);
  // The codex or the unlocked skins changed: the craft listeners redraw.
  void notifyCodex() { craftNotifier.notify(); }
  void clearCraft() {
    lastCraft.reset();
    lastCraftMessage.reset();
  }
};
HighForgeOverlayState& highForgeOverlayStateManager();

}  // namespace vorthune
