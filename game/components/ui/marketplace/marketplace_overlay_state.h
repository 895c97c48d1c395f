#pragma once
// The Auction House panel's state.
#include <cstdint>
#include <functional>
#include <memory>
#include "components/ui/overlay_state.h"
#include "components/ui/shop/trade_world.h"

namespace vorthune {
class SimEvent;
class SimIntent;
struct MarketplaceSnapshotEvent;

// The Auction House's open flag and the newest market snapshot of the run
// (kept when the panel closes, so a reopened panel shows it until the
// browse answer comes). The world gives the trade world its intents, coin
// balance and clock come from; the shown panel registers its hook for the
// market answers.
class MarketplaceOverlayStateManager : public OverlayOpenState {
 public:
  using OverlayOpenState::open;
  // A snapshot becomes the last one and notifies; a refusal only notifies.
  void applyEvent(const SimEvent& event);
  const std::shared_ptr<const MarketplaceSnapshotEvent>& lastSnapshot() const { return _last; }
  // Forgets the snapshot, the world and the hook, quietly.
  void resetForTest() {
    _last.reset();
    world = nullptr;
    marketEventHook = nullptr;
  }

  // The world the house trades in; none, or one without a simulation: the
  // house is closed.
  std::shared_ptr<TradeWorld> world;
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
