/*
 * Holds the behaviour of the in-game panel states and the accessors that hand out one instance of
 * each for the running world. The methods share a pattern: fields are brought up to date first and
 * listeners are notified last, so a listener sees a finished state. Panels with data of their own
 * prepare it and then call the base open, which sends the notification. Results from the
 * simulation come in through the report and apply methods, while the skill tree sends its requests
 * out through a submit callback.
 */
#include "components/ui/ingame/ingame_states.h"

#include <iostream>
#include "sim/protocol/intent_actor_id.h"
#include "sim/protocol/intent_combat.h"

#include <algorithm>
#include <cmath>
#include <cctype>

#include "components/game/world/world_states.h"
#include "platform/runtime/executor.h"
#include "components/ui/shell_services.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/event_items.h"

namespace vorthune {

// The text does not matter while the chat is hidden. Once shown, empty text counts as blank, since
// all_of is true for an empty range: "" and "  " close the chat, " hi" sends.
ChatEnterAction chatEnterAction(bool shown, const std::string& text) {
  if (!shown) return ChatEnterAction::open;
  bool blank = std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
  return blank ? ChatEnterAction::close : ChatEnterAction::send;
}

// Notifies even when already open, so a panel reopened with other data still refreshes.
void OverlayOpenState::open() {
  _open = true;
  notifyListeners();
}

// Each call is counted and notified, also when the panel was closed already.
void OverlayOpenState::close() {
  ++closeCalls;
  _open = false;
  notifyListeners();
}

// The earlier results go before the base call notifies, so the forge does not open showing the
// outcome of a previous visit.
void HighForgeOverlayState::open() {
  lastOutcome.reset();
  clearCraft();
  OverlayOpenState::open();
}

// The serial grows with each report, which lets a listener tell two identical outcomes apart. The
// outcome's own notifier fires here, not the panel's listeners.
void HighForgeOverlayState::reportOutcome(HolyForgeOutcome outcome) {
  lastOutcome = std::move(outcome);
  ++outcomeSerial;
  outcomeNotifier.notify();
}

// The event is copied into an immutable shared object, so whoever still holds the previous craft
// keeps it intact when the next one replaces it.
void HighForgeOverlayState::reportCraft(const ForgeCraftResultEvent& event, std::string message) {
  lastCraft = std::make_shared<const ForgeCraftResultEvent>(event);
  lastCraftMessage = std::move(message);
  ++craftSerial;
  craftNotifier.notify();
}

// A missing name and an empty one both fall back to the default. Dropping the chart reading is
// what makes this a captain's visit rather than a chart being read.
void ShipVoyageOverlayState::openCaptain(std::optional<std::string> name) {
  captainName = name && !name->empty() ? *name : std::string(kDefaultCaptainName);
  sailingToLandId.reset();
  rejectionReason.reset();
  chartReading.reset();
  OverlayOpenState::open();
}

void ShipVoyageOverlayState::openChart(HeartbornEntry entry, bool legible) {
  sailingToLandId.reset();
  rejectionReason.reset();
  chartReading = ShipChartReading{std::move(entry), legible};
  OverlayOpenState::open();
}

// The panel stays open with the destination set until reportSailed or reportRejected settles the
// voyage.
void ShipVoyageOverlayState::beginVoyage(const std::string& landId) {
  sailingToLandId = landId;
  rejectionReason.reset();
  notifyListeners();
}

// The reason is cleared here because close leaves it alone.
void ShipVoyageOverlayState::reportSailed() {
  rejectionReason.reset();
  close();
}

// Clearing the destination ends the wait, and the panel stays open to show the reason.
void ShipVoyageOverlayState::reportRejected(const std::string& reason) {
  sailingToLandId.reset();
  rejectionReason = reason;
  notifyListeners();
}

void ShipVoyageOverlayState::close() {
  sailingToLandId.reset();
  chartReading.reset();
  OverlayOpenState::close();
}

// The fields are set before the base open because that call notifies, and listeners read them at
// once.
void ShopOverlayStateManager::open(std::optional<std::string> land, std::string shopTitle,
                                   std::optional<std::vector<int64_t>> only) {
  title = std::move(shopTitle);
  landId = std::move(land);
  onlyItemIds = std::move(only);
  OverlayOpenState::open();
}

// Forgetting the batch id makes late answers to an earlier batch fail the match in
// reportBatchItem, so they cannot leak into the new visit.
void SalvageOverlayStateManager::open(const std::string& salvagerNpcId) {
  npcId = salvagerNpcId;
  completedSummary.reset();
  batchId.reset();
  OverlayOpenState::open();
}

// Must run before the first answer arrives. The expected number counts answers, not units, and no
// notification is sent here.
void SalvageOverlayStateManager::beginBatch(const std::string& id, int64_t expected) {
  batchId = id;
  expectedCount = expected;
  answeredCount = 0;
  _running = {};
  completedSummary.reset();
}

void SalvageOverlayStateManager::reportBatchItem(const std::optional<std::string>& id, int64_t consumed, int64_t gold,
                                                 const std::vector<int64_t>& grants,
                                                 std::optional<int64_t> itemClassId, bool success,
                                                 const std::optional<std::string>& failureReason) {
  // An answer without an id is taken to belong to the current batch. One for another batch, or one
  // arriving after completion, changes no totals and just notifies.
  const std::optional<std::string> held = id ? id : batchId;
  if (!held || held != batchId || completedSummary) {
    notifyListeners();
    return;
  }
  // An answer that reports nothing consumed still stands for one item, so 0 becomes 1 here.
  const int64_t units = std::max<int64_t>(1, consumed);
  ++answeredCount;
  if (success) {
    _running.succeededCount += units;
    // The class id is repeated once per unit: an answer for 3 units adds it three times.
    if (itemClassId) _running.itemClassIds.insert(_running.itemClassIds.end(), size_t(units), *itemClassId);
    _running.grantClassIds.insert(_running.grantClassIds.end(), grants.begin(), grants.end());
    _running.goldGained += gold;
  } else {
    _running.failedCount += units;
    if (failureReason) {
      // Equal reasons are merged by adding their units, and the list keeps the order in which
      // reasons first appeared.
      auto it = std::find_if(_running.failureReasons.begin(), _running.failureReasons.end(),
                             [&](const auto& r) { return r.first == *failureReason; });
      if (it == _running.failureReasons.end()) _running.failureReasons.emplace_back(*failureReason, units);
      else it->second += units;
    }
  }
  // Counts answers: with 2 expected, one success of 3 units and one failure of 1 unit complete the
  // batch as 3 succeeded and 1 failed. Earlier answers update the running totals without
  // notifying.
  if (answeredCount >= expectedCount) completeBatch(0);
}

// Ignored when another batch has taken over or this one is already complete. Otherwise the gap is
// reported as unanswered: 5 expected and 3 answered gives 2.
void SalvageOverlayStateManager::expireBatch(const std::string& id) {
  if (batchId != id || completedSummary || answeredCount >= expectedCount) return;
  completeBatch(expectedCount - answeredCount);
}

// Setting the summary also closes the batch, since reportBatchItem and expireBatch both check it
// before changing anything.
void SalvageOverlayStateManager::completeBatch(int64_t unanswered) {
  completedSummary = _running;
  completedSummary->unanswered = unanswered;
  notifyListeners();
}

void SalvageOverlayStateManager::clearCompletedBatch() {
  completedSummary.reset();
  batchId.reset();
}

void OpenRequestState::request() {
  _requested = true;
  notifyListeners();
}

// Reads and clears the flag in one step, so a request is taken once and a second call returns
// false.
bool OpenRequestState::takeOpenRequest() { return std::exchange(_requested, false); }

// The NPC is stored before request notifies, so the listener that opens the tree already finds the
// reset offer.
void SkillTreeState::openReset(const std::string& npcId, const std::string& npcName) {
  resetNpcId = npcId;
  resetNpcName = npcName;
  request();
}

void SkillTreeState::closeReset() {
  if (!resetNpcId) return;
  resetNpcId.reset();
  resetNpcName.clear();
  notifyListeners();
}

// Sends the request and leaves the reset offer in place. It is withdrawn by applyEvent when a
// reset is reported, or by closeReset. Without a submit callback nothing is sent.
void SkillTreeState::confirmReset() {
  if (!resetNpcId || !submit) return;
  auto intent = std::make_shared<ResetSkillTreeIntent>();
  intent->actorId = std::string(kLocalActorId);
  intent->npcId = *resetNpcId;
  submit(intent);
}

void SkillTreeState::reincarnate() {
  if (!submit) return;
  auto intent = std::make_shared<ReincarnateIntent>();
  intent->actorId = std::string(kLocalActorId);
  submit(intent);
}

// Selecting the same node again is not announced. An empty id clears the selection.
void SkillTreeState::select(std::optional<std::string> nodeId) {
  if (nodeId == selectedNodeId) return;
  selectedNodeId = std::move(nodeId);
  notifyListeners();
}

// The three parts are independent and one event may carry several. The learn serial rises even
// when the same node is learned again, so listeners can react to each time. On a reset, the banner
// for it is shown after any notice.
void SkillTreeState::applyEvent(const std::string& notice, bool reset, const std::string& learnedNodeId) {
  if (!notice.empty()) gameBannerState().show(notice, engine::milliseconds(4000));
  if (!learnedNodeId.empty()) {
    lastLearnedNodeId = learnedNodeId;
    ++learnSerial;
  }
  if (reset) {
    resetNpcId.reset();
    resetNpcName.clear();
    selectedNodeId.reset();
    gameBannerState().show("Your skills are unlearned. Every point is yours to spend again.",
                           engine::milliseconds(5000));
  }
  notifyListeners();
}

void SkillTreeState::resetForTest() {
  resetNpcId.reset();
  resetNpcName.clear();
  selectedNodeId.reset();
  lastLearnedNodeId.reset();
  learnSerial = 0;
  // Called for its side effect of clearing a request nobody has taken; the result is dropped.
  takeOpenRequest();
  submit = nullptr;
}

// Each accessor has its own static slot, so two of the same type, such as the stash and the
// inventory transfer, stay separate. The slot is permanent but the state belongs to the running
// world: fetch it anew instead of keeping the reference across worlds.
#define VORTHUNE_WORLD_STATE(Type, name)  \
  Type& name() {                         \
    static const WorldStateSlot<Type> s; \
    return s.get();                      \
  }
VORTHUNE_WORLD_STATE(ArenaOverlayStateManager, arenaOverlayStateManager)
VORTHUNE_WORLD_STATE(ChronicleOverlayState, chronicleOverlayStateManager)
VORTHUNE_WORLD_STATE(ExchangeOverlayState, exchangeOverlayState)
VORTHUNE_WORLD_STATE(HighForgeOverlayState, highForgeOverlayStateManager)
VORTHUNE_WORLD_STATE(OverlayOpenState, inventoryTransferStateManager)
VORTHUNE_WORLD_STATE(MarketplaceOverlayStateManager, marketplaceOverlayStateManager)
VORTHUNE_WORLD_STATE(OccultistOverlayStateManager, occultistOverlayStateManager)
VORTHUNE_WORLD_STATE(SalvageOverlayStateManager, salvageOverlayStateManager)
VORTHUNE_WORLD_STATE(ShipVoyageOverlayState, shipVoyageOverlayState)
VORTHUNE_WORLD_STATE(ShopOverlayStateManager, shopOverlayStateManager)
VORTHUNE_WORLD_STATE(OverlayOpenState, stashOverlayState)
VORTHUNE_WORLD_STATE(NightReignState, nightReignState)
VORTHUNE_WORLD_STATE(PlayerTradeState, playerTradeState)
VORTHUNE_WORLD_STATE(SkillTreeState, skillTreeState)
VORTHUNE_WORLD_STATE(DollTutorialState, dollTutorialState)
VORTHUNE_WORLD_STATE(WorldMapOverlayState, worldMapOverlayState)
VORTHUNE_WORLD_STATE(SpellUnlockState, spellUnlockState)
VORTHUNE_WORLD_STATE(AuthoritativeCombatDisplayState, authoritativeCombatDisplay)
VORTHUNE_WORLD_STATE(HudControlPorts, hudControlPorts)
#undef VORTHUNE_WORLD_STATE

void MarketplaceOverlayStateManager::applyEvent(const SimEvent& event) {
  // A snapshot replaces the last one. A rejection leaves it as it was and still notifies, so the
  // panel can respond, and other events are ignored.
  if (const auto* snap = eventAs<MarketplaceSnapshotEvent>(event)) {
    _last = std::make_shared<const MarketplaceSnapshotEvent>(*snap);
    notifyListeners();
  } else if (eventAs<MarketplaceRejectedEvent>(event)) {
    notifyListeners();
  }
}

// The map's opening and closing are logged for a driver of the real
// window, whose taps mean something else while it is open.
void WorldMapOverlayState::open(int64_t floor) {
  // Logged only on the change from closed to open; opening another floor while the map is up just
  // switches and notifies.
  if (!shownFloor) std::cerr << "[play] world map open " << floor << "\n";
  shownFloor = floor;
  notifyListeners();
}

void WorldMapOverlayState::showFloor(int64_t floor) {
  // A closed map stays closed: this changes the floor of an open map and does nothing if that
  // floor is already shown.
  if (!shownFloor || *shownFloor == floor) return;
  shownFloor = floor;
  notifyListeners();
}

void WorldMapOverlayState::close() {
  if (!shownFloor) return;
  std::cerr << "[play] world map closed\n";
  shownFloor.reset();
  notifyListeners();
}

void SpellUnlockState::add(int64_t spellId) {
  // A spell already waiting is not queued twice. With 4 and 9 pending, adding 4 changes nothing,
  // and dismiss then takes 4 from the front and leaves 9.
  if (std::find(pending.begin(), pending.end(), spellId) != pending.end()) return;
  pending.push_back(spellId);
  notifyListeners();
}

void SpellUnlockState::dismiss() {
  if (pending.empty()) return;
  pending.erase(pending.begin());
  notifyListeners();
}

void SpellUnlockState::clear() {
  if (pending.empty()) return;
  pending.clear();
  notifyListeners();
}

void AuthoritativeCombatDisplayState::applyCombatState(const CombatStateEvent& event) {
  sheet = NetCombatSheet::fromCombatState(event);
  notifyListeners();
}

bool AuthoritativeCombatDisplayState::isNetworkedAuthoritative() const { return simSession().isConnected(); }

void AuthoritativeCombatDisplayState::requestRefresh() {
  // Counts requests made both online and offline. Offline the local callback does the work if one
  // is set; online the session is asked, and the sheet changes when applyCombatState receives an
  // event.
  ++refreshRequests;
  if (!isNetworkedAuthoritative()) {
    if (localRefresh) localRefresh();
    return;
  }
  simSession().requestCombatState();
}

void AuthoritativeCombatDisplayState::clear() {
  if (!sheet) return;
  sheet.reset();
  notifyListeners();
}

bool CombatStateRequestThrottle::due(double elapsedSeconds) {
  accumulated += elapsedSeconds;
  // NaN fails every comparison, so without the second test one bad time step would block requests
  // for good; with it, that call is due and the sum starts afresh. The excess is dropped, not
  // carried over: with an interval of 1.0 and steps of 0.4, the third step reaches 1.2, is due,
  // and counting restarts at 0.
  if (accumulated >= interval || std::isnan(accumulated)) {
    accumulated = 0;
    return true;
  }
  return false;
}

}  // namespace vorthune
