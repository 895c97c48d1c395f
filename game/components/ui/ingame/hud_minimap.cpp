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
#include "platform/runtime/executor.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

namespace vorthune {

using namespace engine::ui;

namespace {

constexpr int64_t kMinimapTiles = 64;  // tiles across the box
constexpr Color kMinimapFill{0xFF0E1410};
constexpr Color kStairMark{0xFF5FC9E6};
constexpr Color kHeroMark{0xFFFFE08A};
constexpr Color kHeroRing{0xFF1A1208};
// The size factor of the marks' smallest sizes on the HUD's map.
constexpr double kMarkScale = 0.85;

class HudMinimap : public StatefulView {
 public:
  HudMinimap(double side, std::function<std::optional<MinimapFocus>()> focus) : side(side), focus(std::move(focus)) {}
  double side;
  std::function<std::optional<MinimapFocus>()> focus;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class HudMinimapState : public ViewState<HudMinimap> {
 public:
  void initState() override {
    _cacheSub = Subscription(&MinimapCache::instance(), [this] { setState(); });
    _deathSub = Subscription(&deathMarkerState(), [this] { setState(); });
    _reignSub = Subscription(&nightReignState().markersRevision, [this] { setState(); });
    _destinationSub = Subscription(&minimapDestination(), [this] { setState(); });
    _focus = view().focus ? view().focus() : std::nullopt;
    _quests = collectQuestMapMarkers();
    // The hero walks a tile in a fraction of a second: a few looks a second
    // keep the dot on it without a rebuild every frame. The quest pins move
    // with the quest log, which the same look finds changed.
    _poll = engine::Executor::current().addPeriodicTimer(engine::milliseconds(150), [this] {
      auto now = view().focus ? view().focus() : std::nullopt;
      std::vector<QuestMarker> quests = collectQuestMapMarkers();
      if (now != _focus || quests != _quests)
        setState([&] {
          _focus = now;
          _quests = std::move(quests);
        });
      // Arrived where a map tap sent the hero.
      const auto& dest = minimapDestination().value();
      if (now && dest && dest->x == now->tileX && dest->y == now->tileY) minimapDestination().setValue(std::nullopt);
    });
  }
  void dispose() override {
    _poll.cancel();
    _cacheSub.cancel();
    _deathSub.cancel();
    _reignSub.cancel();
    _destinationSub.cancel();
  }

  V build(BuildContext&) override {
    const double side = view().side;
    std::shared_ptr<MinimapSnapshot> snap = _focus ? MinimapCache::instance().snapshotFor(_focus->floorId) : nullptr;
    std::vector<Offset> stairs;
    if (_focus)
      if (const DungeonFloor* floor = DungeonFloors::byId(_focus->floorId))
        for (const auto& s : floor->stairs) stairs.emplace_back(double(s.x), double(s.y));
    const std::optional<MinimapFocus> focus = _focus;
    std::optional<DeathMarker> death = deathMarkerState().activeAt(DeathMarkerState::nowEpochMs());
    if (death && (!focus || death->floorId != focus->floorId)) death.reset();
    std::vector<QuestMarker> pins = focus ? questMarkersOnFloor(_quests, focus->floorId) : std::vector<QuestMarker>{};
    std::optional<MinimapDestination> dest = minimapDestination().value();
    if (dest && (!focus || dest->floorId != focus->floorId)) dest.reset();
    return customPaint(
        [snap, focus, stairs, side, death, pins = std::move(pins), dest](engine::gfx::Canvas& canvas, Size) {
          engine::gfx::Paint fill;
          fill.color = kMinimapFill;
          canvas.drawRect(Rect{0, 0, side, side}, fill);
          if (!snap || !snap->image || !focus || snap->width < 1 || snap->height < 1) return;
          const MinimapWindow w =
              minimapWindowAbout(snap->width, snap->height, focus->tileX, focus->tileY, kMinimapTiles);
          const double scale = side / double(std::max(w.width, w.height));
          const double ox = (side - double(w.width) * scale) / 2, oy = (side - double(w.height) * scale) / 2;
          engine::gfx::Paint pixels;
          pixels.filterQuality = engine::gfx::FilterQuality::none;
          canvas.drawImageRect(*snap->image,
                               Rect{double(w.left), double(w.top), double(w.left + w.width), double(w.top + w.height)},
                               Rect{ox, oy, ox + double(w.width) * scale, oy + double(w.height) * scale}, pixels);
          auto at = [&](double x, double y) {
            return Offset{ox + (x - double(w.left) + 0.5) * scale, oy + (y - double(w.top) + 0.5) * scale};
          };
          const double mark = std::max(2.0, scale * 1.5);
          engine::gfx::Paint stair;
          stair.color = kStairMark;
          for (const Offset& s : stairs) {
            if (s.x < double(w.left) || s.y < double(w.top) || s.x >= double(w.left + w.width) ||
                s.y >= double(w.top + w.height))
              continue;
            const Offset c = at(s.x, s.y);
            canvas.drawRect(Rect{c.x - mark, c.y - mark, c.x + mark, c.y + mark}, stair);
          }
          if (death && death->tileX >= w.left && death->tileY >= w.top && death->tileX < w.left + w.width &&
              death->tileY < w.top + w.height)
            paintDeathSkull(canvas, at(double(death->tileX), double(death->tileY)), std::max(2.2 * scale, 13.0));
          // The floor's own marks, drawn in floor space and cut to the window.
          canvas.save();
          canvas.clipRect(Rect{ox, oy, ox + double(w.width) * scale, oy + double(w.height) * scale});
          canvas.translate(ox - double(w.left) * scale, oy - double(w.top) * scale);
          const MinimapGrid grid{snap->width, snap->height, scale, scale};
          paintNightReignMarkers(canvas, Size{double(snap->width) * scale, double(snap->height) * scale},
                                 nightReignState(), focus->floorId, snap->width, snap->height, kMarkScale);
          paintMinimapQuestMarkers(canvas, grid, pins, kMarkScale);
          if (dest) paintMinimapDestination(canvas, grid, dest->x, dest->y, kMarkScale);
          canvas.restore();
          const Offset hero = at(double(focus->tileX), double(focus->tileY));
          engine::gfx::Paint ring;
          ring.color = kHeroRing;
          canvas.drawCircle(hero, mark + 1.5, ring);
          engine::gfx::Paint dot;
          dot.color = kHeroMark;
          canvas.drawCircle(hero, mark, dot);
        },
        Size{side, side});
  }

 private:
  std::optional<MinimapFocus> _focus;
  std::vector<QuestMarker> _quests;
  Subscription _cacheSub, _deathSub, _reignSub, _destinationSub;
  engine::Timer _poll;
};

std::unique_ptr<ViewStateBase> HudMinimap::createState() const { return std::make_unique<HudMinimapState>(); }

}  // namespace

MinimapWindow minimapWindowAbout(int64_t floorWidth, int64_t floorHeight, int64_t tileX, int64_t tileY,
                                 int64_t tiles) {
  MinimapWindow w;
  w.width = std::clamp<int64_t>(tiles, 1, std::max<int64_t>(floorWidth, 1));
  w.height = std::clamp<int64_t>(tiles, 1, std::max<int64_t>(floorHeight, 1));
  w.left = std::clamp<int64_t>(tileX - w.width / 2, 0, std::max<int64_t>(floorWidth - w.width, 0));
  w.top = std::clamp<int64_t>(tileY - w.height / 2, 0, std::max<int64_t>(floorHeight - w.height, 0));
  return w;
}

V hudMinimap(double side, std::function<std::optional<MinimapFocus>()> focus) {
  return make<HudMinimap>(side, std::move(focus));
}

}  // namespace vorthune
