/*
 * Keeps the client's picture of the event and draws it as a panel, a HUD chip, a large countdown
 * and minimap dots. Simulation events enter through applyNightReignEvent, which updates the shared
 * state and sends chat, banners and sounds to the sink; the state then notifies and the views
 * rebuild from it. Remaining times are not stored as they run down: the state keeps the last
 * seconds received with their arrival time and works out the rest on each read, so the views need
 * timers of their own. Taps go out through the panel's world port and stay pending until an answer
 * or a time limit.
 */
#include "components/ui/night_reign/night_reign_client.h"

#include <cmath>
#include <memory>

#include "audio/game_sfx.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/sim/night_reign_sink.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/game_ui_text.h"
#include "components/ui/overlay_frame.h"
#include "components/ui/global_events/global_event_mutes.h"
#include "l10n/l10n.h"
#include "platform/runtime/executor.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/notifier.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"
#include "sim/account_play_cooldown.h"
#include "sim/protocol/event_quest.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;

// Seconds from the injected clock if one is set, otherwise from the current executor, whose count
// is divided by a million. Without either it is 0, so ages measured then stay at zero. The ages in
// this class are differences of two readings, which makes sense only while both come from the same
// clock.
double NightReignState::now() const {
  if (clock) return clock();
  const engine::Executor* ex = engine::Executor::currentOrNull();
  return ex ? double(ex->now().count()) / 1e6 : 0;
}

void NightReignState::openPopup() {
  if (_popup) return;
  _popup = true;
  // A refusal from an earlier visit would otherwise greet the player again, since closing leaves
  // it in place. Opening a panel that is already open returns above and keeps the refusal on
  // display.
  _reject.reset();
  notifyListeners();
}

void NightReignState::closePopup() {
  if (!_popup) return;
  _popup = false;
  notifyListeners();
}

// Stores a status and reports a change of phase worth announcing. The first status after a start
// or reset announces enlistmentOpen if it is enlisting, and nothing if it is locked or idle. The
// sequence enlisting, locked, idle yields enlistmentOpen, nothing, started; repeats of the same
// phase yield nothing.
std::optional<NightReignAnnouncement> NightReignState::applyStatus(const std::vector<int64_t>& perTier,
                                                                   const std::string& phaseName, double seconds) {
  const std::optional<NightReignPhase> previous = _announced;
  // A phase name other than these two counts as idle, which also ends the enlistment below.
  const NightReignPhase phase = phaseName == "enlisting" ? NightReignPhase::enlisting
                                : phaseName == "locked"  ? NightReignPhase::locked
                                                         : NightReignPhase::idle;
  _statusPhase = phase;
  // A NaN or infinity would spoil the later subtraction. With 0 instead, phase() reads idle at
  // once, whatever phase name came along.
  _statusSeconds = std::isfinite(seconds) ? seconds : 0;
  _statusAt = now();
  _hasStatus = true;
  // A short list is padded with zeros and surplus entries are dropped, so the array keeps its
  // fixed size and no count from an earlier status survives.
  for (size_t i = 0; i < _perTier.size(); ++i) _perTier[i] = i < perTier.size() ? perTier[i] : 0;
  const bool wasOpen = previous == NightReignPhase::enlisting || previous == NightReignPhase::locked;
  std::optional<NightReignAnnouncement> out;
  if (phase == NightReignPhase::idle) {
    if (wasOpen) out = NightReignAnnouncement::started;
    // Idle closes the round: enlistment, open request and refusal go together. A caller that needs
    // the enlisted tier must read it before this method runs.
    _enlistedTier = -1;
    _pendingSince.reset();
    _reject.reset();
  } else if (phase == NightReignPhase::enlisting && !wasOpen) {
    out = NightReignAnnouncement::enlistmentOpen;
  }
  _announced = phase;
  notifyListeners();
  return out;
}

// Takes the answer to a request. Both outcomes end the pending state; an empty reason means
// accepted and wipes an older refusal. The tier is stored as sent, on a refusal too, so it must
// carry the tier that holds after the answer, with a negative value for none.
void NightReignState::applyEnlistment(const std::string& reason, int64_t tierIndex) {
  _pendingSince.reset();
  _reject = reason.empty() ? std::nullopt : std::optional<std::string>(reason);
  _enlistedTier = tierIndex;
  notifyListeners();
}

// Replaces the whole run and stamps its arrival, from which run() judges its age and
// runSecondsLeft() counts down. The enlistment is used up once the run exists, so the countdown
// and the check mark on the chip go away.
void NightReignState::applyRun(const NightReignClientRun& run) {
  _lastRun = run;
  _runAt = now();
  _enlistedTier = -1;
  notifyListeners();
}

void NightReignState::applyResult() {
  _lastRun.reset();
  _enlistedTier = -1;
  clearMarkers();
  notifyListeners();
}

// Call this after a request went out. It blocks the row buttons until applyEnlistment answers, an
// idle status arrives or the time limit in pending() passes.
void NightReignState::markPending() {
  _pendingSince = now();
  _reject.reset();
  notifyListeners();
}

