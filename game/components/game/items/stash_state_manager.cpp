/*
 * Turns panel actions into stash intents and simulation events back into view state. An action
 * marks a request in flight, stamps an intent with the tile and a request id, and submits it;
 * applyEvent later ends the wait with a new snapshot or an error. Apart from openAt, which sets
 * the tile, actions do nothing until the tile is known. The free functions read the snapshot's
 * JSON anew on each call and leave amounts, prices and stacking to StashAuthority.
 */
#include "components/game/items/stash_state_manager.h"

#include <boost/json.hpp>

#include "components/game/scheduler/world_states.h"
#include "sim/items/bag_rules.h"
#include "sim/shops/stash_authority.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/protocol/sim_event_payloads.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

StashStateManager& stashStateManager() {
  static const WorldStateSlot<StashStateManager> slot;
  return slot.get();
}

// ---- the snapshot's tabs --------------------------------------------------------------------

namespace {

int64_t stashIntOf(const boost::json::object& o, const char* key, int64_t fallback) {
  return StashAuthority::numberOf(o, key, fallback);
}

// A value that is not an object gives no tab. Sizes are held to 0 to 100, so a width of 250 reads
// as 100.
std::optional<StashTabSnapshot> stashTabFrom(const boost::json::value& v) {
  const boost::json::object* o = v.if_object();
  if (!o) return std::nullopt;
  StashTabSnapshot t;
  t.tabId = stashIntOf(*o, "tabId", 0);
  t.width = std::clamp<int64_t>(stashIntOf(*o, "width", 10), 0, 100);
  t.height = std::clamp<int64_t>(stashIntOf(*o, "height", 10), 0, 100);
  if (const boost::json::value* s = o->if_contains("slots"); s && s->is_array()) {
    for (const auto& row : s->as_array()) {
      std::optional<HeadlessInventoryEntry> e;
      if (!row.is_null()) {
        try {
          e = HeadlessInventoryEntry::fromWire(&row);
        } catch (const std::exception&) {
          e.reset();  // a broken row shows as an empty slot, the stash stays readable
        }
      }
      // Pushed for null and broken rows too, so that a position in the list stays the slot number
      // entryForStashSlot and the intents use.
      t.slots.push_back(std::move(e));
    }
  }
  return t;
}

}  // namespace

std::vector<StashTabSnapshot> stashTabsOf(const AccountStashSnapshot& stash) {
  std::vector<StashTabSnapshot> out;
  const boost::json::value* tabs = stash.object.object().if_contains("tabs");
  // A snapshot without a tab list gives an empty result, not an error.
  if (!tabs || !tabs->is_array()) return out;
  for (const auto& t : tabs->as_array())
    if (auto tab = stashTabFrom(t)) out.push_back(std::move(*tab));
  return out;
}

// Parses all the tabs to find one and returns a copy, so a caller reading many slots does better
// to keep the result.
std::optional<StashTabSnapshot> stashTabById(const AccountStashSnapshot& stash, int64_t tabId) {
  for (auto& t : stashTabsOf(stash))
    if (t.tabId == tabId) return t;
  return std::nullopt;
}

int64_t stashGoldOf(const AccountStashSnapshot& stash) { return stashIntOf(stash.object.object(), "gold", 0); }

int64_t maxWithdrawCount(const std::vector<HeadlessInventoryEntry>& bag, int64_t inventorySize,
                         const HeadlessInventoryEntry& entry, std::optional<int64_t> inventoryIndex) {
  if (entry.itemClassId <= 0) return 0;
  return StashAuthority::maxWithdrawCount(bag, inventorySize, entry, inventoryIndex);
}

std::optional<int64_t> nextStashExpansionCost(const AccountStashSnapshot& stash) {
  // Tabs that could not be read are not in this count.
  return StashAuthority::nextExpansionCost(static_cast<int64_t>(stashTabsOf(stash).size()));
}

