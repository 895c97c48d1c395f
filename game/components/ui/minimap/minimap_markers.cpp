/*
 * Paints a floor's terrain and marks at whatever size the map has, gathers some of those marks,
 * and works out what a tap on the map meant. Marks stay in tile coordinates until they are drawn;
 * a MinimapGrid turns them into pixels, and their sizes grow with the cell above a minimum set by
 * `scale`. The hit test repeats the painters' sizes, so the two must be changed together. The
 * canvas view stacks the layers and keeps each until its inputs differ, so a new scene field must
 * enter the matching repaint test as well as the painter.
 */
#include "components/ui/minimap/minimap_markers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/catalogs/dungeon_floors.h"
#include "components/game/sfx/death_skull_mark.h"
#include "components/ui/night_reign/night_reign_client.h"
#include "components/ui/quest/quest_board_state.h"
#include "core/ascii_text.h"
#include "l10n/l10n.h"
#include "components/game/map/minimap_cache.h"
#include "components/game/scheduler/world_states.h"
#include "components/game/progress_display.h"
#include "net/client/sim_session.h"
#include "components/ui/my_app_theme.h"
#include "components/ui/party/party_hud.h"
#include "components/ui/party/party_states.h"
#include "platform/gfx/path.h"
#include "platform/gfx/text.h"
#include "platform/ui/gestures.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Offset;
using engine::gfx::Paint;

namespace {
constexpr Color kPinInk{0xE6120E0B};
constexpr Color kDestinationGold{0xE6D4A84B};
constexpr Color kPartyMint{0xFF5EE6A8};
constexpr Color kPartyLeaderRing{0xFFD4A84B};
}  // namespace

// Width and height get their own cell size, so a canvas of another shape than the floor stretches
// the tiles rather than leaving a border. Negative counts become 0, and a count of 0 skips its
// division. A canvas 148 px wide over 100 tiles gives cells of 1.48 px.
MinimapGrid MinimapGrid::over(engine::gfx::Size canvas, int64_t widthTiles, int64_t heightTiles) {
  MinimapGrid g;
  g.widthTiles = std::max<int64_t>(widthTiles, 0);
  g.heightTiles = std::max<int64_t>(heightTiles, 0);
  if (g.widthTiles > 0) g.cellWidth = canvas.width / double(g.widthTiles);
  if (g.heightTiles > 0) g.cellHeight = canvas.height / double(g.heightTiles);
  return g;
}

// Over 148 px and 100 tiles, 74 gives tile 50; 148, the far edge, gives 100 and is held to 99; -3
// ends at 0. The first clamp works on the double, because casting a huge value to an integer would
// be undefined. With no tiles the answer is 0, which is no real tile, so callers must check the
// count first.
int64_t minimapTileAt(double local, double extent, int64_t tiles) {
  if (tiles <= 0 || !(extent > 0) || !std::isfinite(local)) return 0;
  const double t = std::floor(local / extent * double(tiles));
  return std::clamp<int64_t>(int64_t(std::clamp(t, -1.0, double(tiles))), 0, tiles - 1);
}

// Kinds other than turnIn and offer share the yellow, and paintMinimapQuestPin gives them the same
// "!" as an offer.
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

// The centre of the pin's round head, above its tip since y grows downward. The glyph, the plates
// and the hit test all take it from here.
Offset minimapQuestPinHead(Offset anchor, double size) { return {anchor.x, anchor.y - 1.75 * size}; }

engine::gfx::Path minimapQuestGlyph(Offset anchor, double size) {
  const Offset head = minimapQuestPinHead(anchor, size);
  engine::gfx::Path pin;
  pin.moveTo(anchor.x, anchor.y);
  pin.lineTo(head.x - 0.72 * size, head.y + 0.7 * size);
  // Over the top of the head, from its lower left to its lower right.
  const double from = std::atan2(0.7, -0.72), to = std::atan2(0.7, 0.72) + 2 * std::numbers::pi;
  // The angles run from about 136 to 404 degrees, a sweep of 268 through the left, the top and the
  // right. Without the added full turn the sweep would be about -92 degrees and pass under the
  // head instead.
  pin.arcTo(engine::gfx::Rect{head.x - size, head.y - size, head.x + size, head.y + size}, from, to - from, false);
  pin.close();
  return pin;
}

