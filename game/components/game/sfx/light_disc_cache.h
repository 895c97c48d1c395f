#pragma once
// Baked 64 x 64 light discs shared by every light of the process. Keys are
// quantised so that hundreds of lights share a few discs; at most 24 new
// discs are baked per frame (so a burst of new colours cannot stall one) and
// at most 512 stay cached, the least recently used going first.
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>

#include "platform/gfx/image.h"

namespace vorthune {

class LightDiscCache {
 public:
  static constexpr size_t kCapacity = 512;
  static constexpr int kBakesPerFrame = 24;
  static constexpr int kSize = 64;

  static LightDiscCache& instance();

  // The frame whose bake budget is counted; none counts every call afresh.
  void setFrameStamp(std::optional<int64_t> stamp) { _stamp = stamp; }

  // A white disc of the strength and core stop (both 0..1); none when not
  // cached and this frame's bakes are spent: the caller draws the gradient.
  const engine::gfx::Image* clearDisc(double alpha, double core);
  // A disc of the colour fading out (full, 35 % at 0.45, none at the rim).
  const engine::gfx::Image* hueDisc(uint32_t argb);

  static int alphaLevel(double alpha);   // 0..31
  static int coreLevel(double core);     // 0..32
  static uint32_t quantise(uint32_t argb);  // 5 significant bits a channel

  size_t size() const { return _discs.size(); }
  // Lookups that found no disc and no bake left (their callers drew the
  // gradient instead): a picture holding one of those is not the steady one.
  int64_t misses() const { return _misses; }
  bool holds(bool hue, int64_t a, int64_t b) const { return _index.count(Key{hue, a, b}) > 0; }
  void clear();

 private:
  int64_t _misses = 0;
  struct Key {
    bool hue;
    int64_t a, b;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      return std::hash<int64_t>()(k.a * 1315423911LL + k.b * 2654435761LL) ^ (k.hue ? 0x9E3779B9u : 0u);
    }
  };
  struct Entry {
    Key key;
    engine::gfx::Image image;
  };
  const engine::gfx::Image* lookup(const Key& key, bool hue);
  bool takeBake();

  std::list<Entry> _discs;  // least recently used first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> _index;
  std::optional<int64_t> _stamp, _lastStamp;
  int _bakesThisFrame = 0;
};

}  // namespace vorthune
