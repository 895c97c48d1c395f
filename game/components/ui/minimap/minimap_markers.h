#pragma once
// What the minimap and the world map draw over a floor's picture: quest
// pins, the walk-to ring, and the tile under a tap. A grid maps tiles to the
// canvas, one cell per tile (cells need not be square).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <memory>

#include "components/ui/party/party_hud.h"
#include "sim/protocol/event_combat.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/path.h"
#include "platform/ui/element.h"
#include "platform/ui/gestures.h"
#include "platform/ui/notifier.h"
#include "sim/protocol/event_social.h"
#include "sim/quests/quest_markers.h"
#include "sim/world_map_atlas.h"

namespace vorthune {

struct MinimapGrid {
  int64_t widthTiles = 0, heightTiles = 0;
  double cellWidth = 0, cellHeight = 0;
  // The floor's tiles spread over a canvas of that size.
  static MinimapGrid over(engine::gfx::Size canvas, int64_t widthTiles, int64_t heightTiles);
  double cell() const { return cellWidth < cellHeight ? cellWidth : cellHeight; }
  bool contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < widthTiles && y < heightTiles; }
  engine::gfx::Offset centre(int64_t x, int64_t y) const {
    return {(double(x) + 0.5) * cellWidth, (double(y) + 0.5) * cellHeight};
  }
};

// The tile under a tap at `local` along an axis `extent` long holding `tiles`
// tiles; the last pixel is the last tile, never one past it.
int64_t minimapTileAt(double local, double extent, int64_t tiles);

engine::gfx::Color minimapQuestPinColour(QuestMarkerKind kind);
// A pin of head radius `size` whose tip stands on `anchor`: its head's
// centre, 1.75 size above the tip, and its outline.
engine::gfx::Offset minimapQuestPinHead(engine::gfx::Offset anchor, double size);
engine::gfx::Path minimapQuestGlyph(engine::gfx::Offset anchor, double size);
// The canvas's pin: halo, the outlined glyph (1.2 scale wide) and its "?"
// or "!".
void paintMinimapQuestPin(engine::gfx::Canvas& canvas, engine::gfx::Offset tip, QuestMarkerKind kind, double c,
                          double scale);
// A labelled quest pin's plate: the marker id, the text shown and where it
// goes on the canvas.
struct MinimapQuestPlate {
  std::string id;
  std::string text;
  engine::gfx::Rect box;
};
// The plates of the labelled markers of the grid's floor, one per id, over
// the first pin's head (under it when over would leave the canvas); a plate
// that would cover an earlier one moves over it, so that no two overlap.
std::vector<MinimapQuestPlate> minimapQuestPlates(const MinimapGrid& grid, const std::vector<QuestMarker>& markers,
                                                  double scale);
// The markers of the grid's floor (others are the caller's to leave out);
// those outside the floor are skipped.
// With `labels`, the first pin of each id also carries its label on a plate
// over the head (under it when over would leave the canvas).
void paintMinimapQuestMarkers(engine::gfx::Canvas& canvas, const MinimapGrid& grid,
                              const std::vector<QuestMarker>& markers, double scale, bool labels = false);
// Where a name plate of `box` goes for a mark of `radius` at `anchor`:
// under or over it as asked, turning when it would leave the canvas, and
// kept inside the canvas across.
engine::gfx::Offset minimapLabelOffset(bool below, engine::gfx::Size canvas, engine::gfx::Offset anchor,
                                       engine::gfx::Size box, double gap, double radius);
void paintMinimapDestination(engine::gfx::Canvas& canvas, const MinimapGrid& grid, int64_t x, int64_t y,
                             double scale);

// Where a walk started from a map tap is headed; the maps draw a ring there
// until the hero stands on it.
struct MinimapDestination {
  int64_t floorId = 0, x = 0, y = 0;
  bool operator==(const MinimapDestination&) const = default;
};
engine::ui::ValueNotifier<std::optional<MinimapDestination>>& minimapDestination();

// A floor's lookups for the maps: its stairs, its name ("Floor <id>" when
// nothing names it) and the floors of its land with a picture, highest first.
std::vector<WorldMapStairMarker> minimapStairMarkers(int64_t floorId);
std::string minimapFloorName(int64_t floorId);
std::vector<int64_t> minimapFloorStack(int64_t floorId);
// A stair's glyph of half-size `size` about `centre`: a triangle pointing
// the way (up or down) or a diamond for a teleport, and its fill.
engine::gfx::Path minimapStairGlyph(WorldMapStairKind kind, engine::gfx::Offset centre, double size);
engine::gfx::Color minimapStairColour(WorldMapStairKind kind);
void paintMinimapStairs(engine::gfx::Canvas& canvas, const MinimapGrid& grid,
                        const std::vector<WorldMapStairMarker>& stairs, double scale);

