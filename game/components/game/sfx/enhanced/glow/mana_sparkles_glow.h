#pragma once
// The swarm that carries a drain's gain: 22 sparkles leap out of the
// drained creature, swirl, then home in on the caster; a flare at the
// caster on each arrival. Its landing callbacks run once, at the first
// arrival, when the swarm gives up at 2.4 s, or when the lighting lets it
// go, so a held heal is always shown in the end.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/game/sfx/enhanced/glow/glow_fx.h"
#include "core/rng.h"
#include "platform/engine2d/vector2.h"

namespace vorthune {

enum class SparkleStyle { mana, blood };

class ManaSparklesFx : public GlowFx {
 public:
  static constexpr int kSparkles = 22;
  static constexpr double kMaxAge = 2.4;
  using Target = std::function<std::optional<engine::e2d::Vector2>()>;

  // Built and listed for `pendingFor`; the list holds it weakly.
  static std::shared_ptr<ManaSparklesFx> create(std::optional<std::string> key, Target target, double x, double y,
                                                SparkleStyle style = SparkleStyle::mana,
                                                std::optional<uint64_t> seed = std::nullopt);
  ManaSparklesFx(std::optional<std::string> key, Target target, double x, double y, SparkleStyle style,
                 std::optional<uint64_t> seed);
  ~ManaSparklesFx() override;

  // At once when landed already, else at the landing.
  void onLanded(std::function<void()> callback);
  // The newest listed swarm of that key that has neither landed nor ended.
  static std::shared_ptr<ManaSparklesFx> pendingFor(const std::string& key);
  static size_t listed();

  void update(const GlowFxContext& context, double dt) override;
  void collectAdditive(GlowBatch& batch, double time) override;
  bool landed() const { return _landed; }
  double flare() const { return _flare; }
  size_t sparkles() const { return _wisps.size(); }
  double age() const { return _age; }
  const std::optional<std::string>& key() const { return _key; }

 protected:
  bool finished() const override { return _age >= kMaxAge || _wisps.empty(); }
  void onDropped() override { land(); }

 private:
  struct Wisp {
    double x, y, vx, vy, size, phase;
    bool bright;
    double delay, homeAt, spin;
  };
  void land();

  double _ox, _oy;
  Target _target;
  std::optional<std::string> _key;
  SparkleStyle _style;
  Rng _random;
  std::vector<std::function<void()>> _onLanded;
  bool _landed = false;
  std::vector<Wisp> _wisps;
  double _age = 0, _flare = 0;
  std::optional<engine::e2d::Vector2> _lastTarget;
};

}  // namespace vorthune
