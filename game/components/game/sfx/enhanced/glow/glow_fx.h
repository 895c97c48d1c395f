#pragma once
// The protocol of a glow effect hosted by the enhanced lighting layer: the
// layer updates every hosted effect each frame, drops it once it is done,
// and draws all of them in two passes (their dark parts, then their light
// parts added on top) into the shared glow sprite batch.
#include <cstdint>

namespace vorthune {

class GlowBatch;

struct GlowFxContext {
  int level = 3;  // the lighting quality, 3 full .. 0
};

class GlowFx {
 public:
  virtual ~GlowFx() = default;
  virtual void update(const GlowFxContext& context, double dt) = 0;
  virtual bool done() const = 0;
  virtual void collectDark(GlowBatch& /*batch*/, double /*time*/) {}
  virtual void collectAdditive(GlowBatch& /*batch*/, double /*time*/) {}
};

}  // namespace vorthune
