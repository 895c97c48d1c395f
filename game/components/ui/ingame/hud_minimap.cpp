/*
 * Draws the HUD's map in two layers: an outer control that chooses between an empty box, a chip
 * and the open map with its buttons, and an inner view that paints the floor about the hero. Both
 * ask the same focus callback for the hero's floor and tile, and both take the floor's picture
 * from the minimap cache. The inner state keeps copies of the focus, the quest pins and the
 * party's dots, renewed by a 100 ms look, and its build hands them by value to a paint closure.
 * Painting goes from floor tiles through a window of tiles to pixels of the box.
 */
#include "components/ui/ingame/hud_minimap.h"

#include <algorithm>
#include <memory>

#include "components/catalogs/dungeon_floors.h"
#include "components/game/map/minimap_cache.h"
#include "components/game/sfx/death_skull_mark.h"
#include "components/ui/ingame/death_marker_state.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/ingame/minimap_markers.h"
#include "components/ui/ingame/night_reign_client.h"
#include "components/ui/quest/quest_map_markers.h"
#include "audio/game_sfx.h"
#include "components/ui/game_ui_settings.h"
#include "components/ui/ingame/ingame_states.h"
#include "components/ui/social/party_states.h"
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

// The window is at most this long on each axis; a shorter floor axis is shown whole.
constexpr int64_t kMinimapTiles = 64;  // tiles across the box
// Stays visible wherever the floor's picture does not reach, and fills the whole box while there
// is no focus or picture.
constexpr Color kMinimapFill{0xFF0E1410};
constexpr Color kStairMark{0xFF5FC9E6};
constexpr Color kHeroMark{0xFFFFE08A};
constexpr Color kHeroRing{0xFF1A1208};
// The size factor of the marks' smallest sizes on the HUD's map.
constexpr double kMarkScale = 0.85;

