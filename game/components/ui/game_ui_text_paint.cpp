/*
 * Draws gradients by rendering each distinct one once into a square image and stretching that
 * image over the box on later paints. BakedGradientBox wraps a painter, whose paint() asks
 * BakedGradient for the image, and the image comes from a process-wide map keyed by the gradient's
 * value. Entries are never dropped, so gradients should come from a limited set: one whose colours
 * change every frame would add an image each time.
 */
#include "components/ui/game_ui_text_paint.h"

#include <functional>
#include <unordered_map>

#include "platform/gfx/picture.h"

namespace vorthune {

namespace ui = engine::ui;
namespace gfx = engine::gfx;

namespace {

void mix(size_t& h, double v) { h ^= std::hash<double>{}(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); }

// Equal gradients must hash equally, so hash only fields that the gradient's equality compares.
// Leaving a field out merely causes more collisions.
struct GradientHash {
  size_t operator()(const ui::Gradient& g) const {
    size_t h = size_t(g.kind);
    for (double v : {g.begin.x, g.begin.y, g.end.x, g.end.y, g.center.x, g.center.y, g.radius}) mix(h, v);
    for (const auto& c : g.colors) mix(h, double(c.value));
    for (double s : g.stops) mix(h, s);
    return h;
  }
};

std::unordered_map<ui::Gradient, gfx::Image, GradientHash>& images() {
  static std::unordered_map<ui::Gradient, gfx::Image, GradientHash> m;
  return m;
}

const gfx::Paint& stretchPaint() {
  static const gfx::Paint p = [] {
    gfx::Paint q;
    q.filterQuality = gfx::FilterQuality::low;
    return q;
  }();
  return p;
}

}  // namespace

// The returned reference stays valid as the map grows, because unordered_map does not move its
// elements on a rehash and nothing here erases them.
const gfx::Image& BakedGradient::imageOf(const ui::Gradient& gradient) {
  auto& cache = images();
  if (auto it = cache.find(gradient); it != cache.end()) return it->second;
  const gfx::Rect area = gfx::Rect::fromLTWH(0, 0, kSize, kSize);
  gfx::PictureRecorder recorder;
  gfx::Canvas& canvas = recorder.beginRecording(area);
  gfx::Paint fill;
  fill.color = gfx::Color::white();
  // The shader is resolved against the square, not the final box, so the pattern stretches with
  // it: in a 128 by 32 box it is doubled across and halved down, and a circle becomes an ellipse.
  fill.shader = gradient.shader(area);
  canvas.drawRect(area, fill);
  gfx::Image baked = recorder.endRecording().toImageSync(kSize, kSize);
  return cache.emplace(gradient, std::move(baked)).first->second;
}

size_t BakedGradient::cachedCount() { return images().size(); }

void BakedGradientPainter::paint(gfx::Canvas& canvas, ui::Size size) {
  // Written as a negated comparison so that a NaN size is turned away along with zero and negative
  // ones.
  if (!(size.width > 0) || !(size.height > 0)) return;
  const gfx::Image& img = BakedGradient::imageOf(gradient);
  canvas.drawImageRect(img, gfx::Rect::fromLTWH(0, 0, img.width(), img.height()),
                       gfx::Rect::fromLTWH(0, 0, size.width, size.height), stretchPaint());
}

bool BakedGradientPainter::shouldRepaint(const ui::CustomPainter& old) const {
  auto* o = dynamic_cast<const BakedGradientPainter*>(&old);
  return !o || !(o->gradient == gradient);
}

ui::V BakedGradientBox::build(ui::BuildContext&) const {
  return ui::make<ui::CustomPaint>(std::make_shared<BakedGradientPainter>(gradient), ui::Size{}, child);
}

}  // namespace vorthune
