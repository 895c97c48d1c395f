#pragma once
// The effects of wards and channels between two players or a player and a
// creature: the deny-death ward switching on, saving its owner and being
// channelled; the life drain (or consume soul) stream from a victim to its
// caster; the revive stream from a reviver to a fallen player.
//
// A channel played for another player lives its relayed seconds (clamped to
// the spell's length; 0 s or less only ends a running one). A local channel
// asks its starter every frame whether it still runs (`localRuns`), since
// the character's channel state is its starter's.
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "components/game/animation/classic_effect.h"

namespace vorthune {

class DenyDeathActivateEffect : public ClassicEffect {
 public:
  static constexpr double kDuration = 1.05;
  struct Spark {
    double angle, speed, delay, size;
  };
  explicit DenyDeathActivateEffect(std::shared_ptr<engine::e2d::PositionComponent> target);
  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  const std::array<Spark, 16>& sparks() const { return _sparks; }

 private:
  std::weak_ptr<engine::e2d::PositionComponent> _target;
  std::array<Spark, 16> _sparks;
};

class DenyDeathProcEffect : public ClassicEffect {
 public:
  static constexpr double kDuration = 0.65;
  explicit DenyDeathProcEffect(std::shared_ptr<engine::e2d::PositionComponent> target);
  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

 private:
  std::weak_ptr<engine::e2d::PositionComponent> _target;
};

// The longest a relayed channel may run: the ward's buff (10 s in the
// built-in catalogue), the drain's relayed 10 s, a revive's channel.
inline constexpr double kMaxRelayedChannelSeconds = 30;

class DenyDeathChannelEffect : public ClassicEffect {
 public:
  struct Mote {
    double angle, progress, pace, scale;
  };
  // Runs `remoteSeconds` (relayed, or a confirmed cast's buff); none: ends at once.
  DenyDeathChannelEffect(std::shared_ptr<engine::e2d::PositionComponent> target, std::optional<double> remoteSeconds);
  // One channel per component: removes the running one, and starts a new
  // one unless `seconds` is 0 or less. Returns the new one.
  static std::shared_ptr<DenyDeathChannelEffect> selfChannel(const FxAdd& add,
                                                             const std::shared_ptr<engine::e2d::PositionComponent>& target,
                                                             double seconds);
  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  double _channelProgress() const;
  bool _alive() const;

 private:
  void clearTableEntry() override;
  std::weak_ptr<engine::e2d::PositionComponent> _target;
  const void* _key;
  std::optional<double> _remoteSeconds;
  std::array<Mote, 14> _motes;
};

// The stream of a channel between two components: a swaying curve with
// motes and a soft glow at both ends.
struct ChannelStreamLook {
  uint32_t curve, halo, core, highlight, sourceGlow, destinationGlow;
};

class LifeDrainEffect : public ClassicEffect {
 public:
  struct Mote {
    double progress, speed;
  };
  // Local (`remoteSeconds` none): alive while `localRuns` answers true.
  LifeDrainEffect(std::shared_ptr<engine::e2d::PositionComponent> caster,
                  std::shared_ptr<engine::e2d::PositionComponent> victim, bool consumeSoul,
                  std::optional<double> remoteSeconds, std::function<bool()> localRuns = nullptr);
  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  bool _alive() const;
  bool consumeSoul() const { return _consumeSoul; }

 private:
  std::weak_ptr<engine::e2d::PositionComponent> _caster, _victim;
  bool _consumeSoul;
  std::optional<double> _remoteSeconds;
  std::function<bool()> _localRuns;
  std::array<Mote, 10> _motes;
};

class ReviveChannelEffect : public ClassicEffect {
 public:
  struct Mote {
    double progress, jitter;
  };
  ReviveChannelEffect(std::shared_ptr<engine::e2d::PositionComponent> reviver,
                      std::shared_ptr<engine::e2d::PositionComponent> victim, std::optional<double> remoteSeconds,
                      std::function<bool()> localRuns = nullptr);
  void onMount() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  bool _alive() const;

 private:
  std::weak_ptr<engine::e2d::PositionComponent> _reviver, _victim;
  std::optional<double> _remoteSeconds;
  std::function<bool()> _localRuns;
  std::array<Mote, 10> _motes;
};

// A relayed channel length: finite, at most `cap`; none (only ends) at 0 s
// or less.
std::optional<double> relayedChannelSeconds(double seconds, double cap = kMaxRelayedChannelSeconds);

}  // namespace vorthune
