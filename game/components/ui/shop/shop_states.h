#pragma once
// The shop, salvage and occultist panels' states and the world they trade
// in.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "components/ui/overlay_state.h"
#include "components/ui/shop/trade_world.h"

namespace vorthune {
class SimEvent;
class SimIntent;

// A shop NPC's talk, carried to the game screen: who serves (the title),
// in which land and, for a quest master's supply, which items only. The
// world gives the trade world the shop panel buys and sells through, and
// hands it every shop answer of the local character.
class ShopOverlayStateManager : public OverlayOpenState {
 public:
  std::string title = "Ulf";
  std::optional<std::string> landId;
  std::optional<std::vector<int64_t>> onlyItemIds;
  void open(std::optional<std::string> land, std::string shopTitle,
            std::optional<std::vector<int64_t>> only = std::nullopt);
  using OverlayOpenState::open;

  // The world the panel trades in; none (no world bound): every purchase
  // is rejected, nothing is sold and the coin balance reads 0.
  std::shared_ptr<TradeWorld> world;
  // The shown panel's listeners; a result with none set reaches no panel.
  std::function<void(const SimEvent&)> shopResultListener;
  std::function<void(int64_t goldGained)> saleListener;
  void deliverShopResult(const SimEvent& e) {
    if (auto l = shopResultListener) l(e);
  }
  void deliverSale(int64_t goldGained) {
    if (auto l = saleListener) l(goldGained);
  }
};

// What a finished salvage batch took and paid; frozen when its last answer
// came or its wait ran out.
struct SalvageBatchSummary {
  std::vector<int64_t> itemClassIds, grantClassIds;  // one entry per unit
  int64_t succeededCount = 0, failedCount = 0, goldGained = 0, unanswered = 0;
  std::vector<std::pair<std::string, int64_t>> failureReasons;  // in order of first report
};

// The salvager's overlay: open at which NPC, and the batch the panel runs,
// one answer per request, from the simulation's events or the local salvage.
class SalvageOverlayStateManager : public OverlayOpenState {
 public:
  static constexpr int64_t kBatchTimeoutMs = 8000;
  using OverlayOpenState::open;
  void open(const std::string& salvagerNpcId);
  void beginBatch(const std::string& id, int64_t expected);
  void reportBatchItem(const std::optional<std::string>& id, int64_t consumed, int64_t gold,
                       const std::vector<int64_t>& grants, std::optional<int64_t> itemClassId, bool success,
                       const std::optional<std::string>& failureReason = std::nullopt);
  void expireBatch(const std::string& id);
  void clearCompletedBatch();

  std::optional<SalvageBatchSummary> completedSummary;
  std::optional<std::string> batchId;
  int64_t expectedCount = 0, answeredCount = 0;
  std::string npcId = "salvage_goblin";

  // The world the salvage intents go to; none, or one without a
  // simulation: each picked item is answered as refused.
  std::shared_ptr<TradeWorld> world;

 private:
  void completeBatch(int64_t unanswered);
  SalvageBatchSummary _running;
};

// The occultist's services asked for: whose, and which view (temper wins
// over unbind; neither is infusion).
class OccultistOverlayStateManager : public OverlayOpenState {
 public:
  std::string title = "Occultist";
  bool temper = false, unbind = false;
  using OverlayOpenState::open;
  void open(std::string npcTitle, bool temperGear, bool unbindRite = false) {
    title = npcTitle.empty() ? "Occultist" : std::move(npcTitle);
    temper = temperGear;
    unbind = unbindRite;
    OverlayOpenState::open();
  }
  // The world the forge's intents go to; none, or one without a
  // simulation: the forge says the world cannot be reached.
  std::shared_ptr<TradeWorld> world;
};
ShopOverlayStateManager& shopOverlayStateManager();
SalvageOverlayStateManager& salvageOverlayStateManager();
OccultistOverlayStateManager& occultistOverlayStateManager();

}  // namespace vorthune