bool NightReignState::pending() const {
  // The limit takes effect by reading alone: nothing is reset or notified when it passes. The
  // panel's one-second rebuild is what frees the buttons if no answer comes.
  return _pendingSince && now() - *_pendingSince < kPendingGiveUpSeconds;
}

// Extrapolates from the last status: 90 seconds received and read 12.5 seconds later give 77.5.
// The result stops at 0, and is 0 as well without a status or in an idle one.
double NightReignState::secondsUntilStart() const {
  if (!_hasStatus || _statusPhase == NightReignPhase::idle) return 0;
  const double left = _statusSeconds - (now() - _statusAt);
  return left > 0 ? left : 0;
}

// The phase as of this moment, which can be ahead of the last status. A received enlisting turns
// into locked once the time left is down to kLockSeconds, and either turns into idle at zero. The
// stored phase and the enlisted tier are left as they are until the next status.
NightReignPhase NightReignState::phase() const {
  const double s = secondsUntilStart();
  if (_statusPhase == NightReignPhase::idle || s <= 0) return NightReignPhase::idle;
  if (s <= NightReignRules::kLockSeconds) return NightReignPhase::locked;
  return _statusPhase;
}

std::optional<NightReignClientRun> NightReignState::run() const {
  // A run not refreshed for more than 5 seconds counts as gone, so a lost result cannot leave the
  // run on screen. The record itself is kept, and the next applyRun brings the run back.
  if (!_lastRun || now() - _runAt > 5) return std::nullopt;
  return _lastRun;
}

std::optional<double> NightReignState::runSecondsLeft() const {
  const std::optional<NightReignClientRun> r = run();
  // A negative time stands for a run without a countdown, so no time is shown. Otherwise the age
  // is taken off: 30 seconds received 2 seconds ago give 28, and the result does not fall below 0.
  if (!r || r->secondsLeft < 0) return std::nullopt;
  return std::max(r->secondsLeft - (now() - _runAt), 0.0);
}

std::optional<int64_t> NightReignState::countdownMark() const {
  if (phase() != NightReignPhase::locked) return std::nullopt;
  // Rounded up, so 9.2 seconds left shows 10 and 0.4 shows 1. A status can say locked with more
  // than kLockSeconds to go; the check below then yields no number until the time is short enough.
  const int64_t mark = int64_t(std::ceil(secondsUntilStart()));
  if (mark < 1 || double(mark) > NightReignRules::kLockSeconds) return std::nullopt;
  return mark;
}

void NightReignState::applyMarkers(std::vector<int64_t> bossTiles, int64_t floorId, int64_t tier,
                                   std::vector<int64_t> tiles) {
  _bossTiles = std::move(bossTiles);
  _markerFloorId = floorId;
  _markerTier = tier;
  _markerTiles = std::move(tiles);
  // Markers have a notifier of their own, and notifyListeners is left out, so a new set redraws
  // the minimap dots without rebuilding the panel or the chip. The revision must move on each
  // change, because the painter compares that number and not the tiles.
  markersRevision.setValue(markersRevision.value() + 1);
}

void NightReignState::clearMarkers() {
  // With nothing held the revision stays put, which spares the minimap a needless repaint.
  if (_markerTiles.empty() && _bossTiles.empty() && _markerTier < 0) return;
  _markerTier = _markerFloorId = -1;
  _markerTiles.clear();
  _bossTiles.clear();
  markersRevision.setValue(markersRevision.value() + 1);
}

bool NightReignState::hasMarkersOn(int64_t floorId) const {
  return floorId == _markerFloorId && (!_markerTiles.empty() || !_bossTiles.empty());
}

// Returns the state to that of a fresh start, while the clock stays. Clearing the announced phase
// makes the next status count as the first, so an idle one after a reset does not announce a
// start. The run's time stamp may stay, as it is not read without a run.
void NightReignState::reset() {
  clearMarkers();
  auto keep = clock;
  _popup = false;
  _statusPhase = NightReignPhase::idle;
  _statusSeconds = _statusAt = 0;
  _hasStatus = false;
  _announced.reset();
  _perTier = {0, 0, 0, 0};
  _enlistedTier = -1;
  _reject.reset();
  _pendingSince.reset();
  _lastRun.reset();
  clock = keep;
  notifyListeners();
}

// An unknown outcome gives no text, and the caller then shows no banner. A victory names the bonus
// from 1 upward; with 0 or less the plain sentence is used.
std::optional<std::string> nightReignResultMessage(const std::string& outcome, int64_t bonus) {
  if (outcome == "victory")
    return bonus >= 1 ? "Zorer Iziru cleared! +" + std::to_string(bonus) + " XP" : std::string("Zorer Iziru cleared!");
  if (outcome == "timeout") return std::string("Zorer Iziru: time ran out.");
  if (outcome == "overrun") return std::string("Zorer Iziru: the darkness overran you.");
  if (outcome == "fallen") return std::string("You fell in Zorer Iziru.");
  return std::nullopt;
}

std::string nightReignWaveIncomingMessage(int64_t wave, double seconds) {
  // Rounded up and held at 0 or more: 2.1 becomes "3s" and -1 becomes "0s". From wave 6 on, the
  // text says "Final wave" instead of the number.
  const std::string s = std::to_string(int64_t(std::ceil(std::max(seconds, 0.0))));
  return (wave < 6 ? "Wave " + std::to_string(wave) : std::string("Final wave")) + " incoming in " + s + "s!";
}

