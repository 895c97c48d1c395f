#pragma once
// The glows of the melee skills: a skill burst (challenge, pull, push,
// ground slam, slam wind-up) at a fixed point, with its shadow pool, flash,
// pulse, thin rings with runes, rays and streaking orbs; and a leap with its
// take-off flash and fan, the arcing trail and its shadow, and the landing's
// rings and hopping motes. Both end by themselves and throw their spark
// bursts into the shared pool.
#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/enhanced/glow/glow_fx.h"
#include "components/game/sfx/skill_burst_plan.h"
#include "platform/gfx/color.h"

namespace vorthune {

struct SkillBurstPalettes {
  static const GlowPalette& of(SkillBurstKind kind);
};

// A spark burst's size under the emission budget: count x scale to the
// nearest whole number, never below 2 nor above the count.
int skillSparkCount(int count, double emitScale);

class SkillBurstGlowFx : public GlowFx {
 public:
  // `seed`: the start angle of its circles (radians).
  SkillBurstGlowFx(double x, double y, SkillBurstKind kind, double radius, double seed);
  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  // A ring that stays thin when large: one ring sprite up to radius 34,
  // above it 10..30 streak segments (radius / 12 below quality 2, / 6 from 2).
  static void pushThinRing(GlowBatch& batch, engine::gfx::Color colour, int quality, double x, double y,
                           double radius);
  const SkillBurstPlan& plan() const { return _plan; }
  double x() const { return _x; }
  double y() const { return _y; }
  double age() const { return _age; }

 protected:
  bool finished() const override { return _age >= _plan.duration(); }

 private:
  void sparks(const GlowFxContext& ctx, int count, double speed, double gravity, double life, double lift = 0);
  double _x, _y;
  const GlowPalette& _palette;
  SkillBurstPlan _plan;
  double _age = 0;
  int _quality = 3;
  bool _sparked = false, _pullSparked = false;
  SkillPart _part;
  SkillRing _ring;
  SkillRune _rune;
  SkillRay _ray;
};

class LeapGlowFx : public GlowFx {
 public:
  LeapGlowFx(double fromX, double fromY, double toX, double toY, bool landingOnly, double seed);
  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  const LeapPlan& plan() const { return _plan; }
  bool landingOnly() const { return _landingOnly; }
  double age() const { return _age; }

 protected:
  bool finished() const override { return _age >= LeapPlan::kEnd; }

 private:
  void takeoff(GlowBatch& batch);
  void flight(GlowBatch& batch);
  void landing(GlowBatch& batch);
  void sparks(const GlowFxContext& ctx, int count, double x, double y, double speed);
  LeapPlan _plan;
  bool _landingOnly;
  double _age;
  int _quality = 3;
  bool _takeoffSparked = false, _landingSparked = false;
  SkillPart _part;
};

}  // namespace vorthune
