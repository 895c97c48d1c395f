// What the player sees of a cast, drawn headless through the real effect
// factory on a small floor: a missile in flight and at impact, an area ball
// burst, each wave at half its reach, a chain over four monsters and a wild
// growth field. The sheet goes to the build's screenshots as spell_casts.png
// (and, with VORTHUNE_SPELL_GALLERY set to a folder, there as spells.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "components/game/animation/classic_effect.h"
#include "components/game/spells/cast_reject_text.h"
#include "components/game/spells/effect_spell_fx.h"
#include "components/game/spells/spell_casts.h"
#include "platform/engine2d/game.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "spell_fixture.h"

using namespace vorthune;
using namespace vorthune::spell_test;
using engine::e2d::Vector2;

namespace {

// Plays nine casts on a ticking game and paints the effects alive at a chosen moment into one cell
// of a shared image. The stage gives the hero a real effect port, whose components end up as
// children of the creatures node, so drawing and clearing both walk those children. Each round
// places four fresh monsters, plays its scene, paints, counts visible pixels and then clears up
// for the next. Time moves only through pump(), so the length of a scene's run decides which
// moment is shown.
struct CastGalleryStage : SpellFixture {
  std::shared_ptr<engine::e2d::Game> game = std::make_shared<engine::e2d::Game>();
  std::unique_ptr<EffectSpellFx> port;
  void SetUp() override {
    SpellFixture::SetUp();
    hero->enableAll = true;
    game->world().add(f->creatures);
    game->attach({640, 480});
    f->creatureWorld->on.viewFloorId = [] { return std::optional<int64_t>(1); };
    port = std::make_unique<EffectSpellFx>(
        f->creatures.get(), [this]() -> std::shared_ptr<const MapLayer> { return f->world->getObstaclesLayer(); });
    hero->fxPort = port.get();
    pump(0);
  }
  // The hero holds a raw pointer to the port, and the port, as a member of this stage, is
  // destroyed before the base fixture. Clearing the pointer first keeps it from dangling.
  void TearDown() override {
    hero->fxPort = nullptr;
    game->detach();
    SpellFixture::TearDown();
  }
  // One frame. The executor is drained before the tick so the tick sees finished work, and again
  // for work the tick queued. Lifecycle events come last, so components added or removed on the
  // way are settled before a caller walks the children.
  void pump(double dt) {
    f->ex.runUntilIdle();
    game->tick(dt);
    f->ex.runUntilIdle();
    game->processLifecycleEvents();
  }
  // Whole frames only, so the time is rounded up: 70 / 400 = 0.175 s takes 11 frames, about 0.183
  // s.
  void run(double seconds) {
    for (double t = 0; t < seconds; t += 1.0 / 60) pump(1.0 / 60);
  }
  // Every effect of the floor, where it stands; the number drawn.
  int64_t drawEffects(engine::gfx::Canvas& canvas) {
    int64_t drawn = 0;
    for (const auto& child : f->creatures->children()) {
      auto* fx = dynamic_cast<FxComponent*>(child.get());
      if (!fx) continue;
      canvas.save();
      // The position is where the anchor sits, so the top left corner lies back by the anchor's
      // share of the size: 16 px for an anchor of 0.5 on a 32 px effect.
      canvas.translate(fx->position.x - fx->size.x * fx->anchor.x, fx->position.y - fx->size.y * fx->anchor.y);
      fx->render(canvas);
      canvas.restore();
      ++drawn;
    }
    return drawn;
  }
  void clearEffects() {
    // Collected first and removed afterwards, because removal during the walk could change the
    // list being walked.
    std::vector<std::shared_ptr<engine::e2d::Component>> gone;
    for (const auto& child : f->creatures->children())
      if (dynamic_cast<FxComponent*>(child.get())) gone.push_back(child);
    for (auto& c : gone) c->removeFromParent();
    pump(0);
    // Cooldowns and mana go back to a fresh state, or the next scene's cast could be refused for
    // what this one spent.
    Spells::_cooldowns() = Spells::CooldownState{};
    hero->heroMana = 1000;
  }
};

TEST_F(CastGalleryStage, EachCastShowsWhileItPlays) {
  struct Scene {
    const char* name;
    std::function<void()> play;
  };
  // The scenes capture these by reference, so each reads the monsters placed for its own round and
  // not the null pointers present when the list is built.
  std::shared_ptr<Monster> a, b, c, d;
  const auto place = [&] {
    a = monster(9, 5);
    b = monster(11, 6);
    c = monster(12, 8);
    d = monster(14, 8);
    for (const auto& m : {a, b, c, d}) m->simFloorId(1);
    pump(0);
  };
  // The id and speed are captured by copy because the returned lambda outlives this call. Speed is
  // in pixels per second: 200 gives 70 / 200 = 0.35 s.
  const auto waveAtHalfReach = [&](int64_t id, double speed) {
    return [&, id, speed] {
      ASSERT_TRUE(Spells::cast(id, *hero)) << Spells::castDiagnostics(*hero, id, "gallery");
      // The farthest monster stands about 140 px away.
      run(70 / speed);
    };
  };
  const std::vector<Scene> scenes = {
      {"missile in flight",
       [&] {
         hero->setTarget(c.get());
         ASSERT_TRUE(Spells::cast(9014, *hero)) << Spells::castDiagnostics(*hero, 9014, "gallery");
         run(0.2);
       }},
      {"missile at impact",
       [&] {
         hero->setTarget(a.get());
         ASSERT_TRUE(Spells::cast(9014, *hero));
         run(0.3);
       }},
      {"area ball burst",
       [&] {
         hero->setTarget(b.get());
         ASSERT_TRUE(Spells::cast(9003, *hero));
         run(0.4);
       }},
      {"inferno", waveAtHalfReach(9030, 200)},
      {"flash wave", waveAtHalfReach(9029, 400)},
      {"ice wave", waveAtHalfReach(9028, 160)},
      {"death wave", waveAtHalfReach(9026, 120)},
      {"chain over four",
       [&] {
         hero->setTarget(a.get());
         ASSERT_TRUE(Spells::cast(9008, *hero)) << Spells::castDiagnostics(*hero, 9008, "gallery");
         // The bolt hops through all four.
         // The bolt hops through all four, each to its own monster.
         const auto& hops = hero->relayed.back().points;
         // The points are flat x, y pairs, so eight numbers are four positions. The set drops
         // repeats, so a bolt returning to the same monster would leave fewer than four.
         ASSERT_EQ(hops.size(), 8u);
         std::set<std::pair<double, double>> distinct;
         for (size_t i = 0; i + 1 < hops.size(); i += 2) distinct.insert({hops[i], hops[i + 1]});
         EXPECT_EQ(distinct.size(), 4u);
         run(0.25);
       }},
      {"wild growth",
       [&] {
         // Placed directly, without arming or a ground tap, at the centre of tile (10, 9), which
         // is pixel (168, 152).
         ASSERT_TRUE(Spells::_castWildGrowthAtPoint(*hero, Spells::wildGrowth(), {10 * 16 + 8, 9 * 16 + 8}));
         run(0.3);
       }},
  };
  constexpr double zoom = 1.5;
  constexpr int cellW = 384, cellH = 216;
  constexpr uint32_t background = 0xFF2A2F26;
  // The row count rounds up: nine scenes give (9 + 2) / 3 = 3 rows, and a tenth would open a
  // fourth.
  auto sheet = engine::gfx::Image::create(cellW * 3, cellH * int((scenes.size() + 2) / 3));
  engine::gfx::Canvas canvas(sheet);
  canvas.drawColor(engine::gfx::Color(background));
  for (size_t i = 0; i < scenes.size(); ++i) {
    place();
    // A failed ASSERT inside a scene returns from that scene only, so the loop still paints and
    // cleans up.
    scenes[i].play();
    const int x = int(i % 3) * cellW, y = int(i / 3) * cellH;
    canvas.save();
    // Clipped before the scale, so the rectangle is in sheet pixels and a wide effect cannot spill
    // into the next cell.
    canvas.clipRect(engine::gfx::Rect::fromLTWH(x, y, cellW, cellH));
    canvas.translate(x, y);
    // At 1.5 a cell shows 256 by 144 world pixels, which is 16 by 9 tiles.
    canvas.scale(zoom);
    // The hero's tile at the left of the cell.
    canvas.translate(-3 * 16, -2 * 16);
    for (const auto& m : {a, b, c, d}) {
      canvas.save();
      canvas.translate(m->position.x, m->position.y);
      canvas.drawRect(engine::gfx::Rect::fromLTWH(2, 2, 12, 12), engine::gfx::Paint::fill(engine::gfx::Color(0xFF6D4C41)));
      canvas.restore();
    }
    canvas.drawRect(engine::gfx::Rect::fromLTWH(hero->position.x + 2, hero->position.y + 2, 12, 12),
                    engine::gfx::Paint::fill(engine::gfx::Color(0xFF1E88E5)));
    EXPECT_GT(drawEffects(canvas), 0) << scenes[i].name;
    canvas.restore();
    // The cast's effects alone leave visible pixels.
    auto alone = engine::gfx::Image::create(cellW, cellH);
    // Drawn a second time on an image of its own, since the background and the monster squares on
    // the sheet would count as ink.
    engine::gfx::Canvas aloneCanvas(alone);
    aloneCanvas.scale(zoom);
    aloneCanvas.translate(-3 * 16, -2 * 16);
    drawEffects(aloneCanvas);
    int64_t ink = 0;
    const auto px = alone.toRgba();
    // Starting at 3 in steps of 4 reads just the alpha byte of each pixel, so a nearly transparent
    // effect does not count.
    for (size_t p = 3; p < px.size(); p += 4) ink += px[p] > 40;
    EXPECT_GT(ink, 60) << scenes[i].name;
    clearEffects();
    for (const auto& m : {a, b, c, d}) f->creatures->removeCreature(*m);
    pump(0);
  }
  const std::string shots = std::string(VORTHUNE_BUILD_DIR) + "/screenshots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(sheet.writePng(shots + "/spell_casts.png"));
  // This folder is not created here, unlike the screenshots folder above.
  if (const char* dir = std::getenv("VORTHUNE_SPELL_GALLERY")) {
    EXPECT_TRUE(sheet.writePng(std::string(dir) + "/spells.png"));
  }
}

}  // namespace
