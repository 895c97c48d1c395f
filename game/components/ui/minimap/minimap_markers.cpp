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
#include "components/ui/my_app_theme.h"
#include "components/ui/party/party_hud.h"
#include "components/ui/party/party_states.h"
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
}  // namespace

MinimapGrid MinimapGrid::over(engine::gfx::Size canvas, int64_t widthTiles, int64_t heightTiles) {
  MinimapGrid g;
  g.widthTiles = std::max<int64_t>(widthTiles, 0);
  g.heightTiles = std::max<int64_t>(heightTiles, 0);
  if (g.widthTiles > 0) g.cellWidth = canvas.width / double(g.widthTiles);
  if (g.heightTiles > 0) g.cellHeight = canvas.height / double(g.heightTiles);
  return g;
}

int64_t minimapTileAt(double local, double extent, int64_t tiles) {
  if (tiles <= 0 || !(extent > 0) || !std::isfinite(local)) return 0;
  const double t = std::floor(local / extent * double(tiles));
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

void paintMinimapQuestPin(engine::gfx::Canvas& canvas, Offset tip, QuestMarkerKind kind, double c) {
  const Color colour = minimapQuestPinColour(kind);
  canvas.drawCircle(tip, 0.9 * c, Paint::fill(colour.withOpacity(0.35)));
  const Offset head{tip.x, tip.y - 1.75 * c};
  engine::gfx::Path pin;
  pin.moveTo(tip.x, tip.y);
  pin.lineTo(head.x - 0.72 * c, head.y + 0.7 * c);
  // Over the top of the head, from its lower left to its lower right.
  const double from = std::atan2(0.7, -0.72), to = std::atan2(0.7, 0.72) + 2 * std::numbers::pi;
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
  glyph.layout(1e6);
  canvas.drawText(glyph, {head.x - glyph.longestLine() / 2, head.y - glyph.height() / 2});
}

namespace {

// Cut to `maxChars` code points, the last of them "...".
std::string minimapCutLabel(const std::string& text, size_t maxChars) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  if (starts.size() <= maxChars) return text;
  return text.substr(0, starts[maxChars - 1]) + "...";
}

// A dark plate with one line of light text beside a mark.
void paintMinimapNamePlate(engine::gfx::Canvas& canvas, engine::gfx::Size size, Offset anchor, double radius,
                           const std::string& name, bool below, size_t maxChars, double scale) {
  const std::string text = minimapCutLabel(std::string(ascii_text::trimBlanks(name)), maxChars);
  if (text.empty()) return;
  engine::gfx::TextStyle st;
  st.fontFamilies = MyAppTheme::fontFamilies();
  st.fontSize = std::max(8.0, 9 * scale);
  st.fontWeight = 700;
  st.color = Color(0xFFE8FFF4);
  engine::gfx::TextLayout line(text, st, {});
  line.layout(1e6);
  const engine::gfx::Size box{line.longestLine() + 4 * scale, line.height() + 2 * scale};
  const Offset at = minimapLabelOffset(below, size, anchor, box, scale, radius);
  const engine::gfx::RRect plate = engine::gfx::RRect::fromRectXY(
      engine::gfx::Rect{at.x, at.y, at.x + box.width, at.y + box.height}, 2 * scale, 2 * scale);
  canvas.drawRRect(plate, Paint::fill(Color(0xCC120E0B)));
  canvas.drawText(line, {at.x + 2 * scale, at.y + scale});
}

}  // namespace

Offset minimapLabelOffset(bool below, engine::gfx::Size canvas, Offset anchor, engine::gfx::Size box, double gap,
                          double radius) {
  const double belowY = anchor.y + radius + gap, aboveY = anchor.y - radius - gap - box.height;
  const bool fitsBelow = belowY + box.height <= canvas.height;
  const bool goBelow = below ? (fitsBelow || aboveY < 0) : (aboveY < 0 && fitsBelow);
  const double x = std::clamp(anchor.x - box.width / 2, 0.0, std::max(0.0, canvas.width - box.width));
  return {x, goBelow ? belowY : aboveY};
}