std::string nightReignRejectMessage(const std::string& r) {
  if (r == "not_open") return "Enlistment is not open right now.";
  if (r == "locked") return "Zorer Iziru is about to begin. Enlistment is closed.";
  if (r == "wrong_tier") return "You can only enlist in the bracket for your rebirths.";
  if (r == "insufficient_gold") return "You do not have enough gold to enlist.";
  if (r == "already_enlisted") return "You are already enlisted.";
  if (r == "not_enlisted") return "You are not enlisted.";
  if (r == "dead") return "You cannot enlist while dead.";
  if (r == "in_event") return "You are already fighting in Zorer Iziru.";
  // Codes not listed above end here, so a new reason still shows a sentence rather than its raw
  // code.
  return "Zorer Iziru refused that request.";
}

// A run in progress overrides the mute, so a player who is fighting keeps the wave and time on
// screen.
bool nightReignHiddenOnHud(const NightReignState& s, const GlobalEventMutes& mutes) {
  return !s.run() && mutes.isHidden(GlobalEventMutes::kNightReign);
}

// A mute applies to one occurrence, named by its start time in milliseconds. In an idle phase the
// start comes from the schedule; otherwise it is the clock plus the time left, so 12.5 seconds to
// go gives now + 12500.
void setNightReignMuted(bool muted, GlobalEventMutes& mutes, const NightReignState& s) {
  const int64_t now = mutes.nowMs();
  const int64_t start = s.phase() == NightReignPhase::idle
                            ? NightReignRules::scheduleAt(now).startsAtMs
                            : now + int64_t(std::llround(s.secondsUntilStart() * 1000));
  if (muted)
    mutes.muteOccurrence(start);
  else
    mutes.showOccurrence(start);
}

std::string nightReignEventsStatus(const NightReignState& s, int64_t nowMs) {
  if (s.run()) return nightReignHudLabel(s).value_or("Zorer Iziru");
  switch (s.phase()) {
    case NightReignPhase::locked: return "Starting in " + NightReignRules::formatCountdown(s.secondsUntilStart());
    case NightReignPhase::enlisting:
      return "Enlistment open - starts in " + NightReignRules::formatCountdown(s.secondsUntilStart());
    case NightReignPhase::idle: break;
  }
  const int64_t secs = (NightReignRules::scheduleAt(nowMs).startsAtMs - nowMs) / 1000;
  // Minutes are rounded up: 3540 seconds make 59 and show as a countdown, while 3541 make 60 and
  // show as "1h 0m". 7170 seconds make 120, hence "2h 0m".
  const int64_t minutes = (secs + 59) / 60;
  if (minutes < 60) return "Next in " + NightReignRules::formatCountdown(double(secs));
  return "Next in " + std::to_string(minutes / 60) + "h " + std::to_string(minutes % 60) + "m";
}

// Both time limits come from the rules, so the sentence follows them when they change. If the
// bracket has no tier, the part about the fee is dropped.
std::string nightReignEnlistNeeds(int64_t rebirths) {
  const NightReignTier* tier = NightReignTier::of(NightReignRules::bracketForRebirths(rebirths));
  std::string out = "Enlist alive, from " + NightReignRules::formatCountdown(NightReignRules::kEnlistOpenSeconds) +
                    " before the start until " + NightReignRules::formatCountdown(NightReignRules::kLockSeconds) +
                    " before it";
  if (tier) out += ", for " + formatCompactCurrency(tier->feeGold) + " gold in your bracket (" + tier->label + ")";
  return out + ".";
}

