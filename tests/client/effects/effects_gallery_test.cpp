// Every effect drawn over a creature at three ages, as the player sees it
// with the enhanced lighting off. With VORTHUNE_FX_GALLERY set to a folder
// the sheet is written there as effects.png for a look.
#include <cstdlib>
#include <functional>

#include "client/creatures/creature_fixture.h"
#include "components/game/animation/arrow_projectile.h"
#include "components/game/animation/blood_stain.h"
#include "components/game/animation/chain_lightning.h"
#include "components/game/sfx/enhanced/glow/kill_burst.h"
#include "components/game/animation/damage_numbers.h"
#include "components/game/animation/death_wave.h"
#include "components/game/animation/healing_effect.h"
#include "components/game/animation/hit_splash.h"
#include "components/game/animation/rock_impact.h"
#include "components/game/animation/spell_burst.h"
#include "components/game/animation/spell_projectiles.h"
#include "components/game/animation/status_marks.h"
#include "effects_fixture.h"

using namespace vorthune;
using namespace vorthune::fx_test;
using engine::e2d::Vector2;

namespace effects_gallery_test {

// Builds one sheet with a row for each effect and four columns: three ages, then the creature
// without the row's effect. Each effect is made, mounted, aged, checked for ink in an image of its
// own, drawn on the sheet and removed before the next begins.
TEST(EffectsGallery, EachEffectShowsAtThreeAges) {
  FxStage s;
  s.glows.on = false;
  creature_test::CreatureFloor floor;
  s.game->world().add(floor.creatures);
  auto rat = creature_test::makeMonster(*floor.creatures, floor.world.get(), 2, 2, 5000);
  floor.creatures->addCreature(rat);
  s.pump(0);
  // Read after the pump that mounts the creature. The makers below capture this point and the rat
  // by reference, so they may only be called within this test.
  const Vector2 centre = rat->position + rat->size / 2;

  using Make = std::function<std::shared_ptr<FxComponent>()>;
  struct Row {
    const char* name;
    // A maker and not a finished effect, because each cell needs a fresh one that starts at age 0.
    Make make;
    // Seconds, given to a single pump, so the effect reaches its age in one step.
    double ages[3];
  };
  const std::vector<Row> rows = {
      {"heal", [&] { return std::make_shared<ExuraEffect>(rat); }, {0.05, 0.3, 0.6}},
      {"burst", [&] { return std::make_shared<SpellBurstEffect>(0xFF2E7D32, 0xFFE8F5E9, centre, 0.55, 28.8, false, 20); },
       {0.02, 0.2, 0.45}},
      {"implode", [&] { return std::make_shared<SpellBurstEffect>(0xFF26A69A, 0xFF7E57C2, centre, 0.5, 24, true, 20); },
       {0.02, 0.2, 0.4}},
      {"rock", [&] { return std::make_shared<RockImpactEffect>(centre); }, {0.02, 0.15, 0.35}},
      {"chain",
       [&] {
         return std::make_shared<ChainLightningEffect>(centre - Vector2(20, 18), nullptr,
                                                       std::vector<Vector2>{centre, centre + Vector2(18, -10)});
       },
       {0.05, 0.2, 0.35}},
      {"impact", [&] { return std::make_shared<DeathWaveImpactEffect>(42, centre); }, {0.03, 0.2, 0.6}},
      {"wave",
       [&] {
         auto rays = DeathWavePropagation::buildRays(nullptr, centre, {}, floor.world->getObstaclesLayer().get(), false,
                                                     36);
         return std::make_shared<DeathWaveEffect>(RadialWaveConfig::death(), nullptr, rays, centre);
       },
       {0.1, 0.25, 0.4}},
      {"stun",
       [&] {
         return std::make_shared<StatusMarkEffect>(rat, StatusMarkStyle::stunStars, [] { return true; }, std::nullopt,
                                                   std::nullopt, nullptr);
       },
       {0.2, 0.6, 1.0}},
      {"bleed", [&] { return std::make_shared<BleedingAuraEffect>(rat, 5); }, {0.05, 0.5, 1.0}},
      {"missile",
       [&] {
         // The target lies 400 units away and the ages are all 0, so the missile is drawn at its
         // start and cannot arrive during the test.
         return std::make_shared<HeavyMissileProjectile>(centre, 0xFFFF6A20, 0xFFFFF6D8, nullptr, nullptr, nullptr,
                                                         centre + Vector2(400, 0));
       },
       {0, 0, 0}},
      {"kill burst",
       [&] {
         return std::make_shared<KillBurst>(engine::gfx::Rect::fromLTWH(rat->position.x, rat->position.y, 16, 16),
                                            BurstPalette::defaultPalette(), rat->position.y + 13);
       },
       {0.02, 0.25, 0.9}},
      {"blood", [&] { return std::make_shared<BloodStain>(rat->position); }, {1, 52, 58}},
      {"arrow",
       [&] {
         ArrowProjectile::Options o;
         o.to = centre + Vector2(400, 0);
         return std::make_shared<ArrowProjectile>(centre - Vector2(20, 0), nullptr, std::move(o));
       },
       {0, 0, 0}},
  };
  constexpr double zoom = 3;
  constexpr int cell = 64;
  // A cell is 64 units wide, or 192 pixels at zoom 3, which makes the four columns 768 pixels
  // wide.
  auto sheet = engine::gfx::Image::create(int(cell * zoom) * 4, int(cell * zoom) * int(rows.size()));
  engine::gfx::Canvas canvas(sheet);
  canvas.drawColor(engine::gfx::Color(0xFF2A2F26));
  for (size_t r = 0; r < rows.size(); ++r) {
    for (int col = 0; col < 4; ++col) {
      canvas.save();
      canvas.scale(zoom);
      // Comes after the scale, so it counts in world units: column 2 of row 1 moves by (128, 64),
      // which is (384, 192) in pixels. The next shift brings the creature's centre to the middle
      // of the cell.
      canvas.translate(col * cell, double(r) * cell);
      canvas.translate(cell / 2.0 - centre.x, cell / 2.0 - centre.y);
      canvas.save();
      canvas.translate(rat->position.x, rat->position.y);
      rat->render(canvas);
      // The splash and the damage numbers are not mounted components, so they are stepped and
      // drawn by hand, once, in the otherwise plain last column of the first row. They use the
      // creature's own origin, which is why this stands before the restore.
      if (col == 3 && r == 0) {
        HitSplashAnimation splash;
        splash.update(0.08);
        splash.render(canvas);
        DamageAnimations numbers;
        numbers.emplace_back(150, 0);
        numbers.emplace_back(250'000, 1, DamageElement::fire, std::nullopt, "", true);
        tickDamageAnimations(numbers, 0.3);
        renderDamageAnimations(canvas, numbers);
      }
      canvas.restore();
      if (col < 3) {
        auto fx = rows[r].make();
        // Mounts with a zero step first, so the pump that follows gives the effect its whole age.
        s.add(fx);
        s.pump(rows[r].ages[col]);
        canvas.save();
        // Render draws from the top left of the box, while position marks the anchor point. With a
        // size of 80 and an anchor of 0.5, the origin moves back by 40.
        canvas.translate(fx->position.x - fx->size.x * fx->anchor.x, fx->position.y - fx->size.y * fx->anchor.y);
        // Drops, sparks and marks over the head may leave the box: draw with
        // room round it on every side.
        auto cellImage = engine::gfx::Image::create(int(fx->size.x) + 64, int(fx->size.y) + 64);
        {
          engine::gfx::Canvas room(cellImage);
          // Half of the 64 extra pixels goes before the box and half remains after it.
          room.translate(32, 32);
          fx->render(room);
        }
        // The separate image starts out empty, so any ink in it belongs to the effect; the sheet
        // already holds the ground and the creature. An effect with a box of zero width passes
        // without ink.
        EXPECT_TRUE(fxAnyInk(cellImage) || fx->size.x == 0) << rows[r].name << " at " << rows[r].ages[col];
        fx->render(canvas);
        canvas.restore();
        // An effect may have ended during its pump and have no parent left. The pump after this
        // processes the removal, so nothing carries over into the next cell.
        if (fx->parent()) fx->removeFromParent();
        s.pump(0);
      }
      canvas.restore();
    }
  }
  // Without the variable the sheet is dropped and the ink checks alone decide the result; with it,
  // a failed write fails the test too.
  if (const char* dir = std::getenv("VORTHUNE_FX_GALLERY")) {
    EXPECT_TRUE(sheet.writePng(std::string(dir) + "/effects.png"));
  }
}

}  // namespace effects_gallery_test