// The soft disc goes down first, so the pin stands on it. Its radius of 0.9 * c is also the area
// around the tip that minimapMarkUnderTap accepts.
void paintMinimapQuestPin(engine::gfx::Canvas& canvas, Offset tip, QuestMarkerKind kind, double c, double scale) {
  const Color colour = minimapQuestPinColour(kind);
  canvas.drawCircle(tip, 0.9 * c, Paint::fill(colour.withOpacity(0.35)));
  const Offset head = minimapQuestPinHead(tip, c);
  const engine::gfx::Path pin = minimapQuestGlyph(tip, c);
  canvas.drawPath(pin, Paint::fill(colour));
  canvas.drawPath(pin, Paint::stroke(kPinInk, 1.2 * scale));
  engine::gfx::TextStyle st;
  st.fontFamilies = MyAppTheme::fontFamilies();
  st.fontSize = 1.25 * c;
  st.fontWeight = 900;
  st.height = 1.0;
  st.color = kPinInk;
  engine::gfx::TextLayout glyph(kind == QuestMarkerKind::turnIn ? "?" : "!", st, {});
  // A width no glyph reaches, so the text is not wrapped; it is then centred on the head by its
  // measured size.
  glyph.layout(1e6);
  canvas.drawText(glyph, {head.x - glyph.longestLine() / 2, head.y - glyph.height() / 2});
}

namespace {

// Cut to `maxChars` code points, the last of them "...".
std::string minimapCutLabel(const std::string& text, size_t maxChars) {
  // Byte offsets where a code point begins. In UTF-8 the following bytes have the form 10xxxxxx,
  // so counting the others lets the cut fall between characters and not inside one.
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() <= maxChars) return text;
  // With a limit of 12, a text of 13 characters keeps its first 11 and gains the dots, while one
  // of 12 is returned whole. maxChars must be at least 1.
  return text.substr(0, starts[maxChars - 1]) + "...";
}

// One line of light text on a name plate, laid out.
engine::gfx::TextLayout minimapPlateText(const std::string& text, double scale) {
  engine::gfx::TextStyle st;
  st.fontFamilies = MyAppTheme::fontFamilies();
  // At the HUD map's scale of 0.85 the 9 would shrink to 7.65, so the minimum of 8 applies.
  st.fontSize = std::max(8.0, 9 * scale);
  st.fontWeight = 700;
  st.color = Color(0xFFE8FFF4);
  engine::gfx::TextLayout line(text, st, {});
  line.layout(1e6);
  return line;
}

// The margins, 2 * scale at each side and scale above and below, must match the offsets at which
// paintMinimapPlateAt draws the text.
engine::gfx::Size minimapPlateSize(const engine::gfx::TextLayout& line, double scale) {
  return {line.longestLine() + 4 * scale, line.height() + 2 * scale};
}

// Trimmed before it is cut, so outer blanks do not use up the limit. A name of blanks comes out
// empty, and the callers then draw no plate.
std::string minimapPlateLabel(const std::string& name, size_t maxChars) {
  return minimapCutLabel(std::string(ascii_text::trimBlanks(name)), maxChars);
}

void paintMinimapPlateAt(engine::gfx::Canvas& canvas, const engine::gfx::TextLayout& line, engine::gfx::Rect box,
                         double scale) {
  const engine::gfx::RRect plate = engine::gfx::RRect::fromRectXY(box, 2 * scale, 2 * scale);
  canvas.drawRRect(plate, Paint::fill(Color(0xCC120E0B)));
  canvas.drawText(line, {box.left + 2 * scale, box.top + scale});
}

// A dark plate with one line of light text beside a mark.
void paintMinimapNamePlate(engine::gfx::Canvas& canvas, engine::gfx::Size size, Offset anchor, double radius,
                           const std::string& name, bool below, size_t maxChars, double scale) {
  const std::string text = minimapPlateLabel(name, maxChars);
  if (text.empty()) return;
  const engine::gfx::TextLayout line = minimapPlateText(text, scale);
  const engine::gfx::Size box = minimapPlateSize(line, scale);
  // The line is measured before it is placed, because the choice of side depends on the plate's
  // height.
  const Offset at = minimapLabelOffset(below, size, anchor, box, scale, radius);
  paintMinimapPlateAt(canvas, line, engine::gfx::Rect{at.x, at.y, at.x + box.width, at.y + box.height}, scale);
}

