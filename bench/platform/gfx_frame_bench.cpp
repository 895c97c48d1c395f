// The lighting and glow budget: one 1280x720 frame with 2,000 additive atlas
// sprites, a full-view layer with a colour matrix and a quarter-resolution
// blur of a full-view layer; the screen's glow over a frame painted in parts.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/gfx/bloom_pass.h"
#include "platform/gfx/canvas.h"
#include "scatter.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/detail/pixels.h"
#include "platform/gfx/picture.h"
#include "platform/gfx/solid_fills.h"

namespace {

using namespace engine::gfx;

using bench_scatter::Scatter;

Image glowAtlas() {
  Image img = Image::create(320, 64);
  Canvas c(img);
  for (int cell = 0; cell < 3; ++cell) {
    Paint p;
    p.shader = Shader::radialGradient({cell * 64 + 32.0, 32}, 32, {0xFFFFFFFF, 0xB0FFFFFF, 0x30FFFFFF, 0x00FFFFFF},
                                      {0, 0.25, 0.65, 1});
    c.drawCircle({cell * 64 + 32.0, 32}, 32, p);
  }
  c.drawRect(Rect::fromLTWH(256, 0, 64, 64), Paint::fill(0xFFFFFFFF));
  return img;
}

struct Sprites {
  std::vector<RSTransform> t;
  std::vector<Rect> s;
  std::vector<Color> c;
};

Sprites makeSprites(int n) {
  Sprites sp;
  Scatter rnd{12345};
  for (int i = 0; i < n; ++i) {
    double size = 4 + 28 * rnd();
    sp.t.push_back(RSTransform::fromComponents(0, size / 32, 32, 32, 1280 * rnd(), 720 * rnd()));
    sp.s.push_back(Rect::fromLTWH(64 * (i % 3), 0, 64, 64));
    sp.c.push_back(Color::fromARGB(40 + int(160 * rnd()), 255, 120 + int(100 * rnd()), 40));
  }
  return sp;
}

void drawFrame(Canvas& c, const Image& atlas, const Sprites& sp) {
  c.drawColor(0xFF182030, BlendMode::src);
  Paint grade;
  grade.colorFilter = ColorFilter::matrix({1.1f, 0, 0, 0, -8, 0, 1.0f, 0, 0, 0, 0, 0, 0.9f, 0, 6, 0, 0, 0, 1, 0});
  c.saveLayer(std::nullopt, grade);
  c.drawRect(Rect::fromLTWH(0, 0, 1280, 720), Paint::fill(0xFF304050));
  Paint add;
  add.blendMode = BlendMode::plus;
  add.filterQuality = FilterQuality::low;
  c.drawAtlas(atlas, sp.t, sp.s, sp.c, BlendMode::modulate, nullptr, add);
  c.restore();
  Paint bloom;
  bloom.blendMode = BlendMode::plus;
  bloom.imageFilter = ImageFilter::blur(21, 21);  // sigma 7 at camera zoom 3
  c.saveLayer(Rect::fromLTWH(0, 0, 1280, 720), bloom);
  c.drawAtlas(atlas, sp.t, sp.s, sp.c, BlendMode::modulate, nullptr, add);
  c.restore();
}

void BM_GlowFrame1280x720(benchmark::State& state) {
  Image target = Image::create(1280, 720);
  Image atlas = glowAtlas();
  Sprites sp = makeSprites(2000);
  for (auto _ : state) {
    Canvas c(target);
    drawFrame(c, atlas, sp);
  }
  state.SetLabel("2000 additive sprites x2, colour-matrix layer, quarter-res blur layer");
}
BENCHMARK(BM_GlowFrame1280x720)->Unit(benchmark::kMillisecond);

void BM_AtlasOnly2000(benchmark::State& state) {
  Image target = Image::create(1280, 720);
  Image atlas = glowAtlas();
  Sprites sp = makeSprites(2000);
  Paint add;
  add.blendMode = BlendMode::plus;
  add.filterQuality = FilterQuality::low;
  for (auto _ : state) {
    Canvas c(target);
    c.drawAtlas(atlas, sp.t, sp.s, sp.c, BlendMode::modulate, nullptr, add);
  }
}
BENCHMARK(BM_AtlasOnly2000)->Unit(benchmark::kMillisecond);

void BM_BlurLayerQuarterRes(benchmark::State& state) {
  Image target = Image::create(1280, 720);
  for (auto _ : state) {
    Canvas c(target);
    Paint bloom;
    bloom.imageFilter = ImageFilter::blur(21, 21);
    c.saveLayer(Rect::fromLTWH(0, 0, 1280, 720), bloom);
    c.drawRect(Rect::fromLTWH(400, 200, 480, 320), Paint::fill(0xFFFFFFFF));
    c.restore();
  }
}
BENCHMARK(BM_BlurLayerQuarterRes)->Unit(benchmark::kMillisecond);

void BM_ColorMatrixLayer(benchmark::State& state) {
  Image target = Image::create(1280, 720);
  Paint grade;
  grade.colorFilter = ColorFilter::matrix({1.1f, 0, 0, 0, -8, 0, 1.0f, 0, 0, 0, 0, 0, 0.9f, 0, 6, 0, 0, 0, 1, 0});
  for (auto _ : state) {
    Canvas c(target);
    c.saveLayer(std::nullopt, grade);
    c.drawColor(0xFF304050);
    c.restore();
  }
}
BENCHMARK(BM_ColorMatrixLayer)->Unit(benchmark::kMillisecond);

// The backdrop a modal lays over the whole screen on its first paint: one
// translucent black rectangle blended into every pixel of the frame.
void BM_ModalVeil1280x720(benchmark::State& state) {
  Image target = Image::create(1280, 720);
  {
    Canvas c(target);
    c.drawColor(0xFF304050, BlendMode::src);
  }
  for (auto _ : state) {
    Canvas c(target);
    c.drawRect(Rect::fromLTWH(0, 0, 1280, 720), Paint::fill(0x99000000));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ModalVeil1280x720)->Unit(benchmark::kMillisecond);

// The sands' washes (soft light, then a faint add) over a 714 x 714 view,
// as a still lit frame lays them: arg 0 over the whole view on whole
// pixels, 1 with the camera a fraction of a pixel off them, 2 painted in
// parts as well (a clip of a dozen damaged squares).
void BM_SolidWashes714(benchmark::State& state) {
  Image target = Image::create(714, 714);
  {
    Canvas c(target);
    c.drawColor(0xFF9A7A50, BlendMode::src);
  }
  const SolidFill washes[] = {{Color(0x99D8A860), BlendMode::softLight}, {Color(0x14D8A860), BlendMode::plus}};
  Path parts;
  for (int i = 0; i < 12; ++i) parts.addRect(Rect::fromLTWH(20 + 56 * i, 40 + 48 * (i % 5), 120, 120));
  for (auto _ : state) {
    Canvas c(target);
    if (state.range(0) == 2) c.clipPath(parts, false);
    if (state.range(0) >= 1) c.translate(0, 0.12);
    drawSolidFills(c, Rect::fromLTWH(0, 0, 714, 714), washes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SolidWashes714)->Arg(0)->Arg(1)->Arg(2)->ArgName("placed")->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A map chunk: 16 x 16 tiles of 16 px recorded once, replayed at camera zoom 3.
void BM_MapChunkReplay(benchmark::State& state) {
  Image tiles = Image::create(256, 256);
  {
    Canvas c(tiles);
    for (int i = 0; i < 256; ++i)
      c.drawRect(Rect::fromLTWH((i % 16) * 16, (i / 16) * 16, 16, 16),
                 Paint::fill(Color::fromARGB(255, i, 255 - i, (i * 7) & 255)));
  }
  PictureRecorder rec;
  Canvas& rc = rec.beginRecording(Rect::fromLTWH(0, 0, 256, 256));
  Paint pixelArt;
  pixelArt.antiAlias = false;
  pixelArt.filterQuality = FilterQuality::none;
  const double b = 0.51 / 3;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      int gid = (x * 7 + y * 3) & 255;
      rc.drawImageRect(tiles, Rect::fromLTWH((gid % 16) * 16, (gid / 16) * 16, 16, 16),
                       Rect::fromLTWH(x * 16 - b, y * 16 - b, 16 + 2 * b, 16 + 2 * b), pixelArt);
    }
  Picture chunk = rec.endRecording();
  Image target = Image::create(1280, 720);
  for (auto _ : state) {
    Canvas c(target);
    c.translate(-100.3, -50.7);
    c.scale(3);
    c.drawPicture(chunk);
  }
  state.SetLabel("256 tiles, one chunk");
}
BENCHMARK(BM_MapChunkReplay)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// A proxy game frame at 1280 x 720: a map of varied 16 px tiles drawn at zoom
// 3, 200 actors with a name bar and a health bar, a glow and a HUD panel.
std::vector<uint32_t> proxyFrame() {
  Image tiles = Image::create(256, 256);
  {
    Canvas c(tiles);
    uint32_t seed = 99;
    auto rnd = [&seed] { seed = seed * 1664525u + 1013904223u; return seed >> 8; };
    for (int i = 0; i < 256; ++i) {
      const int base = int(rnd() % 180);
      for (int p = 0; p < 16; ++p)  // speckled pixel-art tiles
        c.drawRect(Rect::fromLTWH((i % 16) * 16 + (p % 4) * 4, (i / 16) * 16 + (p / 4) * 4, 4, 4),
                   Paint::fill(Color::fromARGB(255, base + int(rnd() % 60), 60 + int(rnd() % 120), int(rnd() % 200))));
    }
  }
  Image target = Image::create(1280, 720);
  Canvas c(target);
  Paint pixelArt;
  pixelArt.antiAlias = false;
  pixelArt.filterQuality = FilterQuality::none;
  c.save();
  c.scale(3);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 27; ++x) {
      const int gid = (x * 7 + y * 13) & 255;
      c.drawImageRect(tiles, Rect::fromLTWH((gid % 16) * 16, (gid / 16) * 16, 16, 16),
                      Rect::fromLTWH(x * 16, y * 16, 16, 16), pixelArt);
    }
  c.restore();
  Scatter rnd{5};
  for (int i = 0; i < 200; ++i) {
    const double x = 1240 * rnd(), y = 700 * rnd();
    c.drawImageRect(tiles, Rect::fromLTWH(16 * (i % 16), 16 * (i % 7), 16, 16), Rect::fromLTWH(x, y, 48, 48), pixelArt);
    c.drawRect(Rect::fromLTWH(x, y - 10, 48, 4), Paint::fill(0xC0101010));
    c.drawRect(Rect::fromLTWH(x, y - 10, 48 * rnd(), 4), Paint::fill(0xFFD03030));
  }
  Paint glow;
  glow.shader = Shader::radialGradient({640, 360}, 300, {0x60FFD080, 0x00FFD080}, {0, 1});
  c.drawCircle({640, 360}, 300, glow);
  c.drawRect(Rect::fromLTWH(0, 620, 1280, 100), Paint::fill(0xB0202830));
  std::vector<uint32_t> px(1280 * 720);
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) px[size_t(y) * 1280 + x] = target.premultipliedPixel(x, y);
  return px;
}

const ColorFilter kGrade =
    ColorFilter::matrix({1.1f, 0, 0, 0, -8, 0, 1.0f, 0, 0, 0, 0, 0, 0.9f, 0, 6, 0, 0, 0, 1, 0});
// Cross-channel terms: a dusk grade that desaturates and tints.
const ColorFilter kDusk = ColorFilter::matrix(
    {0.6f, 0.3f, 0.1f, 0, 10, 0.2f, 0.6f, 0.1f, 0, 0, 0.2f, 0.2f, 0.8f, 0, 20, 0, 0, 0, 1, 0});

// The colour filter alone on the frame's pixels (the frame is put back
// outside the timing).
void BM_ColorFilterProxyFrame(benchmark::State& state) {
  static const std::vector<uint32_t> frame = proxyFrame();
  const ColorFilter& f = state.range(0) ? kDusk : kGrade;
  std::vector<uint32_t> work = frame;
  for (auto _ : state) {
    detail::applyColorFilter(work.data(), 1280, 720, 1280, f);
    benchmark::ClobberMemory();
    state.PauseTiming();
    work = frame;
    state.ResumeTiming();
  }
  state.SetLabel(state.range(0) ? "dusk matrix (cross terms)" : "grade matrix (per channel)");
}
BENCHMARK(BM_ColorFilterProxyFrame)->Arg(0)->Arg(1)->ArgName("cross")->Unit(benchmark::kMillisecond);

// The screen's glow where a still view's motes moved: a 714 x 714 held
// frame (a 1280 x 720 window at zoom 3) laid with its glow into a target
// clipped to twelve small areas in a few clusters, as a motion step's
// damage is, with the game's block and blur at that zoom. Arg 1 lays the
// whole frame for scale. With kept, the pass keeps its small picture
// between steps and is told the twelve areas changed, as the screen
// effects tell it.
void BM_BloomInParts(benchmark::State& state) {
  const int side = 714;
  Image frame = Image::create(side, side);
  {
    Canvas c(frame);
    c.drawRect(Rect::fromLTWH(0, 0, side, side), Paint::fill(0xFF40506A));
    Scatter rnd{99};
    for (int i = 0; i < 300; ++i)
      c.drawCircle({rnd() * side, rnd() * side}, 2 + 10 * rnd(), Paint::fill(Color(0xFFFFE8B0).withOpacity(rnd())));
  }
  Image target = Image::create(side, side);
  Path parts;
  BloomPass::FrameChanges moved;
  moved.clear();
  Scatter rnd{7};
  for (int cluster = 0; cluster < 4; ++cluster) {
    const double cx = 80 + rnd() * (side - 160), cy = 80 + rnd() * (side - 160);
    for (int i = 0; i < 3; ++i) {
      const Rect r = Rect::fromLTWH(cx + rnd() * 60, cy + rnd() * 60, 14, 14);
      parts.addRect(r);
      moved.add({int(r.left), int(r.top), 15, 15});
    }
  }
  const bool kept = state.range(1) != 0;
  const float k = 2, o = -255;
  const ColorFilter brightPass =
      ColorFilter::matrix(std::array<float, 20>{k, 0, 0, 0, o, 0, k, 0, 0, o, 0, 0, k, 0, o, 0, 0, 0, 1, 0});
  BloomPass pass;
  for (auto _ : state) {
    Canvas c(target);
    if (state.range(0) == 0) c.clipPath(parts, false);
    benchmark::DoNotOptimize(pass.add(c, frame, 3, 4.8, brightPass, true, &frame, nullptr, kept ? &moved : nullptr));
  }
  state.SetLabel(state.range(0) ? "whole frame" : kept ? "12 areas in 4 clusters, kept" : "12 areas in 4 clusters");
}
BENCHMARK(BM_BloomInParts)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->ArgNames({"whole", "kept"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