// Whole thousands and millions drop the decimal: 1500 gives "1.5k", 2000000 gives "2m", and 999
// stays "999".
std::string stashExpansionButtonLabel(int64_t cost) {
  auto shortForm = [](double v, const char* unit) {
    char buf[48];
    if (v == static_cast<double>(static_cast<int64_t>(v))) std::snprintf(buf, sizeof buf, "%lld%s", (long long)v, unit);
    else std::snprintf(buf, sizeof buf, "%.1f%s", v, unit);
    return std::string(buf);
  };
  std::string amount;
  if (cost >= 1'000'000) amount = shortForm(double(cost) / 1e6, "m");
  else if (cost < 1000) amount = std::to_string(cost);
  else amount = shortForm(double(cost) / 1e3, "k");
  return "Expand for " + amount;
}

std::optional<StashSlotRef> findStackTarget(const HeadlessInventoryEntry& entry, const AccountStashSnapshot& stash,
                                            std::optional<int64_t> preferredTabId) {
  return StashAuthority::findStackTarget(items::headlessStackableItem, entry, stash, preferredTabId);
}

// ---- the manager ----------------------------------------------------------------------------

std::string StashStateManager::nextRequestId() {
  // The counter keeps ids apart when two requests fall on the same frame time.
  ++requestSeq;
  // The frame clock's epoch time: a scripted run names the same requests.
  return "stash-" + std::to_string(engine::FramePacing::epochMicros()) + "-" + std::to_string(requestSeq);
}

// Fills in the fields the stash intents share. An unknown place becomes 0, which is a
// valid-looking tile, so callers check placeKnown before they send.
template <class T>
T StashStateManager::placed() {
  T i;
  i.actorId = "";  // the opener stamps the local actor; a server uses the connection's
  i.floorId = _floorId.value_or(0);
  i.tileX = tileX.value_or(0);
  i.tileY = tileY.value_or(0);
  i.requestId = nextRequestId();
  return i;
}

// Without a runtime no answer can come, so the wait ends here with an error instead of leaving the
// panel loading.
void StashStateManager::send(std::shared_ptr<const StashIntent> intent) {
  if (!runtime) {
    isLoading = false;
    error = "Not connected to server";
    notifyListeners();
    return;
  }
  runtime->submitIntent(intent);
}

// Call this before send: it clears the error and raises isLoading, so running it afterwards would
// wipe out the error send may have set, or an answer that came during the submit.
void StashStateManager::beginRequest() {
  isLoading = true;
  error.reset();
  notifyListeners();
}

// The tile is stored before the intent is built because placed reads it from the members. It is
// kept after close, and so is the active tab.
void StashStateManager::openAt(int64_t floor, int64_t x, int64_t y) {
  _floorId = floor;
  tileX = x;
  tileY = y;
  isOpen = true;
  beginRequest();
  send(makeIntent(placed<OpenStashIntent>()));
}

// The slot is taken to be in the active tab, read at the moment of the call.
void StashStateManager::deposit(int64_t inventoryIndex, std::optional<std::string> itemInstanceId, int64_t stashSlot) {
  if (!placeKnown()) return;
  beginRequest();
  auto i = placed<StashDepositIntent>();
  i.inventoryIndex = inventoryIndex;
  i.itemInstanceId = std::move(itemInstanceId);
  i.tabId = _activeTabId;
  i.stashSlot = stashSlot;
  send(makeIntent(std::move(i)));
}

void StashStateManager::withdraw(std::optional<int64_t> count, std::optional<int64_t> inventoryIndex,
                                 int64_t stashSlot) {
  if (!placeKnown()) return;
  beginRequest();
  auto i = placed<StashWithdrawIntent>();
  i.tabId = _activeTabId;
  i.stashSlot = stashSlot;
  i.inventoryIndex = inventoryIndex;
  i.count = count;
  send(makeIntent(std::move(i)));
}

// Looks up the entry in the active tab, asks for an amount where there is a choice, then goes
// through withdraw. An empty or unknown slot ends it without a request or an error. The parameters
// are taken by value because the coroutine may outlive the caller's own copies.
engine::Future<void> StashStateManager::withdrawFromUi(int64_t stashSlot,
                                                       std::vector<HeadlessInventoryEntry> bagEntries,
                                                       std::optional<int64_t> inventoryIndex, int64_t inventorySize) {
  std::optional<HeadlessInventoryEntry> entry = entryForStashSlot(stashSlot);
  if (!entry) co_return;
  std::optional<int64_t> count;
  // Single items and things that do not stack skip the question and the room check, and go out
  // without a count.
  if (items::headlessStackableItem(entry->itemClassId) && entry->count > 1) {
    const int64_t maxCount = maxWithdrawCount(bagEntries, inventorySize, *entry, inventoryIndex);
    if (maxCount < 1) {
      error = "Inventory is full";
      notifyListeners();
      co_return;
    }
    if (withdrawAmountResolver) {
      count = co_await withdrawAmountResolver(*entry, maxCount, inventoryIndex);
      // An empty answer from the resolver cancels the withdrawal. With no resolver installed the
      // count stays empty and the request is still sent.
      if (!count) co_return;
    }
  }
  withdraw(count, inventoryIndex, stashSlot);
}