// The comparisons are strict: plates that merely share an edge do not overlap.
bool platesOverlap(const engine::gfx::Rect& a, const engine::gfx::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

// Returns the plate's top left corner. `below` is a wish: the other side is taken when the wished
// one lacks room and the other has it, and with no room on either the wish stands. With an anchor
// at y 10, radius 4, gap 1 and a box 12 high, above would start at -7, so the plate goes to 15 if
// the canvas reaches 27.
Offset minimapLabelOffset(bool below, engine::gfx::Size canvas, Offset anchor, engine::gfx::Size box, double gap,
                          double radius) {
  const double belowY = anchor.y + radius + gap, aboveY = anchor.y - radius - gap - box.height;
  const bool fitsBelow = belowY + box.height <= canvas.height;
  const bool goBelow = below ? (fitsBelow || aboveY < 0) : (aboveY < 0 && fitsBelow);
  // Centred on the anchor, then pushed inside the canvas. The inner max keeps the upper bound from
  // falling below the lower one, which std::clamp does not allow; a plate wider than the canvas
  // starts at 0.
  const double x = std::clamp(anchor.x - box.width / 2, 0.0, std::max(0.0, canvas.width - box.width));
  return {x, goBelow ? belowY : aboveY};
}

// Places the plates one by one in marker order. A plate already placed does not move, so the order
// of the markers decides which label stays beside its pin.
std::vector<MinimapQuestPlate> minimapQuestPlates(const MinimapGrid& grid, const std::vector<QuestMarker>& markers,
                                                  double scale) {
  // The same size as in paintMinimapQuestMarkers, so that a plate clears the head really drawn. A
  // cell of 1.48 at scale 0.85 gives max(1.18, 3.74) = 3.74.
  const double c = std::max(0.8 * grid.cell(), 4.4 * scale);
  const engine::gfx::Size size{double(grid.widthTiles) * grid.cellWidth, double(grid.heightTiles) * grid.cellHeight};
  std::vector<MinimapQuestPlate> out;
  for (const QuestMarker& m : markers) {
    // A marker without a label still gets its pin, just no plate.
    if (!grid.contains(m.x, m.y) || !m.label) continue;
    // One plate per marker id, however many pins it has.
    if (std::any_of(out.begin(), out.end(), [&](const MinimapQuestPlate& p) { return p.id == m.id; })) continue;
    const std::string text = minimapPlateLabel(L10n::render(*m.label), 22);
    if (text.empty()) continue;
    const engine::gfx::Size box = minimapPlateSize(minimapPlateText(text, scale), scale);
    const Offset at = minimapLabelOffset(false, size, minimapQuestPinHead(grid.centre(m.x, m.y), c), box, scale, c);
    engine::gfx::Rect r{at.x, at.y, at.x + box.width, at.y + box.height};
    // Two pins on one person (a quest to turn in and one on offer) would
    // print one label through the other: a later plate climbs over the
    // earlier ones it meets, and goes under its pin when the top is reached.
    for (size_t tries = 0; tries < out.size() + 1; ++tries) {
      // While a plate climbs, each move puts it wholly above the one it met, so it cannot meet
      // that one again. The number of placed plates plus one final check is therefore enough for
      // the loop to end by itself.
      const auto hit =
          std::find_if(out.begin(), out.end(), [&](const MinimapQuestPlate& p) { return platesOverlap(p.box, r); });
      if (hit == out.end()) break;
      // With a height of 12 and scale 1, a hit whose top is at 20 moves the plate to 7. A hit at
      // 10 would give -3, so the plate goes under the lowest one placed so far, where it meets
      // none of them. Its x stays as it was.
      const double up = hit->box.top - scale - box.height;
      if (up >= 0) {
        r = {r.left, up, r.right, up + box.height};
      } else {
        double down = 0;
        for (const MinimapQuestPlate& p : out) down = std::max(down, p.box.bottom + scale);
        r = {r.left, down, r.right, down + box.height};
      }
    }
    out.push_back({m.id, text, r});
  }
  return out;
}

// Two passes, so that no pin is painted over a label. Each line is laid out again here at the
// scale used for measuring; another scale would no longer fit its box.
void paintMinimapQuestMarkers(engine::gfx::Canvas& canvas, const MinimapGrid& grid,
                              const std::vector<QuestMarker>& markers, double scale, bool labels) {
  const double c = std::max(0.8 * grid.cell(), 4.4 * scale);
  for (const QuestMarker& m : markers)
    if (grid.contains(m.x, m.y)) paintMinimapQuestPin(canvas, grid.centre(m.x, m.y), m.kind, c, scale);
  if (!labels) return;
  for (const MinimapQuestPlate& p : minimapQuestPlates(grid, markers, scale))
    paintMinimapPlateAt(canvas, minimapPlateText(p.text, scale), p.box, scale);
}

// Draws without a bounds check. The ring's radius is 0.6 of a cell but at least 3 * scale, so it
// stays visible on a large floor with tiny cells.
void paintMinimapDestination(engine::gfx::Canvas& canvas, const MinimapGrid& grid, int64_t x, int64_t y, double scale) {
  const double r = std::max(0.6 * grid.cell(), 3 * scale);
  const Offset at = grid.centre(x, y);
  canvas.drawCircle(at, r, Paint::stroke(kDestinationGold, 1.2 * scale));
  canvas.drawCircle(at, 0.35 * r, Paint::fill(kDestinationGold));
}

engine::ui::ValueNotifier<std::optional<MinimapDestination>>& minimapDestination() {
  static const WorldStateSlot<engine::ui::ValueNotifier<std::optional<MinimapDestination>>> slot;
  return slot.get();
}

// A floor the catalog does not know has no stairs here; the list is then empty.
std::vector<WorldMapStairMarker> minimapStairMarkers(int64_t floorId) {
  std::vector<WorldMapStairMarker> out;
  if (const DungeonFloor* floor = DungeonFloors::byId(floorId))
    for (const DungeonStair& s : floor->stairs) out.push_back(WorldMapStairMarker::forStair(s.x, s.y, s.kind, s.dir));
  return out;
}

// The catalog's name comes first, then the one in the cached snapshot, and at last a made-up one
// such as "Floor 7", so the result is not empty.
std::string minimapFloorName(int64_t floorId) {
  if (const DungeonFloor* floor = DungeonFloors::byId(floorId); floor && !floor->name.empty()) return floor->name;
  if (auto snap = MinimapCache::instance().snapshotFor(floorId); snap && snap->name && !snap->name->empty())
    return *snap->name;
  return "Floor " + std::to_string(floorId);
}

// Turns the catalog's stairs into links from floor to floor and lets worldMapFloorStack order the
// floors joined by them.
std::vector<int64_t> minimapFloorStack(int64_t floorId) {
  FloorLinks links;
  for (const DungeonFloor& f : DungeonFloors::floors()) {
    // Taking the reference creates the entry, so a floor without stairs is in the links too, with
    // an empty list.
    std::vector<int64_t>& to = links[f.id];
    for (const DungeonStair& s : f.stairs) to.push_back(s.toFloor);
  }
  std::vector<int64_t> out;
  // Floors without a snapshot are dropped, since stepping there would show no map. The floor asked
  // about stays even without one if the stack names it, so the caller finds its own place in the
  // list.
  for (int64_t id : worldMapFloorStack(floorId, links))
    if (id == floorId || MinimapCache::instance().snapshotFor(id)) out.push_back(id);
  return out;
}

// `g` is half the glyph's width. For stairs up at 10,10 with g 5 the point is at 10,5 and the base
// runs from 15,14 to 5,14; a kind that is neither up nor teleport gets the mirrored triangle.
engine::gfx::Path minimapStairGlyph(WorldMapStairKind kind, Offset c, double g) {
  engine::gfx::Path p;
  if (kind == WorldMapStairKind::teleport) {
    p.moveTo(c.x, c.y - g);
    p.lineTo(c.x + g, c.y);
    p.lineTo(c.x, c.y + g);
    p.lineTo(c.x - g, c.y);
  } else {
    const double dir = kind == WorldMapStairKind::up ? -1 : 1;  // the point shows the way
    p.moveTo(c.x, c.y + dir * g);
    p.lineTo(c.x + g, c.y - dir * g * 0.8);
    p.lineTo(c.x - g, c.y - dir * g * 0.8);
  }
  p.close();
  return p;
}

Color minimapStairColour(WorldMapStairKind kind) {
  return kind == WorldMapStairKind::teleport ? Color(0xFFC77DFF) : Color(0xFF3FD8FF);
}

void paintMinimapStairs(engine::gfx::Canvas& canvas, const MinimapGrid& grid,
                        const std::vector<WorldMapStairMarker>& stairs, double scale) {
  // minimapMarkUnderTap uses the same expression as its stair radius; a larger glyph here would
  // have edges that do not answer a tap.
  const double g = std::max(0.75 * grid.cell(), 3.2 * scale);
  for (const WorldMapStairMarker& s : stairs) {
    if (!grid.contains(s.x, s.y)) continue;
    const engine::gfx::Path p = minimapStairGlyph(s.kind, grid.centre(s.x, s.y), g);
    canvas.drawPath(p, Paint::fill(minimapStairColour(s.kind)));
    canvas.drawPath(p, Paint::stroke(kPinInk, 0.9 * scale));
  }
}

// Keeps the other members whose pose is known and on this floor, in the party's order. A party of
// one has nobody else to show, and an empty lookup could place nobody.
std::vector<MinimapPartyMarker> minimapPartyMarkers(int64_t floorId, const std::optional<std::string>& leaderId,
                                                    const std::string& localActorId,
                                                    const std::vector<PartyMemberView>& members,
                                                    const MinimapPartyPoseLookup& pose) {
  std::vector<MinimapPartyMarker> out;
  if (members.size() < 2 || !pose) return out;
  for (const PartyMemberView& m : members) {
    if (m.actorId.empty() || m.actorId == localActorId) continue;
    const std::optional<PartyMemberPose> at = pose(m.actorId);
    if (!at || at->floorId != floorId) continue;
    // With no leader id no dot is marked as the leader's.
    out.push_back({m.actorId, m.name, at->x, at->y, leaderId && *leaderId == m.actorId});
  }
  return out;
}

std::vector<MinimapPartyMarker> collectMinimapPartyMarkers(int64_t floorId) {
  const PartyState& party = partyState();
  if (!party.hasParty()) return {};
  std::string local = socialIntentPorts().actorId();
  // The stand-by id lets a member listed as "local" be recognised as the player's own; an empty id
  // would match nobody.
  if (local.empty()) local = "local";
  const SocialWorld* world = socialIntentPorts().world;
  if (!world) return {};
  // The lambda holds a bare pointer to the world. That is enough because minimapPartyMarkers calls
  // it during this call and does not keep it.
  return minimapPartyMarkers(floorId, party.leaderActorId, local, party.members,
                             [world](const std::string& id) { return world->memberPose(id); });
}

std::string minimapPartyPlateName(const std::string& name) { return minimapCutLabel(name, 12); }

// Members off the grid are skipped, name included. The leader differs from the others by the
// ring's colour alone.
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
    // A name of 13 letters is stored as 11 and the dots. The plate's own limit of 12 then counts
    // 14 characters and cuts at the same place, so the text does not change.
    if (names && !m.name.empty()) plates.push_back({at, minimapPartyPlateName(m.name)});
  }
  // Plates over every dot, so no dot hides a name.
  const engine::gfx::Size size{double(grid.widthTiles) * grid.cellWidth, double(grid.heightTiles) * grid.cellHeight};
  // Asked for below the dot, while quest plates ask for above the head. Party plates are not moved
  // apart from one another.
  for (const Plate& p : plates) paintMinimapNamePlate(canvas, size, p.at, r, p.name, true, 12, scale);
}

