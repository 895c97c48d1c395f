/*
 * Builds the shared sheet sets figures are drawn from, and paints their frames, glows, wings and a
 * fallback figure. A load looks in the memo, then either dresses a ragdoll body with armour pieces
 * or builds a plain outfit or a stack of hair, face and body layers. Painting draws the layers
 * first, then hands silhouette callbacks to the glow cache; whether armour pieces exist decides
 * between glows per piece and glows for the head and body. The memo and wing state are
 * process-wide and have no lock, so calls must not overlap between threads.
 */
#include "components/game/appearance/layered_character_sheets.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "assets/image_assets.h"
#include "components/game/appearance/glow_silhouette_cache.h"
#include "components/game/items/item_icon_services.h"
#include "utils/pixel_art_paint.h"

namespace vorthune {

using engine::gfx::Canvas;
using engine::gfx::Image;
using engine::gfx::Paint;
using engine::gfx::Rect;

namespace {

// Clearing the memo drops only its own references; a figure that still holds a pointer keeps its
// sheets alive.
std::unordered_map<std::string, LayeredCharacterSheets::Ptr>& sheetMemo() {
  static std::unordered_map<std::string, LayeredCharacterSheets::Ptr> memo;
  return memo;
}
// Counts attempts: it goes up before a sheet is read, so a failed load that is tried again counts
// again.
int64_t g_composes = 0;

// The glowing parts of one sheet set in the glow silhouette cache; armour
// pieces use their slot's number.
constexpr int64_t kBodyGlowBand = 100, kHeadGlowBand = 101;
constexpr engine::gfx::Size kFrameArtSize{16, 32};

// The stacked layers as one owner: every layer image's identity folded in,
// so looks that share some piece sheets never share a silhouette.
uint64_t layeredGlowOwner(const std::vector<Image>& layers) {
  // Multiplying after each xor makes the order of layers matter as well as their identities.
  // Generations are folded in here, so a redrawn layer changes the owner.
  uint64_t h = 0xCBF29CE484222325ull;
  for (const Image& l : layers) h = (h ^ l.uniqueId() ^ (l.generation() << 48)) * 0x100000001B3ull;
  return h;
}

// Sheets are one row of 16 x 32 frames: frame 3 is x 48 to 64. The frame is not clamped here, so
// callers keep it below frameCount.
Rect frameRect(int64_t frame) { return Rect::fromLTWH(16.0 * double(frame), 0, 16, 32); }

// An empty image is skipped, and a null paint means the ordinary pixel art paint.
void drawLayer(Canvas& canvas, const Image& layer, const Rect& src, const Rect& dst, const Paint* paint) {
  if (layer) canvas.drawImageRect(layer, src, dst, paint ? *paint : pixelArtPaint());
}

}  // namespace

// A width of 8 still gives 1 frame, and 600 gives 32 rather than 37.
int64_t LayeredCharacterSheets::framesOfWidth(int64_t width) { return std::clamp<int64_t>(width / 16, 1, 32); }

// Scales the step's position in the walk to the sheet. Step 4 of 9 on a 4-frame sheet is 4 / 9 * 4
// = 1.78, so frame 1; step 8 gives 3.56, so frame 3. An index outside the walk sticks to its
// nearest end. The inner max keeps the clamp's upper bound from falling below 0 when frameCount is
// 0.
int64_t LayeredCharacterSheets::pieceFrameFor(int64_t index, int64_t count, int64_t frameCount) {
  if (count < 1) return 0;
  const int64_t i = std::clamp<int64_t>(index, 0, count - 1);
  const int64_t f = int64_t(std::floor(double(i) / double(count) * double(frameCount)));
  return std::clamp<int64_t>(f, 0, std::max<int64_t>(frameCount - 1, 0));
}

// No armour and an armour set need different keys even if the set has empty slots, because a set
// can send the look down the ragdoll path.
std::string LayeredCharacterSheets::_key(const CharacterPieceAppearance& look,
                                         const std::optional<ArmorLayerSet>& armor) {
  return OutfitColorizer::cacheKey(look) + "|" + (armor ? armor->wireId() : std::string("-"));
}

int64_t LayeredCharacterSheets::composeCount() { return g_composes; }

LayeredCharacterSheets::Ptr LayeredCharacterSheets::load(const CharacterPieceAppearance& look,
                                                         const std::optional<ArmorLayerSet>& armor) {
  const std::string key = _key(look, armor);
  auto& memo = sheetMemo();
  if (auto it = memo.find(key); it != memo.end()) return it->second;
  Ptr sheets = _loadUncached(look, armor);
  // A failed load is not kept: the bundle may gain the sheet later.
  if (sheets) memo.emplace(key, sheets);
  return sheets;
}

// The ragdoll path needs both an armour set and a look with a ragdoll form. Otherwise the look
// keeps its own outfit, and only the chest slot can show, as a layer painted onto it.
LayeredCharacterSheets::Ptr LayeredCharacterSheets::_loadUncached(const CharacterPieceAppearance& look,
                                                                 const std::optional<ArmorLayerSet>& armor) {
  ++g_composes;
  const auto doll = armor ? look.ragdollAppearance() : std::nullopt;
  if (!doll) {
    std::optional<ChestLayerLook> chest;
    if (armor) chest = ChestLayerSheets::fromArmor((*armor)[ArmorLayerSlot::chest]);
    return _loadOutfit(look, chest);
  }
  const auto path = doll->fullOutfitAsset();
  if (!path) return nullptr;
  const auto sheet = loadAppearanceSheet(*path);
  if (!sheet) return nullptr;
  // Recolouring comes before dressing, so the look's colours apply to the bare body and leave the
  // armour pixels alone.
  const Image coloured = OutfitColorizer::recolorCached(*doll, *path, *sheet);
  const ArmorDressing dressed = ArmorLayerSheets::dress(*armor, coloured);
  auto out = std::make_shared<LayeredCharacterSheets>();
  // The dressed body must be layer 0: the chest glow takes the hands from there.
  out->layers = {dressed.body};
  out->frameCount = framesOfWidth(dressed.body.width());
  for (const auto& [slot, image] : dressed.pieces) {
    const auto& pieceLook = (*armor)[slot];
    if (!pieceLook) continue;
    auto b = dressed.bounds.find(slot);
    // A piece without bounds gets an empty rect, which _pieceArea turns into the full frame.
    out->pieces[slot] = {*pieceLook, image, b == dressed.bounds.end() ? SheetRect{} : b->second};
  }
  return out;
}

LayeredCharacterSheets::Ptr LayeredCharacterSheets::_loadOutfit(const CharacterPieceAppearance& look,
                                                               const std::optional<ChestLayerLook>& chest) {
  auto out = std::make_shared<LayeredCharacterSheets>();
  const auto path = look.fullOutfitAsset();
  if (!path) {
    // Hair back, face, body, hair front: the face lies under the body sheet.
    int64_t frames = 32;
    // The list order is both the draw order and the index order paintHeadSilhouette relies on. One
    // sheet that cannot be had fails the load, since a gap would shift the later layers.
    for (const std::string& p : {look.hair().hairBackAsset(), look.face().faceAsset(), look.body().bodyAsset(),
                                 look.hair().hairFrontAsset()}) {
      const auto img = loadAppearanceSheet(p);
      if (!img) return nullptr;
      out->layers.push_back(*img);
      // The shortest sheet sets the frame count, so no layer is asked for a frame it lacks.
      frames = std::min<int64_t>(frames, img->width() / 16);
    }
    out->frameCount = std::clamp<int64_t>(frames, 1, 32);
    return out;
  }
  const auto sheet = loadAppearanceSheet(*path);
  if (!sheet) return nullptr;
  Image image = OutfitColorizer::recolorCached(look, *path, *sheet);
  if (chest) {
    // The chest layer needs a fixed outfit with a known id. If it does not fit, the undressed
    // image stays. Either way pieces stays empty, so this figure glows by the head and body
    // levels.
    if (const CharacterPieceSet* fixed = look.fixedOutfit())
      if (auto dressed = ChestLayerSheets::dress(*chest, image, *path, std::string(fixed->id))) image = *dressed;
  }
  out->layers = {image};
  out->frameCount = framesOfWidth(image.width());
  return out;
}

// Starting at 20 makes that the cap. Levels 16, 18, 17 and 20 give 16; one missing piece gives 0.
int64_t LayeredCharacterSheets::fullSetLevel() const {
  int64_t level = 20;
  for (ArmorLayerSlot s : items::kArmorLayerSlots) {
    auto it = pieces.find(s);
    level = std::min<int64_t>(level, it == pieces.end() ? 0 : it->second.look.enhanceLevel);
  }
  return std::max<int64_t>(level, 0);
}

// Grows the piece's bounds by one art pixel on each side and keeps them within one pixel of the
// frame. On a 32 x 64 dst with a 32-high piece the scale is 2, so bounds 4, 20, 12, 30 become 6,
// 38, 26, 62. Empty bounds or no image give the whole dst.
Rect LayeredCharacterSheets::_pieceArea(const SheetRect& b, const Image& piece, const Rect& dst) {
  if (b.empty() || !piece || piece.height() <= 0) return dst;
  const double sx = dst.width() / 16.0, sy = dst.height() / double(piece.height());
  const Rect grown = Rect::fromLTRB(dst.left + (b.left - 1) * sx, dst.top + (b.top - 1) * sy,
                                    dst.left + (b.right + 1) * sx, dst.top + (b.bottom + 1) * sy);
  const Rect limit = Rect::fromLTRB(dst.left - sx, dst.top - sx, dst.right + sx, dst.bottom + sx);
  return grown.intersect(limit);
}

// The hands are columns 3 to 7 and 11 to 16 in rows 24 to 26. On odd frames they sit one art pixel
// lower, in rows 25 to 27.
std::vector<Rect> LayeredCharacterSheets::_handRects(int64_t k, const Rect& src, const Rect& dst) {
  const double bob = (k % 2 == 1) ? 1 : 0;
  const double sx = dst.width() / src.width(), sy = dst.height() / src.height();
  auto map = [&](double c0, double c1) {
    return Rect::fromLTRB(dst.left + c0 * sx, dst.top + (24 + bob) * sy, dst.left + c1 * sx, dst.top + (26 + bob) * sy);
  };
  return {map(3, 7), map(11, 16)};
}

void LayeredCharacterSheets::paintSilhouette(Canvas& canvas, const Rect& r, const Paint* paint, int64_t frame) const {
  const Rect src = frameRect(frame);
  for (const Image& layer : layers) drawLayer(canvas, layer, src, r, paint);
}

// In the four-layer stack this takes back hair, face and front hair and leaves out the body at
// index 2. A figure with a single layer has no separate head, so that layer is drawn whole.
void LayeredCharacterSheets::paintHeadSilhouette(Canvas& canvas, const Rect& r, const Paint* paint,
                                                 int64_t frame) const {
  const Rect src = frameRect(frame);
  for (size_t i = 0; i < std::min<size_t>(2, layers.size()); ++i) drawLayer(canvas, layers[i], src, r, paint);
  if (layers.size() >= 3) drawLayer(canvas, layers.back(), src, r, paint);
}

void LayeredCharacterSheets::paint(Canvas& canvas, engine::gfx::Size size, int64_t frame,
                                   const LayeredPaintOptions& o) const {
  const Rect src = frameRect(frame);
  const Rect dst = Rect::fromLTWH(0, 0, size.width, size.height);
  for (const Image& layer : layers) drawLayer(canvas, layer, src, dst, nullptr);
  // One pointer of captures keeps each silhouette callback in std::function's
  // own storage: a glowing frame allocates nothing.
  struct GlowPart {
    const LayeredCharacterSheets* sheets;
    int64_t frame;
    bool head;
    const LayeredArmorPiece* piece;
    bool chest;
  };
  // Without armour pieces the glow levels come from the options instead of from each piece.
  if (pieces.empty()) {
    auto wearable = [&](int64_t level, bool head) {
      if (!WeaponUpgradeGlow::showsGlow(level)) return;
      // The callback holds only a pointer to this local, so it must run before the paint call
      // returns and must not be stored.
      const GlowPart part{this, frame, head, nullptr, false};
      GlowSilhouetteCache::paint(
          canvas, dst, level, std::nullopt, {layeredGlowOwner(layers), 0, frame, head ? kHeadGlowBand : kBodyGlowBand},
          kFrameArtSize,
          [g = &part](Canvas& c, const Rect& r, const Paint* p) {
            if (g->head) g->sheets->paintHeadSilhouette(c, r, p, g->frame);
            else g->sheets->paintSilhouette(c, r, p, g->frame);
          },
          o.glowPhase);
    };
    // The head goes first, so the body's glow lies over it where they meet.
    wearable(o.headEnhanceLevel, true);
    wearable(o.bodyEnhanceLevel, false);
    return;
  }
  // Turning piece glow off also skips the full-set aura below.
  if (!o.pieceGlow) return;
  for (ArmorLayerSlot slot : items::kArmorLayerSlots) {
    auto it = pieces.find(slot);
    if (it == pieces.end()) continue;
    const LayeredArmorPiece& piece = it->second;
    // Each piece is judged by its own level, so one glowing boot sheet can shine on otherwise
    // plain armour.
    if (!WeaponUpgradeGlow::showsGlow(piece.look.enhanceLevel)) continue;
    const Rect area = _pieceArea(piece.bounds, piece.image, dst);
    const GlowPart part{this, frame, false, &piece, slot == ArmorLayerSlot::chest};
    GlowSilhouetteCache::paint(
        canvas, dst, piece.look.enhanceLevel, area,
        // The chest also takes the body's hands: the body's layers are part of its owner.
        {piece.image.uniqueId(), layeredGlowOwner(layers) ^ piece.image.generation(), frame, int64_t(slot)},
        kFrameArtSize,
        [g = &part](Canvas& c, const Rect& r, const Paint* p) {
          const Rect from = frameRect(g->frame);
          drawLayer(c, g->piece->image, from, r, p);
          if (!g->chest || g->sheets->layers.empty()) return;
          // The chest glow takes in the body's hands, which lie over the armour.
          for (const Rect& h : _handRects(g->frame % 4, from, r)) {
            // Clips only narrow, so each hand needs its own save and restore; otherwise the second
            // hand would be cut by the first one's rect and vanish.
            c.save();
            c.clipRect(h, engine::gfx::ClipOp::intersect, false);
            drawLayer(c, g->sheets->layers[0], from, r, p);
            c.restore();
          }
        },
        o.glowPhase);
  }
  // Runs after the pieces so the aura lies over their glows.
  WeaponUpgradeGlow::paintFullSetAura(canvas, dst, fullSetLevel(), o.glowPhase);
}

// Figures that still hold a sheet set go on drawing it until they load again. The full clearing
// also drops the wings catalogue, so useCatalog must be called again before wings can show.
void clearAppearanceCaches(bool keepDecodedImages) {
  sheetMemo().clear();
  OutfitColorizer::clearCache();
  GlowSilhouetteCache::clear();
  if (keepDecodedImages) return;
  ArmorLayerSheets::useTable(std::nullopt);
  ChestLayerSheets::useTable(std::nullopt);
  WingSprites::reset();
  ImageAssets::cache().clearCache();
}

void paintPlaceholderFigure(Canvas& canvas, engine::gfx::Size size) {
  // The figure is laid out on the 16 x 32 art grid and scaled to the given size.
  const double px = size.width / 16.0, py = size.height / 32.0;
  auto cell = [&](double x, double y, double w, double h) { return Rect::fromLTWH(x * px, y * py, w * px, h * py); };
  Paint body = Paint::fill(engine::gfx::Color(0xFF8A8F99));
  // Without antialiasing the blocks keep hard pixel edges at fractional scales.
  body.antiAlias = false;
  Paint dark = Paint::fill(engine::gfx::Color(0xFF3A3F48));
  dark.antiAlias = false;
  canvas.drawRect(cell(5, 6, 6, 6), body);    // head
  canvas.drawRect(cell(4, 13, 8, 10), body);  // torso
  canvas.drawRect(cell(5, 23, 2, 7), body);   // legs
  canvas.drawRect(cell(9, 23, 2, 7), body);
  // A question mark on the chest says the look is missing, not the player.
  canvas.drawRect(cell(6, 14, 4, 1), dark);
  canvas.drawRect(cell(9, 15, 1, 2), dark);
  canvas.drawRect(cell(7, 17, 2, 1), dark);
  canvas.drawRect(cell(7, 18, 1, 2), dark);
  canvas.drawRect(cell(7, 21, 1, 1), dark);
}

// ---- wings

namespace {

// A stored none is an answer too: it marks an item already looked up without a sheet.
struct WingState {
  WingSprites::Catalog catalog;
  std::map<int64_t, std::optional<Image>> sheets;
};
WingState& wings() {
  static WingState s;
  return s;
}

}  // namespace

// Remembered sheets, and remembered misses, belong to the old catalogue and go with it.
void WingSprites::useCatalog(Catalog catalog) {
  wings().catalog = std::move(catalog);
  wings().sheets.clear();
}

void WingSprites::reset() { wings() = {}; }

std::optional<Image> WingSprites::sheetFor(int64_t id) {
  auto& w = wings();
  if (auto it = w.sheets.find(id); it != w.sheets.end()) return it->second;
  // The entry is made before the lookup, so a miss is remembered and not tried again until
  // useCatalog or reset. This differs from LayeredCharacterSheets::load, which retries failures.
  auto& entry = w.sheets[id];
  if (w.catalog)
    if (auto path = w.catalog(id)) entry = loadAppearanceSheet(*path);
  return entry;
}

// Each step lasts 90 ms and the loop 1080 ms. At 500 ms the step is 5, which shows frame 2.
// Negative times wrap to the end of the loop: -100 ms is step 11, frame 1.
int64_t WingSprites::frameAt(int64_t elapsedMs) {
  static constexpr int64_t kSequence[12] = {0, 0, 0, 1, 1, 2, 2, 2, 1, 1, 1, 1};
  int64_t step = (elapsedMs / 90) % 12;
  if (step < 0) step += 12;
  return kSequence[step];
}

// The 56-pixel wings start at -20, so their middle falls on 8, the centre of the 16-pixel frame.
// Odd body frames lower them by one art pixel, in step with the hands. They reach outside the
// frame, so the canvas must not be clipped to it, and the caller paints them before the body to
// keep them behind it.
void WingSprites::paint(Canvas& canvas, int64_t bodyFrame, engine::gfx::Size frameSize,
                        std::optional<int64_t> wingsItemClassId, int64_t elapsedMs) {
  if (!wingsItemClassId) return;
  const auto sheet = sheetFor(*wingsItemClassId);
  if (!sheet) return;
  const int64_t f = frameAt(elapsedMs);
  const double p = frameSize.width / 16.0;
  const double top = (bodyFrame % 2 != 0) ? -11 * p : -12 * p;
  canvas.drawImageRect(*sheet, Rect::fromLTWH(double(f) * 56, 0, 56, 46), Rect::fromLTWH(-20 * p, top, 56 * p, 46 * p),
                       pixelArtPaint());
}

}  // namespace vorthune