// Holds only what the parent decides, the side and the way to ask for the focus; what changes over
// time lives in HudMinimapState.
class HudMinimap : public StatefulView {
 public:
  HudMinimap(double side, std::function<std::optional<MinimapFocus>()> focus) : side(side), focus(std::move(focus)) {}
  double side;
  std::function<std::optional<MinimapFocus>()> focus;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Keeps the results of the last look so that the next one can be compared with them, and a look
// that finds nothing new causes no rebuild.
class HudMinimapState : public ViewState<HudMinimap> {
 public:
  void initState() override {
    // These four sources are read afresh while building or painting, so a plain setState is enough
    // for them.
    _cacheSub = Subscription(&MinimapCache::instance(), [this] { setState(); });
    _deathSub = Subscription(&deathMarkerState(), [this] { setState(); });
    _reignSub = Subscription(&nightReignState().markersRevision, [this] { setState(); });
    _destinationSub = Subscription(&minimapDestination(), [this] { setState(); });
    // The party's dots are kept as a copy in _party, so this source has to go through refresh; a
    // bare setState would paint the old copy again.
    _partySub = Subscription(&partyState(), [this] { refresh(); });
    // Calling an empty std::function throws, hence the test before the call. The first look is
    // taken here so that the view need not wait for the timer's first tick.
    _focus = view().focus ? view().focus() : std::nullopt;
    _quests = collectQuestMapMarkers();
    _party = _focus ? collectMinimapPartyMarkers(_focus->floorId) : std::vector<MinimapPartyMarker>{};
    // The hero walks a tile in a fraction of a second: a few looks a second
    // keep the dot on it without a rebuild every frame. The quest pins move
    // with the quest log and the party's dots with the other players'
    // figures, which the same look finds changed.
    _poll = engine::Executor::current().addPeriodicTimer(engine::milliseconds(100), [this] { refresh(); });
  }
  // Takes a new look and compares it by value with the last. A hero stepping from tile (10, 4) to
  // (11, 4) makes the focus differ and asks for a rebuild; one who stands still among unchanged
  // markers does not.
  void refresh() {
    if (!mounted()) return;
    auto now = view().focus ? view().focus() : std::nullopt;
    std::vector<QuestMarker> quests = collectQuestMapMarkers();
    std::vector<MinimapPartyMarker> party =
        now ? collectMinimapPartyMarkers(now->floorId) : std::vector<MinimapPartyMarker>{};
    // Vectors compare element by element in order, so the same markers in another order count as a
    // change too.
    if (now != _focus || quests != _quests || party != _party)
      setState([&] {
        // The new lists are moved from only here, after the comparisons, and nothing further down
        // reads them.
        _focus = now;
        _quests = std::move(quests);
        _party = std::move(party);
      });
    // Arrived where a map tap sent the hero.
    const auto& dest = minimapDestination().value();
    if (now && dest && dest->x == now->tileX && dest->y == now->tileY) minimapDestination().setValue(std::nullopt);
  }
  // The timer and the five subscriptions run closures that use this state, so each must be
  // cancelled before it goes away. A source added in initState needs its cancel here as well.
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
    // The shared pointer is copied into the painter below, which keeps the picture alive for as
    // long as the painter exists, whatever the cache does meanwhile.
    std::shared_ptr<MinimapSnapshot> snap = _focus ? MinimapCache::instance().snapshotFor(_focus->floorId) : nullptr;
    // Stays empty without a focus or when the catalog has no such floor.
    std::vector<Offset> stairs;
    if (_focus)
      if (const DungeonFloor* floor = DungeonFloors::byId(_focus->floorId))
        for (const auto& s : floor->stairs) stairs.emplace_back(double(s.x), double(s.y));
    const std::optional<MinimapFocus> focus = _focus;
    std::optional<DeathMarker> death = deathMarkerState().activeAt(DeathMarkerState::nowEpochMs());
    // Tile numbers mean nothing without their floor: a mark from another floor would land on the
    // same coordinates of this one. The destination is filtered the same way below.
    if (death && (!focus || death->floorId != focus->floorId)) death.reset();
    std::vector<QuestMarker> pins = focus ? questMarkersOnFloor(_quests, focus->floorId) : std::vector<QuestMarker>{};
    std::optional<MinimapDestination> dest = minimapDestination().value();
    if (dest && (!focus || dest->floorId != focus->floorId)) dest.reset();
    // The closure owns copies of its data because it can run after build has returned. The night
    // reign state is the exception: it is read at paint time.
    return customPaint(
        [snap, focus, stairs, side, death, pins = std::move(pins), dest, party = _party](engine::gfx::Canvas& canvas,
                                                                                        Size) {
          engine::gfx::Paint fill;
          fill.color = kMinimapFill;
          canvas.drawRect(Rect{0, 0, side, side}, fill);
          // The dark fill is already down, so leaving here shows a plain dark box.
          if (!snap || !snap->image || !focus || snap->width < 1 || snap->height < 1) return;
          const MinimapWindow w =
              minimapWindowAbout(snap->width, snap->height, focus->tileX, focus->tileY, kMinimapTiles);
          // The window's longer side fills the box and the shorter one is centred. With side 148
          // and a floor of 200 by 40 the window is 64 by 40, the scale 2.3125 and the picture 148
          // by 92.5, so ox is 0 and oy 27.75.
          const double scale = side / double(std::max(w.width, w.height));
          const double ox = (side - double(w.width) * scale) / 2, oy = (side - double(w.height) * scale) / 2;
          engine::gfx::Paint pixels;
          // One pixel of the picture is one tile; without filtering the enlarged tiles keep hard
          // edges instead of blurring into each other.
          pixels.filterQuality = engine::gfx::FilterQuality::none;
          canvas.drawImageRect(*snap->image,
                               Rect{double(w.left), double(w.top), double(w.left + w.width), double(w.top + w.height)},
                               Rect{ox, oy, ox + double(w.width) * scale, oy + double(w.height) * scale}, pixels);
          // Gives the centre of a floor tile in box pixels, hence the half tile. With ox 0, left
          // 10 and scale 2, tile 12 lands at (12 - 10 + 0.5) * 2 = 5.
          auto at = [&](double x, double y) {
            return Offset{ox + (x - double(w.left) + 0.5) * scale, oy + (y - double(w.top) + 0.5) * scale};
          };
          // Half the side of a stair mark and also the radius of the hero's dot. Scale 2.3125
          // gives about 3.5, while scale 1 would give 1.5 and is raised to 2.
          const double mark = std::max(2.0, scale * 1.5);
          engine::gfx::Paint stair;
          stair.color = kStairMark;
          for (const Offset& s : stairs) {
            // The window is half-open: left belongs to it, left + width does not. Stairs and the
            // skull are tested by hand because they are painted before the clip is set, and so a
            // mark on an edge tile is not cut by that clip.
            if (s.x < double(w.left) || s.y < double(w.top) || s.x >= double(w.left + w.width) ||
                s.y >= double(w.top + w.height))
              continue;
            const Offset c = at(s.x, s.y);
            canvas.drawRect(Rect{c.x - mark, c.y - mark, c.x + mark, c.y + mark}, stair);
          }
          // The skull's size follows the scale only above about 5.9; below that it stays at 13 so
          // that it can still be recognised.
          if (death && death->tileX >= w.left && death->tileY >= w.top && death->tileX < w.left + w.width &&
              death->tileY < w.top + w.height)
            paintDeathSkull(canvas, at(double(death->tileX), double(death->tileY)), std::max(2.2 * scale, 13.0));
          // The floor's own marks, drawn in floor space and cut to the window.
          canvas.save();
          // Has to come before the translate, since this rectangle is in box pixels and would
          // otherwise be shifted along with the marks.
          canvas.clipRect(Rect{ox, oy, ox + double(w.width) * scale, oy + double(w.height) * scale});
          // Puts the origin where the floor's tile (0, 0) would lie, often outside the box. With
          // left 10, scale 2 and ox 0 the shift is -20, and a painter counting from the floor's
          // corner then meets the window's tiles.
          canvas.translate(ox - double(w.left) * scale, oy - double(w.top) * scale);
          // Describes the whole floor, not the window, to match the shifted origin.
          const MinimapGrid grid{snap->width, snap->height, scale, scale};
          paintNightReignMarkers(canvas, Size{double(snap->width) * scale, double(snap->height) * scale},
                                 nightReignState(), focus->floorId, snap->width, snap->height, kMarkScale);
          // Later marks cover earlier ones: the destination lies over the quest pins, and the
          // party's dots over both.
          paintMinimapQuestMarkers(canvas, grid, pins, kMarkScale);
          if (dest) paintMinimapDestination(canvas, grid, dest->x, dest->y, kMarkScale);
          paintMinimapPartyMarkers(canvas, grid, party, true, kMarkScale);
          canvas.restore();
          // The restore has undone shift and clip, so at() fits again. The hero is painted last to
          // stay on top of all other marks.
          const Offset hero = at(double(focus->tileX), double(focus->tileY));
          engine::gfx::Paint ring;
          ring.color = kHeroRing;
          // A full disc 1.5 px larger than the dot; the dot painted over it leaves a dark rim.
          canvas.drawCircle(hero, mark + 1.5, ring);
          engine::gfx::Paint dot;
          dot.color = kHeroMark;
          canvas.drawCircle(hero, mark, dot);
        },
        Size{side, side});
  }

