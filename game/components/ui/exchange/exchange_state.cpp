/*
 * Holds what is chosen at an exchange desk: the NPC, the item given, the item received and the
 * amount. Desk and offer are looked up from the stored ids on each call, so no pointer to them is
 * kept. The exchange itself is submitted to the simulating world as a story choice.
 */
#include "components/ui/exchange/exchange_state.h"

#include "components/game/scheduler/world_states.h"
#include <algorithm>
#include <cstdint>

namespace vorthune {

void ExchangeOverlayState::open(const std::string& npcId) {
  const ExchangeDesk* d = NpcExchange::deskFor(npcId);
  if (!d || d->offers.empty()) return;
  _npcId = npcId;
  _open = true;
  _amount = 1;
  // Must follow the assignment of _npcId, because pickGive finds the desk through it.
  pickGive(d->offers.front().giveItemId);
  notifyListeners();
}

void ExchangeOverlayState::close() {
  if (!_open) return;
  _open = false;
  notifyListeners();
}

const ExchangeDesk* ExchangeOverlayState::desk() const { return NpcExchange::deskFor(_npcId); }

const ExchangeOffer* ExchangeOverlayState::offer() const {
  const ExchangeDesk* d = desk();
  return d && selectedGive ? d->offerFor(*selectedGive) : nullptr;
}

// Changes the selection without notifying, so callers can finish their own changes first. The item
// to receive is kept if the new offer also has it; otherwise the offer's first one is taken, or
// none if it has none.
void ExchangeOverlayState::pickGive(int64_t itemId) {
  const ExchangeDesk* d = desk();
  const ExchangeOffer* o = d ? d->offerFor(itemId) : nullptr;
  if (!o) return;
  selectedGive = itemId;
  const bool keeps = selectedGet && std::find(o->getItemIds.begin(), o->getItemIds.end(), *selectedGet) != o->getItemIds.end();
  if (!keeps) selectedGet = o->getItemIds.empty() ? std::nullopt : std::optional<int64_t>(o->getItemIds.front());
}

void ExchangeOverlayState::selectGive(int64_t itemId) {
  pickGive(itemId);
  notifyListeners();
}

void ExchangeOverlayState::selectGet(int64_t itemId) {
  const ExchangeOffer* o = offer();
  if (!o || std::find(o->getItemIds.begin(), o->getItemIds.end(), itemId) == o->getItemIds.end()) return;
  selectedGet = itemId;
  notifyListeners();
}

void ExchangeOverlayState::setAmount(int64_t n) {
  // 0 becomes 1 and 5000 becomes 999, so the amount stays valid whatever the caller passes.
  _amount = std::clamp<int64_t>(n, 1, kMaxAmount);
  notifyListeners();
}

int64_t ExchangeOverlayState::maxAmount(int64_t held) const {
  const ExchangeDesk* d = desk();
  const int64_t rate = d && d->rate > 0 ? d->rate : 1;
  // At rate 4, 30 held gives 7. Holding nothing still gives 1, the smallest amount allowed.
  return std::clamp<int64_t>(held / rate, 1, kMaxAmount);
}

void ExchangeOverlayState::addAmount(int64_t step, int64_t held) {
  const int64_t max = maxAmount(held);
  const int64_t wanted = _amount + std::clamp<int64_t>(step, -kMaxAmount, kMaxAmount);
  // With a maximum of 7, adding 10 to 1 gives 7. An amount already at 9 stays at 9, so a plus
  // button never lowers it.
  setAmount(wanted > max ? std::max(max, _amount) : wanted);
}

int64_t ExchangeOverlayState::cost() const {
  const ExchangeDesk* d = desk();
  const int64_t rate = d ? std::max<int64_t>(d->rate, 1) : 1;
  // The amount is at most 999, so only a rate past int64 / 999 could wrap.
  return rate > INT64_MAX / kMaxAmount ? INT64_MAX : rate * _amount;
}

void ExchangeOverlayState::exchange() {
  TradeWorld* to = simulatingWorld(world);
  if (!selectedGive || !selectedGet || !desk() || !to) return;
  StoryChoiceIntent i;
  i.actorId = "local";
  i.npcId = _npcId;
  i.nodeId = ExchangeDesk::nodeIdFor(*selectedGive);
  i.choiceId = ExchangeDesk::choiceIdFor(*selectedGet);
  // The amount travels as a repeat count on one intent, not as one intent per unit.
  i.times = _amount;
  to->submit(makeIntent(std::move(i)));
}

void ExchangeOverlayState::reset() {
  _open = false;
  _npcId.clear();
  selectedGive.reset();
  selectedGet.reset();
  _amount = 1;
  world = nullptr;
}

VORTHUNE_WORLD_STATE(ExchangeOverlayState, exchangeOverlayState)

}  // namespace vorthune
