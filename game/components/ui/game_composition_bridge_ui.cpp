// The panels' answers to the solo world's simulation bridge, defined by
// the composition over the panels: the world's answers (SoloWorld::SoloUi)
// extended with the HUD's and the panels' states, cards and timers. The
// world reaches them through `solo_panels::bridgeUi` and includes none of
// them.
#include <memory>
#include <vector>

#include "components/game/sim/bridge_overrides.h"
#include "components/game/world/solo_world_bridge_ui.h"
#include "components/game/world/solo_world_panels.h"
#include "components/ui/arena/arena_panel.h"
#include "components/ui/arena/arena_state.h"
#include "components/ui/boss_chest/boss_chest_state.h"
#include "components/ui/celebration_cards.h"
#include "components/ui/character/combat_display_state.h"
#include "components/ui/character/skill_tree_state.h"
#include "components/ui/chat/chat_state.h"
#include "components/ui/controls/controls_wiring.h"
#include "components/ui/death_marker_state.h"
#include "components/ui/dialogue/dialogue_overlay_state.h"
#include "components/ui/forge/high_forge_stand_in.h"
#include "components/ui/forge/high_forge_state.h"
#include "components/ui/forge/holy_forge_crucible_ui.h"
#include "components/ui/forge/occultist_panel.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/global_events/global_event_mutes.h"
#include "components/ui/guild/guild_state.h"
#include "components/ui/hud_widget_rules.h"
#include "components/ui/inspect/player_inspect.h"
#include "components/ui/minimap/quest_map_markers.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/party/party_states.h"
#include "components/ui/quest/quest_board_state.h"
#include "components/ui/quest/quest_complete.h"
#include "components/ui/shop/shop_states.h"
#include "components/ui/trade/player_trade.h"

