#pragma once
// What the shop, salvage, occultist, market and exchange panels trade
// through.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/runtime/frame_pacing.h"

namespace vorthune {
class SimIntent;

// The world the NPC trade panels buy, sell, salvage and forge in: its
// simulation, the local character's purse and bag, and its wall clock. The
// game world implements it once for every way the game runs; a panel whose
// state holds none answers that the world cannot be reached.
class TradeWorld {
 public:
  virtual ~TradeWorld() = default;
  // Whether a simulation takes intents now; without one a purchase from
  // Ulf goes to the character's own purchase and every other request is
  // refused.
  virtual bool simulates() const = 0;
  // Hands the intent to the simulation; nothing while none runs.
  virtual void submit(const std::shared_ptr<const SimIntent>& intent) = 0;
  virtual int64_t vyreCoins() const = 0;
  // The character's own purchase of (item class, count) rows from Ulf.
  virtual bool buyLocally(const std::vector<std::pair<int64_t, int64_t>>& cart) = 0;
  // The character's sale of one unit of a bag slot, or of the whole slot.
  virtual bool sell(int64_t slot, bool wholeSlot) = 0;
  // Asks the account for its coin balance of now (a purchase elsewhere
  // may have spent it since the last refresh).
  virtual void refreshWallet() = 0;
  // Microseconds since the epoch: request and batch ids, an offer's time left.
  virtual int64_t nowMicros() const = 0;
};

// The world when it has a simulation to take intents, else none.
inline TradeWorld* simulatingWorld(const std::shared_ptr<TradeWorld>& world) {
  return world && world->simulates() ? world.get() : nullptr;
}

// The world's wall clock; the frame clock's epoch time with no world bound.
inline int64_t tradeNowMicros(const std::shared_ptr<TradeWorld>& world) {
  return world ? world->nowMicros() : engine::FramePacing::epochMicros();
}

}  // namespace vorthune
