#pragma once
// The protocol of a glow effect hosted by the enhanced lighting layer: the
// layer updates every hosted effect each frame, drops it once it is done,
// and draws all of them in two passes (their dark parts, then their light
// parts added on top) into the shared glow sprite batch.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "components/game/sfx/light_math.h"
#include "core/rng.h"

namespace vorthune {

class GlowBatch;
class GlowParticleField;

struct GlowFxContext {
  GlowParticleField* particles = nullptr;
  Rng* random = nullptr;
  int level = 3;  // the lighting quality, 3 full .. 0

  // The share of their particles emitting effects may shed this frame: by
  // quality 1, 0.75, 0.45, 0.25, falling to 0 from 70 % pool fill to full.
  double emitScale() const;
  double nextRandom() const { return random ? random->nextDouble() : 0.5; }
};

// Effects that come in crowds (a hailstorm's frozen pack shattering hit by
// hit) share a budget each frame: the host ranks the living ones of a crowd
// newest first; the first `whole` draw whole, the next `light` a lighter
// picture and the rest a trace, so one alone looks the same however many
// others glow, and a crowd's cost is bounded.
struct GlowCrowd {
  size_t whole = 0, light = 0;
};
enum class GlowDetail { whole, light, trace };

class GlowFx {
 public:
  virtual ~GlowFx() = default;
  virtual void update(const GlowFxContext& context, double dt) = 0;
  // Finished by itself, stopped, or dropped by the host: an owner that sees
  // it done draws its own canvas picture again.
  bool done() const { return _dropped || finished(); }
  // The host let go of it without drawing it to its end (lighting switched
  // off, or a full list).
  void markDropped() {
    _dropped = true;
    onDropped();
  }
  bool dropped() const { return _dropped; }
  virtual void collectDark(GlowBatch& /*batch*/, double /*time*/) {}
  virtual void collectAdditive(GlowBatch& /*batch*/, double /*time*/) {}
  // The crowd whose budget it shares; none: always drawn whole.
  virtual const GlowCrowd* crowd() const { return nullptr; }
  // Set by the host before each draw: its place in its crowd's budget.
  void setDetail(GlowDetail detail) { _detail = detail; }
  GlowDetail detail() const { return _detail; }

 protected:
  virtual bool finished() const = 0;
  virtual void onDropped() {}

 private:
  bool _dropped = false;
  GlowDetail _detail = GlowDetail::whole;
};

}  // namespace vorthune