 private:
  // These three are written together by initState and refresh, so the party's dots belong to the
  // floor in _focus.
  std::optional<MinimapFocus> _focus;
  std::vector<QuestMarker> _quests;
  std::vector<MinimapPartyMarker> _party;
  Subscription _cacheSub, _deathSub, _reignSub, _destinationSub, _partySub;
  engine::Timer _poll;
};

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
  // The colour must be picked before onTap is moved into the tap target. An empty std::function
  // tests as false, which is how a caller asks for a dimmed control.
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
  // Leaving the action empty is what makes the button inert. At 200 only smaller is set, at 80
  // only larger, at 100 both.
  if (size < 200) larger = [] { gameUiSettings().adjustMinimapSize(1); };
  if (size > 80) smaller = [] { gameUiSettings().adjustMinimapSize(-1); };
  return keyed("minimap-size-stepper",
               minimapPlate(column({minimapIconButton("minimap-larger", L10n::tr("Larger map"), "add", 16, larger),
                                    minimapIconButton("minimap-smaller", L10n::tr("Smaller map"), "remove", 16, smaller)},
                                   {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min}),
                            4));
}

class HudMinimapControl : public StatefulView {
 public:
  explicit HudMinimapControl(std::function<std::optional<MinimapFocus>()> f) : focus(std::move(f)) {}
  std::function<std::optional<MinimapFocus>()> focus;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Keeps no copy of the focus: build asks for it each time one of the three subscriptions brings a
// rebuild. The hero's steps are followed by the inner minimap's own timer.
class HudMinimapControlState : public ViewState<HudMinimapControl> {
 public:
  void initState() override {
    _settings = Subscription(&gameUiSettings().notifier(), [this] {
      if (mounted()) setState();
    });
    _expanded = Subscription(&minimapExpanded(), [this] {
      if (mounted()) setState();
    });
    // Without a picture the control is an empty box, so a change in the cache is what can bring up
    // the chip or the map.
    _cache = Subscription(&MinimapCache::instance(), [this] {
      if (mounted()) setState();
    });
  }
  void dispose() override {
    _settings.cancel();
    _expanded.cancel();
    _cache.cancel();
  }

