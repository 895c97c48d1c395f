/*
 * Builds the HUD's square floor map and the controls around it. An inner view gathers the scene
 * for one floor (snapshot, stairs, quest pins, party dots, death mark, hero) and hands it to
 * minimapCanvas; a timer and subscriptions tell it when to build again. An outer view adds the
 * name row, the floor and size steppers and the collapsed chip, and owns the browsed floor, which
 * it passes inward as `shown`. Both ask the same focus callback where the hero is. The open flag
 * and the walk destination live outside the views, so closing the map does not lose them.
 */
#include "components/ui/minimap/hud_minimap.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "components/catalogs/dungeon_floors.h"
#include "components/game/map/minimap_cache.h"
#include "components/game/sfx/death_skull_mark.h"
#include "components/ui/death_marker_state.h"
#include "components/ui/minimap/world_map_state.h"
#include "components/ui/minimap/minimap_markers.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/minimap/world_map_overlay.h"
#include "sim/world_map_atlas.h"
#include "components/ui/minimap/quest_map_markers.h"
#include "audio/game_sfx.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/party/party_states.h"
#include "l10n/l10n.h"
#include "platform/runtime/executor.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/navigator.h"
#include "platform/ui/text.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

namespace vorthune {

using namespace engine::ui;

namespace {

constexpr Color kMinimapFill{0xFF0E1410};
// The size factor of the marks' smallest sizes on the HUD's map.
constexpr double kMarkScale = 0.85;

class HudMinimap : public StatefulView {
 public:
  HudMinimap(double side, std::function<std::optional<MinimapFocus>()> focus, std::optional<int64_t> shown)
      : side(side), focus(std::move(focus)), shown(shown) {}
  double side;
  // May be empty: the state tests it before calling, and an empty one counts as no hero on a
  // floor.
  std::function<std::optional<MinimapFocus>()> focus;
  std::optional<int64_t> shown;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Keeps the last reading of hero, quests and party, so that a poll can compare against it and
// rebuild on a difference alone. The snapshot, the death mark and the destination are not held
// here; build reads them afresh.
class HudMinimapState : public ViewState<HudMinimap> {
 public:
  void initState() override {
    _cacheSub = Subscription(&MinimapCache::instance(), [this] { setState(); });
    _deathSub = Subscription(&deathMarkerState(), [this] { setState(); });
    _reignSub = Subscription(&nightReignState().markersRevision, [this] { setState(); });
    _destinationSub = Subscription(&minimapDestination(), [this] { setState(); });
    // The party's dots are held in _party rather than read in build, so a plain setState would
    // draw the old ones; refresh collects them again first.
    _partySub = Subscription(&partyState(), [this] { refresh(); });
    // Must come before the party is collected below: shownFloor() falls back on _focus to know
    // whose floor to ask for. The fields are set without setState because the first build is still
    // to come.
    _focus = view().focus ? view().focus() : std::nullopt;
    _quests = collectQuestMapMarkers();
    _party = shownFloor() ? collectMinimapPartyMarkers(*shownFloor()) : std::vector<MinimapPartyMarker>{};
    // The hero walks a tile in a fraction of a second: a few looks a second
    // keep the dot on it without a rebuild every frame. The quest pins move
    // with the quest log and the party's dots with the other players'
    // figures, which the same look finds changed.
    _poll = engine::Executor::current().addPeriodicTimer(engine::milliseconds(100), [this] { refresh(); });
  }
  // The dots in _party were collected for the floor shown before. Refreshing here swaps them in
  // the same update instead of leaving the old floor's dots on the new map until the next tick.
  void didUpdateView(const HudMinimap& old) override {
    if (old.shown != view().shown) refresh();
  }
  // The floor on view: the one browsed, else the hero's.
  std::optional<int64_t> shownFloor() const {
    if (view().shown) return view().shown;
    return _focus ? std::optional<int64_t>(_focus->floorId) : std::nullopt;
  }
  // Takes one complete reading and calls setState only if some part differs from the held copy, so
  // a hero standing still costs a comparison ten times a second and no rebuild.
  void refresh() {
    if (!mounted()) return;
    auto now = view().focus ? view().focus() : std::nullopt;
    std::vector<QuestMarker> quests = collectQuestMapMarkers();
    // Worked out from `now`, not through shownFloor(), which would still answer from the old
    // _focus. On the tick when the hero changes floor, the party is thus collected for the floor
    // just entered.
    const std::optional<int64_t> shown = view().shown ? view().shown
                                         : now        ? std::optional<int64_t>(now->floorId)
                                                      : std::nullopt;
    std::vector<MinimapPartyMarker> party =
        shown ? collectMinimapPartyMarkers(*shown) : std::vector<MinimapPartyMarker>{};
    if (now != _focus || quests != _quests || party != _party)
      setState([&] {
        _focus = now;
        _quests = std::move(quests);
        _party = std::move(party);
      });
    // Arrived where a map tap sent the hero, with nothing left to walk (the
    // ring's floor is not asked: the tile and the stop decide).
    const auto& dest = minimapDestination().value();
    // With a destination at tile 12,7 the ring stays while the hero is still on the way, and goes
    // once the hero is settled on 12,7. Clearing the notifier reaches _destinationSub, which
    // rebuilds the map without the ring.
    if (now && now->settled && dest && dest->x == now->tileX && dest->y == now->tileY)
      minimapDestination().setValue(std::nullopt);
  }
  // The timer and the subscriptions call back into this state through `this`, so they have to be
  // cancelled before it goes away.
  void dispose() override {
    _poll.cancel();
    _cacheSub.cancel();
    _deathSub.cancel();
    _reignSub.cancel();
    _destinationSub.cancel();
    _partySub.cancel();
  }