// Returns true for an event of one of the kinds below, even if it concerns another actor or is
// muted and so has no visible effect. False means the event is of another kind and nothing was
// touched.
bool applyNightReignEvent(const SimEvent& ev, NightReignEventSink& sink, NightReignState& state) {
  const auto local = [&sink](const std::string& id) { return sink.isLocalActor(id); };
  const auto sound = [&sink](const char* key) { sink.uiSound(key); };
  const auto banner = [&sink](const std::string& text) { sink.banner(text, 3.0); };
  if (const auto* e = eventAs<NightReignStatusEvent>(ev)) {
    // Read before applyStatus, which resets the tier to -1 on idle. Read afterwards, it could not
    // tell that the player had enlisted, and the begin sound would stay silent.
    const int64_t enlistedBefore = state.enlistedTier();
    // A muted occurrence announces nothing.
    const bool hidden = nightReignHiddenOnHud(state, globalEventMutes());
    // Applied before the mute is acted on, so a muted occurrence still keeps its phase, countdown
    // and enlisted counts current.
    const std::optional<NightReignAnnouncement> a = state.applyStatus(e->enlistedPerTier, e->phase, e->secondsUntilStart);
    if (hidden) return true;
    if (a == NightReignAnnouncement::enlistmentOpen) {
      sink.chat("Zorer Iziru enlistment is open. Tap Zorer Iziru under your status to join.");
      sound("world/night_reign_call");
    } else if (a == NightReignAnnouncement::started) {
      banner("Zorer Iziru has begun!");
      // The banner goes to players who did not enlist too; the sound is for those who did.
      if (enlistedBefore >= 0) sound("world/night_reign_begin");
    }
    return true;
  }
  if (const auto* e = eventAs<NightReignEnlistmentEvent>(ev)) {
    if (!local(e->actorId)) return true;
    // The tier held before the answer, needed to recognise a cancellation once applyEnlistment has
    // overwritten it.
    const int64_t before = state.enlistedTier();
    state.applyEnlistment(e->reason, e->tierIndex);
    sink.setGold(e->goldAfter);
    // The sign of the gold change tells the two accepted answers apart. A change of -500 with tier
    // 2 reports an enlistment; +500 after holding tier 2 reports a refund. A refusal puts nothing
    // in the chat and appears in the panel, though the gold is still updated.
    if (e->reason.empty() && e->goldDelta < 0 && e->tierIndex >= 0) {
      const NightReignTier* tier = NightReignTier::of(e->tierIndex);
      sink.chat(std::string("Enlisted in Zorer Iziru") + (tier ? std::string(" (") + tier->label + ")" : "") + ".");
    } else if (e->reason.empty() && e->goldDelta > 0 && before >= 0) {
      sink.chat("Zorer Iziru enlistment cancelled. Your gold was refunded.");
    }
    return true;
  }
  if (const auto* e = eventAs<NightReignRunEvent>(ev)) {
    if (local(e->actorId)) state.applyRun({e->wave, e->totalWaves, e->monstersLeft, e->secondsLeft, e->looting});
    return true;
  }
  if (const auto* e = eventAs<NightReignMarkersEvent>(ev)) {
    // Markers of another quadrant's wave are not this player's.
    const std::optional<int64_t> quadrant = sink.localQuadrant();
    // Without a local quadrant the markers are dropped as well, and the set held so far stays.
    if (quadrant && *quadrant == e->tierIndex) state.applyMarkers(e->bossTiles, e->floorId, e->tierIndex, e->tiles);
    return true;
  }
  if (const auto* e = eventAs<NightReignWaveIncomingEvent>(ev)) {
    if (!local(e->actorId)) return true;
    banner(nightReignWaveIncomingMessage(e->wave, e->secondsUntil));
    sound("world/night_reign_call");
    return true;
  }
  if (const auto* e = eventAs<NightReignResultEvent>(ev)) {
    if (!local(e->actorId)) return true;
    state.applyResult();
    // An outcome without a text still ends the run and clears the markers above, just without
    // banner or sound.
    if (auto m = nightReignResultMessage(e->outcome, e->bonusExperience)) banner(*m);
    if (e->outcome == "victory") sound("world/night_reign_victory");
    if (e->outcome == "timeout" || e->outcome == "overrun" || e->outcome == "fallen") sound("world/night_reign_defeat");
    return true;
  }
  return false;
}

// Decides the button of one tier row. Enlisted in tier 1 during open enlistment, row 1 offers
// cancel and the other rows a disabled enlist. With no tier held, a row needs a bracket that
// admits the rebirths and enough gold for its fee. A pending request or another phase disables
// both kinds.
NightReignRowAction nightReignRowAction(int64_t enlistedTier, bool pending, NightReignPhase phase, int64_t gold,
                                        int64_t rebirths, const NightReignTier& tier) {
  const bool canAct = phase == NightReignPhase::enlisting && !pending;
  if (enlistedTier == tier.index) return canAct ? NightReignRowAction::cancel : NightReignRowAction::cancelDisabled;
  if (canAct && enlistedTier < 0 && tier.admits(rebirths) && gold >= tier.feeGold) return NightReignRowAction::enlist;
  return NightReignRowAction::enlistDisabled;
}

std::string nightReignStatusLine(const NightReignState& s) {
  // A run outranks the phase, so the next occurrence's countdown does not replace the wave line
  // while the player fights.
  if (const std::optional<NightReignClientRun> r = s.run()) {
    const std::optional<double> left = s.runSecondsLeft();
    const std::string time = left ? AccountPlayCooldown::formatRemaining(*left) : "";
    if (r->looting) return "Victory! Pick up your loot - " + time;
    std::string line = "Wave " + std::to_string(r->wave) + "/" + std::to_string(r->totalWaves) + " - " +
                       std::to_string(r->monstersLeft) + " monsters left";
    if (!time.empty()) line += " - " + time;
    return line;
  }
  switch (s.phase()) {
    case NightReignPhase::locked:
      return "Starting in " + NightReignRules::formatCountdown(s.secondsUntilStart()) + " - enlistment closed";
    case NightReignPhase::enlisting: return "Starts in " + NightReignRules::formatCountdown(s.secondsUntilStart());
    case NightReignPhase::idle: break;
  }
  return "Enlistment opens 15 minutes before each Zorer Iziru.";
}

// The world pointer inside can be null. The panel checks it at each use and fetches it again when
// a button is tapped, so a tap reaches the world present then and not the one the row was built
// with.
NightReignPanelPorts& nightReignPanelPorts() {
  static const WorldStateSlot<NightReignPanelPorts> slot;
  return slot.get();
}

