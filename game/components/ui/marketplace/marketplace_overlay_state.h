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

// The shown Auction House panel: it takes the market's answers for the
// local actor.
class MarketAnswersPanel {
 public:
  virtual ~MarketAnswersPanel() = default;
  virtual void onMarketEvent(const SimEvent& event) = 0;
};

// The Auction House's open flag and the newest market snapshot of the run
// (kept when the panel closes, so a reopened panel shows it until the
// browse answer comes). The world gives the trade world its intents, coin
// balance and clock come from; the shown panel registers itself for the
// market answers.
class MarketplaceOverlayStateManager : public OverlayOpenState {
 public:
  using OverlayOpenState::open;
  // A snapshot becomes the last one and notifies; a refusal only notifies.
  void applyEvent(const SimEvent& event);
  const std::shared_ptr<const MarketplaceSnapshotEvent>& lastSnapshot() const { return _last; }
  // Forgets the snapshot, the world and the panel, quietly.
  void resetForTest() {
    _last.reset();
    world = nullptr;
    shownPanel = nullptr;
  }

  // The world the house trades in; none, or one without a simulation: the
  // house is closed.
  std::shared_ptr<TradeWorld> world;
  // The panel shown now; while none is (the panel closed) a market answer
  // reaches only the character (gold, coins, bag), not the last snapshot.
  MarketAnswersPanel* shownPanel = nullptr;
  // The bridge's hook: what reaches the world for the local actor.
  void deliverMarketEvent(const SimEvent& event) {
    if (shownPanel) shownPanel->onMarketEvent(event);
  }

 private:
  std::shared_ptr<const MarketplaceSnapshotEvent> _last;
};
MarketplaceOverlayStateManager& marketplaceOverlayStateManager();

}  // namespace vorthune