  V build(BuildContext&) override {
    const double side = view().side;
    const std::optional<int64_t> shown = shownFloor();
    // Asks whether the floors are equal, not whether the map is browsing: a caller that passes the
    // hero's own floor as `shown` still gets the hero, the ring and walking by tap.
    const bool mine = shown && _focus && *shown == _focus->floorId;
    MinimapCanvasScene scene;
    if (shown) {
      scene.floorId = *shown;
      // May come back null for a floor without a snapshot. The fit below is then empty and just
      // the dark fill is shown.
      scene.snap = MinimapCache::instance().snapshotFor(*shown);
      scene.stairs = minimapStairMarkers(*shown);
      scene.quests = questMarkersOnFloor(_quests, *shown);
      scene.death = deathMarkerState().activeAt(DeathMarkerState::nowEpochMs());
      // The marker painter checks the death tile against the floor's bounds but not its floor, so
      // a death elsewhere would be drawn here if it were kept.
      if (scene.death && scene.death->floorId != *shown) scene.death.reset();
      scene.party = _party;
    }
    if (mine) {
      // The canvas also reads the presence of a player as leave to show the night reign layer, so
      // a browsed floor gets neither.
      scene.player = std::make_pair(_focus->tileX, _focus->tileY);
      if (const std::optional<MinimapDestination> dest = minimapDestination().value(); dest && dest->floorId == *shown)
        scene.destination = std::make_pair(dest->x, dest->y);
    }
    // The whole floor, fitted into the square and centred in it.
    const int64_t w = scene.snap ? scene.snap->width : 0, h = scene.snap ? scene.snap->height : 0;
    const MinimapFit fit = minimapFit(side, w, h);
    MinimapCanvasInputs in;
    // The scene is moved away here; the snapshot's width and height had to be read before this
    // line.
    in.scene = std::move(scene);
    in.scale = kMarkScale;
    // Carried along so that the canvas repaints its labels when the language changes, though
    // nothing else in the scene did.
    in.l10nRevision = L10n::revision();
    in.reignFloor = MinimapCache::instance().currentFloorId();
    // On the hero's own floor a tap walks there; another floor takes none.
    MinimapTileTap walk;
    if (mine)
      walk = [](int64_t tx, int64_t ty, const TapDetails& t, Size) {
        // For whoever drives the real window.
        std::cerr << "[play] minimap tap at " << t.globalPosition.x << "," << t.globalPosition.y << " to " << tx << ","
                  << ty << "\n";
        // The tile arrives already resolved: that of a mark if the tap met one, else the tile
        // under the pointer, held within the floor.
        minimapWalkTo(tx, ty);
      };
    // The fill covers the whole square, so a floor that is not square stands between two dark
    // bands.
    std::vector<V> layers{positionedFill(coloredBox(kMinimapFill))};
    if (fit.width > 0 && fit.height > 0)
      layers.push_back(positioned({fit.left, fit.top, NAN, NAN, fit.width, fit.height},
                                  minimapCanvas(std::move(in), std::move(walk))));
    return sizedBox(side, side, stack(layers, {Alignment::topLeft(), StackFit::expand}));
  }