namespace {

constexpr Color kReignLavender{0xFFB9A6FF};
constexpr Color kReignGold{0xFFD4A84B};
constexpr Color kReignRed{0xFFC45C5C};
constexpr Color kReignLight{0xFFEDE3D0};
constexpr Color kReignDim{0xFF8A7A66};

V reignText(const std::string& s, double size, Color c, int weight = 500, bool centred = false) {
  TextStyle st;
  st.fontSize = size;
  st.fontWeight = weight;
  st.color = c;
  auto t = std::make_shared<GameUiText>(s, true, st);
  if (centred) t->textAlign = TextAlign::center;
  return t;
}

V tierRow(const NightReignTier& tier, const NightReignState& s, int64_t gold, int64_t rebirths) {
  const bool own = tier.index == NightReignRules::bracketForRebirths(rebirths);
  const bool enlistedHere = s.enlistedTier() == tier.index;
  const NightReignRowAction action = nightReignRowAction(s.enlistedTier(), s.pending(), s.phase(), gold, rebirths, tier);
  // The tier's index is used unchecked on the array of enlisted counts, so it must lie from 0 to
  // 3.
  std::vector<V> left{reignText(tier.label, 13, own ? kReignLight : kReignDim, 700),
                      reignText(formatCompactCurrency(tier.feeGold) + " gold - " +
                                    std::to_string(s.enlistedPerTier()[size_t(tier.index)]) + " enlisted",
                                11, kReignDim)};
  // Being enlisted comes first: the fee is already paid, and "Not enough gold" would mislead
  // there. Rows outside the player's bracket get no third line.
  if (enlistedHere)
    left.push_back(reignText("Enlisted", 11, kReignGold, 700));
  else if (own)
    left.push_back(gold < tier.feeGold ? reignText("Not enough gold", 11, kReignRed, 700)
                                       : reignText("Your bracket", 11, kReignLavender, 700));
  const std::string idx = std::to_string(tier.index);
  V button;
  if (action == NightReignRowAction::cancel || action == NightReignRowAction::cancelDisabled) {
    // Stays empty for cancelDisabled, so the row keeps its Cancel button but a tap has nothing to
    // call.
    std::function<void()> tap;
    if (action == NightReignRowAction::cancel)
      tap = GameSfx::withClick([] {
        // A cancellation that did not go out returns false and is not marked, so the button can be
        // tapped again at once.
        NightReignPanelWorld* world = nightReignPanelPorts().world;
        if (world && world->cancel()) nightReignState().markPending();
      });
    button = keyed("night-reign-cancel-" + idx, outlinedButton(L10n::render("Cancel"), tap));
  } else {
    std::function<void()> tap;
    if (action == NightReignRowAction::enlist)
      tap = GameSfx::withClick([t = tier.index] {
        NightReignPanelWorld* world = nightReignPanelPorts().world;
        // Pending only once the request went out: a dropped one leaves the rows usable.
        if (world && world->enlist(t)) nightReignState().markPending();
      });
    ButtonOptions o;
    o.color = kReignGold;
    button = keyed("night-reign-enlist-" + idx, filledButton(L10n::render("Enlist"), tap, o));
  }
  BoxDecoration d;
  d.color = own ? Color(0xFF2A211B) : Color(0xFF16110E);
  d.border = {enlistedHere ? kReignGold : Color(0xFF6B5340), 1};
  d.borderRadius = 6;
  ContainerOptions o;
  o.decoration = d;
  o.padding = EdgeInsets::symmetric(12, 8);
  return keyed("night-reign-tier-" + idx,
               container(o, row({expanded(column(left, {MainAxisAlignment::start, CrossAxisAlignment::start,
                                                         MainAxisSize::min})),
                                 sizedBox(10, 0), button},
                                {MainAxisAlignment::start, CrossAxisAlignment::center})));
}

class NightReignPanelView : public StatefulView {
 public:
  explicit NightReignPanelView(std::function<void()> c) : onClose(std::move(c)) {}
  std::function<void()> onClose;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// The panel's live part. It holds no event data: each build reads the shared state and the world
// port afresh, and the three sources and the timer merely trigger that build.
class NightReignPanelState : public ViewState<NightReignPanelView> {
 public:
  void initState() override {
    // Asks for a status right away, so the panel need not rely on what was last received.
    if (NightReignPanelWorld* world = nightReignPanelPorts().world) world->requestStatus();
    _sources = std::make_unique<MergedListenable>(
        std::vector<Listenable*>{&nightReignState(), &equipmentStateManager().notifier, &globalEventMutes()});
    _sub = Subscription(_sources.get(), [this] { rebuild(); });
    // Countdowns, the end of a pending request and the expiry of a stale run come from the clock
    // and send no notification, so the panel looks again each second.
    _timer = engine::Executor::current().addPeriodicTimer(engine::milliseconds(1000), [this] { rebuild(); });
  }
  void dispose() override {
    // The timer and the subscription call back into this object, so both must stop before it goes
    // away.
    _timer.cancel();
    _sub.cancel();
  }
  V build(BuildContext&) override {
    const NightReignState& s = nightReignState();
    const NightReignPanelWorld* world = nightReignPanelPorts().world;
    const int64_t gold = world ? world->gold() : 0;
    const int64_t rebirths = world ? world->rebirths() : 1;
    const std::function<void()> close = [this] {
      if (view().onClose) view().onClose();
    };
    ButtonOptions x;
    x.tooltip = L10n::render("Close");
    x.semanticLabel = L10n::render("Close");
    // Mute or show the coming occurrence; a run is never muted. Muting also
    // closes the panel.
    V mute = sizedBox(40, 0);
    // During a run the blank of the same width stays, which keeps the title from shifting.
    if (!s.run()) {
      const bool hidden = nightReignHiddenOnHud(s, globalEventMutes());
      ButtonOptions m;
      m.tooltip = L10n::render(hidden ? "Unmute" : "Mute");
      m.semanticLabel = m.tooltip;
      // The tap captures what the icon showed at this build and sets the opposite, so it does what
      // the tooltip promised even if the mute has changed since.
      mute = keyed("night-reign-mute", iconButton(hidden ? "bell-ring" : "bell-off", GameSfx::withClick([hidden] {
                                                    setNightReignMuted(!hidden, globalEventMutes(), nightReignState());
                                                    if (!hidden) nightReignState().closePopup();
                                                  }),
                                                  m));
    }
    std::vector<V> rows{
        sizedBox(NAN, 44, row({sizedBox(40, NAN, mute), expanded(row({icon("moon", 18, kReignGold), sizedBox(8, 0),
                                                               reignText("Zorer Iziru", 20, kReignGold, 800)},
                                                              {MainAxisAlignment::center, CrossAxisAlignment::center})),
                               keyed("night-reign-close", iconButton("close", GameSfx::withClick(close), x))},
                              {MainAxisAlignment::start, CrossAxisAlignment::center})),
        reignText("Darkness falls over a sealed floor. Light spells do not work there and you only see a few steps "
                  "ahead. Survive 6 waves; each arrives on a timer, or at once when the field is cleared. Wipe out "
                  "the last wave within 10 minutes for bonus experience. Dying is free: you wake up in your city "
                  "with nothing lost.",
                  12, kReignLight, 400, true),
        reignText("Enlisting costs gold. Cancel for a full refund until the last 30 seconds.", 12, kReignLight, 400, true),
        sizedBox(0, 10),
        keyed("night-reign-status",
              reignText(nightReignStatusLine(s), 13, !s.run() && s.phase() == NightReignPhase::locked ? kReignRed : kReignLavender,
                        700, true)),
        sizedBox(0, 10)};
    for (int64_t t = 0; t < 4; ++t)
      if (const NightReignTier* tier = NightReignTier::of(t)) {
        rows.push_back(tierRow(*tier, s, gold, rebirths));
        rows.push_back(sizedBox(0, 6));
      }
    // Stays on display until the next request, a newer answer, an idle status or a reopening of
    // the panel clears it.
    if (s.rejectReason())
      rows.push_back(keyed("night-reign-reject", reignText(nightReignRejectMessage(*s.rejectReason()), 12, kReignRed, 600, true)));
    BoxDecoration d;
    d.color = Color(0xF2120E16);
    d.border = {kReignLavender, 1.5};
    d.borderRadius = 12;
    ContainerOptions o;
    o.decoration = d;
    o.padding = EdgeInsets::all(16);
    V card = container(o, column(rows, {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}));
    return keyed("night-reign-panel", overlayScrim(overlayPopupScroll(gestureDetector(card, {}, HitBehavior::opaque), 460), 0.6));
  }