namespace {

void paintGroundLabel(engine::gfx::Canvas& canvas, engine::gfx::Size size, Offset at, const HuntingGround& g,
                      int64_t playerLevel, double scale) {
  engine::gfx::TextStyle name;
  name.fontFamilies = MyAppTheme::fontFamilies();
  name.fontSize = 11 * scale;
  name.fontWeight = 700;
  name.color = Color(0xFFEDE3D0);
  // Copied once the family and the weight are set, so that the level line differs in size and
  // colour alone.
  engine::gfx::TextStyle level = name;
  level.fontSize = 9.5 * scale;
  // For a ground of level 12 a player of level 11 sees orange, and one of level 12 or more green.
  level.color = playerLevel < g.level ? Color(0xFFFF9A5C) : Color(0xFF8EE07A);
  engine::gfx::TextLayout text(
      std::vector<engine::gfx::TextSpan>{{L10n::render(g.name) + "\n", name}, {L10n::render(g.levelLabel()), level}},
      name, {});
  text.layout(1e6);
  // `p` is the margin at each side; above and below it is 0.7 * p, hence 1.4 in the height and 0.7
  // in the text's offset.
  const double p = 3 * scale, w = text.longestLine() + 2 * p, h = text.height() + 1.4 * p;
  const double left = std::clamp(at.x - w / 2, 0.0, std::max(0.0, size.width - w));
  const double top = std::clamp(at.y - h / 2, 0.0, std::max(0.0, size.height - h));
  const engine::gfx::RRect plate =
      engine::gfx::RRect::fromRectXY(engine::gfx::Rect{left, top, left + w, top + h}, p, p);
  canvas.drawRRect(plate, Paint::fill(Color(0xC2120E0B)));
  canvas.drawRRect(plate, Paint::stroke(Color(0xFFA8885C).withOpacity(0.7), 0.8 * scale));
  canvas.drawText(text, {left + p, top + 0.7 * p});
}

}  // namespace

