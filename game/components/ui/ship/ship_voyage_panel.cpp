/*
 * Builds the ship voyage panel, which shows either a sea chart for picking a land to sail to or a
 * scorched chart being read. The panel view listens to the shared game state and rebuilds; its
 * body sizes itself from the available height, picks one of the two modes, and that mode fills a
 * ShipChartScene and wraps it in a common frame. The chart widget adds its pulse to the scene and
 * lays tap boxes and labels over a cached picture. A tap travels back through onSail to
 * sailShipVoyage, which hands the voyage to the overlay state together with a callback into the
 * current world.
 */
#include "components/ui/ship/ship_voyage_panel.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "audio/game_sfx.h"
#include "components/catalogs/item_import.h"
#include "components/game/items/equipment_state_manager.h"
#include "components/game/map/minimap_cache.h"
#include "components/game/world/dungeon_instance.h"
#include "components/game/scheduler/world_states.h"
#include "components/ui/game_text_style.h"
#include "components/ui/guild/guild_state.h"
#include "components/ui/ship/ship_voyage_state.h"
#include "net/client/sim_session.h"
#include "l10n/l10n.h"
#include "platform/gfx/path.h"
#include "platform/ui/animation.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/text.h"
#include "utils/currency_format.h"

namespace vorthune {

using namespace engine::ui;

// Returned by reference so a caller can install or clear the world. The pointer may be null, and
// the readers below check it before use.
std::unique_ptr<ShipVoyageWorld>& shipVoyageWorld() {
  static const WorldStateSlot<std::unique_ptr<ShipVoyageWorld>> slot;
  return slot.get();
}

// The world is looked up inside the callback rather than captured, so the pointer is as fresh as
// the call. With no world the callback answers false, the same as a voyage that could not be sent.
bool sailShipVoyage(const std::string& landId) {
  return shipVoyageOverlayState().sendVoyage(landId, [](const std::string& id) {
    ShipVoyageWorld* world = shipVoyageWorld().get();
    return world && world->sail(id);
  });
}

// Anchors are fractions of the chart's width and height, so they hold at any size: kemet at 0.7,
// 0.66 lands on 280, 198 in a 400 by 300 chart. An id not listed here falls back to the last
// point, so two unlisted lands would lie on top of each other.
Offset shipChartAnchor(std::string_view id) {
  if (id == "niflheim") return {0.25, 0.24};
  if (id == "kemet") return {0.7, 0.66};
  if (id == "hallowmere") return {0.3, 0.62};
  if (id == "crown_isle") return {0.84, 0.36};
  if (id == "gauntlet_isle") return {0.88, 0.62};
  if (id == "haunted_arena") return {0.16, 0.8};
  if (id == "heartborn_3") return {0.08, 0.44};
  return {0.54, 0.27};
}

// Works back from height to width so that the 4:3 chart fits. 186 is held back for what surrounds
// the chart vertically, and 68 is the side padding: 16 twice around the panel plus 18 twice inside
// the frame. A height of 486 leaves 300 for the chart, which needs 400 across, giving 468. From
// about 555 up the cap of 560 holds; at 306 and below the 120 floor gives 228. An unbounded height
// also yields 560.
double shipVoyagePanelWidth(double h) {
  if (!std::isfinite(h)) return 560;
  return std::min(560.0, std::max(120.0, h - 186) * 4 / 3 + 68);
}

// The sailing flag changes the text for an available land and no other. An unknown land gets an
// empty line.
std::string shipIslandStatusLine(ShipDestinationStatus status, bool sailing) {
  switch (status) {
    case ShipDestinationStatus::available:
      return sailing ? "Sailing..." : "Set sail";
    case ShipDestinationStatus::here:
      return "You are here";
    case ShipDestinationStatus::notEnoughGold:
      return "Need " + std::to_string(ShipTravel::kVoyageGold) + " gold";
    case ShipDestinationStatus::guildIsleLocked:
      return "Holding guild only";
    case ShipDestinationStatus::unknown:
      break;
  }
  return "";
}

// The range check keeps n - 1 inside the table: 3 gives "third", while 0 and 8 give "#0" and "#8".
std::string shipChartOrdinal(int64_t n) {
  static const char* names[] = {"first", "second", "third", "fourth", "fifth", "sixth", "seventh"};
  if (n >= 1 && n <= 7) return names[n - 1];
  return "#" + std::to_string(n);
}

// Each entry keeps the address of a port, not a copy, so the port table must stay in place for as
// long as a scene built from it is in use. Unknown lands are kept here and skipped later, when the
// boxes are laid out.
std::vector<ShipChartLand> shipChartLands(const Land* land, int64_t gold,
                                          const std::function<bool(std::string_view)>& hasFlag, bool mayVisit) {
  std::vector<ShipChartLand> out;
  for (const ShipPort& p : ShipTravel::ports()) out.push_back({&p, ShipTravel::statusFor(land, gold, hasFlag, mayVisit, p)});
  return out;
}

namespace {

constexpr Color kRedInk{0xFF8E2A1C};
constexpr Color kBrownInk{0xFF4A3420};
constexpr Color kShipGold{0xFFD4A84B};
constexpr Color kShipAlert{0xFFC45C5C};
constexpr Color kShipMuted{0xFF8A7A66};

Offset scaled(Offset anchor, Size s) { return {anchor.x * s.width, anchor.y * s.height}; }

// Held to one line because most callers place the text in boxes of fixed height.
V shipText(const std::string& s, double size, Color c, int weight = 500, bool italic = false) {
  TextStyle st = gameTextStyle(size, weight, c);
  if (italic) st.italic = true;
  auto t = std::make_shared<GameUiText>(s, true, st);
  t->maxLines = 1;
  t->textAlign = TextAlign::center;
  return t;
}

}  // namespace

double shipChartPulseAt(double v) { return std::round(std::clamp(v, 0.0, 1.0) * 4) / 4; }

// Decides whether the cached picture is stale. A new scene field that affects painting must be
// compared here too, or the old picture stays on screen after it changes. Lands are compared by id
// and status in order, so reordering them also counts as a change; a null port compares as an
// empty id.
bool shipChartRepaints(const ShipChartScene& before, const ShipChartScene& now) {
  auto statuses = [](const ShipChartScene& s) {
    std::vector<std::pair<std::string_view, ShipDestinationStatus>> out;
    for (const ShipChartLand& l : s.lands) out.emplace_back(l.port ? l.port->land->id : "", l.status);
    return out;
  };
  return before.pulse != now.pulse || before.sailingTo != now.sailingTo || before.originLandId != now.originLandId ||
         before.reading != now.reading || before.ashen != now.ashen || before.revealedLandIds != now.revealedLandIds ||
         before.ashIslands != now.ashIslands || statuses(before) != statuses(now);
}

namespace {

// Needs a non-null port. In reading mode the label carries the name alone in brown ink, because a
// land's status there is a filler and says nothing about sailing.
V islandLabel(const ShipChartLand& l, bool sailing, bool reading) {
  const bool available = l.status == ShipDestinationStatus::available;
  const bool lit = available && !reading;
  ContainerOptions o;
  o.padding = reading ? EdgeInsets::only(14, 2, 14, 3) : EdgeInsets::only(14, 1, 14, 2);
  std::vector<V> lines{shipText(std::string(l.port->land->name), 12, available && !reading ? kRedInk : kBrownInk, 700)};
  if (!reading) {
    const Color c = l.status == ShipDestinationStatus::available ? kBrownInk
                    : l.status == ShipDestinationStatus::here    ? kBrownInk.withAlpha(0x99)
                                                                 : kRedInk;
    lines.push_back(shipText(shipIslandStatusLine(l.status, sailing), 9, c, 500, true));
  }
  // The paper scroll lies behind the text, as large as the label.
  return stack(
      {positionedFill(customPaint([lit](engine::gfx::Canvas& c, Size sz) { paintShipScroll(c, sz, lit); })),
       container(o, column(lines, {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min}))},
      {Alignment::center(), StackFit::loose});
}

// The chart's picture as last built: kept, pixels and all, while a new
// build asks for the same picture (so the island boxes over it may change
// without painting the sea again).
struct ShipChartPictureHold {
  ShipChartScene scene;
  Size size;
  V view;
};

// Returns the same view object while size and scene match the held ones. The paint closure takes
// its own copy of the scene, so the held picture does not depend on the caller's scene living on.
V shipChartPicture(const ShipChartScene& scene, Size size, ShipChartPictureHold& held) {
  if (!held.view || held.size != size || shipChartRepaints(held.scene, scene)) {
    held.scene = scene;
    held.size = size;
    held.view = keyed("ship-chart-picture", rasterBoundary(customPaint([scene](engine::gfx::Canvas& canvas, Size sz) {
                        paintShipChart(canvas, sz, scene);
                      })));
  }
  return held.view;
}

// The hold is shared because the layout callback runs after this function has returned and must
// still reach the same cached picture.
V shipChartBody(const ShipChartScene& scene, std::function<void(const ShipPort&)> onSail,
                std::shared_ptr<ShipChartPictureHold> held) {
  return aspectRatio(
      4.0 / 3.0,
      clipRRect(8, layoutBuilder([scene, onSail, held](BuildContext&, const Constraints& c) -> V {
                  const Size size{c.maxWidth, c.maxHeight};
                  // Unit for the boxes, taken from the shorter side. A 400 by 300 chart gives 102,
                  // so tap boxes are about 82 square and labels 127.5 by 30.6.
                  const double s = 0.34 * std::min(size.width, size.height);
                  std::vector<V> layers{positionedFill(shipChartPicture(scene, size, *held))};
                  for (const ShipChartLand& l : scene.lands) {
                    if (l.status == ShipDestinationStatus::unknown) continue;
                    const std::string id(l.port->land->id);
                    const Offset p = scaled(shipChartAnchor(id), size);
                    // An empty onSail turns tapping off for every island. Voyage mode uses this
                    // while a voyage is under way, and reading mode passes none at all.
                    const bool tappable = !scene.reading && l.status == ShipDestinationStatus::available && onSail;
                    const bool sailing = scene.sailingTo == id;
                    // Captures by reference, which holds because it is called within the same loop
                    // pass. The tap handler outlives the pass, so it copies onSail and the port
                    // pointer instead.
                    auto target = [&](V child, const std::string& key) -> V {
                      V t = std::move(child);
                      if (tappable) {
                        const ShipPort* port = l.port;
                        t = onTap(t, GameSfx::withClick([onSail, port] { onSail(*port); }));
                      } else {
                        // An island that cannot be tapped still takes the hit with an opaque
                        // detector that does nothing.
                        t = gestureDetector(t, {}, HitBehavior::opaque);
                      }
                      return key.empty() ? t : keyed(key, t);
                    };
                    // Centred on the anchor: 0.4 of the unit to each side makes a box 0.8 wide.
                    // NAN leaves the right and bottom edges unset, since width and height are
                    // given.
                    layers.push_back(positioned({p.x - 0.4 * s, p.y - 0.4 * s, NAN, NAN, 0.8 * s, 0.8 * s},
                                                target(emptyBox(), "ship_chart_" + id)));
                    const double lw = 1.25 * s, lh = std::clamp(0.3 * s, 22.0, 40.0);
                    // Keeps the label 6 inside the chart edges. In a 400 wide chart crown_isle
                    // would start at 272.25 and is pulled back to 266.5. The inner max matters on
                    // tiny charts: std::clamp needs its upper bound not to fall below the lower
                    // one.
                    const double left = std::clamp(p.x - 0.625 * s, 6.0, std::max(6.0, size.width - 6 - lw));
                    const double top = std::clamp(p.y + 0.3 * s, 6.0, std::max(6.0, size.height - 6 - lh));
                    layers.push_back(positioned(
                        {left, top, NAN, NAN, lw, lh},
                        target(keyed("ship_label_" + id,
                                     center(fittedBox(islandLabel(l, sailing, scene.reading), BoxFit::scaleDown))),
                               "")));
                  }
                  return stack(layers, {Alignment::topLeft(), StackFit::expand});
                })));
}

// The chart with its pulse: 1600 ms from 0 to 1 and back, without end; the
// chart is built again only when the pulse reaches another quarter.
class ShipVoyageChart : public StatefulView {
 public:
  ShipVoyageChart(ShipChartScene s, std::function<void(const ShipPort&)> f)
      : scene(std::move(s)), onSail(std::move(f)) {}
  ShipChartScene scene;
  std::function<void(const ShipPort&)> onSail;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class ShipVoyageChartState : public ViewState<ShipVoyageChart> {
 public:
  // The listener runs on each pulse change but calls setState just when the rounded value moves,
  // at most four times per sweep from 0 to 1, instead of rebuilding every frame.
  void initState() override {
    _sub = Subscription(&_pulse, [this] {
      const double q = shipChartPulseAt(_pulse.value());
      if (q != _quarter && mounted()) setState([&] { _quarter = q; });
    });
    _pulse.repeat(true);
  }
  // The subscription goes first, so stopping the pulse cannot call back into a state that is being
  // torn down.
  void dispose() override {
    _sub.cancel();
    _pulse.stop();
  }
  V build(BuildContext&) override {
    // Works on a copy because the pulse belongs to this state; whatever pulse the incoming scene
    // carries is overwritten.
    ShipChartScene scene = view().scene;
    scene.pulse = _quarter;
    return shipChartBody(scene, view().onSail, _picture);
  }

 private:
  // Lives in the state rather than the view, so the cached picture survives rebuilds.
  std::shared_ptr<ShipChartPictureHold> _picture = std::make_shared<ShipChartPictureHold>();
  AnimationController _pulse{engine::milliseconds(1600)};
  Subscription _sub;
  double _quarter = 0;
};

std::unique_ptr<ViewStateBase> ShipVoyageChart::createState() const { return std::make_unique<ShipVoyageChartState>(); }

V shipChart(const ShipChartScene& scene, std::function<void(const ShipPort&)> onSail) {
  return make<ShipVoyageChart>(scene, std::move(onSail));
}

// Shared shell for both modes. The footer sits in a fixed height of 22, so changing its text does
// not shift the chart. The side padding of 18 is part of the 68 in shipVoyagePanelWidth; change
// both together.
V frame(const std::string& title, V header, V chart, const std::string& footer, bool alert,
        std::function<void()> onClose) {
  ButtonOptions x;
  x.semanticLabel = L10n::render("Close");
  V titleBar = sizedBox(NAN, 44, stack({center(shipText(title, 24, kShipGold, 700)),
                                        align(Alignment::centerRight(),
                                              keyed("ship-voyage-close",
                                                    tooltip(L10n::render("Close"),
                                                            iconButton("close", GameSfx::withClick(onClose), x))))},
                                       {Alignment::center(), StackFit::loose}));
  BoxDecoration d;
  d.color = Color(0xFF1F1814);
  d.border = {Color(0xFFA8885C), 1};
  d.borderRadius = 12;
  ContainerOptions o;
  o.decoration = d;
  o.padding = EdgeInsets::only(18, 14, 18, 16);
  return container(o, column({titleBar, sizedBox(0, 4), header, sizedBox(0, 12), chart, sizedBox(0, 10),
                              sizedBox(NAN, 22, center(keyed("ship-voyage-footer",
                                                             shipText(footer, 14, alert ? kShipAlert : kShipMuted))))},
                             {MainAxisAlignment::start, CrossAxisAlignment::stretch, MainAxisSize::min}));
}

// Without a world, gold is 0, no flag is set and the guild isle may not be visited; without a
// current floor there is no land to mark as the one the hero is in.
V voyageMode(const ShipVoyageOverlayState& s, std::function<void()> onClose) {
  const ShipVoyageWorld* world = shipVoyageWorld().get();
  const int64_t gold = world ? world->gold() : 0;
  const auto flag = [world](std::string_view f) { return world && world->hasFlag(f); };
  const std::optional<int64_t> floor = MinimapCache::instance().currentFloorId();
  const Land* here = floor ? DungeonInstanceService::landForFloor(*floor) : nullptr;
  ShipChartScene scene;
  scene.lands = shipChartLands(here, gold, flag, world && world->mayVisitGuildIsle());
  scene.sailingTo = s.sailingToLandId;
  // Left empty while a voyage is under way, so a second one cannot be started from the chart.
  std::function<void(const ShipPort&)> onSail;
  if (!s.sailingToLandId)
    // The rows wait for the answer only once the voyage went out.
    onSail = [](const ShipPort& port) { sailShipVoyage(std::string(port.land->id)); };
  std::string footer;
  bool alert = false;
  // A voyage under way takes precedence over an earlier rejection, and the purse shows when there
  // is neither. A destination missing from the land table is shown by its raw id.
  if (s.sailingToLandId) {
    const Land* to = Lands::byId(*s.sailingToLandId);
    footer = "Setting sail for " + (to ? std::string(to->name) : *s.sailingToLandId) + "...";
  } else if (s.rejectionReason) {
    footer = ShipTravel::rejectMessage(*s.rejectionReason);
    alert = true;
  } else {
    footer = "Your purse: " + formatCompactCurrency(gold) + " gold";
  }
  V header = center(row({shipText("Pick a land to set sail. Fare: ", 13, Color(0xFFEDE3D0)),
                         shipText(std::to_string(ShipTravel::kVoyageGold), 13, kShipGold, 700), sizedBox(3, 0),
                         icon("coin", 16, kShipGold)},
                        {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min}));
  return frame(s.captainName, header, shipChart(scene, onSail), footer, alert, onClose);
}

// An illegible chart gets no lands, so no labels appear, and the scene is marked ashen. A legible
// one shows ports that need no story flag or whose flag is set.
V readingMode(const ShipChartReading& r, std::function<void()> onClose) {
  const ShipVoyageWorld* world = shipVoyageWorld().get();
  const auto flag = [world](std::string_view f) { return world && world->hasFlag(f); };
  const ShipPort* port = ShipTravel::portFor(r.entry.revealsLand);
  // True just when the revealed land has a port and the player knows it, so the header below may
  // read port->land without another null check.
  const bool named = port && port->knownBy(flag);
  ShipChartScene scene;
  scene.reading = true;
  scene.ashen = !r.legible;
  scene.originLandId = r.entry.originLand;
  if (r.legible) {
    for (const ShipPort& p : ShipTravel::ports())
      if (!p.storyFlag || flag(*p.storyFlag)) scene.lands.push_back({&p, ShipDestinationStatus::available});
    scene.revealedLandIds = {r.entry.revealsLand};
    // A revealed land stays an ash island until its name is known.
    if (!named) scene.ashIslands = {r.entry.revealsLand};
  }
  const std::string header = !r.legible ? "The hide is smeared with ash."
                             : named    ? "The ash island has a name now: " + std::string(port->land->name) + "."
                                        : "Ash marks an island no chart has named.";
  const std::string footer = r.legible ? r.entry.name + ", " + shipChartOrdinal(r.entry.ordinal) + " of the " +
                                             std::to_string(HeartbornCatalog::total()) + " Heartborn, left this trace."
                                       : "The ash will not settle for you.";
  const std::string title = ItemImport::byId(r.entry.chartItemId) ? ItemDisplay::nameForId(r.entry.chartItemId)
                                                                    : std::string("Scorched Chart");
  return frame(title, center(shipText(header, 13, Color(0xFFEDE3D0))), shipChart(scene, nullptr), footer, !r.legible,
               onClose);
}

}  // namespace

namespace {

// A chart being read wins over the voyage view. The overlay state is captured by reference and
// read during layout, so it must outlive the view.
V shipVoyagePanelBody(std::function<void()> onClose) {
  ShipVoyageOverlayState& s = shipVoyageOverlayState();
  return layoutBuilder([&s, onClose](BuildContext&, const Constraints& c) -> V {
    const double w = shipVoyagePanelWidth(c.maxHeight);
    V body = s.chartReading ? readingMode(*s.chartReading, onClose) : voyageMode(s, onClose);
    // The scrim keeps taps off the world; the chart's own still reach it.
    return keyed("ship-voyage-panel",
                 gestureDetector(
                     coloredBox(Color(0x66000000), center(padding(EdgeInsets::all(16), sizedBox(w - 32, NAN, body)))),
                     {}, HitBehavior::opaque));
  });
}

// The panel follows what the chart shows: the voyage, the purse, the
// session, the floor the hero stands on and the guild (the guild isle).
class ShipVoyagePanelView : public StatefulView {
 public:
  explicit ShipVoyagePanelView(std::function<void()> f) : onClose(std::move(f)) {}
  std::function<void()> onClose;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class ShipVoyagePanelState : public ViewState<ShipVoyagePanelView> {
 public:
  void initState() override {
    // Merges five shared sources by raw address, so each must outlive the panel. If build starts
    // reading another source, add it here, or the panel will not refresh when that source changes.
    _sources = std::make_unique<MergedListenable>(
        std::vector<Listenable*>{&shipVoyageOverlayState(), &equipmentStateManager().inventoryNotifier,
                                 &simSession().changes(), &MinimapCache::instance(), &guildState()});
    _sub = Subscription(_sources.get(), [this] {
      // Nothing is stored on a change; the rebuild reads the current values afresh.
      if (mounted()) setState();
    });
  }
  void dispose() override { _sub.cancel(); }
  V build(BuildContext&) override { return shipVoyagePanelBody(view().onClose); }

 private:
  // Declared before the subscription so it is destroyed after it, as the subscription points into
  // it.
  std::unique_ptr<MergedListenable> _sources;
  Subscription _sub;
};

std::unique_ptr<ViewStateBase> ShipVoyagePanelView::createState() const {
  return std::make_unique<ShipVoyagePanelState>();
}

}  // namespace

V shipVoyagePanel(std::function<void()> onClose) { return make<ShipVoyagePanelView>(std::move(onClose)); }

}  // namespace vorthune