 private:
  void rebuild() {
    if (mounted()) setState();
  }
  // Declared before the subscription, which was given its bare pointer: members are destroyed in
  // reverse order, so the merged source outlives it.
  std::unique_ptr<MergedListenable> _sources;
  Subscription _sub;
  engine::Timer _timer;
};

std::unique_ptr<ViewStateBase> NightReignPanelView::createState() const {
  return std::make_unique<NightReignPanelState>();
}

}  // namespace

V nightReignPanel(std::function<void()> onClose) { return make<NightReignPanelView>(std::move(onClose)); }

// The chip's text, or none when there is neither a run nor a countdown. Looting takes precedence
// over the wave, and a run at wave 0 shows the event's name in place of "Wave 0/6".
std::optional<std::string> nightReignHudLabel(const NightReignState& s) {
  const std::optional<NightReignClientRun> r = s.run();
  if (!r) {
    if (s.phase() == NightReignPhase::idle) return std::nullopt;
    return "Zorer Iziru " + NightReignRules::formatCountdown(s.secondsUntilStart());
  }
  const std::optional<double> left = s.runSecondsLeft();
  const std::optional<std::string> t =
      left ? std::optional<std::string>(AccountPlayCooldown::formatRemaining(*left)) : std::nullopt;
  if (r->looting) return t ? "Loot " + *t : std::string("Loot");
  std::string label = r->wave > 0 ? "Wave " + std::to_string(r->wave) + "/" + std::to_string(r->totalWaves)
                                  : std::string("Zorer Iziru");
  if (t) label += " - " + *t;
  return label;
}

namespace {

// The chip ticks each second while there is a countdown or a run to show.
class NightReignChipView : public StatefulView {
 public:
  std::unique_ptr<ViewStateBase> createState() const override;
};

class NightReignChipState : public ViewState<NightReignChipView> {
 public:
  void initState() override {
    _sources = std::make_unique<MergedListenable>(std::vector<Listenable*>{&nightReignState(), &globalEventMutes()});
    _sub = Subscription(_sources.get(), [this] { tick(); });
    // The event may already be open when the chip appears; waiting for a notification would leave
    // the countdown standing still until then.
    schedule();
  }
  void dispose() override {
    _timer.cancel();
    _sub.cancel();
  }
  V build(BuildContext&) override {
    const NightReignState& s = nightReignState();
    const std::optional<std::string> label = nightReignHudLabel(s);
    // Hiding affects the drawing alone. The timer keeps running for a muted event, so the chip
    // comes back by itself once a run overrides the mute.
    if (!label || nightReignHiddenOnHud(s, globalEventMutes())) return emptyBox();
    const bool locked = !s.run() && s.phase() == NightReignPhase::locked;
    BoxDecoration d;
    d.color = Color(0xEB1F1712);
    d.border = {(locked ? kReignRed : kReignLavender).withOpacity(0.8), 1};
    d.borderRadius = 9;
    ContainerOptions o;
    o.decoration = d;
    o.padding = EdgeInsets::symmetric(8, 2);
    std::vector<V> parts{icon("moon", 12, kReignLavender), sizedBox(4, 0), reignText(*label, 11, kReignLight, 700)};
    if (s.enlistedTier() >= 0) {
      parts.push_back(sizedBox(4, 0));
      parts.push_back(icon("check", 12, kReignGold));
    }
    // The status card beside the gear is narrower than the label with its
    // countdown: there the whole chip scales down rather than spill.
    V framed = container(o, row(parts, {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}));
    V chip = sizedBox(NAN, 18, fittedBox(std::move(framed), BoxFit::scaleDown, Alignment::centerLeft()));
    return keyed("night-reign-chip", onTap(chip, GameSfx::withClick([] { nightReignState().openPopup(); })));
  }

