#pragma once
// The life cycle every positioned effect follows: built by its creator with
// the component it follows or a point, added through the creature manager,
// mounted (with one attempt to hand its look to a glow), aged and ended in
// its update, painted only when no glow took it, and its glow stopped and
// its side-table entry cleared when it is removed. Also the invisible point
// target `FxAnchor`, the combat effect layer, and the side tables that keep
// one effect per creature and style.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "components/game/sfx/creature_effects.h"
#include "components/game/sfx/glow_port.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

class Creature;

// Draw priorities of the effects that share the combat effect layer.
namespace fx_priority {
inline constexpr int anchor = 0, teleportPad = 1, footStomp = 12, teleportPadLabel = 30, perseverance = 38, orbitAura = 39, heal = 40, statusMark = 41, bloodAura = 41,
                     bleedingAura = 42, confusionAura = 43, spellBurst = 45, rockImpact = 46, deathWave = 46,
                     chainLightning = 48, deathWaveImpact = 49, projectile = 50, frostAura = 42, hailstorm = 44,
                     teleportBurst = 45, denyDeathActivate = 46, channel = 47, iceShatter = 48, breathCone = 48,
                     denyDeathProc = 48, levelUpPopup = 52, rebirth = 60;
}

// Values that reach an effect from a relayed message or a caller's sum:
// a non-finite one becomes `fallback`, then it is clamped.
inline double fxSane(double v, double lo, double hi, double fallback) {
  if (!std::isfinite(v)) v = fallback;
  return v < lo ? lo : (v > hi ? hi : v);
}

// Wall-clock seconds for the "created less than 3 s ago" rule of `ensure`
// (an effect added but not yet mounted counts as current). Tests may set it.
struct FxWallClock {
  static double now() { return source ? source() : steadySeconds(); }
  static inline std::function<double()> source;
  static double steadySeconds() { return double(engine::FramePacing::monotonicMicros()) / 1e6; }
};

// The centre of a followed component (position plus half its size), none
// while it is not mounted. Glows take this as their anchor.
std::optional<engine::e2d::Vector2> fxAnchorCentre(const engine::e2d::PositionComponent* c);
GlowAnchor fxAnchorCentreOf(std::weak_ptr<engine::e2d::PositionComponent> c);

class ClassicEffect : public FxComponent {
 public:
  double age() const { return _age; }
  bool unclipped() const { return _unclipped; }
  bool hasGlow() const { return static_cast<bool>(_glow); }
  // A glow draws this effect now; once it is done (ended, or let go by the
  // lighting) the effect paints its own picture again.
  bool glowShown() const { return _glow && !_glow->done(); }
  // Wall-clock time of construction (the ensure rule's 3 s).
  double createdAt() const { return _createdAt; }
  void onRemove() override;

 protected:
  ClassicEffect(engine::e2d::Vector2 position, engine::e2d::Vector2 size, engine::e2d::Anchor anchor, int priority);
  // The spawners of the nearest host above (the combat layer or the manager).
  GlowSpawners* glowPort() const;
  // The spawners when a glow may start now, else none.
  GlowSpawners* enhanced() const { return GlowGate::forSpellFx(glowPort()); }
  // Runs the glow attempt under the gate value captured at construction.
  template <class F>
  void mountGated(F&& body) {
    UnclippedFxGate::run(_unclipped, std::forward<F>(body));
  }
  // Removes the effect from its parent (once).
  void end();
  // For glows without an end of their own: true while this effect is mounted.
  GlowAlive aliveWhileMounted();
  // Hook for side tables: called from onRemove.
  virtual void clearTableEntry() {}

  double _age = 0;
  // Blooms and bursts whose glow ends at its own duration: removal forgets
  // the glow without stopping it.
  bool _glowEndsItself = false;
  bool _unclipped;
  double _createdAt;
  GlowPtr _glow;
};

