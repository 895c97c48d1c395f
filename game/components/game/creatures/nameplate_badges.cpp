/*
 * Turns a rebirth count into a small pixel emblem and draws it beside the guild tag above a name,
 * along with an overheal bar and texts for time remaining. A count picks a tier, tier and frame
 * give a list of inked cells, and the painter merges those cells into rectangles, records them as
 * a picture and replays it on later draws. Painting the badge row and measuring its box share one
 * layout helper, so both agree on where the row lies. The caches are function-local statics filled
 * on first use without a lock, so calls must come from one thread.
 */
#include "components/game/creatures/nameplate_badges.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "components/game/creatures/combat_hud_name_label.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/picture.h"
#include "sim/combat/heal_math.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

namespace {
const Paint& overhealBackPaint() {
  static const Paint p = Paint::fill(Color(0xFF2A2208));
  return p;
}
const Paint& overhealFillPaint() {
  static const Paint p = Paint::fill(Color(0xFFFFD21F));
  return p;
}
const Paint& overhealBorderPaint() {
  static const Paint p = Paint::stroke(Color(0xAA000000), 0.6);
  return p;
}
}  // namespace

namespace rebirth_emblem_tier {
// Thresholds are tested from the lowest up, so each line needs only its upper end: 4 fails the
// test for 2 and passes the one for 5, giving silver. Zero or a negative count has no emblem.
std::optional<RebirthEmblemTier> forRebirths(int64_t rebirths) {
  if (rebirths < 1) return std::nullopt;
  if (rebirths < 2) return RebirthEmblemTier::bronze;
  if (rebirths < 5) return RebirthEmblemTier::silver;
  if (rebirths < 10) return RebirthEmblemTier::gold;
  if (rebirths < 20) return RebirthEmblemTier::vyre;
  if (rebirths < 50) return RebirthEmblemTier::phoenix;
  return RebirthEmblemTier::eternal;
}
// The body is a diamond 2r + 1 cells across, so 5 or 7. Wings, spikes and flame are placed outward
// from this radius and move with it.
int coreRadius(RebirthEmblemTier t) { return t >= RebirthEmblemTier::vyre ? 3 : 2; }
}  // namespace rebirth_emblem_tier