  // Decides in this order: no picture, collapsed, open. Each outcome carries the same outer key,
  // so the control can be found under it in any state.
  V build(BuildContext&) override {
    const auto& focusOf = view().focus;
    const std::optional<MinimapFocus> focus = focusOf ? focusOf() : std::nullopt;
    const std::shared_ptr<MinimapSnapshot> snap = focus ? MinimapCache::instance().snapshotFor(focus->floorId) : nullptr;
    // No picture of the floor: nothing to open, neither chip nor map.
    if (!snap || snap->width < 1 || snap->height < 1) return keyed("hud-minimap", sizedBox(0, 0));
    if (!minimapExpanded().value()) {
      V chip = minimapPlate(padding(EdgeInsets::all(5), icon("map", 16, kControlGold)), 8);
      return keyed("hud-minimap",
                   tooltip(L10n::tr("Open map"),
                           keyed("minimap-chip", tapTarget(chip, GameSfx::withClick([] {
                                                             minimapExpanded().setValue(true);
                                                           }),
                                                           8))));
    }
    const auto& settings = gameUiSettings();
    const double side = hudMinimapSide(settings.hudScalePercent, settings.minimapSizePercent);
    const int64_t floorId = focus->floorId;
    TextOptions label;
    label.style.fontSize = 9;
    label.style.fontWeight = 700;
    label.style.color = kLabelParchment;
    label.maxLines = 1;
    label.overflow = TextOverflow::ellipsis;
    label.softWrap = false;
    // Copies the floor's number because the closure runs at a later tap, when this build's locals
    // are gone. The button and the tap on the map share it.
    auto openFull = [floorId] { worldMapOverlayState().open(floorId); };
    // The name gives way to the buttons: it gets at most side - 56, which is 92 at side 148, and
    // ends in an ellipsis beyond that. The lower bound of 0 keeps a tiny map from asking for a
    // negative width.
    V labelRow = minimapPlate(
        padding(EdgeInsets::symmetric(4, 1),
                row({constrainedBox(Constraints{0, std::max(0.0, side - 56), 0, kInfinity},
                                    text(L10n::render(minimapFloorName(floorId)), label)),
                     minimapIconButton("minimap-full-map", L10n::tr("Full screen map"), "fullscreen", 14, openFull),
                     minimapIconButton("minimap-collapse", L10n::tr("Collapse map"), "unfold-less", 14,
                                       [] { minimapExpanded().setValue(false); })},
                    {MainAxisAlignment::start, CrossAxisAlignment::center, MainAxisSize::min})),
        8);
    BoxDecoration frame;
    frame.border = {Color(0xFFA8885C).withOpacity(0.75), 1.5};
    frame.borderRadius = 8;
    // The frame covers the whole map, so it must ignore the pointer or taps would not reach the
    // map below. The stepper comes last to lie above both.
    V map = sizedBox(side, side,
                     stack({positionedFill(clipRRect(7, onTap(hudMinimap(side, focusOf), GameSfx::withClick(openFull)))),
                            positionedFill(ignorePointer(decoratedBox(frame))),
                            positioned({2, 2, NAN, NAN, NAN, NAN}, minimapSizeStepper())},
                           {Alignment::topLeft(), StackFit::expand}));
    return keyed("hud-minimap", column({labelRow, sizedBox(0, 2), keyed("hud-minimap-map", map)},
                                       {MainAxisAlignment::start, CrossAxisAlignment::end, MainAxisSize::min}));
  }