 private:
  // Rebuilt now, and each second while something counts down.
  void tick() {
    // Rebuilds before schedule can stop the timer, so the tick that finds the countdown at zero
    // still removes the label.
    if (mounted()) setState();
    schedule();
  }
  void schedule() {
    const NightReignState& s = nightReignState();
    const bool live = s.phase() != NightReignPhase::idle || s.run().has_value();
    // An active timer is left alone. Restarting it on each notification would push the next tick
    // back, and frequent events could hold up the countdown.
    if (live && !_timer.isActive())
      _timer = engine::Executor::current().addPeriodicTimer(engine::milliseconds(1000), [this] { tick(); });
    else if (!live)
      _timer.cancel();
  }
  std::unique_ptr<MergedListenable> _sources;
  Subscription _sub;
  engine::Timer _timer;
};

std::unique_ptr<ViewStateBase> NightReignChipView::createState() const { return std::make_unique<NightReignChipState>(); }

}  // namespace

V nightReignHudChip() { return make<NightReignChipView>(); }

namespace {

class NightReignCountdownView : public StatefulView {
 public:
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Shows the last seconds in large digits to enlisted players. The number is kept in _mark, and
// build reads nothing else, so sync must run for a change to show.
class NightReignCountdownState : public ViewState<NightReignCountdownView> {
 public:
  void initState() override {
    _sources = std::make_unique<MergedListenable>(std::vector<Listenable*>{&nightReignState(), &globalEventMutes()});
    _sub = Subscription(_sources.get(), [this] { sync(); });
    sync();
  }
  void dispose() override {
    _timer.cancel();
    _sub.cancel();
  }
  V build(BuildContext&) override {
    if (!_mark) return emptyBox();
    // 6 and above are lavender, 5 down to 1 red.
    const Color c = *_mark > 5 ? kReignLavender : kReignRed;
    return ignorePointer(center(column({keyed("night-reign-countdown-mark", reignText(std::to_string(*_mark), 96, c, 900, true)),
                                        sizedBox(0, 6), reignText("Zorer Iziru begins soon", 22, kReignLight, 600, true)},
                                       {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min})));
  }