void paintMinimapTerrain(engine::gfx::Canvas& canvas, engine::gfx::Size size, const MinimapCanvasScene& s) {
  if (!s.snap || s.snap->width < 1 || s.snap->height < 1 || !s.snap->image) return;
  Paint pixels;
  // The picture is read at one pixel per tile and enlarged. Without filtering the tiles keep hard
  // edges; smoothing would blur neighbouring ones together.
  pixels.filterQuality = engine::gfx::FilterQuality::none;
  canvas.drawImageRect(*s.snap->image, engine::gfx::Rect{0, 0, double(s.snap->width), double(s.snap->height)},
                       engine::gfx::Rect{0, 0, size.width, size.height}, pixels);
}

// Ground labels come after the stairs and so lie over them.
void paintMinimapLandmarks(engine::gfx::Canvas& canvas, engine::gfx::Size size, const MinimapCanvasScene& s,
                           double scale) {
  if (!s.snap || s.snap->width < 1 || s.snap->height < 1) return;
  const MinimapGrid grid = MinimapGrid::over(size, s.snap->width, s.snap->height);
  paintMinimapStairs(canvas, grid, s.stairs, scale);
  for (const HuntingGround& g : s.grounds)
    if (grid.contains(g.x, g.y)) paintGroundLabel(canvas, size, grid.centre(g.x, g.y), g, s.playerLevel, scale);
}

