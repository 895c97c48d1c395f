#pragma once
// Lightning bolts that jump in turn from an origin through a series of hop
// points: each bolt grows to its target, flashes, holds and fades while the
// next one starts where it landed. The effect reports each hop as its bolt
// lands, so the caller's hit follows the picture. With the enhanced lighting
// on a bolt glow draws the bolts from this effect's timeline.
#include <functional>
#include <vector>

#include "components/game/animation/classic_effect.h"
#include "core/rng.h"

namespace vorthune {

namespace chain_bolt {
// A jagged bolt from a to b: max(3, round(L / 18)) segments, sideways jitter
// up to min(14, 0.12 L); just [a, b] under a pixel.
std::vector<engine::e2d::Vector2> buildJagged(engine::e2d::Vector2 a, engine::e2d::Vector2 b, Rng& rng);
// The timeline of hop i of bolts with `points` points.
BoltProgress progressAt(double age, int64_t hop, size_t points, double hopDuration, double holdDuration);
}  // namespace chain_bolt

class ChainLightningEffect : public ClassicEffect {
 public:
  ChainLightningEffect(engine::e2d::Vector2 origin, std::function<void(int64_t)> onHop,
                       const std::vector<engine::e2d::Vector2>& hopPoints,
                       engine::gfx::Color color = engine::gfx::Color(0xFF5EF0FF),
                       engine::gfx::Color coreColor = engine::gfx::Color(0xFFFFFFFF), double holdDuration = 0.1,
                       double hopDuration = 0.07);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  BoltProgress _progressOf(int64_t hop) const;
  const std::vector<std::vector<engine::e2d::Vector2>>& bolts() const { return _bolts; }
  // The whole life: hops × (hop + hold) + hold.
  double lifetime() const;

 private:
  std::function<void(int64_t)> _onHop;
  double _hop, _hold;
  engine::gfx::Color _color, _coreColor;
  std::vector<std::vector<engine::e2d::Vector2>> _bolts;
  std::vector<bool> _reported;
};

}  // namespace vorthune
