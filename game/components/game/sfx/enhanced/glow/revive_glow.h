#pragma once
// While a revive is channelled: motes arcing from the reviver to the
// fallen one, a pulsing ring of turning runes at the victim's feet and a
// soft glow at both ends; in over 0.25 s, out over 1/3 s.
#include "components/game/sfx/enhanced/glow/handled_glow.h"
#include "components/game/sfx/revive_stream_plan.h"

namespace vorthune {

class ReviveGlowFx : public HandledGlowFx {
 public:
  ReviveGlowFx(GlowAlive alive, GlowAnchor from, GlowAnchor to, std::optional<uint64_t> seed = std::nullopt)
      : _plan(seed), _from(std::move(from)), _to(std::move(to)), _alive(std::move(alive)) {}
  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  double fade() const { return _fade; }

 protected:
  bool finished() const override { return _stopped || (!_alive() && _fade <= 0); }

 private:
  int motes() const { return _quality < 2 ? 4 : ReviveStreamPlan::kMotes; }
  ReviveStreamPlan _plan;
  GlowAnchor _from, _to;
  GlowAlive _alive;
  double _age = 0, _fade = 0;
  int _quality = 3;
  OrbSample _sample;
};

}  // namespace vorthune