// The later a mark is drawn, the higher it lies: quest pins with their plates, the skull, the
// destination's ring, the party, and the hero on top.
void paintMinimapMarkers(engine::gfx::Canvas& canvas, engine::gfx::Size size, const MinimapCanvasScene& s,
                         double scale) {
  if (!s.snap || s.snap->width < 1 || s.snap->height < 1) return;
  const MinimapGrid grid = MinimapGrid::over(size, s.snap->width, s.snap->height);
  paintMinimapQuestMarkers(canvas, grid, s.quests, scale, s.showQuestLabels);
  if (s.death && grid.contains(s.death->tileX, s.death->tileY))
    paintDeathSkull(canvas, grid.centre(s.death->tileX, s.death->tileY), std::max(2.2 * grid.cell(), 13 * scale));
  if (s.destination) paintMinimapDestination(canvas, grid, s.destination->first, s.destination->second, scale);
  paintMinimapPartyMarkers(canvas, grid, s.party, s.showPartyNames, scale);
  // The player and the ring are drawn wherever they fall, bounds or not.
  if (s.player && s.player->first >= 0 && s.player->second >= 0) {
    const Color gold{0xFFD4A84B};
    // With a cell of 1.48 and scale 0.85 the dot's radius is 3.06 px and the halo's about 7.3 px,
    // several tiles wide, so the hero can be found on a large floor.
    const double r = std::max(0.7 * grid.cell(), 3.6 * scale), stroke = 1.2 * scale;
    const Offset at = grid.centre(s.player->first, s.player->second);
    canvas.drawCircle(at, 2.4 * r, Paint::fill(gold.withOpacity(0.22)));
    canvas.drawCircle(at, 2.4 * r, Paint::stroke(gold.withOpacity(0.75), stroke));
    canvas.drawCircle(at, r, Paint::fill(gold));
    canvas.drawCircle(at, r, Paint::stroke(Color(0xFFFFFFFF), stroke));
  }
}

// The last world snapshot is asked first. If it has no actor, or no finite number as its level,
// the locally held progress answers.
int64_t minimapPlayerLevel() {
  if (const std::optional<SimWorldSnapshot>& snap = simSession().lastSnapshot; snap && snap->actor)
    if (const boost::json::value* level = snap->actor->if_contains("level"); level && level->is_number()) {
      const double v = level->to_number<double>();
      // The limits lie far inside the range of int64_t, so the cast is defined for whatever number
      // the snapshot holds.
      if (std::isfinite(v)) return int64_t(std::clamp(v, -1e15, 1e15));
    }
  return playerProgress().level();
}

using namespace engine::ui;

namespace {

// The form of std::equal with both ends compares the lengths too, so a list that is the start of
// the other does not pass as the same.
bool sameGrounds(const std::vector<HuntingGround>& a, const std::vector<HuntingGround>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const HuntingGround& x, const HuntingGround& y) {
    return x.floor == y.floor && x.name == y.name && x.level == y.level && x.x == y.x && x.y == y.y;
  });
}

// What the terrain layer drew from: the snapshot and its picture.
struct TerrainKey {
  std::shared_ptr<MinimapSnapshot> snap;
  std::optional<engine::gfx::Image> image;
  bool operator==(const TerrainKey& o) const {
    if (snap != o.snap || image.has_value() != o.image.has_value()) return false;
    return !image || image->sameAs(*o.image);
  }
};
TerrainKey terrainKey(const MinimapCanvasInputs& in) {
  TerrainKey k{in.scene.snap, std::nullopt};
  if (k.snap) k.image = k.snap->image;
  return k;
}

}  // namespace