namespace vorthune {

namespace {

class SoloPanelUi final : public SoloWorld::SoloUi {
 public:
  using SoloUi::SoloUi;
  // The forge panels read the holy forge's answers and the codex news here.
  void reportHighForgeOutcome(bool success, const std::string& text, int64_t itemClassId,
                              int64_t enhanceLevel) override {
    applyHolyForgeOutcome({success, text, itemClassId, enhanceLevel, 0, std::nullopt});
    // For the drivers that wait on a crucible tempering's answer in the log.
    logLine(std::string("[play] crucible temper ") + (success ? "ok" : "failed") + " item " +
            std::to_string(itemClassId) + " level " + std::to_string(enhanceLevel));
  }
  void notifyCodex() override { highForgeOverlayStateManager().notifyCodex(); }
  std::string holyForgeRiteText(const HolyForgeRiteEvent& e) override {
    return HolyForgeCrucibleUi::riteOutcomeMessage(e);
  }
  void reportForgeCodex(const std::vector<int64_t>& recipeIds) override { OccultistForgeNews::reportCodex(recipeIds); }
  // The minimap's skull where the hero last fell.
  void setDeathMarker(const std::optional<DeathMarker>& marker) override { deathMarkerState().set(marker); }
  void openSkillReset(const std::string& npcId, const std::string& npcName) override {
    skillTreeState().openReset(npcId, npcName);
  }
  std::optional<int64_t> bossChestOpenableItems(const std::string& chestKey) const override {
    return bossChestState().openableItems(chestKey);
  }
  void applyNightReignEvent(const SimEvent& ev, NightReignEventSink& sink) override {
    vorthune::applyNightReignEvent(ev, sink, nightReignState());
  }
  // The player's event mutes keep boss summon notices off the screen too.
  bool globalEventHidden(const std::string& key) const override { return globalEventMutes().isHidden(key); }
  // The bar redraws its cooldowns at once after a cast or a reset.
  void notifyActionBar() override { actionBarState().notify(); }
  // The HUD's and the cards' states, after the world's part.
  std::optional<std::string> applyToState(const SimEvent& ev) override {
    applyWorldState(ev);
    // Other players' lines and the refusals of the local player's (the bridge
    // passes only those).
    if (ev.kind() == ChatEvent::kKind) chatState().applySimChat(static_cast<const ChatEvent&>(ev));
    if (ev.kind() == ChatRejectedEvent::kKind) chatState().applyChatRejected(static_cast<const ChatRejectedEvent&>(ev));
    // The world's combat numbers of the hero: the offense card and the
    // Stats tab read them (online, nothing else gives them).
    if (const auto* sheet = eventAs<CombatStateEvent>(ev)) authoritativeCombatDisplay().applyCombatState(*sheet);
    bossChestState().apply(ev);
    // Where the world put a boss chest and what came of opening it, for the
    // drivers that read the log.
    if (const auto* c = eventAs<BossChestEvent>(ev))
      logLine("[play] boss chest " + c->chestKey + " on floor " + std::to_string(c->floorId) + " at " +
              std::to_string(c->tileX) + "," + std::to_string(c->tileY) + " items " + std::to_string(c->itemCount) +
              (c->eligible ? " open" : " sealed"));
    if (const auto* c = eventAs<BossChestOpenedEvent>(ev))
      logLine("[play] boss chest opened " + c->chestKey + (c->ok ? " ok" : " refused " + c->reason) + " taken " +
              std::to_string(c->takenCount));
    if (ev.kind() == BossChestOpenedEvent::kKind)
      return BossChestState::openedMessage(static_cast<const BossChestOpenedEvent&>(ev));
    // The simulation's cleaned hotbar wins over the local edit that asked
    // for it; applying it sends and stores nothing. The bridge passes only
    // the local actor's.
    applyHotbarUpdated(actionBarState(), ev, [](const std::string&) { return true; });
    if (ev.kind() == ItemSalvagedEvent::kKind) salvageAnswered(static_cast<const ItemSalvagedEvent&>(ev));
    // The forge's answers: the high forge card records them, the banner shows them.
    if (ev.kind() == ForgeCraftResultEvent::kKind) {
      const auto& e = static_cast<const ForgeCraftResultEvent&>(ev);
      // For the drivers that wait on the forge's answer in the log.
      logLine("[play] forge " + e.action + " " + (e.success ? std::string("ok") : "refused " + e.reason.value_or("")) +
              " recipe " + std::to_string(e.recipeItemId) + " item " + std::to_string(e.itemClassId) + " gold " +
              std::to_string(e.goldAfter.value_or(-1)));
      return applyHighForgeResult(e);
    }
    // The party, its invites and the teleport requests of other players.
    if (auto text = applyPartySocialEvent(ev)) return text;
    if (auto text = applyGuildEvent(ev)) return text;
    // The two-player trade: its window, its request prompt and its texts.
    if (auto text = applyPlayerTradeEvent(ev)) return text;
    if (ev.kind() == PlayerInspectedEvent::kKind)
      playerInspectState().apply(static_cast<const PlayerInspectedEvent&>(ev));
    // The refusals the bridge shows as a banner (it passes only the local
    // actor's).
    if (const auto* e = eventAs<QuestTurnInRejectedEvent>(ev)) return QuestTurnInRejection::message(e->reason);
    if (const auto* e = eventAs<FriendTeleportRejectedEvent>(ev))
      return FriendTeleportMessages::messageFor(e->reason, e->friendName);
    if (const auto* e = eventAs<PvpEnabledAckEvent>(ev)) applyPvpEnabledAck(*e);
    // A trainer's completed reset ends its offer and says so.
    if (const auto* e = eventAs<SkillTreeEvent>(ev)) skillTreeState().applyEvent(e->notice, e->reset, e->learnedNodeId);
    return std::nullopt;
  }
  // The world's answer to a PvP switch: the pending notice is told, and the
  // settings follow the world (an arena match forces both flags on).
  static void applyPvpEnabledAck(const PvpEnabledAckEvent& e) {
    pvpToggleNotice().confirmed(e.pvpEnabled);
    GameUiSettings& settings = gameUiSettings();
    if (!e.pvpEnabled) {
      settings.leaveArenaPvp();
      return;
    }
    const auto& arena = arenaTimerState().remainingSeconds;
    if (arena && *arena > 0) settings.forceArenaPvp();
    else settings.setPvpEnabled(true);
  }
  bool arenaTimerShown() const override { return arenaTimerState().remainingSeconds.has_value(); }
  void setArenaTimerSeconds(std::optional<double> s) override {
    if (s) arenaTimerState().remainingSeconds ? arenaTimerState().timer(*s) : arenaTimerState().start(*s);
    else arenaTimerState().clear();
  }
  void arenaCooldownCleared() override { arenaOverlayStateManager().cooldownCleared(); }
  void arenaStartRejected(const std::string& reason, std::optional<double> cooldown) override {
    ArenaOverlayStateManager& arena = arenaOverlayStateManager();
    arena.startRejected(reason, cooldown);
    // "Enter the Arena" closed the panel: the refusal is told where the
    // player is, not only the next time the panel opens.
    if (!arena.isOpen())
      if (auto label = arenaRejectLabel(arena.rejectReason, arena.cooldownRemainingSeconds)) showBanner(*label);
  }
  void showArenaVictory(int64_t xp, int64_t gold, int64_t gem) override { arenaVictoryState().show({xp, gold, gem}); }
  void setDungeonTimer(std::optional<double> s) override { dungeonTimerState().show(s.value_or(0)); }
  void queueRebirthReward(int64_t amount) override { rebirthRewardState().grant("rebirth", amount); }
  void showClassUnlock(const std::string& id) override {
    auto c = hunter_class::fromId(id);
    if (!c) return;
    const Character* hero = this->hero();
    classUnlockState().show(*c, hero ? hero->level : ClassUnlockState::kFirstClassLevel);
    tellWhenClassCardShows(id);
  }
  void showUpgradeSuccess(const SimEvent& ev) override {
    if (ev.kind() != ItemEnhancedEvent::kKind) return;
    const auto& e = static_cast<const ItemEnhancedEvent&>(ev);
    const items::CraftedItemData* crafted = nullptr;
    if (hero() && e.itemInstanceId) {
      auto match = [&](const ItemPtr& it) { return it && it->instanceId == e.itemInstanceId && it->craft(); };
      for (const auto& it : hero()->inventory.items)
        if (match(it)) crafted = &*it->craft();
      for (const auto& it : hero()->equipment.slots)
        if (match(it)) crafted = &*it->craft();
    }
    upgradeSuccessState().showFromEvent(e, crafted);
  }
  // A lore sign's page opens in the dialogue window; one the hero may not
  // read yet says what it needs instead.
  bool openLorePage(const std::string& loreId) override {
    const LoreEntry* entry = LoreCatalog::entry(loreId);
    if (!entry) return false;
    DialogueOverlayStateManager& talk = dialogueOverlayStateManager();
    if (!entry->readableBy(talk.context())) {
      if (entry->needText.empty()) return false;
      showInfoPopup(entry->needText, GameWorldSimBridge::signPopupSeconds(entry->needText));
      return true;
    }
    talk.openLorePage(*entry);
    logLine("[play] lore page " + loreId);
    return true;
  }
  // Sensed lore is pinned on the map for this run only.
  void addSensedLore(const std::vector<std::string>& loreIds) override {
    for (const std::string& id : loreIds) vorthune::addSensedLore(id);
  }
  void openRiteUnbinding(const std::string& masterName) override {
    occultistOverlayStateManager().open(masterName, false, true);
    logLine("[play] occultist unbind " + masterName);
  }
  void openSupplyShop(const std::string& landId, const std::string& masterName,
                      const std::vector<int64_t>& onlyItemIds) override {
    shopOverlayStateManager().open(landId, masterName, onlyItemIds);
  }
  // ---- the quest board's activity cooldowns and the arena's PvP
  void setQuestCooldownRemaining(const std::string& giver, double seconds) override {
    questOverlayStateManager().setCooldownRemaining(giver, seconds);
  }
  void clearQuestCooldowns() override { questOverlayStateManager().clearCooldowns(); }
  std::optional<std::string> activityCooldownRefusal() override {
    QuestOverlayStateManager& board = questOverlayStateManager();
    const std::string giver = board.giverId();
    const codec::WireTime now = codec::WireTime::fromEpochMs(int64_t(engine::FramePacing::epochMillis()));
    const double seconds =
        hero() ? ZezavuActivityCooldown::remainingSecondsForGiver(giver, now, hero()->records.activityStartedAtByGiver)
               : 0.0;
    if (!(seconds > 0)) return "That activity is not ready yet.";
    board.setCooldownRemaining(giver, seconds);
    return "Next activity in " + AccountPlayCooldown::formatRemaining(seconds) + ".";
  }
  void forceArenaPvp() override { gameUiSettings().forceArenaPvp(); }
  void leaveArenaPvp() override { gameUiSettings().leaveArenaPvp(); }

