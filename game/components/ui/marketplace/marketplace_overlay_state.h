#pragma once
// The Auction House panel's state.
#include <cstdint>
#include <functional>
#include <memory>
#include "components/ui/overlay_state.h"

namespace vorthune {
class SimEvent;
class SimIntent;
struct MarketplaceSnapshotEvent;

// The Auction House's open flag and the newest market snapshot of the run
// (kept when the panel closes, so a reopened panel shows it until the
// browse answer comes). The world gives the intent route and the coin
// balance; the shown panel registers its hook for the market answers.
class MarketplaceOverlayStateManager : public OverlayOpenState {
 public:
  using OverlayOpenState::open;
  // A snapshot becomes the last one and notifies; a refusal only notifies.
  void applyEvent(const SimEvent& event);
  const std::shared_ptr<const MarketplaceSnapshotEvent>& lastSnapshot() const { return _last; }
  // Forgets the snapshot, the ports and the hook, quietly.
  void resetForTest() {
    _last.reset();
    ports = {};
    marketEventHook = nullptr;
  }

  struct Ports {
    // The world's simulation submitter; unset: the house is closed.
    std::function<void(const std::shared_ptr<const SimIntent>&)> submit;
    std::function<int64_t()> vyreCoins;
    // Microseconds since the epoch; the system clock when unset.
    std::function<int64_t()> nowMicros;
    const void* owner = nullptr;
  };
  Ports ports;
  // The shown panel's; while none is set (the panel closed) a market answer
  // reaches only the character (gold, coins, bag), not the last snapshot.
  std::function<void(const SimEvent&)> marketEventHook;
  // The bridge's hook: what reaches the world for the local actor.
  void deliverMarketEvent(const SimEvent& event) {
    if (auto h = marketEventHook) h(event);
  }

 private:
  std::shared_ptr<const MarketplaceSnapshotEvent> _last;
};
MarketplaceOverlayStateManager& marketplaceOverlayStateManager();

}  // namespace vorthune
