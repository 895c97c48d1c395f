#pragma once
// A glowing head with a comet tail riding a flying projectile in place of
// its canvas picture: halo and core at the head, a streak along the flight,
// a wiggling tail, up to three motes circling the head, and element
// particles shed along the path. The plan holds the motes' random phases
// and speeds and turns age and direction into samples.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "components/game/sfx/glow_palette.h"
#include "components/game/sfx/glow_port.h"
#include "components/game/sfx/enhanced/glow/glow_fx.h"
#include "components/game/sfx/enhanced/glow/handled_glow.h"

namespace vorthune {

struct ProjSample {
  double x = 0, y = 0, size = 1, alpha = 1, depth = 1;
  uint32_t color = 0xFFFFFFFF;
};

class ProjectilePlan {
 public:
  explicit ProjectilePlan(std::vector<uint32_t> hues, uint64_t seed = 0);
  static const std::vector<uint32_t>& huesFor(std::string_view element);
  uint32_t hueAt(double u) const;
  void mote(int i, ProjSample& s, double age, double dirX, double dirY, double amp) const;
  void tail(int i, ProjSample& s, double age, double dirX, double dirY) const;
  const std::vector<uint32_t>& hues() const { return _hues; }

 private:
  std::vector<uint32_t> _hues;
  std::array<double, 3> _phase{}, _speed{};
};

class TrailGlowFx : public HandledGlowFx {
 public:
  using Position = std::function<std::optional<engine::e2d::Vector2>()>;
  // `position` none: the projectile is gone.
  TrailGlowFx(Position position, DamageElement element, double width, std::vector<uint32_t> hues = {});
  ~TrailGlowFx() override;

  void update(const GlowFxContext& context, double dt) override;
  void collectDark(GlowBatch& batch, double time) override;
  void collectAdditive(GlowBatch& batch, double time) override;

  // Trails alive now (thins their motes when many fly).
  static int64_t live() { return _live; }
  static constexpr double kMaxAge = 8;

 protected:
  bool finished() const override;
  void onDropped() override { uncount(); }

 private:
  bool alive() const;
  void uncount() const {
    if (_counted) --_live;
    _counted = false;
  }
  mutable bool _counted = true;
  const ProjectilePlan _plan;
  Position _position;
  const GlowPalette* _palette;
  DamageElement _element;
  double _width;
  int _quality = 3;
  ProjSample _sample;
  double _age = 0, _emitAcc = 0;
  std::optional<engine::e2d::Vector2> _last;
  double _vx = 0, _vy = 0;
  static inline int64_t _live = 0;
};

}  // namespace vorthune