 private:
  std::optional<MinimapFocus> _focus;
  std::vector<QuestMarker> _quests;
  // Belongs to the floor that was on view when it was collected; build does not filter it again.
  std::vector<MinimapPartyMarker> _party;
  Subscription _cacheSub, _deathSub, _reignSub, _destinationSub, _partySub;
  engine::Timer _poll;
};

// Defined after the state class, which must be complete for make_unique.
std::unique_ptr<ViewStateBase> HudMinimap::createState() const { return std::make_unique<HudMinimapState>(); }

constexpr Color kControlGold{0xFFD4A84B};
constexpr Color kControlLight{0xFFEDE3D0};
constexpr Color kControlDim{0x668A7A66};
constexpr Color kLabelParchment{0xFFC4B49A};
constexpr Color kPlate{0xE0161210};

// A small icon control with its tooltip; without an action it is dimmed
// and takes no taps.
V minimapIconButton(const std::string& key, const std::string& label, const char* glyph, double size,
                    std::function<void()> onTap) {
  // An empty onTap stands for "not available now". Callers show a control at its limit by passing
  // an empty function, so it keeps its place in the column instead of vanishing.
  V mark = icon(glyph, size, onTap ? kControlLight : kControlDim);
  V body = padding(EdgeInsets::all(2), mark);
  if (onTap) body = tapTarget(std::move(body), GameSfx::withClick(std::move(onTap)), 4);
  return keyed(key, tooltip(label, std::move(body)));
}

V minimapPlate(V child, double radius) {
  BoxDecoration d;
  d.color = kPlate;
  d.borderRadius = radius;
  return decoratedBox(d, child);
}

// "Larger map" over "Smaller map", each inert at its end of 80..200 %.
V minimapSizeStepper() {
  const int64_t size = gameUiSettings().minimapSizePercent;
  std::function<void()> larger, smaller;
  // At 200 `larger` stays empty and at 80 `smaller` does, which dims that button; at 100 both are
  // set. The step is given as a direction, and gameUiSettings() decides how much it changes.
  if (size < 200) larger = [] { gameUiSettings().adjustMinimapSize(1); };
  if (size > 80) smaller = [] { gameUiSettings().adjustMinimapSize(-1); };
  return keyed("minimap-size-stepper",
               minimapPlate(column({minimapIconButton("minimap-larger", L10n::tr("Larger map"), "add", 16, larger),
                                    minimapIconButton("minimap-smaller", L10n::tr("Smaller map"), "remove", 16, smaller)},
                                   {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}),
                            4));
}

// One view with two layouts: with options.fixedSize it is the docked map at that size, without it
// the HUD's map, sized by the settings and able to collapse.
class HudMinimapControl : public StatefulView {
 public:
  HudMinimapControl(std::function<std::optional<MinimapFocus>()> f, MinimapControlOptions o)
      : focus(std::move(f)), options(std::move(o)) {}
  std::function<std::optional<MinimapFocus>()> focus;
  MinimapControlOptions options;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Holds little more than the browsed floor and reads the rest anew in build. It does not poll the
// hero itself: a change of floor is noticed at the next build, whatever brought that about.
class HudMinimapControlState : public ViewState<HudMinimapControl> {
 public:
  void initState() override {
    _settings = Subscription(&gameUiSettings().notifier(), [this] {
      if (mounted()) setState();
    });
    _expanded = Subscription(&minimapExpanded(), [this] {
      if (mounted()) setState();
    });
    _cache = Subscription(&MinimapCache::instance(), [this] {
      if (mounted()) setState();
    });
  }
  void dispose() override {
    _settings.cancel();
    _expanded.cancel();
    _cache.cancel();
  }

