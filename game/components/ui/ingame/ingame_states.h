#pragma once
// The states the in-game screen follows: the chat, the feature overlays
// that open panels from the world (shop, stash, dialogue, arena and the
// others), the world map and altar cards, the spell unlock queue and the
// local character's presence. Each belongs to the running world
// (world_states.h), is made on its first use and goes with the world, so a
// second visit to the game starts from none of them. Their panels come
// with their own subsystems; until then these hold the flags and notify.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/ui/ingame/hud_minimap.h"
#include "components/ui/ingame/night_reign_client.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/element.h"
#include "platform/ui/focus.h"
#include "platform/ui/layer_link.h"
#include "net/client/net_combat_sheet.h"
#include "components/ui/ingame/chat_state.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/inventory_notifier.h"
#include "components/ui/shop/exchange_state.h"
#include "components/ui/social/player_trade.h"
#include "sim/quests/lore_catalog.h"
#include "sim/quests/night_reign_rules.h"
#include "utils/change_notifier.h"

namespace vorthune {

namespace inventory_ui {
class InventorySelection;
}
struct ForgeCraftResultEvent;

// ---------------------------------------------------------------- chat

enum class ChatEnterAction { open, send, close };
// Enter outside the input: open a hidden chat, send left-over text, close an empty one.
ChatEnterAction chatEnterAction(bool shown, const std::string& inputText);


// ---------------------------------------------------------------- feature overlays

// An overlay state whose open flag opens a panel of the game screen.
class OverlayOpenState : public ChangeNotifier {
 public:
  bool isOpen() const { return _open; }
  void open();
  void close();
  // Clears the flag without telling anyone (the panel closed it already).
  void clearOpenQuietly() { _open = false; }
  int closeCalls = 0;

 private:
  bool _open = false;
};

// The captain's chart: a voyage to pick (the captain's name as its title),
// the one sent and not yet answered, the last refusal; or a Heartborn chart
// read, which only shows.
struct ShipChartReading {
  HeartbornEntry entry;
  bool legible = true;
};
class ShipVoyageOverlayState : public OverlayOpenState {
 public:
  static constexpr const char* kDefaultCaptainName = "Captain Brann";
  std::string captainName = kDefaultCaptainName;
  std::optional<std::string> sailingToLandId, rejectionReason;
  std::optional<ShipChartReading> chartReading;
  void openCaptain(std::optional<std::string> name = std::nullopt);
  void openChart(HeartbornEntry entry, bool legible = true);
  void beginVoyage(const std::string& landId);
  void reportSailed();
  void reportRejected(const std::string& reason);
  // Keeps the refusal and the captain's name.
  void close();
};

// One holy forge result as the forge panels show it.
struct HolyForgeOutcome {
  bool success = false;
  std::string message;
  int64_t itemClassId = 0;  // the resulting item's class; 0 when none
  int64_t enhanceLevel = 0;  // the level reached; 0 when no enhancement
  int64_t artClassId = 0;    // a forged item's art; 0 when none
  std::optional<int64_t> materialTier;
};

// The holy forge's overlay: the bridge reports every holy forge outcome and
// every forge craft result of the local player here. Each notifier fires
// once after the frame however often it was told, so a listener reads the
// latest report and compares the serial to know whether any came since.
class HighForgeOverlayState : public OverlayOpenState {
 public:
  InventoryNotifier outcomeNotifier;
  InventoryNotifier craftNotifier;
  std::optional<HolyForgeOutcome> lastOutcome;
  int64_t outcomeSerial = 0;
  std::shared_ptr<const ForgeCraftResultEvent> lastCraft;
  std::optional<std::string> lastCraftMessage;
  int64_t craftSerial = 0;
  // The stand-in card's own notice of its last kindling.
  std::optional<std::string> craftMessage;

  // Opens the panel with no stored outcome or craft result; the serials
  // stay, so a panel already shown does not take the clearing for news.
  void open();
  void reportOutcome(HolyForgeOutcome outcome);
  void reportCraft(const ForgeCraftResultEvent& event, std::string message);
  // The codex or the unlocked skins changed: the craft listeners redraw.
  void notifyCodex() { craftNotifier.notify(); }
  void clearCraft() {
    lastCraft.reset();
    lastCraftMessage.reset();
  }
};

class SimEvent;

// A shop NPC's talk, carried to the game screen: who serves (the title),
// in which land and, for a quest master's supply, which items only. The
// world gives the ports the shop panel buys and sells through, and hands it
// every shop answer of the local character.
class ShopOverlayStateManager : public OverlayOpenState {
 public:
  std::string title = "Ulf";
  std::optional<std::string> landId;
  std::optional<std::vector<int64_t>> onlyItemIds;
  void open(std::optional<std::string> land, std::string shopTitle,
            std::optional<std::vector<int64_t>> only = std::nullopt);
  using OverlayOpenState::open;

