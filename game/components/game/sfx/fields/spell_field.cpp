/*
 * Turns raw positions and durations into usable numbers, registers and withdraws a field's lights,
 * counts growth markers and draws the patch light. Marker counts live in one static table keyed by
 * layer address, which claim fills and release empties, so overlapping growths share a tile until
 * the last one lets go. The table takes no lock, so its callers have to stay on one thread.
 */
#include "components/game/sfx/fields/spell_field.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "assets/image_assets.h"
#include "components/game/creatures/creature_manager.h"
#include "components/game/lighting/enhanced_lighting_layer.h"
#include "components/game/map/map_layer.h"
#include "platform/gfx/paint.h"

namespace vorthune {

using engine::gfx::BlendMode;
using engine::gfx::Color;
using engine::gfx::Paint;

namespace spell_field {

// Finite values are held between -1 and most, so a slightly negative time survives. NaN and
// infinities become the fallback, which is returned unclamped.
double saneSeconds(double seconds, double fallback, double most) {
  if (!std::isfinite(seconds)) return fallback;
  return std::clamp(seconds, -1.0, most);
}

bool onViewedFloor(const CreatureManager* creatures, int64_t floorId) {
  if (!creatures) return true;
  const auto viewed = creatures->viewedFloor();
  return !viewed || *viewed == floorId;
}

// Flooring puts -0.5 px on tile -1, where truncation would give tile 0. The clamp comes before the
// cast because converting a double beyond the int64 range is undefined.
int64_t tileOf(double worldPixels) {
  if (!std::isfinite(worldPixels)) return 0;
  return int64_t(std::floor(std::clamp(worldPixels, -1e12, 1e12) / 16));
}

EnhancedLightingLayer* lightingLayer() { return EnhancedLightingLayer::current(); }

EnhancedLightingLayer* glowLayer() {
  EnhancedLightingLayer* layer = EnhancedLightingLayer::forSpellFx();
  return layer && layer->active() ? layer : nullptr;
}

// Each flag records that its light went in, so a repeated call adds nothing twice. A missing
// compositor still lets the shaped light register.
void FieldLights::registerAll(LightSources* compositor) {
  if (compositor && patch && !patchOn) {
    compositor->registerLightSource(patch);
    sfx = compositor;
    patchOn = true;
  }
  if (shaped && !shapedOn) {
    layer = lightingLayer();
    if (layer) {
      layer->registerShapedLight(shaped);
      shapedOn = true;
    }
  }
}

void FieldLights::unregisterAll() noexcept {
  if (patchOn && sfx) sfx->removeLightSource(patch);
  patchOn = false;
  // The layer may have gone with its world: only the one still current is told.
  if (shapedOn && layer && layer == lightingLayer()) layer->removeShapedLight(shaped);
  shapedOn = false;
}

// The size check covers the whole strip up front, and an exception drops the frames made so far,
// so callers get the full strip or an empty one.
std::vector<engine::e2d::Sprite> strip(const char* path, int w, int h, int count) {
  std::vector<engine::e2d::Sprite> frames;
  try {
    engine::gfx::Image image = ImageAssets::loadImage(path);
    if (!image.valid() || image.width() < w * count || image.height() < h) return frames;
    for (int i = 0; i < count; ++i) frames.emplace_back(image, engine::gfx::Rect::fromLTWH(double(w * i), 0, w, h));
  } catch (...) {
    frames.clear();
  }
  return frames;
}

}  // namespace spell_field

namespace {

struct LayerCounts {
  std::weak_ptr<MapLayer> layer;
  std::unordered_map<int64_t, int64_t> counts;
};

std::map<const MapLayer*, LayerCounts>& markerCounts() {
  static std::map<const MapLayer*, LayerCounts> table;
  return table;
}

// Masking y stops the sign bits of a negative value from flipping the x half: (1, -1) gives
// 0x1FFFFFFFF.
int64_t markerKey(int64_t x, int64_t y) { return (x << 32) ^ (y & 0xFFFFFFFF); }

// Expired layers are purged before the lookup because a new layer may be allocated at a freed
// one's address and would inherit its counts.
LayerCounts* countsFor(const MapLayer* layer, bool create, const std::shared_ptr<MapLayer>* owner = nullptr) {
  auto& table = markerCounts();
  // A layer freed since (another map) takes its counts with it.
  for (auto it = table.begin(); it != table.end();) it = it->second.layer.expired() ? table.erase(it) : std::next(it);
  auto it = table.find(layer);
  if (it != table.end()) return &it->second;
  if (!create || !owner) return nullptr;
  LayerCounts& c = table[layer];
  c.layer = *owner;
  return &c;
}

}  // namespace

// When two growths overlap on an open tile, the first turns 0 into -2 with count 1 and the second
// raises the count to 2. A -2 without a count is refused.
bool WildGrowthMarkers::claim(const std::shared_ptr<MapLayer>& layer, int64_t x, int64_t y) {
  if (!layer || !layer->inBounds(x, y)) return false;
  const int64_t v = layer->valueAt(x, y);
  if (v == 0) {
    LayerCounts* c = countsFor(layer.get(), true, &layer);
    layer->writeAt(x, y, -2);
    c->counts[markerKey(x, y)] = 1;
    return true;
  }
  if (v != -2) return false;
  LayerCounts* c = countsFor(layer.get(), false);
  if (!c) return false;
  auto it = c->counts.find(markerKey(x, y));
  if (it == c->counts.end() || it->second <= 0) return false;
  ++it->second;
  return true;
}

// From count 2, the first release only lowers it to 1; the second erases the entry and writes 0. A
// tile that no longer holds -2 keeps its newer value.
void WildGrowthMarkers::release(const std::shared_ptr<MapLayer>& layer, int64_t x, int64_t y) {
  if (!layer) return;
  LayerCounts* c = countsFor(layer.get(), false);
  if (!c) return;
  auto it = c->counts.find(markerKey(x, y));
  if (it == c->counts.end()) return;
  if (--it->second > 0) return;
  c->counts.erase(it);
  if (layer->inBounds(x, y) && layer->valueAt(x, y) == -2) layer->writeAt(x, y, 0);
}

int64_t WildGrowthMarkers::countAt(const MapLayer* layer, int64_t x, int64_t y) {
  LayerCounts* c = countsFor(layer, false);
  if (!c) return 0;
  auto it = c->counts.find(markerKey(x, y));
  return it == c->counts.end() ? 0 : it->second;
}

void FieldPatchLight::render(engine::gfx::Canvas& canvas) const {
  if (!(strength > 0) || !(radius > 0) || !shown) return;
  const Color base(baseColor);
  const double a = std::clamp(42.0 / 255 * strength, 0.0, 1.0);
  // The order matters: dstOut first takes away what is on the canvas, most at the centre, then the
  // tint is laid into the hole. Swapped, the hole would eat the tint as well.
  auto disc = [&](double cx, double cy, double r, double alpha, double holeStop, double holeAlpha, double midStop,
                  double midShare) {
    Paint hole;
    hole.blendMode = BlendMode::dstOut;
    hole.shader = engine::gfx::Shader::radialGradient({cx, cy}, r, {Color(0xFFFFFFFF).withOpacity(holeAlpha), Color(0x00FFFFFF)},
                                        {holeStop, 1.0});
    canvas.drawCircle({cx, cy}, r, hole);
    Paint tint;
    tint.shader = engine::gfx::Shader::radialGradient(
        {cx, cy}, r, {base.withOpacity(alpha), base.withOpacity(alpha * midShare), base.withOpacity(0)},
        {0.0, midStop, 1.0});
    canvas.drawCircle({cx, cy}, r, tint);
  };
  // A null list selects the single disc, its radius turned from tiles into pixels; a list that
  // exists but is empty draws nothing.
  if (!spots) {
    const auto c = centre();
    disc(c.x, c.y, radius * 16, a, 0.28, 0.7, 0.42, 0.35);
    return;
  }
  for (const Spot& s : *spots) {
    if (!(age > s.delay)) continue;
    // The sine swings a spot between 0.7 and 1.0 of the base alpha, and its phase keeps neighbours
    // out of step.
    const double k = (0.85 + 0.15 * std::sin(2.2 * age + s.phase)) * a;
    disc(s.x, s.y, 11.2, k, 0.3, 0.75 * k, 0.45, double(0x59) / 255);
  }
}

}  // namespace vorthune