  bool docked() const { return view().options.fixedSize.has_value(); }

  // The controls that stand under the map, or alone while the floor has no
  // picture: the HUD's column at its right edge; the docked map's label
  // row controls wrapping in a box as wide as the HUD's map, with its side
  // (the player menu) under them.
  V unavailable(double base) const {
    const MinimapControlOptions& o = view().options;
    if (docked()) {
      WrapOptions w;
      w.spacing = 3;
      w.runSpacing = 3;
      w.alignment = WrapAlignment::end;
      // The NAN height leaves the box free to grow as the controls wrap onto more lines.
      V controls = sizedBox(base, NAN, wrap(o.extras, w));
      if (o.side)
        controls = column({controls, sizedBox(0, 3), o.side},
                          {MainAxisAlignment::start, CrossAxisAlignment::end, MainAxisSize::min});
      return keyed("docked-minimap", keyed("minimap-unavailable", controls));
    }
    // Even with nothing to show, a box of no size keeps the "hud-minimap" key in the tree.
    if (!o.side) return keyed("hud-minimap", sizedBox(0, 0));
    return keyed("hud-minimap", keyed("minimap-unavailable", align(Alignment::topRight(), o.side)));
  }

  // Under the map: a 3 px gap and the side column (the HUD's).
  V withSide(V top) const {
    std::vector<V> items{std::move(top)};
    if (view().options.side) {
      items.push_back(sizedBox(0, 3));
      items.push_back(view().options.side);
    }
    return column(items, {MainAxisAlignment::start, CrossAxisAlignment::end, MainAxisSize::min});
  }

