#pragma once
// The panels the solo world tells what happened, without including them: the
// HUD's info popup, the floor travel's veil, the altars' and the teleport
// stones' cards and the captain's chart. The composition defines them over
// the panels (components/ui/game_composition_panels.cpp), so every world,
// composed or built by a test, reaches the same panels.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/runtime/executor.h"

namespace vorthune {

struct OfferAltairResultEvent;
struct SummonAltairResultEvent;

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
};
SoloWorldPanelPorts& soloWorldPanelPorts();

// Calls a panel port when it is filled.
template <class Port, class... Args>
void tellPanel(const Port& port, Args&&... args) {
  if (port) port(std::forward<Args>(args)...);
}

}  // namespace vorthune