// Returns the tile of the nearest mark within reach, or none. It matters most for pins: at scale
// 0.85 and a cell of 1.48 the head is 6.5 px above its tip, over four tiles, so a tap on it would
// otherwise mean a tile far from the quest's.
std::optional<std::pair<int64_t, int64_t>> minimapMarkUnderTap(const MinimapCanvasScene& s, engine::gfx::Size size,
                                                               Offset at, double scale) {
  if (!s.snap || s.snap->width < 1 || s.snap->height < 1) return std::nullopt;
  const MinimapGrid grid = MinimapGrid::over(size, s.snap->width, s.snap->height);
  // A finger or a cursor a little off the mark still means it.
  const double slack = 2 * scale;
  std::optional<std::pair<int64_t, int64_t>> best;
  double bestDistance = 0;
  auto consider = [&](int64_t x, int64_t y, Offset centre, double radius) {
    const double d = std::hypot(at.x - centre.x, at.y - centre.y);
    // On equal distance the mark considered first stays, so stairs win over a pin.
    if (d > radius + slack || (best && d >= bestDistance)) return;
    best = std::make_pair(x, y);
    bestDistance = d;
  };
  const double stairRadius = std::max(0.75 * grid.cell(), 3.2 * scale);
  for (const WorldMapStairMarker& st : s.stairs)
    if (grid.contains(st.x, st.y)) consider(st.x, st.y, grid.centre(st.x, st.y), stairRadius);
  const double pin = std::max(0.8 * grid.cell(), 4.4 * scale);
  for (const QuestMarker& m : s.quests)
    if (grid.contains(m.x, m.y)) {
      const Offset tip = grid.centre(m.x, m.y);
      // A pin has two targets, its head and the disc at its tip, and both answer with the tip's
      // tile. At scale 0.85 and the smallest pin size the head accepts 3.74 + 1.7 = 5.44 px.
      consider(m.x, m.y, minimapQuestPinHead(tip, pin), pin);
      consider(m.x, m.y, tip, 0.9 * pin);
    }
  return best;
}

bool minimapTerrainRepaints(const MinimapCanvasInputs& before, const MinimapCanvasInputs& now) {
  // The cache hands a snapshot its picture once rasterised: the same
  // snapshot with a picture now paints other pixels.
  return !(terrainKey(before) == terrainKey(now));
}

// Names what paintMinimapLandmarks draws from. The language revision counts because ground names
// are rendered while painting, and the level because it colours them.
bool minimapLandmarksRepaint(const MinimapCanvasInputs& b, const MinimapCanvasInputs& n) {
  return b.scene.snap != n.scene.snap || b.l10nRevision != n.l10nRevision || b.scale != n.scale ||
         b.scene.playerLevel != n.scene.playerLevel || b.scene.stairs != n.scene.stairs ||
         !sameGrounds(b.scene.grounds, n.scene.grounds);
}

// The hero's tile changes with each step, and here it repaints the markers alone; the landmarks'
// test leaves it out on purpose of keeping the layer below.
bool minimapMarkersRepaint(const MinimapCanvasInputs& b, const MinimapCanvasInputs& n) {
  const MinimapCanvasScene &x = b.scene, &y = n.scene;
  return x.player != y.player || x.destination != y.destination || b.l10nRevision != n.l10nRevision ||
         b.scale != n.scale || x.showPartyNames != y.showPartyNames || x.showQuestLabels != y.showQuestLabels ||
         x.death != y.death || x.quests != y.quests || x.snap != y.snap || x.party != y.party;
}

