#pragma once
// The deny-death channel's ward: a violet circle at the feet narrowing as
// the channel fills, glyph sparks round it, motes spiralling in, and a core
// swelling with the progress; it keeps the last progress while it fades.
#include <functional>

#include "components/game/sfx/enhanced/glow/handled_glow.h"
#include "components/game/sfx/ward_channel_plan.h"

namespace vorthune {

class WardChannelGlowFx : public HandledGlowFx {
 public:
  WardChannelGlowFx(GlowAlive alive, GlowAnchor anchor, std::function<double()> progress,
                    std::optional<uint64_t> seed = std::nullopt)
      : _plan(seed), _anchor(std::move(anchor)), _alive(std::move(alive)), _progressOf(std::move(progress)) {}
  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  double progress() const { return _progress; }
  double fade() const { return _fade; }

 protected:
  bool finished() const override { return _stopped || (!_alive() && _fade <= 0); }

 private:
  int visible() const { return _quality < 2 ? 4 : WardChannelPlan::kOrbs; }
  WardChannelPlan _plan;
  GlowAnchor _anchor;
  GlowAlive _alive;
  std::function<double()> _progressOf;
  double _age = 0, _fade = 0, _progress = 0;
  int _quality = 3;
  OrbSample _sample;
};

}  // namespace vorthune
