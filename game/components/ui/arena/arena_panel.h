#pragma once
// The arena: the Arena Master's panel that asks for a match, the countdown
// while one runs, the victory card, and the dungeon countdown drawn like the
// arena's. The match rules run in the simulation; these show its answers.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/gfx/color.h"
#include "platform/ui/element.h"
#include "sim/respawn_destinations.h"
#include "utils/change_notifier.h"

namespace vorthune {

// The refusal's text, none when there is nothing to add to the cooldown line.
std::optional<std::string> arenaRejectLabel(const std::optional<std::string>& reason, double cooldownSeconds);

// What entry needs, told before the press: worded from the limits the
// simulation's start check refuses by, so the two cannot drift apart.
std::string arenaEntryNeeds();

// What "Enter the Arena" does beyond closing the panel: sends the start
// request; false when no world takes requests.
std::function<bool()>& arenaStartMatchSubmit();

// The panel in the docked panel slot; `closeArena` is the panel machine's.
engine::ui::V arenaPanel(std::function<void()> closeArena);

// ---------------------------------------------------------------- countdowns

class ArenaTimerState : public ChangeNotifier {
 public:
  std::optional<double> remainingSeconds;
  // A match start stores its duration (0..100) and notifies.
  void start(double durationSeconds);
  // A timer event only updates a running countdown; it never starts one.
  void timer(double remaining);
  void clear();
};
ArenaTimerState& arenaTimerState();

class DungeonTimerState : public ChangeNotifier {
 public:
  static constexpr double kMaxSeconds = 31536000;
  std::optional<double> remainingSeconds;
  // Above 0: stored (clamped) and told, also unchanged; else the countdown hides.
  void show(double seconds);
};
DungeonTimerState& dungeonTimerState();

struct MatchCountdownChip {
  std::string text;
  engine::gfx::Color colour;
};
// None while no countdown shows.
std::optional<MatchCountdownChip> arenaCountdownChip(const std::optional<double>& remaining);
std::optional<MatchCountdownChip> dungeonCountdownChip(const std::optional<double>& remaining);

engine::ui::V arenaTimerHud();
engine::ui::V dungeonTimerHud();

// ---------------------------------------------------------------- victory

struct ArenaVictoryReward {
  int64_t gainedExperience = 0, goldGained = 0, gemItemClassId = 0;
};
class ArenaVictoryState : public ChangeNotifier {
 public:
  std::optional<ArenaVictoryReward> reward;
  void show(ArenaVictoryReward r);
  void dismiss();
};
ArenaVictoryState& arenaVictoryState();
engine::ui::V arenaVictoryOverlay();

}  // namespace vorthune
