/*
 * Turns the trade panel's actions into intents and the server's trade events into the state the
 * panel shows. An action builds its intent through tradeIntent, which stamps the local actor and a
 * new request id, and sends it; offers, confirmations and the open flag stay as they are until
 * applyPlayerTradeEvent passes on the answer. Offers travel whole, never as differences, together
 * with the revision they were based on. Only an invite is cleared at once, when the player answers
 * it.
 */
#include "components/ui/trade/player_trade.h"

#include "components/game/scheduler/world_states.h"
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "components/game/items/equipment_state_manager.h"
#include "components/ui/shell_services.h"
#include "components/ui/party/party_states.h"
#include "sim/protocol/intent_trade.h"

namespace vorthune {

namespace {

// An empty string counts as blank too, since the search finds nothing in it.
bool tradeBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n\f\v") == std::string::npos; }

template <class I>
std::shared_ptr<I> tradeIntent(const char* prefix) {
  auto i = std::make_shared<I>();
  i->actorId = socialIntentPorts().actorId();
  i->requestId = PlayerTradeState::newRequestId(prefix);
  return i;
}

void showTradeBanner(const std::string& text) { gameBannerState().show(text); }

}  // namespace

std::string PlayerTradeState::newRequestId(const char* prefix) {
  // A counter for this run and a random part drawn once: the server keeps
  // confirmations by request id, so two must never meet.
  static std::atomic<uint64_t> counter{0};
  // The initialiser runs once, so all ids of this run share the tail. The buffer holds its 16 hex
  // digits and the closing null.
  static const uint64_t run = [] {
    std::random_device rd;
    return (uint64_t(rd()) << 32) ^ uint64_t(rd());
  }();
  char tail[17];
  std::snprintf(tail, sizeof tail, "%016llx", static_cast<unsigned long long>(run));
  // The counter is shared by all prefixes: "req-1-..." is followed by "off-2-...", not by
  // "off-1-...".
  return std::string(prefix) + "-" + std::to_string(++counter) + "-" + tail;
}

void PlayerTradeState::requestTrade(const std::string& targetActorId) {
  const SocialIntentPorts& ports = socialIntentPorts();
  if (!ports.connected()) {
    showTradeBanner("Player trading requires an online connection.");
    return;
  }
  auto i = tradeIntent<RequestTradeIntent>("req");
  i->targetActorId = targetActorId;
  // Noted before the send, so that an answer finds it however early it comes. A second request
  // replaces the first target.
  _outgoing = targetActorId;
  ports.send(i);
}

void PlayerTradeState::acceptInvite() {
  if (!pendingInvite) return;
  // Cleared before the server answers, so a second accept finds no invite and sends nothing.
  pendingInvite.reset();
  notifyListeners();
  socialIntentPorts().send(tradeIntent<AcceptTradeIntent>("acc"));
}

void PlayerTradeState::declineInvite() {
  pendingInvite.reset();
  notifyListeners();
  socialIntentPorts().send(tradeIntent<DeclineTradeIntent>("dec"));
}

// An offer line names its item by instance id, so items without one are left out. toggleBagOffer
// relies on this when it reads the ids unchecked.
std::vector<ItemPtr> PlayerTradeState::bagItemsForOffer() const {
  std::vector<ItemPtr> out;
  EquipmentStateManager& eq = equipmentStateManager();
  if (!eq.bound()) return out;
  for (const ItemPtr& it : eq.character().inventory().items)
    if (it && it->instanceId && !tradeBlank(*it->instanceId)) out.push_back(it);
  return out;
}

bool PlayerTradeState::isOffered(const std::string& id) const {
  return std::any_of(ownLines.begin(), ownLines.end(), [&](const TradeOfferLine& l) { return l.itemInstanceId == id; });
}

// Works on a copy of the own lines and sends the complete new list; ownLines itself changes only
// with the next applyUpdated. An id that is not in the bag is ignored.
void PlayerTradeState::toggleBagOffer(const std::string& id) {
  if (!_open) return;
  std::map<std::string, ItemPtr> byId;
  for (const ItemPtr& it : bagItemsForOffer()) byId[*it->instanceId] = it;  // the later of two wins
  auto found = byId.find(id);
  if (found == byId.end()) return;
  std::vector<TradeOfferLine> lines;
  if (isOffered(id)) {
    for (const TradeOfferLine& l : ownLines)
      if (l.itemInstanceId != id) lines.push_back(l);
  } else {
    // An offer never lists more lines than the bag has rows.
    EquipmentStateManager& eq = equipmentStateManager();
    // A found item implies a bound character, so the bag can be read here. The inner max turns a
    // negative capacity into 0 before the cast, where it would become a huge size; a bag of 20
    // caps the offer at 20 lines, one of 100 at 64.
    const size_t cap = std::min<size_t>(kMaxOfferLines, size_t(std::max<int64_t>(eq.character().inventory().capacity, 0)));
    if (ownLines.size() >= cap) return;
    lines = ownLines;
    lines.push_back(TradeOfferLine{.itemInstanceId = id, .quantity = found->second->count()});
  }
  // The gold is sent along unchanged because the update carries both parts of the offer.
  updateOffer(ownGold, lines);
}

int64_t PlayerTradeState::maxDraftGold() const {
  EquipmentStateManager& eq = equipmentStateManager();
  return eq.bound() ? std::max<int64_t>(eq.character().gold(), 0) : 0;
}

void PlayerTradeState::submitGoldOffer(int64_t amount) {
  if (!_open) return;
  // maxDraftGold is never below 0, so the clamp's bounds stay in order. With 500 gold, 800 becomes
  // 500 and -5 becomes 0.
  updateOffer(std::clamp<int64_t>(amount, 0, maxDraftGold()), ownLines);
}

void PlayerTradeState::updateOffer(int64_t gold, const std::vector<TradeOfferLine>& lines) {
  auto i = tradeIntent<UpdateTradeOfferIntent>("off");
  // Tells the server which state of the offers this change was made against; the number moves on
  // only with an opened or updated event.
  i->expectedRevision = offerRevision;
  i->gold = gold;
  i->items = lines;
  socialIntentPorts().send(i);
}

void PlayerTradeState::confirmTrade() { socialIntentPorts().send(tradeIntent<ConfirmTradeIntent>("cfm")); }

// The trade stays open here until the cancelled event reaches applyCancelled.
void PlayerTradeState::cancelTrade() { socialIntentPorts().send(tradeIntent<CancelTradeIntent>("can")); }

void PlayerTradeState::setPendingInvite(const std::string& fromName) {
  pendingInvite = PendingTradeInvite{fromName};
  notifyListeners();
}

// Leaves gold, lines and confirmations alone; applyUpdated brings those.
void PlayerTradeState::applyOpened(const TradeOpenedEvent& e) {
  pendingInvite.reset();
  _outgoing.reset();
  partnerName = e.partnerName;
  offerRevision = e.offerRevision;
  _open = true;
  notifyListeners();
}

// Replaces both sides completely and cuts each list to kMaxOfferLines. It also marks the trade
// open by itself, but the partner's name comes only with the opened event.
void PlayerTradeState::applyUpdated(const TradeUpdatedEvent& e) {
  const auto capped = [](const std::vector<TradeOfferLine>& v) {
    return std::vector<TradeOfferLine>(v.begin(), v.begin() + std::ptrdiff_t(std::min(v.size(), kMaxOfferLines)));
  };
  offerRevision = e.offerRevision;
  ownGold = e.selfGold;
  partnerGold = e.partnerGold;
  ownLines = capped(e.selfItems);
  partnerLines = capped(e.partnerItems);
  ownConfirmed = e.selfConfirmed;
  partnerConfirmed = e.partnerConfirmed;
  _outgoing.reset();
  _open = true;
  notifyListeners();
}

std::optional<std::string> PlayerTradeState::applyCancelled(const TradeCancelledEvent& e) {
  if (!socialIntentPorts().isLocal(e.actorId)) return std::nullopt;
  // Both flags are taken before reset, which clears the fields they are read from. A lone outgoing
  // request gives a text for "declined"; for other reasons it is dropped silently.
  const bool active = _open || pendingInvite.has_value();
  // The one who asked hears of a decline, though no trade was open yet.
  const bool askedAndDeclined = !active && _outgoing && e.reason == "declined";
  reset();
  if (askedAndDeclined) return "Trade declined.";
  if (!active) return std::nullopt;
  if (e.reason == "declined") return "Trade declined.";
  if (e.reason == "cancelled") return "Trade cancelled.";
  if (e.reason == "partner_disconnected") return "Trade cancelled \u2014 partner disconnected.";
  return "Trade ended.";
}

std::string PlayerTradeState::errorMessage(TradeResultCode code, const std::optional<std::string>& message) {
  // A text from the server wins over the code's own; an empty one counts as none.
  if (message && !message->empty()) return *message;
  switch (code) {
    case TradeResultCode::notAvailable: return "Player trading is not available right now.";
    case TradeResultCode::unknownTarget: return "Player not found.";
    case TradeResultCode::cannotTradeSelf: return "You cannot trade with yourself.";
    case TradeResultCode::tooFar: return "You are too far away to trade.";
    case TradeResultCode::foreignItem: return "You cannot trade that item.";
    case TradeResultCode::duplicateItem: return "Duplicate item in trade offer.";
    case TradeResultCode::insufficientGold: return "Not enough gold.";
    case TradeResultCode::inventoryFull: return "Not enough bag space.";
    case TradeResultCode::staleRevision: return "Trade offer changed \u2014 try again.";
    case TradeResultCode::notReady: return "Both players must mark ready.";
    case TradeResultCode::notConfirmed: return "Waiting for both confirmations.";
    default: return "Trade request failed.";
  }
}

// Returns to the state without a trade, invite or request, and tells the listeners even if nothing
// was set.
void PlayerTradeState::reset() {
  partnerName.reset();
  offerRevision = 0;
  ownGold = partnerGold = 0;
  ownLines.clear();
  partnerLines.clear();
  ownConfirmed = partnerConfirmed = false;
  pendingInvite.reset();
  _outgoing.reset();
  _open = false;
  notifyListeners();
}

// Only a cancellation or an error yields a text; a completed trade just clears the state, and an
// error leaves the trade as it was.
std::optional<std::string> applyPlayerTradeEvent(const SimEvent& ev) {
  PlayerTradeState& s = playerTradeState();
  const SocialIntentPorts& ports = socialIntentPorts();
  if (const auto* e = eventAs<TradeInviteReceivedEvent>(ev)) {
    if (ports.isLocal(e->toActorId)) s.setPendingInvite(e->fromName);
  } else if (const auto* e = eventAs<TradeOpenedEvent>(ev)) {
    if (ports.isLocal(e->actorId)) s.applyOpened(*e);
  } else if (const auto* e = eventAs<TradeUpdatedEvent>(ev)) {
    if (ports.isLocal(e->actorId)) s.applyUpdated(*e);
  } else if (const auto* e = eventAs<TradeCancelledEvent>(ev)) {
    // Passed on without a check here because applyCancelled tests the actor itself.
    return s.applyCancelled(*e);
  } else if (const auto* e = eventAs<TradeCompletedEvent>(ev)) {
    if (ports.isLocal(e->actorId)) s.reset();
  } else if (const auto* e = eventAs<TradeErrorEvent>(ev)) {
    if (ports.isLocal(e->actorId)) return PlayerTradeState::errorMessage(e->code, e->message);
  }
  return std::nullopt;
}

VORTHUNE_WORLD_STATE(PlayerTradeState, playerTradeState)

}  // namespace vorthune
