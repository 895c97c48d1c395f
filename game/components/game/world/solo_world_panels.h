#pragma once
// The panels the solo world tells what happened, without including them: the
// HUD's info popup, the floor travel's veil, the altars' and the teleport
// stones' cards, the captain's chart, the chat, the arena, the market and the
// shop. Every way the game runs shows the same panels, so these are plain
// calls; the composition defines them over the panels
// (components/ui/game_composition_panels.cpp), so the world's rooms include
// none of the panels' headers.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/executor.h"

namespace vorthune {

struct OfferAltairResultEvent;
struct SummonAltairResultEvent;
class BossChestSource;
class BridgeUi;
class SoloWorld;
class SpeechBubbles;
class Inventory;
class SimEvent;

namespace solo_panels {

void showInfoPopup(const std::string& text, engine::Duration shown);
void travelBegan(const std::string& floorName);
void travelEnded();
void offerAltarAnswered(const OfferAltairResultEvent& e);
void summonAltarAnswered(const SummonAltairResultEvent& e);
void teleportStoneUnlocked(const std::string& stoneId);
void voyageSailed();
void voyageRejected(const std::string& reason);
// A chart item read: the chart of the heartborn land it names.
void openChart(int64_t chartItemId, bool legible);
// The simulation's answers to this world: the panels' (their states, cards
// and timers) over the world's own (`SoloWorld::SoloUi`).
std::unique_ptr<BridgeUi> bridgeUi(SoloWorld& world);
// The boss chests the world's chest mark draws and opens (the newest world's
// state).
BossChestSource& bossChests();
// The chat panel's log of the world's system lines, and the speech bubbles
// over the figures (the newest world's).
void chatSystemLine(const std::string& line);
SpeechBubbles& speechBubbles();
// Whether the arena's countdown runs, and its end when the world leaves the
// arena's PvP.
bool arenaCountdownRunning();
void arenaCountdownEnded();
// The arena panel's Start asks this world for a match (true: it went out).
void bindArenaStart(std::function<bool()> start);
// The hero's combat sheet of a world no longer speaks for it.
void combatDisplayCleared();
// The party, its invites and the teleport requests of a lost world go.
void partySocialReset();
// The world map's quest markers, read once from the floors' zone files (a
// broken one is told on `diagnostic`).
void loadQuestMarkers(const std::function<std::optional<std::string>(const std::string& path)>& zoneText,
                      const std::function<void(const std::string& line)>& diagnostic);
// The light radius the night reign holds the hero to on a floor (none: free).
std::optional<double> nightReignLightCap(int64_t floorId);
// A chest the simulation holds, shown as a bag: `take` asks for the item at a
// position; false when nothing opened.
bool openGivingChest(std::shared_ptr<Inventory> bag, std::function<bool(int64_t position)> take);
// The marketplace's and the shop's answers of the world.
void marketAnswered(const SimEvent& ev);
void shopSaleAnswered(int64_t gold);
// The game screen's centre banner, for `shown` (none: the banner's own time).
void showBanner(const std::string& text, std::optional<engine::Duration> shown);
// The dungeon's reward card for the world's grant (a DungeonRewardGrantedEvent).
void dungeonRewardGranted(const SimEvent& granted);

}  // namespace solo_panels

}  // namespace vorthune
