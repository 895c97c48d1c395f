#pragma once
// The rules of the auto-hunt settings dialog and of the auto-hunt toggle,
// apart from their look: which spells each list offers, the rows shown for a
// working copy, the value texts, the edits of the spell lists, and what a tap
// on the toggle does.
#include "components/ui/exp_per_hour_switch.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/future.h"
#include "save/local_stores.h"
#include "sim/protocol/auto_hunt_settings.h"

namespace vorthune {

struct AutoHuntOfferedSpells {
  std::vector<int64_t> healing, damage, partyHealing, keepActive;
};
// From the visible spells, in their order. `isSelfHeal` is the bot's rule
// (none: no spell counts).
AutoHuntOfferedSpells autoHuntOfferedSpells(const std::vector<int64_t>& visibleSpellIds,
                                            const std::function<bool(int64_t)>& isSelfHeal);
bool autoHuntIsDamageSkill(int64_t spellId);

inline constexpr int64_t kAutoHuntPriorityCap = 5;
inline constexpr int64_t kAutoHuntKeepActiveCap = 10;
inline constexpr const char* kAutoHuntUnavailableSpell = "Unavailable spell";

// The main spell first, then the fallbacks; and back.
std::vector<int64_t> autoHuntPriority(std::optional<int64_t> main, const std::vector<int64_t>& fallbacks);
void autoHuntSetPriority(const std::vector<int64_t>& list, std::optional<int64_t>& main,
                         std::vector<int64_t>& fallbacks);
// Edits of a chosen list (a bad index changes nothing).
std::vector<int64_t> autoHuntMoveUp(std::vector<int64_t> list, int64_t index);
std::vector<int64_t> autoHuntRemoveAt(std::vector<int64_t> list, int64_t index);
// Whether the list offers its "Add" drop-down, and what it lists.
std::vector<int64_t> autoHuntAddable(const std::vector<int64_t>& chosen, const std::vector<int64_t>& offered,
                                     int64_t cap);

// "<v>%", or "Off" at 0 and below.
std::string autoHuntPercentText(int64_t v);

enum class AutoHuntRowKind { slider, toggle, priority, keepActive, divider, save };
struct AutoHuntRow {
  AutoHuntRowKind kind = AutoHuntRowKind::divider;
  std::string key;
  std::string label;
  std::string valueText;  // sliders: the value; switches: the explanatory line
  int64_t value = 0, min = 0, max = 0, step = 1;
  bool on = false;
  // Sliders: the thumb's place (the value held within the range) and the steps.
  int64_t thumb() const { return value < min ? min : (value > max ? max : value); }
  int64_t divisions() const;
};
// The body rows, top to bottom, for the working copy.
std::vector<AutoHuntRow> autoHuntRows(const AutoHuntSettings& draft, bool showExpPerHour);
// Writes a slider's new value (rounded to whole) or a switch's state into a copy.
AutoHuntSettings autoHuntWithSlider(AutoHuntSettings s, const std::string& key, double value);
AutoHuntSettings autoHuntWithSwitch(AutoHuntSettings s, const std::string& key, bool on);

// What the toggle needs of the auto-hunt controller; the game's controls
// answer for the hero's hunt.
class AutoHuntToggleWorld {
 public:
  virtual ~AutoHuntToggleWorld() = default;
  virtual bool running() const = 0;
  virtual void start() = 0;
  virtual void stop() = 0;
  // True only the first time for a character without stored settings.
  virtual engine::Future<bool> takeFirstSetupPrompt() = 0;
  // The settings dialog; none when it closed without saving.
  virtual engine::Future<std::optional<AutoHuntSettings>> openSettings() = 0;
};
// A tap: stops a running bot; else starts it, or on the first-setup prompt
// opens the settings and starts only when they were saved. A toggle gone
// (`mounted` false) while the prompt was asked opens nothing.
engine::Future<void> autoHuntToggleTap(std::shared_ptr<AutoHuntToggleWorld> world,
                                       std::shared_ptr<const bool> mounted = nullptr);
// A long press: the settings, the run neither started nor stopped.
engine::Future<void> autoHuntToggleLongPress(std::shared_ptr<AutoHuntToggleWorld> world);

// The character's auto-hunt record behind the toggle and the dialog: its
// saved settings and whether the first-setup prompt was offered, read from
// the per-character store (keyed by the save id in play, which
// `characterInPlay` holds: the hotbars' active character; none: "") and
// written back at each change, so a second start neither prompts again nor
// forgets what was saved. Without a store it lives for this game only.
class AutoHuntSetupRecord : public ExpPerHourSwitch {
 public:
  AutoHuntSetupRecord(AutoHuntLocalStore* store, const std::optional<std::string>* characterInPlay);
  // The saved settings of the character in play (none: the defaults).
  std::optional<AutoHuntSettings> settings();
  // True exactly once for a character without saved settings.
  bool takeFirstSetupPrompt();
  void saveSettings(const AutoHuntSettings& settings);
  // The experience-per-hour readout's switch, stored the moment it flips.
  bool showExpPerHour() override;
  void setShowExpPerHour(bool on);

 private:
  AutoHuntLocalSnapshot& current();
  void persist();

  AutoHuntLocalStore* _store;
  const std::optional<std::string>* _characterInPlay;
  std::optional<std::string> _loadedFor;
  AutoHuntLocalSnapshot _snapshot;
};

}  // namespace vorthune
