#pragma once
// The panels the solo world tells what happened, without including them: the
// HUD's info popup, the floor travel's veil, the altars' and the teleport
// stones' cards and the captain's chart. The composition defines them over
// the panels (components/ui/game_composition_panels.cpp), so every world,
// composed or built by a test, reaches the same panels.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/executor.h"

namespace vorthune {

struct OfferAltairResultEvent;
struct SummonAltairResultEvent;
struct BridgeOverride;
class BossChestSource;
class BridgeUi;
class SoloWorld;
class SpeechBubbles;
class Inventory;
class SimEvent;

// What the captain's chart asks of the world while it has a hero; the
// simulation re-checks the fare, the harbour and the fog.
struct SoloVoyageWorld {
  std::function<int64_t()> gold;
  std::function<bool(std::string_view flag)> hasFlag;
  // Sends the voyage; false when nothing went out.
  std::function<bool(const std::string& landId)> sail;
};

struct SoloWorldPanelPorts {
  std::function<void(const std::string& text, engine::Duration shown)> showInfoPopup;
  std::function<void(const std::string& floorName)> travelBegan;
  std::function<void()> travelEnded;
  std::function<void(const OfferAltairResultEvent&)> offerAltarAnswered;
  std::function<void(const SummonAltairResultEvent&)> summonAltarAnswered;
  std::function<void(const std::string& stoneId)> teleportStoneUnlocked;
  std::function<void()> voyageSailed;
  std::function<void(const std::string& reason)> voyageRejected;
  // A chart item read: the chart of the heartborn land it names.
  std::function<void(int64_t chartItemId, bool legible)> openChart;
  std::function<void(std::optional<std::string> captainName)> openCaptain;
  std::function<void(SoloVoyageWorld world)> bindVoyage;
  std::function<void()> unbindVoyage;
  // The simulation's answers to this world, the panels' (their states,
  // cards and timers) over the world's own (`SoloWorld::SoloUi`); empty:
  // the world's own only.
  std::function<std::unique_ptr<BridgeUi>(SoloWorld& world)> bridgeUi;
  // Which methods of `BridgeUi` the answers above override, for the wiring
  // check.
  std::function<void(std::vector<BridgeOverride>& out)> bridgeUiOverrides;
  // The boss chests the world's chest mark draws and opens (the newest
  // world's state).
  std::function<BossChestSource&()> bossChests;
  // The chat panel's log of the world's system lines, and the speech
  // bubbles over the figures (the newest world's).
  std::function<void(const std::string& line)> chatSystemLine;
  std::function<SpeechBubbles&()> speechBubbles;
  // Whether the arena's countdown runs, and its end when the world leaves
  // the arena's PvP.
  std::function<bool()> arenaCountdownRunning;
  std::function<void()> arenaCountdownEnded;
  // The arena panel's Start asks this world for a match (true: it went out).
  std::function<void(std::function<bool()> start)> bindArenaStart;
  // The hero's combat sheet of a world no longer speaks for it.
  std::function<void()> combatDisplayCleared;
  // The party, its invites and the teleport requests of a lost world go.
  std::function<void()> partySocialReset;
  // The world map's quest markers, read once from the floors' zone files
  // (a broken one is told on `diagnostic`).
  std::function<void(std::function<std::optional<std::string>(const std::string& path)> zoneText,
                     std::function<void(const std::string& line)> diagnostic)>
      loadQuestMarkers;
  // The light radius the night reign holds the hero to on a floor (none: free).
  std::function<std::optional<double>(int64_t floorId)> nightReignLightCap;
  // A chest the simulation holds, shown as a bag: `take` asks for the item
  // at a position; false when nothing opened.
  std::function<bool(std::shared_ptr<Inventory> bag, std::function<bool(int64_t position)> take)> openGivingChest;
  // The marketplace's and the shop's answers of the world.
  std::function<void(const SimEvent& ev)> marketAnswered;
  std::function<void(int64_t gold)> shopSaleAnswered;
  // The game screen's centre banner, for `shown` (none: the banner's own time).
  std::function<void(const std::string& text, std::optional<engine::Duration> shown)> showBanner;
  // The dungeon's reward card for the world's grant (a DungeonRewardGrantedEvent).
  std::function<void(const SimEvent& granted)> dungeonRewardGranted;
};
SoloWorldPanelPorts& soloWorldPanelPorts();

// Calls a panel port when it is filled.
template <class Port, class... Args>
void tellPanel(const Port& port, Args&&... args) {
  if (port) port(std::forward<Args>(args)...);
}

}  // namespace vorthune
