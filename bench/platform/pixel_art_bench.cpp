// Pixel-art draws with the game's pixel-art paint (nearest, no smoothing):
// a 1280 x 720 frame of opaque 16 px tiles and figures of 32 px cells
// (clear margins, translucent edges) at whole pixels, one to one (zoom 1)
// and at the game's zoom (3).
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstring>
#include <vector>

#include "../sim/paired_ratio.h"
#include "platform/gfx/canvas.h"
#include "scatter.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/image_data.h"

namespace {

using namespace engine::gfx;

using bench_scatter::Scatter;

// The sheet's top half: opaque speckled tiles; its bottom half: figures in
// clear cells.
Image pixelArtSheet() {
  Image sheet = Image::create(256, 256);
  Canvas c(sheet);
  Scatter rnd{31};
  for (int i = 0; i < 128; ++i)
    for (int p = 0; p < 16; ++p)
      c.drawRect(Rect::fromLTWH((i % 16) * 16 + (p % 4) * 4, (i / 16) * 16 + (p / 4) * 4, 4, 4),
                 Paint::fill(Color::fromARGB(255, int(200 * rnd()), int(200 * rnd()), int(200 * rnd()))));
  for (int i = 0; i < 32; ++i) {
    const double x = (i % 8) * 32, y = 128 + (i / 8) * 32;
    c.drawCircle({x + 16, y + 14}, 9, Paint::fill(Color::fromARGB(255, 90 + i * 4, 60, 40)));
    c.drawRect(Rect::fromLTWH(x + 10, y + 20, 12, 10), Paint::fill(Color::fromARGB(200, 40, 70, 150)));
  }
  return sheet;
}

// The scene at `zoom` in the frame's own pixels before the zoom: tiles over
// the whole frame, then 600 / zoom² figures, each draw given as (source
// rect, destination rect).
struct PixelArtScene {
  struct Draw {
    Rect src, dst;
  };
  std::vector<Draw> draws;
  explicit PixelArtScene(int zoom) {
    const int cols = (1280 + 16 * zoom - 1) / (16 * zoom), rows = (720 + 16 * zoom - 1) / (16 * zoom);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x) {
        const int gid = (x * 7 + y * 13) & 127;
        draws.push_back(
            {Rect::fromLTWH((gid % 16) * 16, (gid / 16) * 16, 16, 16), Rect::fromLTWH(x * 16, y * 16, 16, 16)});
      }
    Scatter rnd{17};
    const int figures = 600 / (zoom * zoom), w = 1280 / zoom - 32, h = 720 / zoom - 32;
    for (int i = 0; i < figures; ++i)
      draws.push_back({Rect::fromLTWH(double(i % 8) * 32, 128 + double(i / 8 % 4) * 32, 32, 32),
                       Rect::fromLTWH(double(int(w * rnd())), double(int(h * rnd())), 32, 32)});
  }
};

Paint pixelArtPaint() {
  Paint p;
  p.antiAlias = false;
  p.filterQuality = FilterQuality::none;
  return p;
}

void drawOurs(Image& target, const Image& sheet, const PixelArtScene& scene, int zoom) {
  static const Paint paint = pixelArtPaint();
  Canvas c(target);
  c.scale(zoom);
  for (const auto& d : scene.draws) c.drawImageRect(sheet, d.src, d.dst, paint);
}

// The same draws as a Cairo program makes them: the sheet as the source at
// the draw's offset, nearest, and the destination rectangle filled.
void drawCairo(Image& target, const Image& sheet, const PixelArtScene& scene, int zoom) {
  cairo_surface_t* into = detail::surfaceOf(target);
  cairo_surface_t* from = detail::surfaceOf(sheet);
  cairo_t* cr = cairo_create(into);
  cairo_scale(cr, zoom, zoom);
  for (const auto& d : scene.draws) {
    cairo_set_source_surface(cr, from, d.dst.left - d.src.left, d.dst.top - d.src.top);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, d.dst.left, d.dst.top, d.src.width(), d.src.height());
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(into);
}

bool samePixels(const Image& a, const Image& b) {
  cairo_surface_t* sa = detail::surfaceOf(a);
  cairo_surface_t* sb = detail::surfaceOf(b);
  cairo_surface_flush(sa);
  cairo_surface_flush(sb);
  const int rowBytes = a.width() * 4;
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(cairo_image_surface_get_data(sa) + size_t(y) * size_t(cairo_image_surface_get_stride(sa)),
                    cairo_image_surface_get_data(sb) + size_t(y) * size_t(cairo_image_surface_get_stride(sb)),
                    size_t(rowBytes)) != 0)
      return false;
  return true;
}

// Ours against our own path before, rows of one run: arg 0 takes the
// nearest blit, as one-to-one draws went before (the row blit turned off);
// arg 1 the row blit they take now.
void BM_PixelArtOneToOne(benchmark::State& state) {
  const Image sheet = pixelArtSheet();
  const PixelArtScene scene(1);
  Image target = Image::create(1280, 720);
  detail::fastBlitsEnabled() = state.range(0) != 0;
  for (auto _ : state) drawOurs(target, sheet, scene, 1);
  detail::fastBlitsEnabled() = true;
  benchmark::DoNotOptimize(target.premultipliedPixel(640, 360));
  state.SetLabel(state.range(0) ? "row blit" : "nearest blit (before)");
}
BENCHMARK(BM_PixelArtOneToOne)->Arg(0)->Arg(1)->ArgName("rows")->Unit(benchmark::kMicrosecond);

// Ours against Cairo's own image drawing, the same scene into two frames
// in one binary, the frames alternated batch by batch (`ratio` is ours over
// Cairo's, the median of the pairs). `same_pixels` is 1 when the two
// frames came out the same to the byte.
void BM_PixelArtAgainstCairo(benchmark::State& state) {
  const int zoom = int(state.range(0));
  const Image sheet = pixelArtSheet();
  const PixelArtScene scene(zoom);
  Image ours = Image::create(1280, 720), theirs = Image::create(1280, 720);
  drawOurs(ours, sheet, scene, zoom);
  drawCairo(theirs, sheet, scene, zoom);
  const bool same = samePixels(ours, theirs);
  vorthune::bench::pairedRatio(
      state, [&] { drawOurs(ours, sheet, scene, zoom); }, [&] { drawCairo(theirs, sheet, scene, zoom); });
  state.counters["same_pixels"] = same ? 1 : 0;
  state.SetLabel(zoom == 1 ? "one to one" : "game scale");
}
BENCHMARK(BM_PixelArtAgainstCairo)->Arg(1)->Arg(3)->ArgName("zoom")->Unit(benchmark::kMicrosecond);

}  // namespace