  V build(BuildContext&) override {
    const auto& focusOf = view().focus;
    const MinimapControlOptions& options = view().options;
    const std::optional<MinimapFocus> focus = focusOf ? focusOf() : std::nullopt;
    // A floor change of the hero always brings the map back to the hero.
    const std::optional<int64_t> current = focus ? std::optional<int64_t>(focus->floorId) : std::nullopt;
    // The fields are written directly because this already runs inside build. If the hero is on
    // floor 3 while floor 4 is browsed and then enters floor 5, current is 5 against a stored 3,
    // so the override goes and floor 5 is shown. Losing the focus counts as a change too.
    if (current != _lastCurrentFloor) {
      _lastCurrentFloor = current;
      _floorOverride.reset();
    }
    const std::optional<int64_t> shownFloor = _floorOverride ? _floorOverride : current;
    // Agrees with the hero's real floor because the stepper stores no override when it lands on
    // that floor.
    const bool mine = !_floorOverride;
    const std::shared_ptr<MinimapSnapshot> snap =
        shownFloor ? MinimapCache::instance().snapshotFor(*shownFloor) : nullptr;
    const auto& settings = gameUiSettings();
    // At 150 % HUD scale this is 222 px.
    const double base = 148.0 * double(settings.hudScalePercent) / 100;
    // No picture of the floor: nothing to open, neither chip nor map.
    if (!snap || snap->width < 1 || snap->height < 1) return unavailable(base);
    // Reached only with a picture at hand, so the chip is not offered for a floor that could not
    // be opened. The docked map ignores the open flag.
    if (!docked() && !minimapExpanded().value()) {
      V chip = minimapPlate(padding(EdgeInsets::all(5), icon("map", 16, kControlGold)), 8);
      return keyed(
          "hud-minimap",
          withSide(tooltip(L10n::tr("Open map"),
                           keyed("minimap-chip",
                                 tapTarget(chip, GameSfx::withClick([] { minimapExpanded().setValue(true); }), 8)))));
    }
    const double side =
        docked() ? *options.fixedSize : hudMinimapSide(settings.hudScalePercent, settings.minimapSizePercent);
    // A snapshot is looked up only when there is a floor on view, so the optional surely holds a
    // value past the check above.
    const int64_t floorId = *shownFloor;
    TextOptions label;
    label.style.fontSize = 9;
    label.style.fontWeight = 700;
    label.style.color = mine ? kLabelParchment : kControlGold;
    // The docked plate is 28 high but shares the map's width with the
    // controls: its name may take two lines, which "Warren Mouth" and
    // "Vyre Watch Cellars" need there.
    label.maxLines = docked() ? 2 : 1;
    label.overflow = TextOverflow::ellipsis;
    label.softWrap = docked();
    // Opens the full map at the floor on view, which may be a browsed one, not at the hero's.
    auto openFull = [floorId] { worldMapOverlayState().open(floorId); };
    V floorName = text(L10n::render(minimapFloorName(floorId)), label);
    // Undocked, the name gets the side less 56 px, 92 px at a side of 148, which leaves room for
    // the icons; each takes 18 px, its 14 and 2 on either side. The max keeps the limit from going
    // negative on a very small map.
    std::vector<V> labels{docked() ? expanded(floorName)
                                   : constrainedBox(Constraints{0, std::max(0.0, side - 56), 0, kInfinity}, floorName)};
    if (!mine)
      labels.push_back(minimapIconButton("minimap-my-level", L10n::tr("Back to my level"), "location-target", 14,
                                         [this] { setState([&] { _floorOverride.reset(); }); }));
    labels.push_back(minimapIconButton(docked() ? "right-pane-full-map" : "minimap-full-map",
                                       L10n::tr("Full screen map"), "fullscreen", 14, openFull));
    if (!docked())
      labels.push_back(minimapIconButton("minimap-collapse", L10n::tr("Collapse map"), "unfold-less", 14,
                                         [] { minimapExpanded().setValue(false); }));
    V labelRow;
    // The name plate takes what the extras leave. With a side of 148 and two extras 28 px wide the
    // row is 151 px, the extras and their gaps use 62, and the plate gets 89.
    if (docked()) {
      // The docked map's label row: the name plate, then each control in a
      // box 28 high, 3 px apart, across the map's width and 3 px more.
      std::vector<V> cells{
          expanded(sizedBox(NAN, 28,
                            minimapPlate(padding(EdgeInsets::symmetric(6, 0),
                                                 row(labels, {MainAxisAlignment::start, CrossAxisAlignment::center})),
                                         4)))};
      for (const V& extra : options.extras) {
        cells.push_back(sizedBox(3, 0));
        cells.push_back(sizedBox(NAN, 28, center(extra)));
      }
      labelRow = keyed("minimap-label-row",
                       sizedBox(side + 3, NAN, row(cells, {MainAxisAlignment::start, CrossAxisAlignment::center})));
    } else {
      labelRow =
          minimapPlate(padding(EdgeInsets::symmetric(4, 1),
                               row(labels, {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min})),
                       8);
    }
    BoxDecoration frame;
    frame.border = {mine ? Color(0xFFA8885C).withOpacity(0.75) : kControlGold.withOpacity(0.85), 1.5};
    frame.borderRadius = 8;
    // The land's floors, highest first: "Level above" climbs the list.
    const std::vector<int64_t> floors = minimapFloorStack(current ? *current : floorId);
    std::vector<V> corner;
    if (floors.size() > 1) {
      // Answers an empty function when there is no neighbour in that direction, which
      // minimapIconButton shows dimmed.
      auto step = [this, floors, floorId, current](int64_t by) -> std::function<void()> {
        const std::optional<int64_t> to = worldMapNeighborFloor(floors, floorId, by);
        if (!to) return nullptr;
        // Stepping back onto the hero's floor clears the override rather than storing that floor's
        // id. The map then follows the hero again and "Back to my level" disappears.
        return [this, to, current] { setState([&] { _floorOverride = *to == current ? std::nullopt : to; }); };
      };
      corner.push_back(keyed(
          "minimap-floor-stepper",
          minimapPlate(
              column({minimapIconButton("minimap-level-above", L10n::tr("Level above"), "expand-less", 16, step(-1)),
                      minimapIconButton("minimap-level-below", L10n::tr("Level below"), "expand-more", 16, step(1))},
                     {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}),
              4)));
      corner.push_back(sizedBox(0, 2));
    }
    // The docked map has a fixed size, so the size setting would have nothing to change there.
    if (!docked()) corner.push_back(minimapSizeStepper());
    // The override itself is passed, not the floor worked out above: while it is empty the inner
    // view follows the hero by its own poll. The frame lies over the map and would catch its taps
    // without ignorePointer.
    std::vector<V> mapLayers{positionedFill(clipRRect(7, hudMinimap(side, focusOf, _floorOverride))),
                             positionedFill(ignorePointer(decoratedBox(frame)))};
    if (!corner.empty())
      mapLayers.push_back(
          positioned({2, 2, NAN, NAN, NAN, NAN},
                     column(corner, {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min})));
    V map = sizedBox(side, side, stack(mapLayers, {Alignment::topLeft(), StackFit::expand}));
    return keyed(
        docked() ? "docked-minimap" : "hud-minimap",
        withSide(column({labelRow, sizedBox(0, 2), keyed(docked() ? "right-pane-minimap" : "hud-minimap-map", map)},
                        {MainAxisAlignment::start, CrossAxisAlignment::end, MainAxisSize::min})));
  }