  struct Ports {
    // The world's simulation submitter; unset while no simulation runs.
    std::function<void(const std::shared_ptr<const SimIntent>&)> submit;
    std::function<int64_t()> vyreCoins;
    // The character's own purchase and sales (Character::buyShopCart,
    // sellInventorySlot, sellAllInInventorySlot).
    std::function<bool(const std::vector<std::pair<int64_t, int64_t>>& cart)> buyLocally;
    std::function<bool(int64_t slot, bool wholeSlot)> sell;
    std::function<void()> refreshWallet;
    const void* owner = nullptr;
  };
  Ports ports;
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

  // The world's route for salvage intents; unset: the panel salvages locally.
  std::function<void(const std::shared_ptr<const SimIntent>&)> submit;
  // The local salvage of a bag row: success, units taken, gold, granted class ids.
  struct LocalAnswer {
    bool success = false;
    int64_t consumed = 0, gold = 0;
    std::vector<int64_t> grants;
  };
  std::function<LocalAnswer(int64_t index, bool salvageAll)> salvageLocally;
  const void* owner = nullptr;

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
  // The forge's intents go here; unset while no world takes them.
  std::function<void(const std::shared_ptr<const SimIntent>&)> submit;
  const void* owner = nullptr;
};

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

// A one-shot open request (the skill tree's, the doll tutorial's).
class OpenRequestState : public ChangeNotifier {
 public:
  void request();
  bool takeOpenRequest();
  int finishCalls = 0;

 private:
  bool _requested = false;
};

class ChronicleOverlayState : public OverlayOpenState {
 public:
  // Opens the chronicle on the arc chosen last ("mainland" at first).
  void openWithoutArc() { open(); }
  // Opens it on one arc ("mainland", "kemet", "niflheim", "vyre", "heartborn").
  void openOnArc(std::string arcId) {
    arc = std::move(arcId);
    open();
  }
  // Another arc shown; the same one tells no one.
  void select(const std::string& arcId) {
    if (arcId == arc) return;
    arc = arcId;
    notifyListeners();
  }
  std::string arc = "mainland";
};

// The Arena Master's panel: open flag, the last refusal and the cooldown.
class ArenaOverlayStateManager : public OverlayOpenState {
 public:
  std::optional<std::string> rejectReason;
  // Settable without a notification.
  double cooldownRemainingSeconds = 0;
  // Opens the panel with a fresh cooldown (a negative one is 0) and no reason.
  void openWithCooldown(double seconds);
  void openArena() { openWithCooldown(0); }
  // The simulation refused a start; the cooldown is kept unless one is given.
  void startRejected(const std::string& reason, std::optional<double> cooldownSeconds);
  void cooldownCleared();
};

enum class DollTutorialPhase;

// The training-doll step of a new character: the character panel opens
// once with its offense card spotlit; closing it ends the step.
class DollTutorialState : public OpenRequestState {
 public:
  // Pairs the proficiency bar (target) with the spotlight's arrow.
  engine::ui::LayerLink link;
  bool active() const { return _active; }
  // `character` names the character object; only its identity is used.
  void sync(const void* character, DollTutorialPhase phase);
  // Ends a running step: the done request goes out and the step stays
  // finished for this character object. Nothing while no step runs.
  void finish();
  const void* shownFor() const { return _shownFor; }
  const void* finishedFor() const { return _finishedFor; }
  // Sends the done request; its failures are dropped.
  std::function<void()> submitDone;
  void resetForTest();

