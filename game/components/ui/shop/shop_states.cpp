/*
 * Holds what the trade panels read while open, chiefly the tally of one salvage batch. A batch
 * starts with an id and an expected number of answers, gathers the answers in a private running
 * tally, and publishes that tally as the completed summary when the last one arrives or the wait
 * is given up. A filled summary marks the batch as closed, so later answers no longer change its
 * counts.
 */
#include "components/ui/shop/shop_states.h"

#include <algorithm>
#include "components/game/scheduler/world_states.h"
#include "components/ui/overlay_state.h"

namespace vorthune {

void SalvageOverlayStateManager::open(const std::string& salvagerNpcId) {
  npcId = salvagerNpcId;
  completedSummary.reset();
  batchId.reset();
  OverlayOpenState::open();
}

void SalvageOverlayStateManager::beginBatch(const std::string& id, int64_t expected) {
  batchId = id;
  expectedCount = expected;
  answeredCount = 0;
  _running = {};
  completedSummary.reset();
}

void SalvageOverlayStateManager::expireBatch(const std::string& id) {
  // Does nothing for another batch's id or a finished batch, so a late timer is harmless. With 3
  // expected and 1 answered, the batch closes with 2 unanswered.
  if (batchId != id || completedSummary || answeredCount >= expectedCount) return;
  completeBatch(expectedCount - answeredCount);
}

void SalvageOverlayStateManager::completeBatch(int64_t unanswered) {
  completedSummary = _running;
  completedSummary->unanswered = unanswered;
  notifyListeners();
}

void SalvageOverlayStateManager::clearCompletedBatch() {
  completedSummary.reset();
  // With the id gone, a late answer matches no batch and is not counted.
  batchId.reset();
}

// Leaving out the item list clears the filter of the shop opened before.
void ShopOverlayStateManager::open(std::optional<std::string> land, std::string shopTitle,
                                   std::optional<std::vector<int64_t>> only) {
  title = std::move(shopTitle);
  landId = std::move(land);
  onlyItemIds = std::move(only);
  OverlayOpenState::open();
}

void SalvageOverlayStateManager::reportBatchItem(const std::optional<std::string>& id, int64_t consumed, int64_t gold,
                                                 const std::vector<int64_t>& grants, std::optional<int64_t> itemClassId,
                                                 bool success, const std::optional<std::string>& failureReason) {
  // An answer without an id is taken to belong to the current batch.
  const std::optional<std::string> held = id ? id : batchId;
  if (!held || held != batchId || completedSummary) {
    notifyListeners();
    return;
  }
  // Units and answers are counted apart: one answer that consumed 5 adds 5 to the unit counts but
  // 1 to answeredCount. An answer that reports 0 consumed, such as a refusal, still counts as one
  // unit.
  const int64_t units = std::max<int64_t>(1, consumed);
  ++answeredCount;
  if (success) {
    _running.succeededCount += units;
    if (itemClassId) _running.itemClassIds.insert(_running.itemClassIds.end(), size_t(units), *itemClassId);
    _running.grantClassIds.insert(_running.grantClassIds.end(), grants.begin(), grants.end());
    _running.goldGained += gold;
  } else {
    _running.failedCount += units;
    if (failureReason) {
      auto it = std::find_if(_running.failureReasons.begin(), _running.failureReasons.end(),
                             [&](const auto& r) { return r.first == *failureReason; });
      if (it == _running.failureReasons.end()) _running.failureReasons.emplace_back(*failureReason, units);
      else it->second += units;
    }
  }
  if (answeredCount >= expectedCount) completeBatch(0);
}

VORTHUNE_WORLD_STATE(OccultistOverlayStateManager, occultistOverlayStateManager)
VORTHUNE_WORLD_STATE(SalvageOverlayStateManager, salvageOverlayStateManager)
VORTHUNE_WORLD_STATE(ShopOverlayStateManager, shopOverlayStateManager)

}  // namespace vorthune
