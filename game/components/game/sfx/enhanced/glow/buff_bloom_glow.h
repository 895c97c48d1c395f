#pragma once
// The bloom of a buff, heal, stance, potion or flourish on its creature: a
// spark burst at the start, a flash, one to three rings widening at the
// feet and one motif by kind (a rising column with spiralling orbs, radiant
// rays, speed lines, gathering orbs that burst, a fan of arrow shafts, two
// crossing strikes). Rainbow mode tints the rings, rays and gathering orbs
// with hues cycling in time.
#include "components/game/sfx/enhanced/glow/handled_glow.h"
#include "platform/gfx/color.h"

namespace vorthune {

class BuffBloomGlowFx : public HandledGlowFx {
 public:
  static constexpr double kGatherSplit = 0.55;
  static constexpr double kFlash = 0.14;
  BuffBloomGlowFx(GlowAnchor anchor, BloomKind kind, const GlowPalette& palette, double duration, bool rainbow,
                  std::optional<double> phase = std::nullopt);
  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  double progress() const;
  // The burst size at an emission scale: 6 x scale, held to 2..6.
  static int64_t burstFor(double scale);

 protected:
  bool finished() const override { return _stopped || _finished || !(_age < _duration); }

 private:
  struct OrbAt {
    double x, y, alpha;
  };
  engine::gfx::Color tint(double t, double a, double hueShift) const;
  OrbAt gatherOrb(int i, int n, double g, double x, double y) const;
  void column(GlowBatch& b, double x, double yBase, double p, double k) const;
  void rays(GlowBatch& b, double x, double y, double p) const;
  void orbsUp(GlowBatch& b, double x, double y, double p) const;
  void speedLines(GlowBatch& b, double x, double y, double p) const;
  void gather(GlowBatch& b, double x, double y, double p) const;
  void arrowShafts(GlowBatch& b, double x, double y, double p) const;
  void crossStrikes(GlowBatch& b, double x, double y, double p) const;
  bool low() const { return _quality < 2; }

  GlowAnchor _anchor;
  const GlowPalette& _palette;
  BloomKind _kind;
  double _duration;
  bool _rainbow;
  double _phase;
  double _age = 0;
  int _quality = 3;
  bool _finished = false, _burstFired = false;
};

}  // namespace vorthune
