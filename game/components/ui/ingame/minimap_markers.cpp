/*
 * Gathers stair, destination and party data for the minimap and paints these and quest markers on
 * a canvas. The collecting functions read the floor catalogue, the minimap cache and the party
 * state and hand back plain lists; the painters draw what they are given without asking for game
 * state. A MinimapGrid turns a tile into a canvas point, and minimapTileAt goes the other way
 * along one axis. Painters that take a grid skip tiles outside it and size their marks by the
 * larger of a share of a cell and a minimum that grows with `scale`, so marks stay readable when
 * cells are tiny.
 */
#include "components/ui/ingame/minimap_markers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/catalogs/dungeon_floors.h"
#include "components/game/map/minimap_cache.h"
#include "components/game/world/world_states.h"
#include "components/ui/my_app_theme.h"
#include "components/ui/social/party_hud.h"
#include "components/ui/social/party_states.h"
#include "platform/gfx/path.h"
#include "platform/gfx/text.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Offset;
using engine::gfx::Paint;

namespace {
constexpr Color kPinInk{0xE6120E0B};
constexpr Color kDestinationGold{0xE6D4A84B};
constexpr Color kPartyMint{0xFF5EE6A8};
constexpr Color kPartyLeaderRing{0xFFD4A84B};
constexpr Color kPlateFill{0xC2120E0B};
constexpr Color kPlateText{0xFFEDE3D0};
}  // namespace

// Negative tile counts become 0, and an axis with no tiles keeps the grid's initial cell size
// instead of dividing by zero. A canvas 160 wide over 64 tiles gives cells 2.5 wide; the axes are
// worked out apart, so cells need not be square.
MinimapGrid MinimapGrid::over(engine::gfx::Size canvas, int64_t widthTiles, int64_t heightTiles) {
  MinimapGrid g;
  g.widthTiles = std::max<int64_t>(widthTiles, 0);
  g.heightTiles = std::max<int64_t>(heightTiles, 0);
  if (g.widthTiles > 0) g.cellWidth = canvas.width / double(g.widthTiles);
  if (g.heightTiles > 0) g.cellHeight = canvas.height / double(g.heightTiles);
  return g;
}

// The tile under a position along one axis, held to 0 .. tiles - 1. With an extent of 200 and 64
// tiles, 50 gives 16, 200 gives 64 and is pulled back to 63, and -5 gives -2 and ends at 0. No
// tiles, an extent not above zero or a position that is not finite also gives 0.
int64_t minimapTileAt(double local, double extent, int64_t tiles) {
  if (tiles <= 0 || !(extent > 0) || !std::isfinite(local)) return 0;
  const double t = std::floor(local / extent * double(tiles));
  // The inner clamp bounds the double first, because casting a value beyond the range of int64_t
  // is undefined.
  return std::clamp<int64_t>(int64_t(std::clamp(t, -1.0, double(tiles))), 0, tiles - 1);
}

Color minimapQuestPinColour(QuestMarkerKind kind) {
  switch (kind) {
    case QuestMarkerKind::turnIn:
      return Color(0xFF7CF0FF);
    case QuestMarkerKind::offer:
      return Color(0xFFFF4B3E);
    default:
      return Color(0xFFFFD34D);
  }
}

// `tip` is the marked point and `c` the radius of the head, whose centre sits 1.75 c higher. With
// c = 8 and the tip at y 100, the head is centred at y 86 and its top is at 78.
void paintMinimapQuestPin(engine::gfx::Canvas& canvas, Offset tip, QuestMarkerKind kind, double c) {
  const Color colour = minimapQuestPinColour(kind);
  canvas.drawCircle(tip, 0.9 * c, Paint::fill(colour.withOpacity(0.35)));
  const Offset head{tip.x, tip.y - 1.75 * c};
  engine::gfx::Path pin;
  pin.moveTo(tip.x, tip.y);
  pin.lineTo(head.x - 0.72 * c, head.y + 0.7 * c);
  // Over the top of the head, from its lower left to its lower right.
  const double from = std::atan2(0.7, -0.72), to = std::atan2(0.7, 0.72) + 2 * std::numbers::pi;
  // With y pointing down the angles run clockwise, from about 136 to 404 degrees, a sweep of 268.
  // Without the added full turn the sweep would be about -92 and pass under the head.
  pin.arcTo(engine::gfx::Rect{head.x - c, head.y - c, head.x + c, head.y + c}, from, to - from, false);
  pin.close();
  canvas.drawPath(pin, Paint::fill(colour));
  canvas.drawPath(pin, Paint::stroke(kPinInk, std::max(0.6, 0.12 * c)));
  engine::gfx::TextStyle st;
  st.fontFamilies = MyAppTheme::fontFamilies();
  st.fontSize = 1.25 * c;
  st.fontWeight = 900;
  st.height = 1.0;
  st.color = kPinInk;
  engine::gfx::TextLayout glyph(kind == QuestMarkerKind::turnIn ? "?" : "!", st, {});
  // Far wider than one glyph, so nothing wraps and longestLine() is the width to centre by.
  glyph.layout(1e6);
  canvas.drawText(glyph, {head.x - glyph.longestLine() / 2, head.y - glyph.height() / 2});
}

