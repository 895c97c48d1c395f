#pragma once
// Which virtual methods of the bridge's interface classes a composed class
// overrides. A method left to the interface's default does nothing in the
// game, as an empty port does, so the wiring check walks these lists too.
//
// A virtual method added to `BridgeUi` or `BridgeHud` goes into its list
// here: the check only sees the methods listed.
#include <array>
#include <type_traits>

#include "components/game/bridge_ports.h"
#include "components/game/sim/bridge_ui_ports.h"

namespace vorthune {

// clang-format off
#define VORTHUNE_BRIDGE_UI_METHODS(X) \
  X(applyToState) X(applyNightReignEvent) X(arenaTimerShown) X(setArenaTimerSeconds) X(leaveArenaPvp) \
  X(forceArenaPvp) X(arenaCooldownCleared) X(arenaStartRejected) X(showArenaVictory) X(setDungeonTimer) \
  X(clearQuestCooldowns) X(setQuestCooldownRemaining) X(queueRebirthReward) X(showClassUnlock) \
  X(showQuestReward) X(questRequiresUnlock) X(waygateName) X(storyActivityGiver) X(globalEventHidden) \
  X(setLandRaining) X(setRemoteAsleep) X(completeAutoHuntHandOver) X(bossChestOpenableItems) X(showInfoPopup) \
  X(openLorePage) X(openChart) X(teleportStoneUnlocked) X(reportVoyageSailed) X(notifyCodex) \
  X(notifyActionBar) X(addSensedLore) X(openQuestMasterCache) X(openRiteUnbinding) X(openSupplyShop) \
  X(openSkillReset) X(reportHighForgeOutcome) X(showUpgradeSuccess) X(playEnhanceGem) X(presentRebirth) X(presentHeroHealed) \
  X(applyLocalCast) X(applyLocalCastRejected) X(applyVirtualPlayerCastFx) X(virtualPlayerJoined) \
  X(virtualPlayerMoved) X(virtualPlayerLeft) X(virtualPlayerVitals) X(applyFinalTrapCast) \
  X(applyMonsterRangedCastFx) X(applyAllSpellCooldown) X(resetSpellCooldowns) X(playEnemyPushBurst) \
  X(noteOffscreenThreat) X(removeOffscreenThreat) X(holyForgeRiteText) X(reportForgeCodex) X(setDeathMarker)
// clang-format on

#define VORTHUNE_BRIDGE_HUD_METHODS(X) \
  X(banner)                            \
  X(chat)                              \
  X(notifyUI)                          \
  X(notifyVitals)                      \
  X(notifyStatus) X(playSounds) X(stashUpdated) X(stashError) X(shopPurchaseResult) X(shopSaleResult) X(uiSound)

// The listed methods' names, in list order.
#define VORTHUNE_BRIDGE_METHOD_NAME(name) #name,
inline constexpr std::array kBridgeUiMethodNames{VORTHUNE_BRIDGE_UI_METHODS(VORTHUNE_BRIDGE_METHOD_NAME)};
inline constexpr std::array kBridgeHudMethodNames{VORTHUNE_BRIDGE_HUD_METHODS(VORTHUNE_BRIDGE_METHOD_NAME)};
#undef VORTHUNE_BRIDGE_METHOD_NAME

// For each listed method, in list order, whether the class overrides it: a
// method the class inherits has the interface's member-pointer type, one it
// (or a class between) declares has its own. Known when the class is, so the
// world keeps it as data.
using BridgeUiOverrides = std::array<bool, kBridgeUiMethodNames.size()>;
using BridgeHudOverrides = std::array<bool, kBridgeHudMethodNames.size()>;
#define VORTHUNE_BRIDGE_OVERRIDDEN(name) !std::is_same_v<decltype(&Class::name), decltype(&Base::name)>,
template <class Class, class Base = BridgeUi>
requires std::is_base_of_v<BridgeUi, Class>
inline constexpr BridgeUiOverrides kBridgeUiOverridden{VORTHUNE_BRIDGE_UI_METHODS(VORTHUNE_BRIDGE_OVERRIDDEN)};
template <class Class, class Base = BridgeHud>
requires std::is_base_of_v<BridgeHud, Class>
inline constexpr BridgeHudOverrides kBridgeHudOverridden{VORTHUNE_BRIDGE_HUD_METHODS(VORTHUNE_BRIDGE_OVERRIDDEN)};
#undef VORTHUNE_BRIDGE_OVERRIDDEN

}  // namespace vorthune