// A ticket of an effect in a side table.
struct FxTableKey {
  const void* key = nullptr;
  int style = 0;
  bool operator==(const FxTableKey&) const = default;
};
struct FxTableKeyHash {
  size_t operator()(const FxTableKey& k) const {
    return std::hash<const void*>()(k.key) ^ (std::hash<int>()(k.style) * 0x9E3779B97F4A7C15ull);
  }
};

// One effect per key (a creature or another component) and style. An entry
// dies with its key: a new object at the same address never finds the
// effect of a dead one.
template <class E>
class FxSideTable {
 public:
  std::shared_ptr<E> find(const engine::e2d::Component& key, int style) {
    auto it = _entries.find({&key, style});
    if (it == _entries.end()) return nullptr;
    if (it->second.alive.expired()) {
      _entries.erase(it);
      return nullptr;
    }
    return it->second.effect.lock();
  }
  void put(const engine::e2d::Component& key, int style, const std::shared_ptr<E>& effect) {
    if (_entries.size() > 256) sweep();
    _entries[{&key, style}] = Entry{const_cast<engine::e2d::Component&>(key).weak_from_this(), effect};
  }
  // Clears the entry only while it still maps to `effect`.
  void eraseIf(const void* key, int style, const E* effect) {
    auto it = _entries.find({key, style});
    if (it == _entries.end()) return;
    auto held = it->second.effect.lock();
    if (!held || held.get() == effect) _entries.erase(it);
  }
  size_t size() const { return _entries.size(); }

 private:
  void sweep() {
    std::erase_if(_entries, [](const auto& kv) { return kv.second.alive.expired() || kv.second.effect.expired(); });
  }
  struct Entry {
    std::weak_ptr<engine::e2d::Component> alive;
    std::weak_ptr<E> effect;
  };
  std::unordered_map<FxTableKey, Entry, FxTableKeyHash> _entries;
};

// Current: mounted, or created less than 3 s ago (added, waiting to mount).
inline bool fxIsCurrent(const engine::e2d::Component& effect, double createdAt) {
  return effect.isMounted() || FxWallClock::now() - createdAt < 3;
}

// Adds an effect; what it does with it (the creature manager's addFx with
// the creature's floor, as a rule) is the caller's.
using FxAdd = std::function<void(const std::shared_ptr<FxComponent>&)>;

// The ensure rule shared by the one-per-creature effects: refresh the
// current one, or make, register and add a new one. An effect that the add
// callback dropped (it has no parent afterwards) leaves no entry behind, so
// the next call makes a fresh one instead of refreshing a ghost.
template <class E, class Make, class Refresh>
std::shared_ptr<E> fxEnsure(FxSideTable<E>& table, const engine::e2d::Component& key, int style, const FxAdd& add,
                            Make&& make, Refresh&& refresh) {
  if (auto e = table.find(key, style); e && fxIsCurrent(*e, e->createdAt())) {
    refresh(*e);
    return e;
  }
  std::shared_ptr<E> e = make();
  table.put(key, style, e);
  if (add) add(e);
  if (!e->parent()) {
    table.eraseIf(&key, style, e.get());
    return nullptr;
  }
  return e;
}

// The invisible target that lets a following effect stay at a point: a
// 16 x 16 box centred on the point, gone after its lifetime.
class FxAnchor : public FxComponent {
 public:
  FxAnchor(engine::e2d::Vector2 point, double lifetime);
  void update(double dt) override;
  // Moves the anchor to `point` and keeps it at least `lifetime` more
  // seconds, so one spot serves a stream of effects of one source.
  void renew(engine::e2d::Vector2 point, double lifetime);
  double lifetime() const { return _lifetime; }
  double age() const { return _age; }

 private:
  double _lifetime;
  double _age = 0;
};

// The parent of most effects in the world: above the lighting layers
// (100 to 104), below the creature HUD (106).
class CombatFxLayer : public engine::e2d::Component, public FxHost {
 public:
  static constexpr int kPriority = 105;
  explicit CombatFxLayer(GlowSpawners* glows = nullptr) : Component(kPriority), glows(glows) {}
  GlowSpawners* glowSpawners() const override { return glows; }
  GlowSpawners* glows;
};

}  // namespace vorthune