namespace {

// Must equal the number of RebirthEmblemTier values, since the caches and the palette column table
// are indexed by the tier's value.
constexpr int kTiers = 6;

// Layers go down from back to front, and a later layer recolours the cells it shares with an
// earlier one. The frame must already be 0 to 3, because it indexes the sway table directly;
// pixels() wraps it.
std::vector<RebirthEmblemPixel> buildEmblem(RebirthEmblemTier tier, int frame) {
  using namespace rebirth_emblem_tier;
  using Ink = RebirthEmblemInk;
  // Cells in first-written order; a rewrite changes the ink in place.
  std::vector<RebirthEmblemPixel> cells;
  // The pointer is good only until the next push_back, which may move the cells.
  auto find = [&](int x, int y) -> RebirthEmblemPixel* {
    for (auto& c : cells)
      if (c.x == x && c.y == y) return &c;
    return nullptr;
  };
  auto put = [&](Ink ink, int x, int y) {
    if (auto* c = find(x, y)) c->ink = ink;
    else cells.push_back({ink, x, y});
  };
  const int r = coreRadius(tier);
  if (hasWings(tier))
    for (int i = 1; i <= 4; ++i) {
      // Each column further out starts one cell higher, and its lower end rises every second
      // column. For i = 1 the rows run from -2 to 1, for i = 4 from -5 to -1.
      const int h = i / 2;
      for (int y = -i - 1; y <= 1 - h; ++y) {
        const Ink ink = y < -h ? Ink::wing : Ink::wingShade;
        put(ink, -(r + i), y);
        put(ink, r + i, y);
      }
    }
  for (int y = -r; y <= r; ++y)
    for (int x = -r; x <= r; ++x) {
      if (std::abs(x) + std::abs(y) > r) continue;
      // The light falls from the upper left: x + y is lowest there and highest at the lower right.
      // With r = 2, (-1, -1) gives -2 and is light, (1, 1) gives 2 and is shade.
      const int s = x + y;
      put(s <= -2 ? Ink::light : s >= 2 ? Ink::shade : Ink::base, x, y);
    }
  if (hasSpikes(tier))
    for (int i = 1; i <= r; ++i) {
      put(Ink::light, 0, -(r + i));
      put(Ink::light, -(r + i), 0);
      put(Ink::shade, r + i, 0);
      put(Ink::shade, 0, r + i);
    }
  if (hasGem(tier)) {
    put(Ink::gem, 0, 0);
    if (r >= 3 || hasSpikes(tier)) {
      put(Ink::gem, -1, 0);
      put(Ink::gem, 1, 0);
      put(Ink::gem, 0, 1);
    }
    put(Ink::gemLight, 0, -1);
  }
  {
    // The count is taken before outline cells are appended, so the outline stays one cell thick
    // instead of growing around itself. Flame and sparks are added afterwards and therefore get no
    // outline.
    const size_t inked = cells.size();
    for (size_t i = 0; i < inked; ++i) {
      const int x = cells[i].x, y = cells[i].y;
      for (auto [dx, dy] : {std::pair{-1, 0}, std::pair{1, 0}, std::pair{0, -1}, std::pair{0, 1}})
        if (!find(x + dx, y + dy)) cells.push_back({Ink::outline, x + dx, y + dy});
    }
  }
  if (animates(tier)) {
    // With r = 3 the top spike ends at y = -6 and its outline sits at -7, so the flame's base at
    // -7 replaces that outline cell and joins the spike.
    const int y0 = -(r + 4);
    constexpr int kSway[] = {0, 1, 0, -1};
    const int s = kSway[frame];
    put(Ink::flameCore, 0, y0);
    put(Ink::flame, -1, y0);
    put(Ink::flame, 1, y0);
    put(Ink::flameCore, 0, y0 - 1);
    // In the upright frames s is 0, which would overwrite the core just placed, so the side flame
    // goes to the left instead.
    put(Ink::flame, s == 0 ? -1 : s, y0 - 1);
    put(Ink::flame, s, y0 - 2);
    if (frame % 2 == 0) put(Ink::flame, s, y0 - 3);
  }
  if (hasSparks(tier)) {
    constexpr std::pair<int, int> kCorners[] = {{-6, -4}, {6, -4}, {6, 3}, {-6, 3}};
    for (int i = 0; i < 2; ++i) {
      // The two sparks sit on opposite corners and swap diagonals each frame: frame 0 lights
      // corners 0 and 2, frame 1 lights 1 and 3.
      const auto [x, y] = kCorners[(frame + 2 * i) % 4];
      put(Ink::spark, x, y);
    }
  }
  return cells;
}

}  // namespace

const std::vector<RebirthEmblemPixel>& RebirthEmblemArt::pixels(RebirthEmblemTier tier, int64_t frame) {
  static std::array<std::array<std::optional<std::vector<RebirthEmblemPixel>>, 4>, kTiers> cache;
  // The remainder of a negative number is negative in C++, so 4 is added before the second modulo:
  // -1 becomes 3.
  const int f = int(((frame % 4) + 4) % 4);
  auto& slot = cache[size_t(tier)][size_t(f)];
  if (!slot) slot = buildEmblem(tier, f);
  return *slot;
}

RebirthEmblemArt::Bounds RebirthEmblemArt::bounds(RebirthEmblemTier tier) {
  // Asked at every paint (the badge's size): worked out once per tier.
  static std::array<std::optional<Bounds>, kTiers> cache;
  auto& slot = cache[size_t(tier)];
  if (slot) return *slot;
  // Starting from zero is harmless because the diamond contains the centre cell (0, 0). The
  // reference points into the cache, so the loop fills the stored value itself.
  Bounds& b = slot.emplace();
  for (int f = 0; f < 4; ++f)
    for (const auto& p : pixels(tier, f)) {
      b.maxX = std::max(b.maxX, p.x);
      b.maxY = std::max(b.maxY, p.y);
      b.minX = std::min(b.minX, p.x);
      b.minY = std::min(b.minY, p.y);
    }
  return b;
}

RebirthEmblemPainter::Size RebirthEmblemPainter::sizeOf(RebirthEmblemTier tier, double pixel) {
  const auto b = RebirthEmblemArt::bounds(tier);
  // The bounds are inclusive, hence the + 1. Bronze reaches from -3 to 3 with its outline, which
  // is 7 cells, or 2.1 units at the default pixel of 0.3.
  return {double(b.maxX - b.minX + 1) * pixel, double(b.maxY - b.minY + 1) * pixel};
}

