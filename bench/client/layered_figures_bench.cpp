// Layered figures: 50 figures (ragdolls in four armour pieces, a chest-layered
// outfit among them, a weapon, wings and a +16 glow) painted at zoom 3 into a
// 1280x720 frame from their composed sheets; and the first load of a look
// (recolour and compose of a 9-frame set) with the caches emptied each time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "../../tools/assetgen/fixed_tables.h"
#include "assets/image_assets.h"
#include "components/game/appearance/held_weapon_painter.h"
#include "components/game/appearance/layered_character_sheets.h"
#include "platform/gfx/canvas.h"

namespace {

using namespace vorthune;
using engine::gfx::Canvas;
using engine::gfx::Image;

CharacterPieceAppearance lookFor(int i) {
  auto look = CharacterPieceCatalog::appearanceFor(i % 5 == 4 ? "hallow_captain" : i % 2 ? "lady" : "knight_outfit");
  look.hairColor = 0x201000 + 0x000811 * (i % 7);
  look.robeColor = 0x2A4A8A;
  look.hairStyle = i % 6;
  return look;
}

// The argument is the enhance level of every piece and weapon: 16 is the
// measured case, 0 the same figures without glows, to see what glows cost.
void BM_LayeredFigures(benchmark::State& state) {
  const int64_t level = state.range(0);
  clearAppearanceCaches();
  WingSprites::useCatalog([](int64_t) { return std::optional<std::string>(std::string(assetgen::fixed::kWings[0])); });
  std::vector<LayeredCharacterSheets::Ptr> figures;
  const std::string plus = level > 0 ? "+" + std::to_string(level) : "";
  const auto armour = ArmorLayerSet::parse("legs=heavy:5" + plus + ",chest=heavy:5" + plus + ",boots=heavy:5" + plus +
                                           ",helmet=heavy:5" + plus);
  for (int i = 0; i < 50; ++i) figures.push_back(LayeredCharacterSheets::load(lookFor(i % 10), armour));
  const Image weapon = ImageAssets::loadImage(std::string(assetgen::fixed::kWeaponSheets[3])).crop({32, 64, 16, 16});
  const HeldWeaponPose pose = HeldWeaponHoldImport::builtInDefault().mainHand;
  Image frame = Image::create(1280, 720);
  int64_t tick = 0;
  const int64_t composed = LayeredCharacterSheets::composeCount();
  for (auto _ : state) {
    Canvas c(frame);
    c.drawColor(engine::gfx::Color(0xFF202020));
    for (int i = 0; i < 50; ++i) {
      if (!figures[size_t(i)]) continue;
      c.save();
      c.translate(40 + (i % 10) * 120, 20 + (i / 10) * 140);
      const int64_t f = (tick + i) % 9;
      WingSprites::paint(c, f, {48, 96}, 0, tick * 16);
      HeldWeaponPainter::paintImage(c, std::nullopt, f, pose, weapon, 3, level, double(tick) * 0.09);
      LayeredPaintOptions o;
      o.glowPhase = double(tick) * 0.09;
      o.bodyEnhanceLevel = level;
      figures[size_t(i)]->paint(c, {48, 96}, figures[size_t(i)]->pieceFrameFor(f, 9), o);
      c.restore();
    }
    ++tick;
    benchmark::DoNotOptimize(frame.premultipliedPixel(640, 360));
  }
  // Painting never composes: the sheets were made before the loop.
  if (LayeredCharacterSheets::composeCount() != composed) state.SkipWithError("a frame recomposed sheets");
  state.counters["figures"] = 50;
}
BENCHMARK(BM_LayeredFigures)->Arg(16)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_FirstLoadOfALook(benchmark::State& state) {
  const auto armour = ArmorLayerSet::parse("legs=heavy:5,chest=armor:3,boots=light:2,helmet=heavy:7");
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The decoded sheets stay: what is measured is recolour and compose.
    clearAppearanceCaches(true);
    state.ResumeTiming();
    benchmark::DoNotOptimize(LayeredCharacterSheets::load(lookFor(i++ % 4), armour));
  }
}
BENCHMARK(BM_FirstLoadOfALook)->Unit(benchmark::kMillisecond);

}  // namespace
