#pragma once
// The high forge panel: the satchel, the crucible and its kindling, and the
// forge's last answer.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/ui/forge/high_forge_state.h"
#include "components/ui/forge/high_forge_offering.h"
#include "platform/runtime/executor.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/element.h"
#include "sim/forge/forge_crafting.h"
#include "sim/protocol/intent.h"

namespace vorthune {

struct ForgeCraftResultEvent;

struct HighForgeBagRow {
  int64_t inventoryIndex = 0;
  int64_t itemClassId = 0;
  int64_t count = 1;
  std::optional<std::string> instanceId;
};

// A kindling of the crucible: the intent, none when the offering forges
// nothing, and what of each offered id the forging is planned to leave.
struct HighForgeKindling {
  SimIntentPtr intent;
  std::vector<std::pair<std::string, int64_t>> leftovers;
};

// One chip per craft class the codex knows a pattern of, in class order,
// the three body armours folded into one "Body Armor" chip (key "body"); a
// tap picks the first learned class under the chip.
struct ForgeClassChip {
  std::string key;
  std::string label;
  std::string picks;
};
std::vector<ForgeClassChip> forgeClassChips(const Codex& codex);
// The chip a class shows under: "body" for the body armours.
std::string_view forgeChipKeyOf(std::string_view classKey);

// What the forging's caption says at its progress t (0 at the kindling, 1
// when the timed forging ends).
const char* forgingStageCaption(double t);

// Records a forge answer for the card; the text the banner shows.
std::string applyHighForgeResult(const ForgeCraftResultEvent& e);
// Reports a holy forge answer (a rite, a tempering); a panel shown at the
// time empties its crucible and shows the answer as its outcome.
void applyHolyForgeOutcome(HolyForgeOutcome outcome);

using HighForgeSubmit = std::function<void(SimIntentPtr)>;
// Whether the world takes intents now; an empty one always does.
using HighForgeReach = std::function<bool()>;

class HighForgeOverlayState;

// What the panel holds between frames: the crucible's offering, the last
// refusal's toast, the card of the forge's last answer and whether the
// codex tab is shown. A kindling remembers the craft serial it was sent at
// and its predicted leftovers until an answer comes, even past the time-out:
// a late answer still shows and still takes what it consumed while the
// panel is open. All of it goes when the panel closes.
struct HighForgeDraft {
  // The timed forging's 1.75 s, then six seconds for the answer to travel.
  static constexpr engine::Duration kForging = engine::milliseconds(1750);
  static constexpr engine::Duration kAnswerTimeout = kForging + engine::milliseconds(6000);
  // A rite has no timed forging: six seconds for its answer.
  static constexpr engine::Duration kRiteTimeout = engine::milliseconds(6000);
  static constexpr const char* kTimedOut = "The forge did not answer. Nothing was taken. Try again in a moment.";

  enum class Tab { crucible, craft, codex };

  HighForgeOffering offering;
  Tab tab = Tab::craft;
  std::optional<std::string> toast;
  // The forge's last answer, as its card shows it.
  std::optional<HolyForgeOutcome> outcome;
  // The craft class the player picked on a chip; none lets the offering decide.
  std::optional<std::string> classKey;
  // The Craft tab's choices: the tier (gear group, 0 none), the amount, the
  // base item and look (0 lets the forge pick). A new class or tier drops
  // the base item and look.
  int64_t group = 0;
  // A wand's element; none lets the first element with a rune stand.
  std::optional<std::string> element;
  int64_t amount = 1;
  int64_t templateClassId = 0;
  int64_t lookClassId = 0;
  // The forged item's name as the player types it; one field for the
  // draft's life, so a redraw keeps its text and caret.
  std::unique_ptr<engine::ui::TextEditingController> name =
      std::make_unique<engine::ui::TextEditingController>();
  // The name last suggested for the choices: a name still showing it
  // follows new choices, one the player typed stays.
  std::string suggestion;
  // The codex pattern whose card is open; a tab change closes it.
  std::optional<int64_t> codexPick;
  // Waiting shown: offering edits and kindling are held.
  bool pending = false;
  std::optional<int64_t> sentAtSerial;
  std::vector<std::pair<std::string, int64_t>> leftovers;
  engine::Timer answerTimer;
  // The forging's caption follows the time since the kindling.
  engine::Duration kindledAt{0};
  // The forged look the forging scene shows; 0 shows a flame.
  int64_t forgingArt = 0;
  // Repeats the forging's sound while a forging waits for its answer.
  engine::Timer chimeTimer;
  static constexpr engine::Duration kChime = engine::milliseconds(2400);
  // A forging starts in the flame: its sound now and every chime after.
  void startForging(int64_t art);
  void stopForging();

  // Marks the kindling sent at `serial` and starts the answer's clock.
  void sent(int64_t serial, std::vector<std::pair<std::string, int64_t>> predicted, engine::Duration timeout);
  // Takes the state's craft answer when one came after the kindling; true
  // when it did. A forging (won or lost in the flame) leaves only the
  // predicted leftovers in the crucible; a refusal leaves it as it was and
  // shows its reason as the toast. Answers of other forge actions are not
  // this panel's and leave it waiting.
  bool takeAnswer(const HighForgeOverlayState& state);
  // The answer's clock ran out: waiting ends, nothing else changes.
  void timeOut();
  // The panel went: the offering, its waiting, the last answer's card and
  // toast and the craft choices go with it.
  void closed();
  void reset();
};
HighForgeDraft& highForgeDraft();

// The panel: the bag as a satchel (a tap offers, a stack one more each
// tap), the crucible's twelve places (a tap returns one), the kindle
// button and the card of the pending kindling or of the forge's answer;
// its codex tab shows which base patterns are learned.
// Kindling while `reach` says no sends nothing and shows why. It opens on
// `initialTab`: the game's always on the Craft tab.
engine::ui::V highForgePanelView(HighForgeSubmit submit, std::function<void()> close, HighForgeReach reach = {},
                                 HighForgeDraft::Tab initialTab = HighForgeDraft::Tab::craft);

// Registers the panel as the high forge's view; an empty port takes it back.
void installHighForgeStandIn(HighForgeSubmit submit, HighForgeReach reach = {});

}  // namespace vorthune