 private:
  bool _active = false;
  const void* _shownFor = nullptr;
  const void* _finishedFor = nullptr;
};

ArenaOverlayStateManager& arenaOverlayStateManager();
ChronicleOverlayState& chronicleOverlayStateManager();
ExchangeOverlayState& exchangeOverlayState();
HighForgeOverlayState& highForgeOverlayStateManager();
OverlayOpenState& inventoryTransferStateManager();
MarketplaceOverlayStateManager& marketplaceOverlayStateManager();
OccultistOverlayStateManager& occultistOverlayStateManager();
SalvageOverlayStateManager& salvageOverlayStateManager();
ShipVoyageOverlayState& shipVoyageOverlayState();
ShopOverlayStateManager& shopOverlayStateManager();
OverlayOpenState& stashOverlayState();
NightReignState& nightReignState();
class SimIntent;

// The local character's skill tree on the client: the trainer's reset offer
// and the one-shot request to open the character window on Skills. Points
// change only through the simulation's answers.
class SkillTreeState : public OpenRequestState {
 public:
  std::optional<std::string> resetNpcId;
  std::string resetNpcName;  // empty when the NPC catalogue does not know the id
  // The node whose card the Skills tab shows; it outlives the window.
  std::optional<std::string> selectedNodeId;
  // The node the latest learning event named, and how many such events came.
  std::optional<std::string> lastLearnedNodeId;
  int64_t learnSerial = 0;
  // Notifies only when the selection changes.
  void select(std::optional<std::string> nodeId);
  // A trainer's offer: a second one replaces the first; asks the window open.
  void openReset(const std::string& npcId, const std::string& npcName);
  // Ends an open offer; nothing (and no notification) without one.
  void closeReset();
  // Sends the reset for the offer's trainer; the offer stays until the answer.
  void confirmReset();
  void reincarnate();
  // A skill tree event of the local actor, after its points are stored: a
  // learned node counts for the tab's flash; a completed reset ends the
  // offer and the selection and says so.
  void applyEvent(const std::string& notice, bool reset, const std::string& learnedNodeId = {});
  // Hands one intent to the world; unset before the world loads (nothing is sent).
  std::function<void(const std::shared_ptr<const SimIntent>&)> submit;
  void resetForTest();
};
SkillTreeState& skillTreeState();
DollTutorialState& dollTutorialState();

// ---------------------------------------------------------------- world cards

class WorldMapOverlayState : public ChangeNotifier {
 public:
  std::optional<int64_t> shownFloor;
  // Shows the floor, telling again when it is shown already.
  void open(int64_t floor);
  // Another floor while the map is open; nothing while it is closed.
  void showFloor(int64_t floor);
  void close();
};
WorldMapOverlayState& worldMapOverlayState();

// The spell unlock notices waiting to show.
class SpellUnlockState : public ChangeNotifier {
 public:
  std::vector<int64_t> pending;
  void add(int64_t spellId);
  // The oldest notice goes; silent when there is none.
  void dismiss();
  void clear();
};
SpellUnlockState& spellUnlockState();

// The local character's combat numbers as the authority last reported them,
// for the character panel. A refresh asks the world server while the
// session is connected, else the local simulation.
class AuthoritativeCombatDisplayState : public ChangeNotifier {
 public:
  std::optional<NetCombatSheet> sheet;
  // Recomputes the numbers locally; the simulation bridge registers it.
  std::function<void()> localRefresh;
  int refreshRequests = 0;
  void applyCombatState(const CombatStateEvent& event);
  void requestRefresh();
  bool isNetworkedAuthoritative() const;
  void clear();
};

// Combat-state requests ride on pose updates at most once a second.
struct CombatStateRequestThrottle {
  double interval = 1.0;
  double accumulated = 1.0;  // the first check is due at once
  bool due(double elapsedSeconds);
};
AuthoritativeCombatDisplayState& authoritativeCombatDisplay();

// ---------------------------------------------------------------- the controls

// What the controls of the action bar, spellbook and touch layout give the
// game screen. Each slot stays empty until those controls plug in; the HUD
// then leaves the place free.
struct HudControlPorts {
  // The action bar over the world, given its left and right insets.
  std::function<engine::ui::V(double left, double right)> actionBar;
  // The spells grid of the right pane: columns, slot size, gap.
  std::function<engine::ui::V(int columns, double slot, double gap)> spellsGrid;
  std::function<engine::ui::V()> touchControls;
  // The bag of the left pane and the gear of the right pane.
  std::function<engine::ui::V()> dockedBag;
  std::function<engine::ui::V()> dockedGear;
  // The character's offense card under the gear of the right pane.
  std::function<engine::ui::V()> dockedOffense;
  // The automation toggles beside the action bar.
  std::function<engine::ui::V()> automationToggles;
  // Where the minimap looks (the floor on view and the hero's tile).
  std::function<std::optional<MinimapFocus>()> minimapFocus;
  // Plans the hero's walk to a tile of its floor; false when there is no way.
  std::function<bool(int64_t x, int64_t y)> walkToTile;
  // Digit, potion and walk keys do nothing while this is set; change it
  // through setHotkeysSuspended so the action bar's held keys follow.
  bool hotkeysSuspended = false;
  std::function<void(bool suspended)> onHotkeysSuspended;
  void setHotkeysSuspended(bool suspended) {
    hotkeysSuspended = suspended;
    if (onHotkeysSuspended) onHotkeysSuspended(suspended);
  }
  std::function<void()> clearLaunchMode;
  // A game panel is open over the world (not the chat input).
  bool panelOpen = false;
  // The bag's selection of the mounted HUD, shared by the docked bag, the
  // gear and the bag panel (Escape closes its details).
  inventory_ui::InventorySelection* bagSelection = nullptr;
  // The HUD's context while it is mounted: where the controls open dialogs.
  engine::ui::BuildContext* dialogContext = nullptr;
  std::shared_ptr<const bool> dialogContextAlive;
  // The character's space action; false when no character takes it.
  std::function<bool()> handleSpaceAction;
};
HudControlPorts& hudControlPorts();

}  // namespace vorthune
