#include "components/ui/minimap/world_map_overlay.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "audio/game_sfx.h"
#include "components/game/map/minimap_cache.h"
#include "components/game/sfx/death_skull_mark.h"
#include "components/ui/game_text_style.h"
#include "components/ui/death_marker_state.h"
#include "components/ui/hud_control_ports.h"
#include "components/ui/minimap/hud_minimap.h"
#include "components/ui/minimap/world_map_state.h"
#include "components/ui/minimap/minimap_markers.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/my_app_theme.h"
#include "components/ui/quest/quest_board_state.h"
#include "components/ui/minimap/quest_map_markers.h"
#include "components/ui/shell_services.h"
#include "l10n/l10n.h"
#include "platform/gfx/text.h"
#include "platform/runtime/executor.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/painting.h"
#include "platform/ui/pan_zoom.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "sim/lands.h"

namespace vorthune {

using namespace engine::ui;

std::string worldMapPositionText(int64_t x, int64_t y, int64_t z) {
  return "X " + std::to_string(x) + "  Y " + std::to_string(y) + "  Z " + std::to_string(z);
}

std::optional<std::string> huntingGroundWalkNote(const std::vector<HuntingGround>& grounds, int64_t x, int64_t y,
                                                 int64_t playerLevel) {
  const HuntingGround* near = nullptr;
  int64_t nearest = 0;
  for (const HuntingGround& g : grounds) {
    const int64_t d = std::max(std::abs(g.x - x), std::abs(g.y - y));
    if (d <= kHuntingGroundWalkReach && (!near || d < nearest)) {
      near = &g;
      nearest = d;
    }
  }
  if (!near) return std::nullopt;
  const std::string level = std::to_string(near->level);
  if (playerLevel < near->level)
    return "Careful: " + near->name + " is for level " + level + "+, you are level " + std::to_string(playerLevel);
  return "Walking to " + near->name + ", a level " + level + "+ hunting ground";
}

bool minimapWalkTo(int64_t x, int64_t y) {
  HudControls* controls = hudControlPorts().controls;
  if (!controls) return false;
  if (!controls->walkToTile(x, y)) {
    gameBannerState().show("There is no way");
    return false;
  }
  if (const std::optional<int64_t> floor = MinimapCache::instance().currentFloorId()) {
    minimapDestination().setValue(MinimapDestination{*floor, x, y});
    // Told before the hero is among the ground's pack, not after.
    if (auto note = huntingGroundWalkNote(HuntingGroundCatalog::instance().onFloor(*floor), x, y, minimapPlayerLevel()))
      gameBannerState().show(*note);
  }
  return true;
}

namespace {

// Where a tap on the map landed and the tile it walks to: a driver of the
// real window finds the map's frame from it.
void logMapTap(const TapDetails& t, Size drawn, int64_t x, int64_t y) {
  std::cerr << "[play] map tap at " << t.globalPosition.x << "," << t.globalPosition.y << " local "
            << t.localPosition.x << "," << t.localPosition.y << " of " << drawn.width << "x" << drawn.height
            << " to " << x << "," << y << "\n";
}

constexpr Color kMapGold{0xFFD4A84B};
constexpr Color kMapText{0xFFEDE3D0};
constexpr Color kMapMuted{0xFF8A7A66};
constexpr Color kMapBrown{0xFF6B4A2E};
constexpr double kWorldMapScale = 1.25;

V legendDot(Color c) {
  return customPaint(
      [c](engine::gfx::Canvas& canvas, Size) {
        canvas.drawCircle({5, 5}, 5, engine::gfx::Paint::fill(c));
        canvas.drawCircle({5, 5}, 4.5, engine::gfx::Paint::stroke(Color(0xFFFFFFFF), 1));
      },
      Size{10, 10});
}

// A quest pin `height` high and 0.8 as wide: the glyph alone, its tip at the
// bottom centre, with a hairline rim.
V legendPin(QuestMarkerKind kind, double height = 13) {
  return customPaint(
      [kind, height](engine::gfx::Canvas& canvas, Size) {
        const engine::gfx::Path pin = minimapQuestGlyph({0.4 * height, height}, height / 2.75);
        canvas.drawPath(pin, engine::gfx::Paint::fill(minimapQuestPinColour(kind)));
        canvas.drawPath(pin, engine::gfx::Paint::stroke(Color(0xE6120E0B), 0));
      },
      Size{0.8 * height, height});
}

V legendStair(WorldMapStairKind kind) {
  return customPaint(
      [kind](engine::gfx::Canvas& canvas, Size) {
        // Half as wide as its area, with a hairline rim.
        const engine::gfx::Path glyph = minimapStairGlyph(kind, {6, 6}, 6);
        canvas.drawPath(glyph, engine::gfx::Paint::fill(minimapStairColour(kind)));
        canvas.drawPath(glyph, engine::gfx::Paint::stroke(Color(0xE6120E0B), 0));
      },
      Size{12, 12});
}

V legend(bool onPlayerFloor) {
  auto entry = [](V symbol, const std::string& text) {
    return row({symbol, sizedBox(4, 0), gameUiLine(text, 11, kMapText)},
               {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min});
  };
  std::vector<V> entries{
      entry(legendDot(kMapGold), "You"),
      entry(legendDot(Color(0xFF5EE6A8)), "Party"),
      entry(legendPin(QuestMarkerKind::hunt), "Quest objective"),
      entry(legendPin(QuestMarkerKind::turnIn), "Quest ready to turn in"),
      entry(legendPin(QuestMarkerKind::offer), "Quest available"),
      entry(customPaint([](engine::gfx::Canvas& c, Size) { paintDeathSkull(c, {6.5, 6.5}, 13); }, Size{13, 13}),
            "Last death (20 min)"),
      entry(legendStair(WorldMapStairKind::up), "Stairs up"),
      entry(legendStair(WorldMapStairKind::down), "Stairs down"),
      entry(legendStair(WorldMapStairKind::teleport), "Portal"),
      entry(icon("sell-tag", 13, Color(0xFF8EE07A)), "Hunting ground (recommended level)"),
      gameUiLine(onPlayerFloor ? "Tap to walk  -  scroll or pinch to zoom" : "Scroll or pinch to zoom", 11, kMapMuted),
  };
  return keyed("world-map-legend", wrap(entries, {12, 6, WrapAlignment::start}));
}

V floorButton(int64_t floor, bool selected, bool current, bool quest) {
  const std::string label = minimapFloorName(floor);
  BoxDecoration d;
  d.color = selected ? Color(0xFF3A2E24) : Color(0xFF1F1814);
  d.border = {selected ? kMapGold : kMapBrown, 1};
  d.borderRadius = 6;
  ContainerOptions o;
  o.decoration = d;
  o.padding = EdgeInsets::symmetric(10, 5);
  std::vector<V> parts;
  if (current) parts.push_back(icon("person-pin", 14, kMapGold));
  if (quest) parts.push_back(legendPin(QuestMarkerKind::hunt, 12));
  if (!parts.empty()) parts.push_back(sizedBox(4, 0));
  parts.push_back(gameUiLine(label, 12, selected ? kMapText : kMapMuted, selected ? 700 : 500));
  V face = container(o, row(parts, {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}));
  return keyed("world-map-floor-" + label,
               onTap(face, GameSfx::withClick([floor] { worldMapOverlayState().showFloor(floor); })));
}

class WorldMapScreen : public StatefulView {
 public:
  explicit WorldMapScreen(int64_t floor) : floor(floor) {}
  int64_t floor;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class WorldMapScreenState : public ViewState<WorldMapScreen> {
 public:
  void initState() override {
    _cacheSub = Subscription(&MinimapCache::instance(), [this] { setState(); });
    _destinationSub = Subscription(&minimapDestination(), [this] { setState(); });
    _reignSub = Subscription(&nightReignState().markersRevision, [this] { setState(); });
    _zoomSub = Subscription(_zoom.get(), [this] {
      if (!mounted() || std::abs(_zoom->scale() - _zoomLevel) < 0.01) return;
      setState([&] { _zoomLevel = _zoom->scale(); });
    });
    sample();
    // Marks move without telling; a look every 100 ms rebuilds only on a change.
    _timer = engine::Executor::current().addPeriodicTimer(engine::milliseconds(100), [this] {
      if (!mounted()) return;
      const auto before = std::make_tuple(_tile, _death, _quests);
      sample();
      if (std::make_tuple(_tile, _death, _quests) != before) setState();
    });
  }
  void didUpdateView(const WorldMapScreen& old) override {
    if (old.floor == view().floor) return;
    // Another floor starts whole again.
    _zoom->reset();
    _zoomLevel = 1;
    sample();
  }
  void dispose() override {
    _timer.cancel();
    _cacheSub.cancel();
    _destinationSub.cancel();
    _reignSub.cancel();
    _zoomSub.cancel();
  }

  V build(BuildContext&) override {
    const int64_t F = view().floor;
    const std::optional<int64_t> P = MinimapCache::instance().currentFloorId();
    const bool onPlayerFloor = P && *P == F;
    MinimapCanvasScene scene;
    scene.floorId = F;
    scene.snap = MinimapCache::instance().snapshotFor(F);
    std::vector<int64_t> floors = minimapFloorStack(P.value_or(F));
    if (std::find(floors.begin(), floors.end(), F) == floors.end()) floors = minimapFloorStack(F);
    const Land* land = Lands::landOf(F);
    const std::string title = land ? std::string(land->name) : minimapFloorName(F);
    const std::string subtitle =
        !P || onPlayerFloor ? minimapFloorName(F) : minimapFloorName(F) + "  -  you are on " + minimapFloorName(*P);
    const std::optional<MinimapDestination> dest = minimapDestination().value();
    if (onPlayerFloor && dest && dest->floorId == F) scene.destination = std::make_pair(dest->x, dest->y);
    if (onPlayerFloor) scene.player = _tile;
    scene.stairs = minimapStairMarkers(F);
    scene.grounds = HuntingGroundCatalog::instance().onFloor(F);
    scene.quests = questMarkersOnFloor(_quests, F);
    scene.death = _death;
    scene.party = collectMinimapPartyMarkers(F);
    scene.playerLevel = minimapPlayerLevel();
    scene.showQuestLabels = true;
    const std::vector<int64_t> questFloors = questMarkerFloors(_quests);

    std::vector<V> head{icon("map", 18, kMapGold), sizedBox(8, 0),
                        expanded(column({gameUiLine(title, 16, kMapGold, 800), gameUiLine(subtitle, 11, kMapMuted)},
                                        {MainAxisAlignment::start, CrossAxisAlignment::start, MainAxisSize::min}))};
    if (P && _tile)
      head.push_back(keyed("world-map-player-position",
                           row({icon("person-pin", 14, kMapGold), sizedBox(4, 0),
                                gameUiLine(worldMapPositionText(_tile->first, _tile->second, *P), 12, kMapText, 600,
                                        false)},
                               {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min})));
    ButtonOptions close;
    close.semanticLabel = L10n::render("Close map (Esc)");
    head.push_back(sizedBox(8, 0));
    head.push_back(keyed("world-map-close",
                         tooltip(L10n::render("Close map (Esc)"),
                                 iconButton("close", GameSfx::withClick([] { worldMapOverlayState().close(); }),
                                            close))));

    std::vector<V> buttons;
    for (int64_t f : floors) {
      if (!buttons.empty()) buttons.push_back(sizedBox(6, 0));
      buttons.push_back(floorButton(f, f == F, P && *P == f,
                                    std::find(questFloors.begin(), questFloors.end(), f) != questFloors.end()));
    }
    ScrollOptions across;
    across.axis = Axis::horizontal;

    V map;
    if (scene.snap && scene.snap->width > 0 && scene.snap->height > 0) {
      const int64_t w = scene.snap->width, h = scene.snap->height;
      // Glyphs and labels keep their size on screen at any zoom.
      const double glyphScale = kWorldMapScale / _zoomLevel;
      MinimapCanvasInputs in;
      in.scene = std::move(scene);
      in.scale = glyphScale;
      in.l10nRevision = L10n::revision();
      in.reignFloor = P;
      MinimapTileTap walk;
      if (onPlayerFloor)
        walk = [](int64_t x, int64_t y, const TapDetails& t, Size drawn) {
          logMapTap(t, drawn, x, y);
          minimapWalkTo(x, y);
        };
      V canvas = minimapCanvas(std::move(in), std::move(walk));
      map = center(aspectRatio(double(w) / double(h),
                               layoutBuilder([this, canvas](BuildContext&, const Constraints& c) -> V {
                                 _mapSize = Size{c.maxWidth, c.maxHeight};
                                 return keyed("world-map-viewer", panZoom(_zoom, keyed("world-map-canvas", canvas)));
                               })));
    } else {
      map = center(keyed("world-map-unavailable", gameUiLine("Map not available", 14, kMapMuted)));
    }

    BoxDecoration backdrop;
    backdrop.color = Color(0xF50E0B09);
    const FlexOptions col{MainAxisAlignment::start, CrossAxisAlignment::stretch};
    return keyed("world-map-overlay",
                 gestureDetector(decoratedBox(backdrop,
                                              padding(EdgeInsets::all(16),
                                                      column({row(head, {MainAxisAlignment::start,
                                                                         CrossAxisAlignment::center}),
                                                              sizedBox(0, 10),
                                                              scrollView(row(buttons, {MainAxisAlignment::start,
                                                                                       CrossAxisAlignment::center,
                                                                                       MainAxisSize::min}),
                                                                         nullptr, across),
                                                              sizedBox(0, 10), expanded(map), sizedBox(0, 10),
                                                              legend(onPlayerFloor)},
                                                             col))),
                                 {}, HitBehavior::opaque));
  }

 private:
  void sample() {
    const HudControls* controls = hudControlPorts().controls;
    const std::optional<MinimapFocus> f = controls ? controls->minimapFocus() : std::nullopt;
    _tile = f ? std::optional<std::pair<int64_t, int64_t>>(std::make_pair(f->tileX, f->tileY)) : std::nullopt;
    _quests = collectQuestMapMarkers();
    _death = deathMarkerState().activeAt(DeathMarkerState::nowEpochMs());
    if (_death && _death->floorId != view().floor) _death.reset();
  }
  std::optional<std::pair<int64_t, int64_t>> _tile;
  std::vector<QuestMarker> _quests;
  std::optional<DeathMarker> _death;
  Size _mapSize;
  std::shared_ptr<PanZoomController> _zoom = std::make_shared<PanZoomController>(1, 10);
  double _zoomLevel = 1;
  engine::Timer _timer;
  Subscription _cacheSub, _destinationSub, _reignSub, _zoomSub;
};

std::unique_ptr<ViewStateBase> WorldMapScreen::createState() const { return std::make_unique<WorldMapScreenState>(); }

}  // namespace

V worldMapOverlay() {
  return listenableBuilder(&worldMapOverlayState(), [](BuildContext&) -> V {
    const std::optional<int64_t> floor = worldMapOverlayState().shownFloor;
    if (!floor) return emptyBox();
    return make<WorldMapScreen>(*floor);
  });
}

}  // namespace vorthune
