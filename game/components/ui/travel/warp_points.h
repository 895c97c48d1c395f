#pragma once
// The warp points: the found teleport stones of the land the player is in,
// with their floor and price, in a dropdown beside its trigger button by the
// minimap (and on T). A row asks the simulation for the warp and closes; the
// simulation checks the stone, the gold and the fight again and moves the
// hero, or answers nothing.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/element.h"
#include "platform/ui/layer_link.h"
#include "sim/teleport_stone_authority.h"

namespace vorthune {

// "Mainland +1"; "Floor 7" for a floor outside every land.
std::string warpFloorLabel(int64_t floorId);

// What the list reads of the local character.
struct WarpPointsPlayer {
  int64_t gold = 0;
  int64_t floorId = 0;
  std::set<std::string> discoveredStoneIds;
  double fightStatusSeconds = 0;
  bool monstersTargeting = false;
  bool combatStatus = false;
};

struct WarpPointsList {
  std::vector<WarpPointListEntry> entries;
  bool fightLocked = false, monstersTargeting = false, combatLocked = false;
  bool locked() const { return fightLocked || combatLocked; }
  // The red lines over the rows, in order.
  std::vector<std::string> notices() const;
};
// The land of the player's floor (an instance floor counts as its
// instance's land) picks the stones.
WarpPointsList warpPointsList(const WarpPointsPlayer& player, const std::vector<TeleportStone>& stones);

// "Mainland 0 - 20 gold" when affordable, else "Need 20 gold".
std::string warpRowSubtitle(const WarpPointListEntry& e);

// What the list asks of the running world: the local character, none
// without a hero; and the warp intent, false when no simulation takes it.
class WarpPointsWorld {
 public:
  virtual ~WarpPointsWorld() = default;
  virtual std::optional<WarpPointsPlayer> player() const = 0;
  virtual bool warp(const std::string& stoneId) = 0;
};
// None before the world loads and after it goes: the list reads no stones.
struct WarpPointsPorts {
  WarpPointsWorld* world = nullptr;
};
WarpPointsPorts& warpPointsPorts();
// The trigger button's place on screen, which the dropdown opens beside.
engine::ui::LayerLink& warpPointsLink();

// The square route button; its tap opens or closes the dropdown.
engine::ui::V warpPointsButton(bool open, std::function<void()> onTap);
// The scrim and the dropdown beside the button, for the HUD's layer.
engine::ui::V warpPointsLayer(std::function<void()> close);

}  // namespace vorthune