namespace {

class MinimapCanvasView : public StatefulView {
 public:
  MinimapCanvasView(MinimapCanvasInputs in, MinimapTileTap tap) : inputs(std::move(in)), onTileTap(std::move(tap)) {}
  MinimapCanvasInputs inputs;
  MinimapTileTap onTileTap;
  std::unique_ptr<ViewStateBase> createState() const override;
};

// Compares the new inputs with those of the previous build and replaces the layers that changed.
// The kept views are what spares the work, so they live in the state and not in the view.
class MinimapCanvasState : public ViewState<MinimapCanvasView> {
 public:
  V build(BuildContext&) override {
    const MinimapCanvasInputs& now = view().inputs;
    // True on the first build, when there is nothing to compare with. The tests below ask it
    // first, which keeps them from reading an empty _held.
    const bool first = !_held;
    // A layer whose inputs are the same keeps its very view: nothing below
    // it is built, laid out or painted again.
    if (first || minimapTerrainRepaints(*_held, now)) {
      // The painter outlives this build and may run again much later, so it gets its own constant
      // copy of the scene instead of a reference into the view.
      auto scene = std::make_shared<const MinimapCanvasScene>(now.scene);
      _terrain = keyed(
          "minimap-terrain",
          rasterBoundary(customPaint([scene](engine::gfx::Canvas& c, Size s) { paintMinimapTerrain(c, s, *scene); })));
    }
    if (first || minimapLandmarksRepaint(*_held, now)) {
      auto scene = std::make_shared<const MinimapCanvasScene>(now.scene);
      const double scale = now.scale;
      _landmarks =
          keyed("minimap-landmarks", rasterBoundary(customPaint([scene, scale](engine::gfx::Canvas& c, Size s) {
                  paintMinimapLandmarks(c, s, *scene, scale);
                })));
    }
    if (first || minimapMarkersRepaint(*_held, now)) {
      auto scene = std::make_shared<const MinimapCanvasScene>(now.scene);
      const double scale = now.scale;
      _markers = keyed("minimap-markers", customPaint([scene, scale](engine::gfx::Canvas& c, Size s) {
                         paintMinimapMarkers(c, s, *scene, scale);
                       }));
    }
    const auto& snap = now.scene.snap;
    const int64_t w = snap ? snap->width : 0, h = snap ? snap->height : 0;
    // The layer belongs to the hero's floor, so it is dropped while the scene has no player.
    const std::optional<int64_t> reign = now.scene.player ? now.reignFloor : std::nullopt;
    // Reads the scale out of _held, which at this point still has the previous inputs.
    if (first || reign != _reignFloor || w != _reignW || h != _reignH || now.scale != _held->scale) {
      _reign = reign ? nightReignMinimapLayer(*reign, w, h, now.scale) : nullptr;
      _reignFloor = reign;
      _reignW = w;
      _reignH = h;
    }
    // Has to follow the comparisons above: stored any earlier, the inputs would be compared with
    // themselves and no layer would change.
    _held = now;
    // From the bottom up: terrain, landmarks, the night reign layer if there is one, the markers,
    // and the tap area last.
    std::vector<V> layers{positionedFill(_terrain), positionedFill(_landmarks)};
    if (_reign) layers.push_back(positionedFill(_reign));
    layers.push_back(positionedFill(_markers));
    // Without a callback or without tiles no tap area is added, and the map then takes no taps.
    if (view().onTileTap && w > 0 && h > 0) {
      const MinimapTileTap tap = view().onTileTap;
      GestureCallbacks g;
      // The callback and the floor's size are those of this build, while the marks and the
      // laid-out size are read when the tap comes.
      g.onTapUp = [this, tap, w, h](const TapDetails& t) {
        const Size s = _size;
        const MinimapCanvasInputs& in = view().inputs;
        // Marks go before tiles: the plain tile under the pointer is used only when no mark is in
        // reach.
        if (const auto mark = minimapMarkUnderTap(in.scene, s, {t.localPosition.x, t.localPosition.y}, in.scale)) {
          tap(mark->first, mark->second, t, s);
          return;
        }
        tap(minimapTileAt(t.localPosition.x, s.width, w), minimapTileAt(t.localPosition.y, s.height, h), t, s);
      };
      layers.push_back(
          positionedFill(keyed("minimap-tap", gestureDetector(emptyBox(), std::move(g), HitBehavior::opaque))));
    }
    // The canvas's own boundary keeps a marker's repaint inside it.
    return repaintBoundary(layoutBuilder([this, layers = std::move(layers)](BuildContext&, const Constraints& c) -> V {
      // The size is known only at layout. It is kept because a tap must be measured against the
      // same area the layers were painted in.
      _size = Size{c.maxWidth, c.maxHeight};
      return sizedBox(c.maxWidth, c.maxHeight, stack(layers, {Alignment::topLeft(), StackFit::expand}));
    }));
  }

 private:
  std::optional<MinimapCanvasInputs> _held;
  // The views kept between builds. _reign is null while there is no such layer, and the stack then
  // leaves it out.
  V _terrain, _landmarks, _markers, _reign;
  // The floor and the size _reign was built for; a change in one of them builds it anew.
  std::optional<int64_t> _reignFloor;
  int64_t _reignW = 0, _reignH = 0;
  Size _size;
};

std::unique_ptr<ViewStateBase> MinimapCanvasView::createState() const { return std::make_unique<MinimapCanvasState>(); }

}  // namespace

V minimapCanvas(MinimapCanvasInputs inputs, MinimapTileTap onTileTap) {
  return make<MinimapCanvasView>(std::move(inputs), std::move(onTileTap));
}

}  // namespace vorthune