void paintMinimapQuestMarkers(engine::gfx::Canvas& canvas, const MinimapGrid& grid,
                              const std::vector<QuestMarker>& markers, double scale, bool labels) {
  const double c = std::max(0.8 * grid.cell(), 4.4 * scale);
  const engine::gfx::Size size{double(grid.widthTiles) * grid.cellWidth, double(grid.heightTiles) * grid.cellHeight};
  std::vector<const std::string*> labelled;
  for (const QuestMarker& m : markers) {
    if (!grid.contains(m.x, m.y)) continue;
    const Offset tip = grid.centre(m.x, m.y);
    paintMinimapQuestPin(canvas, tip, m.kind, c);
    if (!labels || !m.label) continue;
    // One plate per marker id, however many pins it has.
    if (std::any_of(labelled.begin(), labelled.end(), [&](const std::string* id) { return *id == m.id; })) continue;
    labelled.push_back(&m.id);
    paintMinimapNamePlate(canvas, size, {tip.x, tip.y - 1.75 * c}, c, L10n::render(*m.label), false, 22, scale);
  }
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

std::vector<WorldMapStairMarker> minimapStairMarkers(int64_t floorId) {
  std::vector<WorldMapStairMarker> out;
  if (const DungeonFloor* floor = DungeonFloors::byId(floorId))
    for (const DungeonStair& s : floor->stairs) out.push_back(WorldMapStairMarker::forStair(s.x, s.y, s.kind, s.dir));
  return out;
}

std::string minimapFloorName(int64_t floorId) {
  if (const DungeonFloor* floor = DungeonFloors::byId(floorId); floor && !floor->name.empty()) return floor->name;
  if (auto snap = MinimapCache::instance().snapshotFor(floorId); snap && snap->name && !snap->name->empty())
    return *snap->name;
  return "Floor " + std::to_string(floorId);
}

std::vector<int64_t> minimapFloorStack(int64_t floorId) {
  FloorLinks links;
  for (const DungeonFloor& f : DungeonFloors::floors()) {
    std::vector<int64_t>& to = links[f.id];
    for (const DungeonStair& s : f.stairs) to.push_back(s.toFloor);
  }
  std::vector<int64_t> out;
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
  if (local.empty()) local = "local";
  return minimapPartyMarkers(floorId, party.leaderActorId, local, party.members, partyHudPorts().pose);
}

std::string minimapPartyPlateName(const std::string& name) { return minimapCutLabel(name, 12); }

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
  const engine::gfx::Size size{double(grid.widthTiles) * grid.cellWidth, double(grid.heightTiles) * grid.cellHeight};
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
  engine::gfx::TextStyle level = name;
  level.fontSize = 9.5 * scale;
  level.color = playerLevel < g.level ? Color(0xFFFF9A5C) : Color(0xFF8EE07A);
  engine::gfx::TextLayout text(
      std::vector<engine::gfx::TextSpan>{{L10n::render(g.name) + "\n", name}, {L10n::render(g.levelLabel()), level}},
      name, {});
  text.layout(1e6);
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

void paintMinimapCanvas(engine::gfx::Canvas& canvas, engine::gfx::Size size, const MinimapCanvasScene& s,
                        double scale) {
  if (!s.snap || s.snap->width < 1 || s.snap->height < 1) return;
  const MinimapGrid grid = MinimapGrid::over(size, s.snap->width, s.snap->height);
  if (s.snap->image) {
    Paint pixels;
    pixels.filterQuality = engine::gfx::FilterQuality::none;
    canvas.drawImageRect(*s.snap->image, engine::gfx::Rect{0, 0, double(s.snap->width), double(s.snap->height)},
                         engine::gfx::Rect{0, 0, size.width, size.height}, pixels);
  }
  paintMinimapStairs(canvas, grid, s.stairs, scale);
  for (const HuntingGround& g : s.grounds)
    if (grid.contains(g.x, g.y)) paintGroundLabel(canvas, size, grid.centre(g.x, g.y), g, s.playerLevel, scale);
  paintNightReignMarkers(canvas, size, nightReignState(), s.floorId, s.snap->width, s.snap->height, scale);
  paintMinimapQuestMarkers(canvas, grid, s.quests, scale, s.showQuestLabels);
  if (s.death && grid.contains(s.death->tileX, s.death->tileY))
    paintDeathSkull(canvas, grid.centre(s.death->tileX, s.death->tileY), std::max(2.2 * grid.cell(), 13 * scale));
  if (s.destination) paintMinimapDestination(canvas, grid, s.destination->first, s.destination->second, scale);
  paintMinimapPartyMarkers(canvas, grid, s.party, s.showPartyNames, scale);
  if (s.player && grid.contains(s.player->first, s.player->second)) {
    const Color gold{0xFFD4A84B};
    const double r = std::max(0.7 * grid.cell(), 3.6 * scale);
    const Offset at = grid.centre(s.player->first, s.player->second);
    canvas.drawCircle(at, 2.4 * r, Paint::fill(gold.withOpacity(0.22)));
    canvas.drawCircle(at, 2.4 * r, Paint::stroke(gold.withOpacity(0.75), std::max(1.0, scale)));
    canvas.drawCircle(at, r, Paint::fill(gold));
    canvas.drawCircle(at, r, Paint::stroke(Color(0xFFFFFFFF), std::max(1.0, 0.8 * scale)));
  }
}

int64_t minimapPlayerLevel() {
  if (const auto& port = questOverlayStateManager().player)
    if (const std::optional<QuestBoardPlayer> p = port()) return p->level;
  return 1;
}

}  // namespace vorthune