 private:
  void sync() {
    const NightReignState& s = nightReignState();
    const std::optional<int64_t> mark =
        s.enlistedTier() >= 0 && !nightReignHiddenOnHud(s, globalEventMutes()) ? s.countdownMark() : std::nullopt;
    // Polling runs five times a second so that a new number shows within about 0.2 seconds, but
    // 9.4 and 9.2 both give 10 and cause no rebuild. That leaves about one rebuild per second.
    if (mark != _mark) {
      // Before mounting there is nothing to rebuild, so the value is stored directly for the first
      // build.
      if (mounted())
        setState([&] { _mark = mark; });
      else
        _mark = mark;
    }
    // Ticks only while the event is open, so an idle screen draws nothing.
    if (s.isOpen() && !_timer.isActive())
      _timer = engine::Executor::current().addPeriodicTimer(engine::milliseconds(200), [this] { sync(); });
    else if (!s.isOpen())
      _timer.cancel();
  }
  std::optional<int64_t> _mark;
  std::unique_ptr<MergedListenable> _sources;
  Subscription _sub;
  engine::Timer _timer;
};

std::unique_ptr<ViewStateBase> NightReignCountdownView::createState() const {
  return std::make_unique<NightReignCountdownState>();
}

constexpr Color kReignMonsterDot{0xFFE5483B};
constexpr Color kReignBossDot{0xFFFF2D55};
constexpr Color kReignBossRing{0xFFFFE0A0};

// Draws the markers from the shared state at paint time and stores no tiles. The revision
// therefore has no part in the drawing; it exists so that shouldRepaint notices a new set of dots.
class NightReignMarkerPainter : public CustomPainter {
 public:
  NightReignMarkerPainter(int64_t floorId, int64_t w, int64_t h, double scale, int64_t revision)
      : floorId(floorId), widthTiles(w), heightTiles(h), revision(revision), scale(scale) {}
  int64_t floorId, widthTiles, heightTiles, revision;
  double scale;
  void paint(engine::gfx::Canvas& canvas, Size size) override {
    paintNightReignMarkers(canvas, size, nightReignState(), floorId, widthTiles, heightTiles, scale);
  }
  bool shouldRepaint(const CustomPainter& old) const override {
    const auto* o = dynamic_cast<const NightReignMarkerPainter*>(&old);
    return !o || o->floorId != floorId || o->widthTiles != widthTiles || o->heightTiles != heightTiles ||
           o->scale != scale || o->revision != revision;
  }
};

}  // namespace

V nightReignCountdownOverlay() { return make<NightReignCountdownView>(); }

void paintNightReignMarkers(engine::gfx::Canvas& canvas, Size size, const NightReignState& s, int64_t floorId,
                            int64_t widthTiles, int64_t heightTiles, double scale) {
  // Rules out a division by zero below, and a map of another floor gets no dots.
  if (widthTiles <= 0 || heightTiles <= 0 || !s.hasMarkersOn(floorId)) return;
  const double cw = size.width / double(widthTiles), ch = size.height / double(heightTiles);
  // The smaller side of a tile sets the dot size, so dots stay round on a stretched map. With
  // 2-pixel tiles and scale 1, a monster dot takes its minimum of 1.6 over 0.9, and a boss dot 3.4
  // over 1.8.
  const double cell = std::min(cw, ch);
  auto dots = [&](const std::vector<int64_t>& tiles, double radius, const engine::gfx::Paint& fill,
                  const engine::gfx::Paint* ring) {
    // The list is flat, x then y for each dot. The bound i + 1 skips a last x without its y
    // instead of reading past the end.
    for (size_t i = 0; i + 1 < tiles.size(); i += 2) {
      const int64_t x = tiles[i], y = tiles[i + 1];
      if (x < 0 || y < 0 || x >= widthTiles || y >= heightTiles) continue;
      // Half a tile is added to hit its centre: tile 3 at 2 pixels per tile lies at 7.
      const Offset c{(double(x) + 0.5) * cw, (double(y) + 0.5) * ch};
      canvas.drawCircle(c, radius, fill);
      if (ring) canvas.drawCircle(c, radius, *ring);
    }
  };
  dots(s.markerTiles(), std::max(0.45 * cell, 1.6 * scale), engine::gfx::Paint::fill(kReignMonsterDot), nullptr);
  const engine::gfx::Paint ring = engine::gfx::Paint::stroke(kReignBossRing, 1.1 * scale);
  // Bosses come second, so their larger ringed dots lie on top of monsters on the same spot.
  dots(s.bossTiles(), std::max(0.9 * cell, 3.4 * scale), engine::gfx::Paint::fill(kReignBossDot), &ring);
}

V nightReignMinimapLayer(int64_t floorId, int64_t widthTiles, int64_t heightTiles, double scale) {
  // Rebuilt on each new set of markers only; the dots repaint alone.
  return ignorePointer(valueListenableBuilder<int64_t>(
      &nightReignState().markersRevision, [=](BuildContext&, const int64_t& revision) -> V {
        return make<CustomPaint>(
            std::make_shared<NightReignMarkerPainter>(floorId, widthTiles, heightTiles, scale, revision), Size{});
      }));
}

std::optional<std::string> nightReignMusicFor(const NightReignState& s, int64_t floorId) {
  if (floorId != NightReignRules::kFloorId) return std::nullopt;
  const std::optional<NightReignClientRun> r = s.run();
  // The final track starts with the last wave and stays for later reports of that run. The check
  // for more than 0 waves keeps a run of 0 of 0 from counting as final; without a current run the
  // ordinary track plays.
  return std::string(r && r->totalWaves > 0 && r->wave >= r->totalWaves ? "night_reign_final" : "night_reign");
}

// Depends on the floor alone, so the cap of 2 holds there without a run too. Other floors get no
// cap.
std::optional<double> nightReignLightRadiusCapFor(int64_t floorId) {
  return floorId == NightReignRules::kFloorId ? std::optional<double>(2.0) : std::nullopt;
}

VORTHUNE_WORLD_STATE(NightReignState, nightReignState)

}  // namespace vorthune
