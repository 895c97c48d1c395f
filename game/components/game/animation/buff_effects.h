#pragma once
// Short bursts on a character when it takes a buff: the potion, rune and gem
// burst, the blue sparks of haste, the violet sparks of the great light, the
// ring and dots of a cast flourish (stances, conjures, level-ups, revivals)
// and the green pulse of perseverance. With the enhanced lighting on, a buff
// bloom glow takes the look and the canvas stays empty.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/game/animation/classic_effect.h"
#include "components/game/animation/stance.h"

namespace vorthune {

// Ends a followed burst: the target is gone, unparented, or a dead Creature.
bool fxFollowedTargetGone(const engine::e2d::PositionComponent* target);

class PotionEffect : public ClassicEffect {
 public:
  static constexpr double kDuration = 0.75;
  struct Spark {
    double x, y, vx, vy, delay, size;
    bool cross;
  };
  PotionEffect(std::shared_ptr<engine::e2d::PositionComponent> target, const GlowPalette& palette,
               engine::gfx::Color main, engine::gfx::Color highlight, BloomKind bloomKind = BloomKind::rise,
               bool rainbow = false);
  static std::shared_ptr<PotionEffect> health(std::shared_ptr<engine::e2d::PositionComponent> target);
  static std::shared_ptr<PotionEffect> mana(std::shared_ptr<engine::e2d::PositionComponent> target);
  static std::shared_ptr<PotionEffect> rune(DamageElement element, std::shared_ptr<engine::e2d::PositionComponent> target);
  static std::shared_ptr<PotionEffect> enhanceGem(std::shared_ptr<engine::e2d::PositionComponent> target,
                                                  const std::string& gemKind, bool success);
  // The effect of a follow-effect kind ("potion_hp", "potion_mana", "rune_"
  // + element, "enhance_" + gem, "enhance_fail"); none for any other kind,
  // "enhance_high_forge" among them.
  static std::shared_ptr<PotionEffect> forKind(const std::string& kind,
                                               std::shared_ptr<engine::e2d::PositionComponent> target);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  engine::gfx::Color mainColor() const { return _main; }
  engine::gfx::Color highlightColor() const { return _highlight; }
  const GlowPalette& palette() const { return *_palette; }
  BloomKind bloomKind() const { return _bloomKind; }
  bool rainbow() const { return _rainbow; }
  const std::vector<Spark>& sparks() const { return _sparks; }

 private:
  std::weak_ptr<engine::e2d::PositionComponent> _target;
  engine::gfx::Color _main, _highlight;
  // One of the shared palettes: the bloom's particles point at it and may
  // outlive the effect.
  const GlowPalette* _palette;
  BloomKind _bloomKind;
  bool _rainbow;
  std::vector<Spark> _sparks;
};

class HasteEffect : public ClassicEffect {
 public:
  static constexpr double kDuration = 0.7;
  struct Spark {
    double x, y, vx, vy, delay, size;
  };
  HasteEffect(std::shared_ptr<engine::e2d::PositionComponent> target, bool strong);
  static const GlowPalette& palette();

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  bool strong() const { return _strong; }
  const std::vector<Spark>& sparks() const { return _sparks; }
  // The spark alpha at a life fraction (no spark is drawn at 7 or less) and
  // the disc alpha.
  static int sparkAlpha(double t);
  static int discAlpha(double t);

 private:
  std::weak_ptr<engine::e2d::PositionComponent> _target;
  bool _strong;
  std::vector<Spark> _sparks;
};

class GreatLightEffect : public ClassicEffect {
 public:
  static constexpr double kDuration = 0.9;
  struct Spark {
    double x, y, vx, vy, delay, size;
  };
  explicit GreatLightEffect(std::shared_ptr<engine::e2d::PositionComponent> target);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  const std::array<Spark, 14>& sparks() const { return _sparks; }

 private:
  std::weak_ptr<engine::e2d::PositionComponent> _target;
  std::array<Spark, 14> _sparks;
};

class CastFlourishEffect : public ClassicEffect {
 public:
  CastFlourishEffect(std::shared_ptr<engine::e2d::PositionComponent> target, BloomKind kind, const GlowPalette& palette,
                     double duration = 0.9);
  static std::shared_ptr<CastFlourishEffect> look(std::shared_ptr<engine::e2d::PositionComponent> target,
                                                  CastFlourishLook look);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  BloomKind kind() const { return _kind; }
  const GlowPalette& palette() const { return *_palette; }
  double duration() const { return _duration; }

 private:
  std::weak_ptr<engine::e2d::PositionComponent> _target;
  // One of the shared palettes: the bloom's particles point at it and may
  // outlive the effect.
  const GlowPalette* _palette;
  BloomKind _kind;
  double _duration;
};

class PerseverancePulseEffect : public ClassicEffect {
 public:
  static constexpr double kDuration = 0.7;
  struct Mote {
    double x, y, vx, vy;
  };
  // `holds` (when given) ends the pulse as soon as it answers false: the
  // hero's pulse goes with its perseverance or its life.
  explicit PerseverancePulseEffect(std::shared_ptr<engine::e2d::PositionComponent> target,
                                   std::function<bool()> holds = nullptr);

  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

 private:
  std::weak_ptr<engine::e2d::PositionComponent> _target;
  std::function<bool()> _holds;
  std::array<Mote, 5> _motes;
};

}  // namespace vorthune
