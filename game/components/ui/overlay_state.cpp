/*
 * Both classes change their flag before notifying, so listeners read the new value;
 * takeOpenRequest clears its flag silently, so one request is taken once.
 */
#include "components/ui/overlay_state.h"

#include <utility>

namespace vorthune {

void OverlayOpenState::open() {
  _open = true;
  notifyListeners();
}

void OverlayOpenState::close() {
  ++closeCalls;
  _open = false;
  notifyListeners();
}

void OpenRequestState::request() {
  _requested = true;
  notifyListeners();
}
bool OpenRequestState::takeOpenRequest() { return std::exchange(_requested, false); }

}  // namespace vorthune