 private:
  // _floorOverride is the browsed floor, empty while the map follows the hero. _lastCurrentFloor
  // is the hero's floor at the previous build and serves only to notice a change.
  std::optional<int64_t> _floorOverride, _lastCurrentFloor;
  Subscription _settings, _expanded, _cache;
};

std::unique_ptr<ViewStateBase> HudMinimapControl::createState() const {
  return std::make_unique<HudMinimapControlState>();
}

}  // namespace

// The longer side decides the cell, so the floor touches two opposite edges and is centred between
// the others. A floor of 100 by 50 tiles in 148 px gets a cell of 1.48 px, a size of 148 by 74,
// left 0 and top 37. The negated test also turns away a side that is not a number.
MinimapFit minimapFit(double side, int64_t widthTiles, int64_t heightTiles) {
  if (widthTiles < 1 || heightTiles < 1 || !(side > 0)) return {};
  const double cell = side / double(std::max(widthTiles, heightTiles));
  MinimapFit f;
  f.width = cell * double(widthTiles);
  f.height = cell * double(heightTiles);
  f.left = (side - f.width) / 2;
  f.top = (side - f.height) / 2;
  return f;
}

V hudMinimap(double side, std::function<std::optional<MinimapFocus>()> focus, std::optional<int64_t> shown) {
  return make<HudMinimap>(side, std::move(focus), shown);
}

engine::ui::ValueNotifier<bool>& minimapExpanded() {
  static ValueNotifier<bool> expanded{false};
  return expanded;
}

// The two percentages multiply: 150 % HUD scale and 80 % map size give 148 * 1.5 * 0.8 = 177.6 px.
double hudMinimapSide(int64_t hudScalePercent, int64_t minimapSizePercent) {
  return 148.0 * double(hudScalePercent) / 100 * double(minimapSizePercent) / 100;
}

V hudMinimapControl(std::function<std::optional<MinimapFocus>()> focus, MinimapControlOptions options) {
  return make<HudMinimapControl>(std::move(focus), std::move(options));
}

}  // namespace vorthune