void paintMinimapQuestMarkers(engine::gfx::Canvas& canvas, const MinimapGrid& grid,
                              const std::vector<QuestMarker>& markers, double scale) {
  // At scale 1 a cell of 10 gives a head radius of 8; a cell of 3 would give 2.4, so 4.4 is used.
  const double c = std::max(0.8 * grid.cell(), 4.4 * scale);
  for (const QuestMarker& m : markers)
    if (grid.contains(m.x, m.y)) paintMinimapQuestPin(canvas, grid.centre(m.x, m.y), m.kind, c);
}

void paintMinimapDestination(engine::gfx::Canvas& canvas, const MinimapGrid& grid, int64_t x, int64_t y,
                             double scale) {
  if (!grid.contains(x, y)) return;
  const double r = std::max(0.6 * grid.cell(), 3 * scale);
  const Offset at = grid.centre(x, y);
  canvas.drawCircle(at, r, Paint::stroke(kDestinationGold, std::max(1.0, scale)));
  canvas.drawCircle(at, 0.35 * r, Paint::fill(kDestinationGold));
}

engine::ui::ValueNotifier<std::optional<MinimapDestination>>& minimapDestination() {
  static const WorldStateSlot<engine::ui::ValueNotifier<std::optional<MinimapDestination>>> slot;
  return slot.get();
}

// A floor the catalogue does not know gives an empty list.
std::vector<WorldMapStairMarker> minimapStairMarkers(int64_t floorId) {
  std::vector<WorldMapStairMarker> out;
  if (const DungeonFloor* floor = DungeonFloors::byId(floorId))
    for (const DungeonStair& s : floor->stairs) out.push_back(WorldMapStairMarker::forStair(s.x, s.y, s.kind, s.dir));
  return out;
}

// The catalogue's name wins, then the name in the cached snapshot; an empty name counts as none.
// With neither, floor 7 reads "Floor 7".
std::string minimapFloorName(int64_t floorId) {
  if (const DungeonFloor* floor = DungeonFloors::byId(floorId); floor && !floor->name.empty()) return floor->name;
  if (auto snap = MinimapCache::instance().snapshotFor(floorId); snap && snap->name && !snap->name->empty())
    return *snap->name;
  return "Floor " + std::to_string(floorId);
}

// Builds the stair links of the whole catalogue, lets worldMapFloorStack work out the stack from
// them, and keeps its order while filtering.
std::vector<int64_t> minimapFloorStack(int64_t floorId) {
  FloorLinks links;
  for (const DungeonFloor& f : DungeonFloors::floors()) {
    std::vector<int64_t>& to = links[f.id];
    for (const DungeonStair& s : f.stairs) to.push_back(s.toFloor);
  }
  std::vector<int64_t> out;
  // Other floors stay only when the cache has a snapshot of them; the floor asked for stays even
  // without one.
  for (int64_t id : worldMapFloorStack(floorId, links))
    if (id == floorId || MinimapCache::instance().snapshotFor(id)) out.push_back(id);
  return out;
}

void paintMinimapStairs(engine::gfx::Canvas& canvas, const MinimapGrid& grid,
                        const std::vector<WorldMapStairMarker>& stairs, double scale) {
  const double h = std::max(0.9 * grid.cell(), 3.2 * scale);
  for (const WorldMapStairMarker& s : stairs) {
    if (!grid.contains(s.x, s.y)) continue;
    const Offset c = grid.centre(s.x, s.y);
    const Color colour = s.kind == WorldMapStairKind::teleport ? Color(0xFFC77DFF) : Color(0xFF3FD8FF);
    engine::gfx::Path p;
    if (s.kind == WorldMapStairKind::teleport) {
      p.moveTo(c.x, c.y - h);
      p.lineTo(c.x + h, c.y);
      p.lineTo(c.x, c.y + h);
      p.lineTo(c.x - h, c.y);
    } else {
      // y grows downwards, so -1 puts the point above the centre. With h = 5 at y 100, an up stair
      // has its point at 95 and its base at 104.
      const double dir = s.kind == WorldMapStairKind::up ? -1 : 1;  // the point shows the way
      p.moveTo(c.x, c.y + dir * h);
      p.lineTo(c.x + h, c.y - dir * h * 0.8);
      p.lineTo(c.x - h, c.y - dir * h * 0.8);
    }
    p.close();
    canvas.drawPath(p, Paint::fill(colour));
    canvas.drawPath(p, Paint::stroke(kPinInk, 0));
  }
}

