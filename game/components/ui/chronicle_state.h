#pragma once
// The chronicle panel's state: open, and on which arc.
#include <string>
#include <utility>
#include "components/ui/overlay_state.h"

namespace vorthune {

class ChronicleOverlayState : public OverlayOpenState {
 public:
  // Opens the chronicle on the arc chosen last ("mainland" at first).
  void openWithoutArc() { open(); }
  // Opens it on one arc ("mainland", "kemet", "niflheim", "vyre", "heartborn").
  void openOnArc(std::string arcId) {
    arc = std::move(arcId);
    open();
  }
  // Another arc shown; the same one tells no one.
  void select(const std::string& arcId) {
    if (arcId == arc) return;
    arc = arcId;
    notifyListeners();
  }
  std::string arc = "mainland";
};
ChronicleOverlayState& chronicleOverlayStateManager();

}  // namespace vorthune
