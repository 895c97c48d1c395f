// The buffs, auras, channels and travel props over a creature at three
// ages, with the enhanced lighting off. With VORTHUNE_FX_GALLERY set to a
// folder the sheet is written there as buff-effects.png for a look.
#include <cstdlib>
#include <functional>

#include "client/creatures/creature_fixture.h"
#include "components/game/animation/blood_aura.h"
#include "components/game/animation/buff_effects.h"
#include "components/game/animation/channel_effects.h"
#include "components/game/animation/character_auras.h"
#include "components/game/animation/confusion_aura.h"
#include "components/game/animation/frost_effects.h"
#include "components/game/animation/gain_popups.h"
#include "components/game/animation/rebirth_effect.h"
#include "components/game/animation/status_marks.h"
#include "components/game/animation/teleport_pads.h"
#include "effects_fixture.h"
#include "platform/gfx/detail/fast_fill_switch.h"
#include "platform/gfx/gfx_test_util.h"

using namespace vorthune;
using namespace vorthune::fx_test;
using engine::e2d::Vector2;

namespace buff_effects_gallery_test {

// A rat on a floor with the enhanced lighting off, and a spot beside it.
struct BuffEffectsGallery : ::testing::Test {
  FxStage s;
  creature_test::CreatureFloor floor;
  std::shared_ptr<Monster> rat;
  Vector2 centre;
  std::shared_ptr<FxAnchor> friendSpot;
  void SetUp() override {
    s.glows.on = false;
    floor.creatureWorld->on.viewFloorId = [] { return std::optional<int64_t>(1); };
    s.game->world().add(floor.creatures);
    rat = creature_test::makeMonster(*floor.creatures, floor.world.get(), 2, 2, 5000);
    rat->simFloorId(1);
    // Stunned and confused before it is mounted: the auras stay up and
    // none is started by the status itself.
    rat->applyResolvedStun(600, true);
    floor.creatures->addCreature(rat);
    s.pump(0);
    centre = rat->position + rat->size / 2;
    friendSpot = std::make_shared<FxAnchor>(centre + Vector2(22, -6), 1000);
  }
};

TEST_F(BuffEffectsGallery, EachEffectShowsAtThreeAges) {
  s.add(friendSpot);

  using Make = std::function<std::shared_ptr<FxComponent>()>;
  struct Row {
    const char* name;
    Make make;
    double ages[3];
  };
  const std::vector<Row> rows = {
      {"frost", [&] { return std::make_shared<FrostAuraEffect>(rat, 3); }, {0.05, 1.0, 2.8}},
      {"hail", [&] { return std::make_shared<HailstormBurstEffect>(1, centre); }, {0.05, 0.3, 0.7}},
      {"shatter", [&] { return std::make_shared<IceShatterBurst>(centre); }, {0.02, 0.15, 0.35}},
      {"potion", [&] { return PotionEffect::health(rat); }, {0.05, 0.3, 0.6}},
      {"mana", [&] { return PotionEffect::mana(rat); }, {0.05, 0.3, 0.6}},
      {"gem", [&] { return PotionEffect::enhanceGem(rat, "god", true); }, {0.05, 0.3, 0.6}},
      {"haste", [&] { return std::make_shared<HasteEffect>(rat, true); }, {0.05, 0.25, 0.55}},
      {"light", [&] { return std::make_shared<GreatLightEffect>(rat); }, {0.05, 0.4, 0.8}},
      {"flourish", [&] { return CastFlourishEffect::look(rat, CastFlourishLook::levelUp); }, {0.05, 0.5, 1.1}},
      {"perseverance", [&] { return std::make_shared<PerseverancePulseEffect>(rat); }, {0.05, 0.3, 0.6}},
      {"ward on", [&] { return std::make_shared<DenyDeathActivateEffect>(rat); }, {0.05, 0.45, 0.9}},
      {"ward proc", [&] { return std::make_shared<DenyDeathProcEffect>(rat); }, {0.05, 0.3, 0.55}},
      {"ward channel", [&] { return std::make_shared<DenyDeathChannelEffect>(rat, 10.0); }, {0.1, 4, 9}},
      {"drain", [&] { return std::make_shared<LifeDrainEffect>(friendSpot, rat, false, 10.0); }, {0.1, 0.6, 1.3}},
      {"soul", [&] { return std::make_shared<LifeDrainEffect>(friendSpot, rat, true, 10.0); }, {0.1, 0.6, 1.3}},
      {"revive", [&] { return std::make_shared<ReviveChannelEffect>(friendSpot, rat, 10.0); }, {0.1, 0.6, 1.3}},
      {"blood aura", [&] { return std::make_shared<BloodAuraEffect>(rat, 1, 10); }, {0.1, 0.5, 0.9}},
      {"breath",
       [&] {
         return std::make_shared<DragonBreathConeEffect>(0xFFE53935, DamageElement::fire, centre, 2, 1, 0.3, 0.5);
       },
       {0.05, 0.2, 0.5}},
      {"confusion", [&] { return std::make_shared<ConfusionAuraEffect>(rat, 30); }, {0.05, 0.5, 1.0}},
      {"stomp", [&] { return std::make_shared<MagicShieldFootStompEffect>(centre); }, {0.02, 0.15, 0.33}},
      {"teleport", [&] { return std::make_shared<TeleportBurstEffect>(rat); }, {0.05, 0.25, 0.6}},
      // Beside the rat, inside its cell.
      {"pad", [&] { return std::make_shared<TeleportPad>(3, 2); }, {0.1, 0.6, 1.2}},
      {"rebirth", [&] { return std::make_shared<RebirthHolyEffect>(2, 2, true); }, {0.3, 0.9, 2.0}},
  };
  constexpr double zoom = 3;
  constexpr int cell = 64;
  auto sheet = engine::gfx::Image::create(int(cell * zoom) * 4, int(cell * zoom) * int(rows.size() + 1));
  engine::gfx::Canvas canvas(sheet);
  canvas.drawColor(engine::gfx::Color(0xFF2A2F26));
  for (size_t r = 0; r < rows.size(); ++r) {
    for (int col = 0; col < 4; ++col) {
      canvas.save();
      canvas.clipRect(engine::gfx::Rect::fromLTWH(col * cell * zoom, double(r) * cell * zoom, cell * zoom, cell * zoom));
      canvas.scale(zoom);
      canvas.translate(col * cell, double(r) * cell);
      canvas.translate(cell / 2.0 - centre.x, cell / 2.0 - centre.y);
      canvas.save();
      canvas.translate(rat->position.x, rat->position.y);
      rat->render(canvas);
      canvas.restore();
      if (col < 3) {
        auto fx = rows[r].make();
        floor.creatures->addFx(fx, 1);
        s.pump(0);
        s.pump(rows[r].ages[col]);
        canvas.save();
        canvas.translate(fx->position.x - fx->size.x * fx->anchor.x, fx->position.y - fx->size.y * fx->anchor.y);
        fx->render(canvas);
        canvas.restore();
        if (fx->parent()) fx->removeFromParent();
        s.pump(0);
      }
      canvas.restore();
    }
  }
  // The last row: a coin, a jewel, an experience number and "Level Up!".
  {
    canvas.save();
    canvas.scale(zoom);
    canvas.translate(0, double(rows.size()) * cell);
    std::vector<GoldGainAnimation> gold{GoldGainAnimation(25, {20, 40}, CurrencyMetal::gold),
                                        GoldGainAnimation::jewel({44, 40}, 9, 8504),
                                        GoldGainAnimation(3, {68, 40}, CurrencyMetal::crystal)};
    std::vector<ExperienceGainAnimation> xp{ExperienceGainAnimation(120)};
    std::vector<LevelUpAnimation> up(1);
    canvas.translate(100, 30);
    GainNumberPainter::paint(canvas, {100, 30}, gold, {});
    LevelUpPopupPainter::paint(canvas, up);
    // The experience number beside the popup rather than under it.
    canvas.translate(-60, 0);
    GainNumberPainter::paint(canvas, {100, 30}, {}, xp);
    canvas.restore();
  }
  EXPECT_TRUE(fxAnyInk(sheet));
  if (const char* dir = std::getenv("VORTHUNE_FX_GALLERY")) {
    EXPECT_TRUE(sheet.writePng(std::string(dir) + "/buff-effects.png"));
  }
}

// An effect that reaches over the canvas's edge draws there what it drew
// whole, and one wholly outside hands the canvas nothing to cover.
TEST_F(BuffEffectsGallery, EffectsAtAndPastTheCanvasEdgeDrawOnlyWhatShows) {
  s.add(friendSpot);
  const FxAdd add = [&](const std::shared_ptr<FxComponent>& fx) { floor.creatures->addFx(fx, 1); };

  using Make = std::function<std::shared_ptr<FxComponent>()>;
  struct Row {
    const char* name;
    Make make;
    double age;
    int tolerance = 2;
  };
  const std::vector<Row> rows = {
      // The frost crystals sit on the device's quarter pixels, which the
      // recording of the whole drawing knows nothing of: an edge an eighth
      // of a pixel off moves a channel by an eighth of the crystal's alpha.
      {"frost", [&] { return std::make_shared<FrostAuraEffect>(rat, 30); }, 0.5, 2 + 210 / 8},
      {"potion", [&] { return PotionEffect::health(rat); }, 0.3},
      {"stance", [&] { return OrbitAuraEffect::ensure(add, [] { return true; }, rat, OrbitAuraStyle::stoneShell); },
       0.6},
      {"drain", [&] { return std::make_shared<LifeDrainEffect>(friendSpot, rat, false, 60.0); }, 0.6},
      {"pad", [&] { return std::make_shared<TeleportPad>(2, 2); }, 0.6},
  };
  struct Place {
    double x, y;  // where the rat's centre lands on the 64 x 64 canvas
    bool shows;
  };
  const Place places[] = {{32, 32, true}, {-14, 30, true}, {30, 60, true}, {60.5, 3.5, true},
                          {-200, 30, false}, {30, 150, false}, {200, 200, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto fx = row.make();
    if (!fx->parent()) add(fx);
    s.pump(0);
    s.pump(row.age);
    ASSERT_TRUE(fx->parent());
    const Vector2 at{fx->position.x - fx->size.x * fx->anchor.x, fx->position.y - fx->size.y * fx->anchor.y};
    auto draw = [&](engine::gfx::Canvas& c) {
      c.translate(at.x, at.y);
      fx->render(c);
    };
    for (const auto& p : places) {
      SCOPED_TRACE(testing::Message() << "centre at " << p.x << "," << p.y);
      const engine::gfx::Matrix m{3, 0, 0, 3, p.x - 3 * centre.x, p.y - 3 * centre.y};
      const auto whole = fxDrawnInPlace(64, 64, m, draw);
      auto now = fxGround(64, 64);
      long handed = 0;
      {
        engine::gfx::Canvas c(now);
        c.setTransform(m);
        const long before = engine::gfx::detail::fastFillsTaken();
        draw(c);
        handed = engine::gfx::detail::fastFillsTaken() - before;
      }
      EXPECT_LE(gfxtest::maxChannelDifference(now, whole), row.tolerance);
      // The stone shell's orbs circle 15 to 22 px out: with the rat's centre
      // in the corner they may all lie off the canvas, or some may not.
      const bool mayMiss = row.name == std::string("stance") && p.y < 4;
      if (mayMiss) continue;
      if (p.shows) {
        EXPECT_GT(gfxtest::maxChannelDifference(whole, fxGround(64, 64)), 20) << "it shows";
      } else {
        EXPECT_EQ(now.toRgba(), fxGround(64, 64).toRgba());
        EXPECT_EQ(handed, 0) << "nothing handed to the canvas";
      }
    }
    fx->removeFromParent();
    s.pump(0);
  }
}

}  // namespace buff_effects_gallery_test