// Both slots belong to the active tab; the intent has one tab id, so it cannot name a move between
// tabs.
void StashStateManager::moveWithinStash(int64_t fromSlot, int64_t toSlot) {
  if (!placeKnown()) return;
  beginRequest();
  auto i = placed<StashMoveIntent>();
  i.tabId = _activeTabId;
  i.fromSlot = fromSlot;
  i.toSlot = toSlot;
  send(makeIntent(std::move(i)));
}

void StashStateManager::depositAll(ItemCategory category) {
  if (!placeKnown()) return;
  beginRequest();
  auto i = placed<StashDepositAllIntent>();
  i.tabId = _activeTabId;
  i.category = category;
  send(makeIntent(std::move(i)));
}

void StashStateManager::withdrawAll(ItemCategory category) {
  if (!placeKnown()) return;
  beginRequest();
  auto i = placed<StashWithdrawAllIntent>();
  i.tabId = _activeTabId;
  i.category = category;
  send(makeIntent(std::move(i)));
}

// Gold belongs to the stash as a whole, so the intent names no tab.
void StashStateManager::depositGold(int64_t amount) {
  auto i = placed<StashGoldDepositIntent>();
  i.amount = amount;
  if (!placeKnown()) return;
  beginRequest();
  send(makeIntent(std::move(i)));
}

void StashStateManager::withdrawGold(int64_t amount) {
  auto i = placed<StashGoldWithdrawIntent>();
  i.amount = amount;
  if (!placeKnown()) return;
  beginRequest();
  send(makeIntent(std::move(i)));
}

void StashStateManager::expandNextTab() {
  if (!placeKnown()) return;
  beginRequest();
  send(makeIntent(placed<StashExpandIntent>()));
}

// Changes the view alone and sends no intent. Dropping the snapshot makes activeTab and
// entryForStashSlot return none until the next update.
void StashStateManager::close() {
  isOpen = false;
  isLoading = false;
  error.reset();
  snapshot.reset();
  notifyListeners();
}

// An update replaces the whole snapshot. An error leaves the old one in place, so the last known
// contents stay visible beside the message; when the event has no message, the name of its code is
// shown.
void StashStateManager::applyEvent(const SimEvent& event) {
  if (const auto* u = eventAs<StashUpdatedEvent>(event)) {
    snapshot = u->stash;
    isLoading = false;
    error.reset();
    notifyListeners();
  } else if (const auto* e = eventAs<StashErrorEvent>(event)) {
    isLoading = false;
    error = e->message ? *e->message : std::string(stashResultCodeName(e->code));
    notifyListeners();
  }
}

std::optional<StashTabSnapshot> StashStateManager::activeTab() const {
  if (!snapshot) return std::nullopt;
  return stashTabById(*snapshot, _activeTabId);
}

// Choosing the current tab again notifies no one. The id is not checked against the snapshot; an
// unknown one makes activeTab return none.
void StashStateManager::setActiveTabId(int64_t id) {
  if (id == _activeTabId) return;
  _activeTabId = id;
  notifyListeners();
}

std::optional<HeadlessInventoryEntry> StashStateManager::entryForStashSlot(int64_t slot) const {
  std::optional<StashTabSnapshot> tab = activeTab();
  // Bounded by the rows actually read, not by width times height. None therefore means an empty
  // slot, a slot out of range or no tab at all.
  if (!tab || slot < 0 || slot >= static_cast<int64_t>(tab->slots.size())) return std::nullopt;
  return tab->slots[static_cast<size_t>(slot)];
}

}  // namespace vorthune