 private:
  Subscription _settings, _expanded, _cache;
};

std::unique_ptr<ViewStateBase> HudMinimapControl::createState() const {
  return std::make_unique<HudMinimapControlState>();
}

}  // namespace

// Centres the window on the hero until a floor edge stops it. On an axis of 200 tiles with a
// window of 64, the hero at 100 gives 68, at 10 gives -22 raised to 0, and at 190 gives 158 held
// to 136.
MinimapWindow minimapWindowAbout(int64_t floorWidth, int64_t floorHeight, int64_t tileX, int64_t tileY,
                                 int64_t tiles) {
  MinimapWindow w;
  // std::clamp is undefined when its upper bound is below the lower one, so the bound is kept at 1
  // or more; a floor of size 0 still gives a window of 1.
  w.width = std::clamp<int64_t>(tiles, 1, std::max<int64_t>(floorWidth, 1));
  w.height = std::clamp<int64_t>(tiles, 1, std::max<int64_t>(floorHeight, 1));
  // Needs the width settled above. A floor of 40 tiles gives width 40 and an upper bound of 0, so
  // left is 0 wherever the hero stands.
  w.left = std::clamp<int64_t>(tileX - w.width / 2, 0, std::max<int64_t>(floorWidth - w.width, 0));
  w.top = std::clamp<int64_t>(tileY - w.height / 2, 0, std::max<int64_t>(floorHeight - w.height, 0));
  return w;
}

V hudMinimap(double side, std::function<std::optional<MinimapFocus>()> focus) {
  return make<HudMinimap>(side, std::move(focus));
}

// One flag for the whole program, created at the first call. The chip sets it, the collapse button
// clears it, and the control rebuilds through its subscription.
engine::ui::ValueNotifier<bool>& minimapExpanded() {
  static ValueNotifier<bool> expanded{false};
  return expanded;
}

// The percentages multiply: 150 and 80 give 148 * 1.5 * 0.8 = 177.6. They become double before the
// division, as integers would turn 80 / 100 into 0.
double hudMinimapSide(int64_t hudScalePercent, int64_t minimapSizePercent) {
  return 148.0 * double(hudScalePercent) / 100 * double(minimapSizePercent) / 100;
}

V hudMinimapControl(std::function<std::optional<MinimapFocus>()> focus) {
  return make<HudMinimapControl>(std::move(focus));
}

}  // namespace vorthune
