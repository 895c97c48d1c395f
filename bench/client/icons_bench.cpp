// 400 item icons on screen: plain, enhanced (baked glow frames), with the
// unique halo and with a wand glow; four of the enhanced ones animate.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "assets/sprites.h"
#include "assets/tile_set.h"
#include "components/ui/item_icons.h"
#include "components/catalogs/item_import.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/codec.h"
#include "platform/testing/tester.h"
#include "platform/ui/layout.h"

namespace {

namespace ui = engine::ui;
using namespace vorthune;

// Forty distinct item classes, each with its own 16 x 16 picture in the byte map.
void fillIcons() {
  std::string json = R"({"items": [)";
  for (int i = 0; i < 40; ++i) {
    json += (i ? "," : "") + std::string(R"({"id": )") + std::to_string(5000 + i) +
            R"(, "name": "Thing", "kind": "generic")" + (i % 10 == 0 ? R"(, "unique": true)" : "") + "}";
    auto img = engine::gfx::Image::create(16, 16);
    engine::gfx::Canvas c(img);
    c.drawRect(engine::gfx::Rect::fromLTWH(3, 2 + i % 5, 10, 10), engine::gfx::Paint::fill(0xFF000000u | (0x3A7BD5u * (i + 1))));
    staticSpriteRawImages()[5000 + i] = makeImageBytes(img.encodePng());
  }
  json += "]}";
  ItemImport::reset();
  ItemImport::ingestJsonString(json + "", false);
}

ui::V grid() {
  std::vector<ui::V> cells;
  for (int i = 0; i < 400; ++i) {
    ItemIconOptions o;
    int64_t id = 5000 + i % 40;
    if (i % 5 == 1) o.enhanceLevel = 1 + (i / 40) % 4 * 5;  // 40 classes x 4 levels = at most 64 keys in use
    if (i % 5 == 1 && i < 40) o.animateGlow = true;
    if (i % 25 == 3) o.elementGlow = DamageElement::fire;
    cells.push_back(ItemSprites::icon(id, o));
  }
  ui::GridOptions g;
  g.columns = 25;
  g.mainSpacing = 4;
  g.crossSpacing = 4;
  return ui::sizedBox(25 * 36, 16 * 36, ui::grid(std::move(cells), g));
}

void BM_Draw400IconsPerFrame(benchmark::State& state) {
  engine::testing::Tester t({1280, 720});
  fillIcons();
  t.mount(grid());
  // Bake the resting frames first: a steady screen, not the warm-up.
  for (int i = 0; i < 40; ++i) t.pump(engine::milliseconds(16));
  for (auto _ : state) t.pump(engine::milliseconds(16));
  state.counters["icons"] = 400;
  resetStaticSpriteRawImages();
  IconImages::clear();
  EnhanceIconFrames::instance().clear();
}
BENCHMARK(BM_Draw400IconsPerFrame)->Unit(benchmark::kMillisecond);

// Painting alone: the render tree into a 1280 x 720 image, no build or layout.
void BM_Paint400Icons(benchmark::State& state) {
  engine::testing::Tester t({1280, 720});
  fillIcons();
  t.mount(grid());
  for (int i = 0; i < 40; ++i) t.pump(engine::milliseconds(16));
  auto frame = engine::gfx::Image::create(1280, 720);
  for (auto _ : state) {
    engine::gfx::Canvas canvas(frame);
    canvas.drawColor(engine::gfx::Color::black(), engine::gfx::BlendMode::src);
    ui::PaintContext ctx{canvas};
    t.root().renderRoot()->paint(ctx, {0, 0});
  }
  resetStaticSpriteRawImages();
  IconImages::clear();
  EnhanceIconFrames::instance().clear();
}
BENCHMARK(BM_Paint400Icons)->Unit(benchmark::kMillisecond);

}  // namespace
