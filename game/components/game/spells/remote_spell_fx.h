#pragma once
// Relayed spell effects are peer input: before one is drawn its kind must be
// one this game sends, its numbers are held to what the kind's senders make,
// and each peer gets a bounded share of the playback.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine2d/vector2.h"

namespace vorthune {

struct NetSpellFx;
class SpellFxPort;

namespace Spells {
bool isHeavyMissileNetKind(std::string_view kind);
bool isAreaBallNetKind(std::string_view kind);
inline bool isShurikenThrowNetKind(std::string_view kind) { return kind == "shuriken_throw"; }
std::string heavyMissileElementFromNetKind(std::string_view kind);
std::string areaBallElementFromNetKind(std::string_view kind);
std::string areaBallNetKind(std::string_view element);
bool isWaveNetKind(std::string_view kind);
// The flight time a landing projectile hands to the next impact, and the
// collapse point that impact's blast takes from it (read once).
void _handProjectileFlight(double seconds);
double _takeImpactCollapseAt();
// The impacts that read the handed flight: a blast glow that collapses
// after it, else the classic burst (a heavy missile's 0.35 s, an area
// ball's 0.75 s over its radius).
void _playHeavyMissileImpact(SpellFxPort& port, const std::string& element, bool steelLook,
                             engine::e2d::Vector2 at);
void _playAreaBallImpact(SpellFxPort& port, const std::string& element, engine::e2d::Vector2 at,
                         double radiusPixels);
// A death bolt's own burst where it lands.
void _playDeathBoltImpact(SpellFxPort& port, engine::e2d::Vector2 at);
// A chain lightning the simulation reported: the chain rebuilt among the
// creatures here from the one nearest `to`, else one bolt to `to`.
void playRemoteChainLightning(SpellFxPort& port, engine::e2d::Vector2 from, engine::e2d::Vector2 to);
}  // namespace Spells

class RemoteSpellFxGate {
 public:
  static constexpr double kMaxFollowSeconds = 3600;
  static constexpr double kMaxWaveReachPixels = 1600;
  // Area radii in pixels and in tiles: the widest any sender makes.
  static constexpr double kMaxAreaRadiusPixels = 16.0 * 16;
  static constexpr double kMaxAreaRadiusTiles = 16;
  static constexpr size_t kMaxPointPairs = 16;
  // Far beyond any map, still a sane pixel.
  static constexpr double kMaxCoordinate = 1e6;
  // Records a peer may have played per second; more are dropped.
  static constexpr int64_t kPerPeerPerSecond = 40;

  using Log = std::function<void(const std::string&)>;
  using ImageExists = std::function<bool(const std::string& bundleKey)>;
  explicit RemoteSpellFxGate(Log log = {}, ImageExists imageExists = {})
      : _log(std::move(log)), _imageExists(std::move(imageExists)) {}

  static bool knownKind(std::string_view kind);
  // The record as it may be drawn, or none (logged) when it must be dropped.
  std::optional<NetSpellFx> sanitize(const NetSpellFx& fx) const;
  // The per-peer budget; `nowMicros` of a steady clock.
  bool admit(const std::string& peerId, int64_t nowMicros);

 private:
  struct Window {
    int64_t start = 0;
    int64_t count = 0;
  };
  void log(const std::string& line) const {
    if (_log) _log(line);
  }
  Log _log;
  ImageExists _imageExists;
  std::map<std::string, Window> _windows;
};

// How a record is played: an inferno the simulation reported also bursts
// once on each creature its wave reaches (a relayed one does not).
struct RelayedPlayback {
  bool drawChainFireballs = false;
};

// Draws an accepted relayed record that is not a follow kind; only draws.
void playRelayedSpellFx(const NetSpellFx& fx, SpellFxPort& port, const RelayedPlayback& playback = {});

}  // namespace vorthune