 private:
  // The class card holds the screen from when it shows (a fight holds it
  // back until the fight ends) until its Continue is pressed: a driver of
  // the real window waits on this line to press it. One line a card, also
  // when a second class comes while the first still waits.
  void tellWhenClassCardShows(const std::string& id) {
    ClassUnlockState& state = classUnlockState();
    if (state.onScreen()) return logLine("[play] card class " + id);
    *_waitingClassCard = id;
    if (_classCardListener) return;
    std::weak_ptr<std::string> waiting = _waitingClassCard;
    _classCardListener = state.addListener([this, &state, waiting] {
      const std::shared_ptr<std::string> id = waiting.lock();
      if (!id || !state.onScreen() || !_classCardListener) return;
      state.removeListener(*_classCardListener);
      _classCardListener.reset();
      logLine("[play] card class " + *id);
    });
  }
  // Gone with this object: a listener left on the card's state then tells nothing.
  std::shared_ptr<std::string> _waitingClassCard = std::make_shared<std::string>();
  std::optional<engine::ui::ListenerId> _classCardListener;
};

}  // namespace

std::unique_ptr<BridgeUi> solo_panels::bridgeUi(SoloWorld& world) { return std::make_unique<SoloPanelUi>(world); }

const BridgeUiOverrides SoloWorld::kUiOverridden = kBridgeUiOverridden<SoloPanelUi>;

}  // namespace vorthune
