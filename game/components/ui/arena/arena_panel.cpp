/*
 * Builds the arena master's panel, the arena and dungeon countdown chips and the victory overlay,
 * together with the state objects behind them. Each view is a listenableBuilder over one state
 * object: a method changes the fields, calls notifyListeners, and the view rebuilds from what it
 * then reads. The countdowns and the reward are optionals, and an empty one draws an empty box.
 * Entering the arena goes out through the function stored in arenaStartMatchSubmit, and a refusal
 * comes back through startRejected.
 */
#include "components/ui/arena/arena_panel.h"

#include <algorithm>
#include <cmath>

#include "audio/game_sfx.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/overlay_frame.h"
#include "components/ui/item_icons.h"
#include "components/ui/leave_game_scope.h"
#include "components/catalogs/item_import.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/notifier.h"
#include "platform/ui/text.h"
#include "sim/account_play_cooldown.h"
#include "sim/quests/arena_authority.h"
#include "components/ui/arena/arena_state.h"

namespace vorthune {

using namespace engine::ui;

// Opens with a fresh slate: an earlier refusal is dropped, and a NaN, infinite or negative time
// counts as no cooldown. The fields are set before open() so that whatever it triggers reads the
// new values.
void ArenaOverlayStateManager::openWithCooldown(double seconds) {
  rejectReason.reset();
  cooldownRemainingSeconds = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
  open();
}

void ArenaOverlayStateManager::startRejected(const std::string& reason, std::optional<double> cooldown) {
  rejectReason = reason;
  // A missing or zero cooldown leaves the running one as it is; a refusal for another reason must
  // not unlock the enter button.
  if (cooldown && *cooldown > 0) cooldownRemainingSeconds = *cooldown;
  notifyListeners();
}

void ArenaOverlayStateManager::cooldownCleared() {
  // Drops the refusal whatever its reason, not just a cooldown one.
  rejectReason.reset();
  cooldownRemainingSeconds = 0;
  notifyListeners();
}

// Turns a refusal code into the sentence shown above the enter button, or none when there is
// nothing to add. `s` is the cooldown left in seconds and changes the wording of the two cooldown
// codes.
std::optional<std::string> arenaRejectLabel(const std::optional<std::string>& reason, double s) {
  if (!reason || reason->empty()) return std::nullopt;
  const std::string& r = *reason;
  // With time left, the panel's own "Next fight in" line already says this, so no second line is
  // given.
  if (r == "cooldown") return s > 0 ? std::nullopt : std::optional<std::string>("The arena is not ready yet.");
  if (r == "party_cooldown")
    return s > 0 ? "A party member can fight again in " + AccountPlayCooldown::formatRemaining(s) + "."
                 : std::string("A party member is still on cooldown.");
  if (r == "already_active") return std::string("You are already fighting in the arena.");
  if (r == "party_full") return std::string("The arena admits at most five fighters.");
  if (r == "out_of_range" || r == "wrong_floor") return std::string("Talk to the Arena Master to enter.");
  // The simulation's other refusals, in words rather than their codes.
  if (r == "party_unavailable") return std::string("Every party member must be in the Arena Master's hall, alive.");
  if (r == "arena_blocked") return std::string("The arena floor is taken. Try again in a moment.");
  if (r == "no_actor") return std::string("You cannot enter the arena now.");
  // A code this client does not know is shown as it came, as plain text.
  return r;
}

// The numbers come from ArenaConstants, so this line follows a change of the rules, while the
// "five" in the party_full sentence and in the panel's introduction is fixed text. A range of 2,
// for example, reads "within 1 tile".
std::string arenaEntryNeeds() {
  // The start check takes a Chebyshev distance below the range, so the last tile that counts is one nearer.
  const int64_t within = ArenaConstants::kMasterRangeTiles - 1;
  return "To enter: you and every party member alive, within " + std::to_string(within) +
         (within == 1 ? " tile" : " tiles") + " of the Arena Master; at most " +
         std::to_string(ArenaConstants::kMaxPlayers) + " fighters.";
}

// Holds the function that asks for a match. It is returned by reference so that other code can
// assign it; while it is empty, the enter button's press does nothing.
std::function<bool()>& arenaStartMatchSubmit() {
  static const WorldStateSlot<std::function<bool()>> slot;
  return slot.get();
}

V arenaPanel(std::function<void()> closeArena) {
  return listenableBuilder(&arenaOverlayStateManager(), [closeArena](BuildContext&) -> V {
    auto& m = arenaOverlayStateManager();
    // One reading serves the whole build, so the cooldown line, the refusal text and the enter
    // button agree with each other.
    const double s = m.cooldownRemainingSeconds;
    ButtonOptions close;
    close.kind = ButtonKind::icon;
    close.icon = "close";
    close.tooltip = L10n::render("Close");
    close.onPressed = GameSfx::withClick(closeArena);
    // The empty 40-wide box balances the close button at the other end, keeping the title near the
    // middle.
    std::vector<V> rows{row({sizedBox(40, 0), expanded(overlayText("Arena Master", 20, 800, kOverlayGold)),
                             keyed("arena-close", button(close))},
                            {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::max}),
                        sizedBox(0, 8),
                        overlayText("Bring up to five party members against champions mirroring each member’s level, "
                                    "proficiency, and gear. Win experience, gold, and a Soul or Blessed Gem.",
                                    14, 500),
                        sizedBox(0, 10),
                        keyed("arena-needs-line", overlayText(arenaEntryNeeds(), 14, 600, Color(0xFFEDE3D0), false))};
    if (s > 0) {
      rows.push_back(sizedBox(0, 10));
      rows.push_back(keyed("arena-cooldown-line",
                           overlayText("Next fight in " + AccountPlayCooldown::formatRemaining(s) + ".", 14, 600,
                                       Color(0xFFEDE3D0), false)));
    }
    if (auto label = arenaRejectLabel(m.rejectReason, s)) {
      rows.push_back(sizedBox(0, 10));
      // A reason code is plain text, never markup.
      rows.push_back(keyed("arena-reject-line", overlayText(*label, 14, 600, kOverlayWarning, false)));
    }
    rows.push_back(sizedBox(0, 16));
    ButtonOptions enter;
    enter.label = L10n::render("Enter the Arena");
    enter.color = kOverlayGold;
    // During a cooldown the button gets no press handler at all.
    if (s <= 0)
      enter.onPressed = GameSfx::withClick([closeArena] {
        auto& submit = arenaStartMatchSubmit();
        if (!submit) return;
        // The old refusal goes before the submit, so that one raised during the call itself is not
        // wiped. The panel then closes whatever submit returns.
        arenaOverlayStateManager().rejectReason.reset();
        submit();
        if (closeArena) closeArena();
      });
    rows.push_back(keyed("arena-enter", button(enter)));
    return keyed("arena-panel", center(padding(EdgeInsets::all(24), maxWidth(420, overlayCard(rows, "arena-card")))));
  });
}

// ---------------------------------------------------------------- countdowns

void ArenaTimerState::start(double d) {
  // A NaN or infinite time becomes 0 and 250 becomes 100. Zero is still a value, so the chip stays
  // up until clear().
  remainingSeconds = std::clamp(std::isfinite(d) ? d : 0.0, 0.0, 100.0);
  notifyListeners();
}

// Updates a countdown only while one is shown, so a late update cannot bring it back after
// clear(); only start() does that.
void ArenaTimerState::timer(double r) {
  if (!remainingSeconds) return;
  remainingSeconds = std::clamp(std::isfinite(r) ? r : 0.0, 0.0, 100.0);
  notifyListeners();
}

void ArenaTimerState::clear() {
  if (!remainingSeconds) return;
  remainingSeconds.reset();
  notifyListeners();
}

ArenaTimerState& arenaTimerState() {
  static const WorldStateSlot<ArenaTimerState> slot;
  return slot.get();
}

// Starts, updates and hides in one call: a positive finite time is shown, capped at kMaxSeconds,
// and anything else hides the chip. Hiding when nothing is shown notifies no one.
void DungeonTimerState::show(double seconds) {
  if (std::isfinite(seconds) && seconds > 0) {
    remainingSeconds = std::min(seconds, kMaxSeconds);
    notifyListeners();
    return;
  }
  if (!remainingSeconds) return;
  remainingSeconds.reset();
  notifyListeners();
}

DungeonTimerState& dungeonTimerState() {
  static const WorldStateSlot<DungeonTimerState> slot;
  return slot.get();
}

namespace {

constexpr Color kArenaCountdownGold{0xFFD4A84B};
constexpr Color kArenaCountdownRed{0xFFC45C5C};

// Red begins at 10 itself. The callers pass whole seconds already rounded up, so 10.2 seconds left
// counts as 11 and is still gold.
Color arenaCountdownColour(int64_t n) { return n > 10 ? kArenaCountdownGold : kArenaCountdownRed; }

V arenaCountdownView(const std::optional<MatchCountdownChip>& chip, const std::string& key) {
  if (!chip) return emptyBox();
  // The chip is specified at 32 points and drawn at a third of that size.
  constexpr double k = 1.0 / 3.0;
  BoxDecoration d;
  d.color = Color(0xFF1F1814).withOpacity(0.94);
  d.border = {Color(0xFFA8885C), 1};
  d.borderRadius = 8 * k;
  ContainerOptions o;
  o.decoration = d;
  o.padding = EdgeInsets::symmetric(16 * k, 8 * k);
  TextStyle s;
  s.fontSize = 32 * k;
  s.fontWeight = 700;
  s.color = chip->colour;
  TextOptions t;
  t.style = s;
  t.maxLines = 1;
  t.softWrap = false;
  return center(keyed(key, container(o, text(L10n::render(chip->text), t))));
}

}  // namespace

std::optional<MatchCountdownChip> arenaCountdownChip(const std::optional<double>& remaining) {
  if (!remaining) return std::nullopt;
  // Rounding up keeps "1s" on screen through the last fraction, so 0 appears only when the time is
  // really out. The clamp comes before the cast to keep the double within the integer's range.
  const int64_t n = int64_t(std::clamp(std::ceil(*remaining), 0.0, 100.0));
  return MatchCountdownChip{"Arena: " + std::to_string(n) + "s", arenaCountdownColour(n)};
}

std::optional<MatchCountdownChip> dungeonCountdownChip(const std::optional<double>& remaining) {
  // Unlike the arena chip, this one disappears at zero. The negated comparison also turns away
  // NaN, for which every ordering test is false.
  if (!remaining || !(*remaining > 0)) return std::nullopt;
  const int64_t n = int64_t(std::clamp(std::ceil(*remaining), 1.0, 999999.0));
  // With its unit, as the arena's: a bare "888" reads as anything.
  return MatchCountdownChip{"Dungeon closes in " + std::to_string(n) + "s", arenaCountdownColour(n)};
}

V arenaTimerHud() {
  return listenableBuilder(&arenaTimerState(), [](BuildContext&) -> V {
    return arenaCountdownView(arenaCountdownChip(arenaTimerState().remainingSeconds), "arena-timer-hud");
  });
}

V dungeonTimerHud() {
  return listenableBuilder(&dungeonTimerState(), [](BuildContext&) -> V {
    return arenaCountdownView(dungeonCountdownChip(dungeonTimerState().remainingSeconds), "dungeon-timer-hud");
  });
}

// ---------------------------------------------------------------- victory

void ArenaVictoryState::show(ArenaVictoryReward r) {
  reward = r;
  notifyListeners();
}

void ArenaVictoryState::dismiss() {
  if (!reward) return;
  reward.reset();
  notifyListeners();
}

ArenaVictoryState& arenaVictoryState() {
  static const WorldStateSlot<ArenaVictoryState> slot;
  return slot.get();
}

V arenaVictoryOverlay() {
  return listenableBuilder(&arenaVictoryState(), [](BuildContext& c) -> V {
    const auto& r = arenaVictoryState().reward;
    if (!r) return emptyBox();
    std::vector<V> rows{overlayText("Victory!", 30, 800, kOverlayGold), sizedBox(0, 6),
                        overlayText("You defeated the arena champion.", 15, 500), sizedBox(0, 12),
                        keyed("arena-victory-xp", overlayText("+" + std::to_string(r->gainedExperience) + " XP", 18, 700,
                                                              Color(0xFFEDE3D0), false)),
                        keyed("arena-victory-gold", overlayText("+" + std::to_string(r->goldGained) + " gold", 18, 700,
                                                                kOverlayGold, false))};
    // A class id of zero or below means no gem was won, and its row is left out.
    if (r->gemItemClassId > 0) {
      rows.push_back(sizedBox(0, 10));
      rows.push_back(row({sizedBox(32, 32, ItemSprites::icon(r->gemItemClassId)), sizedBox(10, 0),
                          overlayText(ItemDisplay::nameForId(r->gemItemClassId), 15, 600, Color(0xFFEDE3D0), false)},
                         {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min}));
    }
    rows.push_back(sizedBox(0, 18));
    // The save function is looked up during the build, where the context is at hand, and carried
    // into the press handler. It may be empty, hence the test. The reward is dismissed first, then
    // the save runs.
    rows.push_back(overlayButton("Return to the city", [save = LeaveGameScope::persistOf(c)] {
      arenaVictoryState().dismiss();
      if (save) save();
    }, "arena-victory-continue"));
    return keyed("arena-victory-overlay", overlayScrim(overlayPopupScroll(overlayCard(rows, "arena-victory-card"), 440)));
  });
}

}  // namespace vorthune