// Multiplying before dividing keeps the integer arithmetic from losing the fraction of a second:
// 500 ms gives 3000 / 1000 = 3.
int64_t RebirthEmblemPainter::frameAt(int64_t epochMs) { return (epochMs * 6 / 1000) % 4; }

// Rows follow the order of RebirthEmblemInk, so a new ink needs its row at the same position. Gold
// and vyre share a column.
uint32_t RebirthEmblemPainter::colorOf(RebirthEmblemTier tier, RebirthEmblemInk ink) {
  // Columns: bronze, silver, gold and vyre, phoenix, eternal.
  static constexpr uint32_t kPalette[11][5] = {
      {0xFF140A06, 0xFF140A06, 0xFF140A06, 0xFF140A06, 0xFF140A06},
      {0xFFE8A86A, 0xFFF4F7FA, 0xFFFFF0A0, 0xFFFFE680, 0xFFFFFFFF},
      {0xFFB8733A, 0xFFB9C3CC, 0xFFF2C230, 0xFFFF9A2A, 0xFFFFEFB8},
      {0xFF7A4520, 0xFF6E7A86, 0xFFA8700E, 0xFFB4400E, 0xFFC9A04A},
      {0xFFB8733A, 0xFF2F6BFF, 0xFFD8142E, 0xFFD8142E, 0xFF9B3DFF},
      {0xFFE8A86A, 0xFF9CC2FF, 0xFFFF8A8A, 0xFFFF8A8A, 0xFFE2B8FF},
      {0xFFFF7A1A, 0xFFFF7A1A, 0xFFFF7A1A, 0xFFFF7A1A, 0xFFB46CFF},
      {0xFFFFE27A, 0xFFFFE27A, 0xFFFFE27A, 0xFFFFE27A, 0xFFFFE27A},
      {0xFFFF6A1A, 0xFFFF6A1A, 0xFFFF6A1A, 0xFFFF6A1A, 0xFFE9D8FF},
      {0xFFB02A0A, 0xFFB02A0A, 0xFFB02A0A, 0xFFB02A0A, 0xFF9B7AD8},
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  static constexpr int kColumn[kTiers] = {0, 1, 2, 2, 3, 4};
  return kPalette[size_t(ink)][kColumn[size_t(tier)]];
}

void RebirthEmblemPainter::paint(engine::gfx::Canvas& canvas, RebirthEmblemTier tier, int64_t frame, double x,
                                 double y, double pixel) {
  const int f = int(((frame % 4) + 4) % 4);
  const Size size = sizeOf(tier, pixel);
  if (rebirth_emblem_tier::animates(tier)) {
    // Over frames 0 to 3 k runs about 0.5, 1, 0.5, 0, so the glow pulses once per cycle. The
    // radius stays at or below 0.46 of the shorter side, which keeps the glow inside the emblem's
    // box.
    const double k = 0.5 * std::sin(2 * M_PI * f / 4) + 0.5;
    Color glow(colorOf(tier, RebirthEmblemInk::flame));
    canvas.drawCircle({x + size.width / 2, y + size.height / 2},
                      std::min(size.width, size.height) * (0.4 + 0.06 * k),
                      Paint::fill(glow.withOpacity(0.14 + 0.1 * k)));
  }
  // Pictures per tier, frame and pixel size; nameplates use one or two sizes.
  struct Recorded {
    RebirthEmblemTier tier;
    int frame;
    double pixel;
    engine::gfx::Picture picture;
  };
  static std::vector<Recorded> pictures;
  const Recorded* hit = nullptr;
  // Pixel sizes match only when exactly equal, so each distinct value gets its own recording.
  for (const auto& r : pictures)
    if (r.tier == tier && r.frame == f && r.pixel == pixel) hit = &r;
  if (!hit) {
    // Cells of one ink merged into rectangles (runs along a row, then equal
    // runs down the rows): a badge is a few dozen fills, not a fill a cell.
    // Each rectangle's edges are the cells' own, so the covered pixels are
    // the same.
    const auto b = RebirthEmblemArt::bounds(tier);
    const int w = b.maxX - b.minX + 1, h = b.maxY - b.minY + 1;
    std::vector<int> inkAt(size_t(w) * size_t(h), -1);
    for (const auto& p : RebirthEmblemArt::pixels(tier, f))
      inkAt[size_t(p.y - b.minY) * size_t(w) + size_t(p.x - b.minX)] = int(p.ink);
    // Ends are exclusive, so x1 - x0 and y1 - y0 are the size in cells.
    struct Run {
      int x0, x1, y0, y1, ink;
    };
    // Open runs reach down to the row just above the current one and may still grow; done ones are
    // final.
    std::vector<Run> done, open;
    for (int y = 0; y < h; ++y) {
      std::vector<Run> row;
      for (int x = 0; x < w;) {
        const int ink = inkAt[size_t(y) * size_t(w) + size_t(x)];
        int end = x + 1;
        while (end < w && inkAt[size_t(y) * size_t(w) + size_t(end)] == ink) ++end;
        if (ink >= 0) row.push_back({x, end, y, y + 1, ink});
        x = end;
      }
      std::vector<Run> next;
      for (Run r : row) {
        // Only a run with the same ends and ink may grow, or the rectangle would cover foreign
        // cells. Cells 2 to 4 of one ink in rows 3 and 4 become one rectangle with x 2 to 5 and y
        // 3 to 5.
        auto above = std::find_if(open.begin(), open.end(), [&](const Run& o) {
          return o.x0 == r.x0 && o.x1 == r.x1 && o.ink == r.ink && o.y1 == y;
        });
        if (above != open.end()) {
          r.y0 = above->y0;
          above->ink = -1;  // carried on in `next`
        }
        next.push_back(r);
      }
      // Runs that found no continuation in this row end here; those marked -1 live on in their
      // successor and would otherwise be drawn twice.
      for (const Run& o : open)
        if (o.ink >= 0) done.push_back(o);
      open = std::move(next);
    }
    // Runs touching the bottom row have no later row to close them.
    done.insert(done.end(), open.begin(), open.end());
    engine::gfx::PictureRecorder recorder;
    engine::gfx::Canvas& c = recorder.beginRecording();
    for (const Run& r : done) {
      Paint paint = Paint::fill(Color(colorOf(tier, RebirthEmblemInk(r.ink))));
      // Cell edges can fall inside a screen pixel, where smoothing would blend neighbouring
      // rectangles separately and leave seams.
      paint.antiAlias = false;
      c.drawRect(Rect::fromLTRB(double(r.x0) * pixel, double(r.y0) * pixel, double(r.x1) * pixel, double(r.y1) * pixel),
                 paint);
    }
    pictures.push_back({tier, f, pixel, recorder.endRecording()});
    // Taken after the push, since growing the vector may move the earlier entries.
    hit = &pictures.back();
  }
  canvas.save();
  canvas.translate(x, y);
  canvas.drawPicture(hit->picture);
  canvas.restore();
}

namespace {
// Where the badge row lies: the tag's width and height, the emblem's size,
// the gap between them and the row's left and bottom edges.
struct BadgeRow {
  std::optional<RebirthEmblemTier> tier;
  bool hasTag = false;
  double tagW = 0, tagH = 0, gap = 0, rowH = 0, left = 0, base = 0;
  RebirthEmblemPainter::Size emblem;
  bool shown() const { return tier || hasTag; }
  double width() const { return tagW + gap + emblem.width; }
};

// Lays the tag out in the caller's label, replacing the text it held, and leaves it there for the
// paint that follows. Without a tag the label is not touched.
BadgeRow badgeRow(CombatHudNameLabel& label, const std::optional<std::string>& guildTag, int64_t rebirths,
                  double centreX, double nameTop) {
  BadgeRow r;
  r.tier = rebirth_emblem_tier::forRebirths(rebirths);
  r.hasTag = guildTag && !guildTag->empty();
  if (!r.shown()) return r;
  if (r.hasTag) {
    label.layout("[" + *guildTag + "]", Color(0xFF8EDB7A));
    r.tagW = label.width();
    r.tagH = label.height();
  }
  if (r.tier) r.emblem = RebirthEmblemPainter::sizeOf(*r.tier);
  // The gap exists only between two parts, so a lone tag or emblem is centred by itself.
  r.gap = r.hasTag && r.tier ? 0.8 : 0;
  r.rowH = std::max(r.tagH, r.emblem.height);
  r.left = centreX - r.width() / 2;
  r.base = nameTop - 0.3;
  return r;
}
}  // namespace

void paintNameplateBadges(engine::gfx::Canvas& canvas, CombatHudNameLabel& label,
                          const std::optional<std::string>& guildTag, int64_t rebirths, double centreX, double nameTop,
                          SnappedBatch* batch) {
  const BadgeRow r = badgeRow(label, guildTag, rebirths, centreX, nameTop);
  if (!r.shown()) return;
  // Drawn straight over what the batch holds: the order stays.
  if (batch) batch->flush(canvas);
  // Tag and emblem are each centred vertically in the row. A tag 4 high in a row 6 high starts 5
  // above the base and ends 1 above it.
  if (r.hasTag) label.paint(canvas, {r.left, r.base - (r.tagH + r.rowH) / 2});
  if (r.tier) {
    // Still tiers stay on frame 0, so one recorded picture serves them.
    const int64_t frame =
        rebirth_emblem_tier::animates(*r.tier) ? RebirthEmblemPainter::frameAt(engine::FramePacing::epochMillis()) : 0;
    RebirthEmblemPainter::paint(canvas, *r.tier, frame, r.left + r.tagW + r.gap,
                                r.base - (r.rowH + r.emblem.height) / 2);
  }
}

// The name box's top must be the nameTop given to the painting call, or the reserved space and the
// drawn row drift apart. This also replaces the label's text when there is a tag.
Rect withNameplateBadges(const Rect& nameBox, CombatHudNameLabel& label, const std::optional<std::string>& guildTag,
                         int64_t rebirths, double centreX) {
  const BadgeRow r = badgeRow(label, guildTag, rebirths, centreX, nameBox.top);
  if (!r.shown()) return nameBox;
  return nameBox.expandToInclude(Rect::fromLTWH(r.left, r.base - r.rowH, r.width(), r.rowH));
}

void OverheadOverhealShieldBar::paint(engine::gfx::Canvas& canvas, int64_t maxHp, int64_t shield, double left,
                                      double width) {
  const double fraction = heal_math::overhealShieldFraction(maxHp, shield);
  if (fraction <= 0) return;
  canvas.drawRect(Rect::fromLTRB(left, -5, left + width, -4), overhealBackPaint());
  // The fraction is not clamped here; the fill stays within the back as long as the helper returns
  // at most 1.
  canvas.drawRect(Rect::fromLTRB(left, -5, left + width * fraction, -4), overhealFillPaint());
  canvas.drawRect(Rect::fromLTRB(left, -5, left + width, -4), overhealBorderPaint());
}

// Shows at most two units and drops the rest without rounding: 3725 s gives "1h 2m", 125 s gives
// "2m", 90061 s gives "1d 1h".
std::string ReputationNameplate::formatRemaining(double seconds) {
  // Written as a negated test so that NaN also yields the empty text.
  if (!(seconds > 0)) return "";
  // The cap keeps huge or infinite values within range of the integer cast below.
  const double whole = std::floor(std::min(seconds, 1e15));
  // A fraction of a second still left reads as "1s" rather than "0s".
  if (whole < 1) return "1s";
  const int64_t s = int64_t(whole);
  const int64_t d = s / 86400, h = (s / 3600) % 24, m = (s / 60) % 60, sec = s % 60;
  if (d > 0) return h == 0 ? std::to_string(d) + "d" : std::to_string(d) + "d " + std::to_string(h) + "h";
  if (h == 0) return m == 0 ? std::to_string(sec) + "s" : std::to_string(m) + "m";
  return m == 0 ? std::to_string(h) + "h" : std::to_string(h) + "h " + std::to_string(m) + "m";
}

// Names the next rank up, and an empty time drops the number: for a hostile player 125 s reads "2m
// until Neutral" and 0 s reads "Until Neutral".
std::string ReputationNameplate::untilHigherRankText(double remaining, PlayerReputation current) {
  if (current == PlayerReputation::peaceful) return "Highest standing";
  const std::string name = current == PlayerReputation::hostile ? "Neutral" : "Peaceful";
  const std::string r = formatRemaining(remaining);
  return r.empty() ? "Until " + name : r + " until " + name;
}

}  // namespace vorthune