// Needs two members, counting the local player, and a pose lookup that is set, as calling an empty
// std::function throws. The local player, members without an id or a pose, and those on another
// floor are left out.
std::vector<MinimapPartyMarker> minimapPartyMarkers(int64_t floorId, const std::optional<std::string>& leaderId,
                                                    const std::string& localActorId,
                                                    const std::vector<PartyMemberView>& members,
                                                    const MinimapPartyPoseLookup& pose) {
  std::vector<MinimapPartyMarker> out;
  if (members.size() < 2 || !pose) return out;
  for (const PartyMemberView& m : members) {
    if (m.actorId.empty() || m.actorId == localActorId) continue;
    const std::optional<MinimapPartyPose> at = pose(m.actorId);
    if (!at || at->floorId != floorId) continue;
    out.push_back({m.actorId, m.name, at->x, at->y, leaderId && *leaderId == m.actorId});
  }
  return out;
}

std::vector<MinimapPartyMarker> collectMinimapPartyMarkers(int64_t floorId) {
  const PartyState& party = partyState();
  if (!party.hasParty()) return {};
  std::string local = socialIntentPorts().actorId();
  // Stands in for a missing id, so that a member listed as "local" is still recognised as the
  // player and gets no dot.
  if (local.empty()) local = "local";
  return minimapPartyMarkers(floorId, party.leaderActorId, local, party.members, partyHudPorts().pose);
}

// Names of up to 12 code points stay whole; longer ones keep 11 and gain three dots, so
// "Bartholomew Q" (13) becomes "Bartholomew...".
std::string minimapPartyPlateName(const std::string& name) {
  // Whole code points: a lead byte starts each one.
  std::vector<size_t> starts;
  for (size_t i = 0; i < name.size(); ++i)
    if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() <= 12) return name;
  // starts[11] is the byte offset of the twelfth code point, so the cut never splits a UTF-8
  // sequence.
  return name.substr(0, starts[11]) + "...";
}

void paintMinimapPartyMarkers(engine::gfx::Canvas& canvas, const MinimapGrid& grid,
                              const std::vector<MinimapPartyMarker>& markers, bool names, double scale) {
  const double r = std::max(0.5 * grid.cell(), 3 * scale);
  const double stroke = 1.2 * scale;
  struct Plate {
    Offset at;
    std::string name;
  };
  std::vector<Plate> plates;
  for (const MinimapPartyMarker& m : markers) {
    if (!grid.contains(m.x, m.y)) continue;
    const Offset at = grid.centre(m.x, m.y);
    canvas.drawCircle(at, r, Paint::fill(kPartyMint));
    canvas.drawCircle(at, r, Paint::stroke(m.isLeader ? kPartyLeaderRing : Color(0xFFFFFFFF).withOpacity(0.9), stroke));
    if (names && !m.name.empty()) plates.push_back({at, minimapPartyPlateName(m.name)});
  }
  // Plates over every dot, so no dot hides a name.
  const double height = double(grid.heightTiles) * grid.cellHeight, width = double(grid.widthTiles) * grid.cellWidth;
  for (const Plate& p : plates) {
    engine::gfx::TextStyle st;
    st.fontFamilies = MyAppTheme::fontFamilies();
    st.fontSize = std::max(8.0, 9 * scale);
    st.fontWeight = 700;
    st.color = kPlateText;
    engine::gfx::TextLayout text(p.name, st, {});
    text.layout(1e6);
    const double pad = 2 * scale, w = text.longestLine() + 2 * pad, h = text.height() + pad;
    double top = p.at.y + r + 1;
    if (top + h > height) top = p.at.y - r - 1 - h;  // near the bottom edge: above the dot
    // Keeps the plate within the map's sides: on a map 150 wide, a plate 40 wide for a dot at x
    // 145 moves from 125 to 110. The inner max matters when the plate is wider than the map, since
    // std::clamp needs its upper bound not below its lower.
    const double left = std::clamp(p.at.x - w / 2, 0.0, std::max(0.0, width - w));
    const engine::gfx::RRect plate = engine::gfx::RRect::fromRectXY(engine::gfx::Rect{left, top, left + w, top + h}, pad, pad);
    canvas.drawRRect(plate, Paint::fill(kPlateFill));
    canvas.drawText(text, {left + pad, top + pad / 2});
  }
}

}  // namespace vorthune
