#pragma once
// The client's picture of the Zorer Iziru: the last status with the phase
// the local clock moves on from it (locked 30 s before the start, idle at
// it), the tier the player is enlisted in, a request under way, the last
// refusal and the player's run. Countdowns are stored with the monotonic
// clock reading at receipt and count down from there.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/gfx/canvas.h"
#include "platform/ui/element.h"
#include "platform/ui/notifier.h"
#include "sim/quests/night_reign_rules.h"
#include "utils/change_notifier.h"

namespace vorthune {

class SimEvent;
class GlobalEventMutes;
class NightReignEventSink;

enum class NightReignAnnouncement { enlistmentOpen, started };

// The run as the client shows it; `secondsLeft` below 0: no countdown.
struct NightReignClientRun {
  int64_t wave = 0, totalWaves = 0, monstersLeft = 0;
  double secondsLeft = -1;
  bool looting = false;
  bool operator==(const NightReignClientRun&) const = default;
};

class NightReignState : public ChangeNotifier {
 public:
  // A request without an answer gives up after this long, so a send that
  // never arrived does not freeze the rows.
  static constexpr double kPendingGiveUpSeconds = 10;
  // Seconds on one monotonic clock; the executor's by default.
  std::function<double()> clock;

  bool popupOpen() const { return _popup; }
  // Opening clears an old refusal.
  void openPopup();
  void closePopup();

  std::optional<NightReignAnnouncement> applyStatus(const std::vector<int64_t>& enlistedPerTier,
                                                    const std::string& phaseName, double secondsUntilStart);
  void applyEnlistment(const std::string& reason, int64_t tierIndex);
  void applyRun(const NightReignClientRun& run);
  void applyResult();
  // After the request went out only.
  void markPending();

  double secondsUntilStart() const;
  NightReignPhase phase() const;
  bool isOpen() const { return phase() != NightReignPhase::idle; }
  // The run while its last report is at most 5 s old.
  std::optional<NightReignClientRun> run() const;
  std::optional<double> runSecondsLeft() const;
  bool pending() const;
  int64_t enlistedTier() const { return _enlistedTier; }
  const std::array<int64_t, 4>& enlistedPerTier() const { return _perTier; }
  const std::optional<std::string>& rejectReason() const { return _reject; }
  bool hasStatus() const { return _hasStatus; }
  // The whole seconds to the start while locked (30 down to 1); none
  // otherwise.
  std::optional<int64_t> countdownMark() const;

  // The wave monsters of the player's quadrant, flat column, row pairs.
  // `markersRevision` moves on each change; nothing else is told.
  void applyMarkers(std::vector<int64_t> bossTiles, int64_t floorId, int64_t tier, std::vector<int64_t> tiles);
  void clearMarkers();
  bool hasMarkersOn(int64_t floorId) const;
  const std::vector<int64_t>& markerTiles() const { return _markerTiles; }
  const std::vector<int64_t>& bossTiles() const { return _bossTiles; }
  int64_t markerTier() const { return _markerTier; }
  engine::ui::ValueNotifier<int64_t> markersRevision{0};

  void reset();

 private:
  double now() const;
  bool _popup = false;
  NightReignPhase _statusPhase = NightReignPhase::idle;
  double _statusSeconds = 0, _statusAt = 0;
  bool _hasStatus = false;
  std::optional<NightReignPhase> _announced;
  std::array<int64_t, 4> _perTier{0, 0, 0, 0};
  int64_t _enlistedTier = -1;
  std::optional<std::string> _reject;
  std::optional<double> _pendingSince;
  std::optional<NightReignClientRun> _lastRun;
  double _runAt = 0;
  int64_t _markerTier = -1, _markerFloorId = -1;
  std::vector<int64_t> _markerTiles, _bossTiles;
};

// Takes one of the six Zorer Iziru events into the state (banners, chat
// lines, sounds and gold through the sink); false for any other event.
bool applyNightReignEvent(const SimEvent& ev, NightReignEventSink& sink, NightReignState& state);

std::optional<std::string> nightReignResultMessage(const std::string& outcome, int64_t bonusExperience);
std::string nightReignWaveIncomingMessage(int64_t wave, double seconds);
std::string nightReignRejectMessage(const std::string& reason);

// What a tier row offers.
enum class NightReignRowAction { enlist, enlistDisabled, cancel, cancelDisabled };
NightReignRowAction nightReignRowAction(int64_t enlistedTier, bool pending, NightReignPhase phase, int64_t gold,
                                        int64_t rebirths, const NightReignTier& tier);
// The line under the rules: the countdown, the wave or the idle note.
std::string nightReignStatusLine(const NightReignState& s);

// What the panel and the events tab ask of the running world: the requests
// go out as intents (false: nothing went out), and the hero's gold and
// rebirths decide what a row offers.
class NightReignPanelWorld {
 public:
  virtual ~NightReignPanelWorld() = default;
  virtual bool enlist(int64_t tierIndex) = 0;
  virtual bool cancel() = 0;
  virtual bool requestStatus() = 0;
  virtual int64_t gold() const = 0;
  virtual int64_t rebirths() const = 0;
};
// None before the world loads: nothing goes out and the rows read no gold.
struct NightReignPanelPorts {
  NightReignPanelWorld* world = nullptr;
};
NightReignPanelPorts& nightReignPanelPorts();
engine::ui::V nightReignPanel(std::function<void()> onClose);
// The HUD chip's text: "Zorer Iziru 12m", "Wave 6/6 - 09:12", "Loot 00:42";
// none while nothing is open or running.
std::optional<std::string> nightReignHudLabel(const NightReignState& s);
// The HUD chip that opens the panel; nothing while there is no label or
// the coming occurrence is muted.
engine::ui::V nightReignHudChip();

// Whether the HUD keeps the event off the screen: the player muted it and
// no run is shown (a run always shows).
bool nightReignHiddenOnHud(const NightReignState& s, const GlobalEventMutes& mutes);
// Mutes or shows the occurrence that comes next (or is open now), so a mute
// never reaches the one after it.
void setNightReignMuted(bool muted, GlobalEventMutes& mutes, const NightReignState& s);
// The events tab's one-line status: the run's label, "Starting in 20s",
// "Enlistment open - starts in 2m", or "Next in 45s" / "Next in 1h 30m".
std::string nightReignEventsStatus(const NightReignState& s, int64_t nowMs);
// What enlisting needs, before a press meets a refusal: alive, inside the
// enlistment window and the fee of the bracket the rebirths give, all from
// the event's own rules.
std::string nightReignEnlistNeeds(int64_t rebirths);

// The big number over the game in the last 30 s before a start the player
// enlisted for; taps go through to the game.
engine::ui::V nightReignCountdownOverlay();

// The wave monsters' dots over a minimap of `floorId` (`widthTiles` by
// `heightTiles` tiles drawn on `size`); nothing for another floor.
void paintNightReignMarkers(engine::gfx::Canvas& canvas, engine::ui::Size size, const NightReignState& s,
                            int64_t floorId, int64_t widthTiles, int64_t heightTiles, double scale);
// The layer of those dots the minimap stacks over its picture.
engine::ui::V nightReignMinimapLayer(int64_t floorId, int64_t widthTiles, int64_t heightTiles, double scale);

// The event floor's music ("night_reign", "night_reign_final" in the last
// wave) and its short sight; none elsewhere.
std::optional<std::string> nightReignMusicFor(const NightReignState& s, int64_t floorId);
std::optional<double> nightReignLightRadiusCapFor(int64_t floorId);

NightReignState& nightReignState();

}  // namespace vorthune