// The other members of the player's party where the client shows them: one
// dot each on the floor they stand on, the leader's with a gold ring.
struct MinimapPartyMarker {
  std::string actorId, name;
  int64_t x = 0, y = 0;
  bool isLeader = false;
  bool operator==(const MinimapPartyMarker&) const = default;
};
using MinimapPartyPoseLookup = std::function<std::optional<PartyMemberPose>(const std::string& actorId)>;
// A party of two or more: every member but the local one whose figure has a
// pose on that floor, in party order.
std::vector<MinimapPartyMarker> minimapPartyMarkers(int64_t floorId, const std::optional<std::string>& leaderId,
                                                    const std::string& localActorId,
                                                    const std::vector<PartyMemberView>& members,
                                                    const MinimapPartyPoseLookup& pose);
// The same over the live party and the figures of the running world; empty
// before either is there.
std::vector<MinimapPartyMarker> collectMinimapPartyMarkers(int64_t floorId);
// What a dot's plate reads: 12 characters at most, a longer name its first
// 11 and "...".
std::string minimapPartyPlateName(const std::string& name);
// The dots (mint, the leader's ring gold, the others' white) and, when
// asked, a name plate under each (over it near the bottom edge).
void paintMinimapPartyMarkers(engine::gfx::Canvas& canvas, const MinimapGrid& grid,
                              const std::vector<MinimapPartyMarker>& markers, bool names, double scale);

class MinimapSnapshot;

// One floor's map as both maps draw it: the picture, its landmarks and
// everything placed on it. The minimap hides the labels and keeps a fixed
// scale; the world map shows them and scales its glyphs against its zoom.
struct MinimapCanvasScene {
  std::shared_ptr<MinimapSnapshot> snap;
  int64_t floorId = 0;
  std::vector<WorldMapStairMarker> stairs;
  std::vector<HuntingGround> grounds;
  std::vector<QuestMarker> quests;
  bool showQuestLabels = false;
  std::optional<DeathMarker> death;
  std::optional<std::pair<int64_t, int64_t>> player, destination;
  std::vector<MinimapPartyMarker> party;
  bool showPartyNames = true;
  int64_t playerLevel = 1;
};
// The layers of a floor spread over `size`, bottom to top: the picture
// (one pixel a tile, unsmoothed), the landmarks (stairs, hunting grounds)
// and the markers (quest pins, the death mark, the walk-to ring, the party,
// the player). Nothing without a snapshot of tiles.
void paintMinimapTerrain(engine::gfx::Canvas& canvas, engine::gfx::Size size, const MinimapCanvasScene& scene);
void paintMinimapLandmarks(engine::gfx::Canvas& canvas, engine::gfx::Size size, const MinimapCanvasScene& scene,
                           double scale);
void paintMinimapMarkers(engine::gfx::Canvas& canvas, engine::gfx::Size size, const MinimapCanvasScene& scene,
                         double scale);
// The player's level as the maps colour hunting grounds by it: the world's
// last word on the hero, else the hero's progress.
int64_t minimapPlayerLevel();

// One floor's map as the HUD's minimap and the world map draw it, in layers
// that paint on their own: the floor's picture (kept in pixels until the
// picture changes), its landmarks, Night Reign's marks, and the markers that
// move (the hero, the party, the pins, the walk-to ring); over them a tap
// catcher that turns a tap into a tile. Each layer is built again only when
// what it draws changed, so a hero who walks repaints the markers alone.
// The tile under a tap, with the tap and the canvas's drawn size (for the
// lines the real window's driver reads).
using MinimapTileTap =
    std::function<void(int64_t x, int64_t y, const engine::ui::TapDetails& tap, engine::ui::Size drawn)>;

// What decides each layer's pixels: a layer whose inputs compare equal is
// not painted again. `l10nRevision` is the translations' revision when the
// inputs were taken (the labels' texts follow it).
struct MinimapCanvasInputs {
  MinimapCanvasScene scene;
  double scale = 1;
  int64_t l10nRevision = 0;
  // Night Reign's marks, drawn only over the hero's own floor (the floor
  // the hero stands on).
  std::optional<int64_t> reignFloor;
};
// The tile of the stair or quest pin drawn under a tap at `at` on a canvas
// of `size`, the nearest when several are: the marks are drawn wider than a
// tile, and a tap on one means the mark, not the tile beside it. None when
// the tap fell on no mark.
std::optional<std::pair<int64_t, int64_t>> minimapMarkUnderTap(const MinimapCanvasScene& scene, engine::gfx::Size size,
                                                               engine::gfx::Offset at, double scale);

bool minimapTerrainRepaints(const MinimapCanvasInputs& before, const MinimapCanvasInputs& now);
bool minimapLandmarksRepaint(const MinimapCanvasInputs& before, const MinimapCanvasInputs& now);
bool minimapMarkersRepaint(const MinimapCanvasInputs& before, const MinimapCanvasInputs& now);

// The canvas, as large as its constraints allow; with `onTileTap` every tap
// on it is taken and handed on as the tile under it.
engine::ui::V minimapCanvas(MinimapCanvasInputs inputs, MinimapTileTap onTileTap = nullptr);

}  // namespace vorthune
