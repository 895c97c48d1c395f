#pragma once
// What the HUD's status chips read of the local character at one build, and
// the character's copy of its unique passives' cooldowns. The world sets the
// reader once it has a local character; the chips (ui/ingame/status_chips.h)
// turn a reading into what they show.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/image.h"
#include "sim/progression/unique_proc_state.h"
#include "sim/quests/quest_rules.h"

namespace vorthune {

// "45s" below a minute, else "m:ss" of the seconds rounded up.
std::string statusChipsClock(double seconds);

// ---------------------------------------------------------------- passive cooldowns

struct PassiveCooldownStatus {
  UniquePassiveCooldown passive = UniquePassiveCooldown::rebirth;
  double remainingSeconds = 0;
  double totalSeconds = 0;
  // "45s" below a minute, else "m:ss" of the seconds rounded up.
  std::string clock() const;
};

// The client's copy of the running passive cooldowns, fed by the
// simulation's cooldown events and counted down with the frame time.
class PassiveCooldownTracker {
 public:
  // A passive text that names no passive is ignored; 0 or less ends it.
  void apply(const std::string& passive, double remainingSeconds, double totalSeconds);
  void tick(double dt);
  // The running ones in the passives' declaration order.
  std::vector<PassiveCooldownStatus> active() const;

 private:
  std::map<UniquePassiveCooldown, PassiveCooldownStatus> _running;
};

// ---------------------------------------------------------------- one reading

struct HudRingWear {
  std::optional<engine::gfx::Image> icon;
  // The catalogue's full wear time; 0 or less: the ring does not wear.
  double wearDurationSeconds = 0;
  std::optional<double> wearRemainingSeconds;
};

struct HudRiteChip {
  std::string rite;  // the rite's wire name ("tempering", "voidMark", ...)
  std::string chip, tooltip;
};

// What the chips read of the local character at one build.
struct HudStatusReadout {
  bool magicShieldActive = false, denyDeathActive = false;
  double denyDeathImmunitySeconds = 0;
  double combatStatusSeconds = 0;
  bool combatStatusTargeted = false;
  double fightStatusSeconds = 0;
  int64_t ammoCount = 0;  // 0: no ammunition in the ammunition slot
  std::optional<engine::gfx::Image> ammoIcon;
  std::vector<HudRingWear> rings;  // slot 4, then slot 5
  double stunProtectionSeconds = 0, stunSeconds = 0, slowSeconds = 0, snareSeconds = 0;
  double shadowStepBoostSeconds = 0, nightDashSeconds = 0;
  bool stalkActive = false;
  double stalkFocusBonus = 0, stalkFocusLingerSeconds = 0;
  int64_t momentumStacks = 0;
  double momentumPercent = 0, momentumSeconds = 0;
  bool finalTrapActive = false;
  int64_t finalTrapCharges = 0;
  double finalTrapSeconds = 0;
  std::vector<HudRiteChip> rites;
  std::vector<PassiveCooldownStatus> passiveCooldowns;
  // The accepted kill quests' counters (`activeQuestHudChips` of the log).
  std::vector<quest_rules::QuestHudChip> questChips;
};

// The reader the world sets once it has a local character. Unset, or a
// reader that throws (the world is not there yet), shows nothing.
std::function<HudStatusReadout()>& hudStatusReader();
std::optional<HudStatusReadout> readHudStatus();

}  // namespace vorthune
