#pragma once
// Baked 64 x 64 light discs shared by every light of the process. Keys are
// quantised so that hundreds of lights share a few discs; at most 24 new
// discs are baked per frame (so a burst of new colours cannot stall one) and
// at most 512 stay cached, the least recently used going first.
//
// Beside them, their covers scaled once to a device size (a light's hole
// and its tint laid one to one, in place of a scaled draw every frame):
// one per shape and size, the strength and colour given when laid, so a
// fading, shrinking spell light meets the covers the last one of its kind
// left. They share the bake budget and are bounded by bytes.
#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>

#include "platform/gfx/cover_mask.h"

#include "platform/gfx/image.h"
#include "platform/runtime/lru_cache.h"

namespace vorthune {

class LightDiscCache {
 public:
  static constexpr size_t kCapacity = 512;
  static constexpr int kBakesPerFrame = 24;
  static constexpr int kSize = 64;
  // The covers kept, in bytes (the top half of each: a disc is the same
  // upside down), and the device sizes they are made for.
  static constexpr size_t kCoverBytes = size_t(2) << 20;
  static constexpr int kMinCover = 4, kMaxCover = 512;

  static LightDiscCache& instance();

  // The frame whose bake budget is counted; none counts every call afresh.
  void setFrameStamp(std::optional<int64_t> stamp) { _stamp = stamp; }

  // A white disc of the strength and core stop (both 0..1); none when not
  // cached and this frame's bakes are spent: the caller draws the gradient.
  const engine::gfx::Image* clearDisc(double alpha, double core);
  // A disc of the colour fading out (full, 35 % at 0.45, none at the rim).
  const engine::gfx::Image* hueDisc(uint32_t argb);

  // The cover of the clear disc at full strength with the core stop, or
  // of the tint, `size` device pixels square (kMinCover..kMaxCover); none
  // when not kept and this frame's bakes are spent.
  const engine::gfx::CoverMask* clearCover(double core, int size);
  const engine::gfx::CoverMask* hueCover(int size);
  size_t coverBytes() const { return _covers.bytes(); }

  static int alphaLevel(double alpha);   // 0..31
  static int levelByte(int level);       // an alpha level's byte
  static int coreLevel(double core);     // 0..32
  static uint32_t quantise(uint32_t argb);  // 5 significant bits a channel

  size_t size() const { return _discs.size(); }
  // Lookups that found no disc and no bake left (their callers drew the
  // gradient instead): a picture holding one of those is not the steady one.
  int64_t misses() const { return _misses; }
  // A light drawn its general way for want of a bake counts as one too.
  void noteMiss() { ++_misses; }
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
  const engine::gfx::CoverMask* cover(bool hue, int core, int size);
  bool takeBake();

  std::list<Entry> _discs;  // least recently used first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> _index;
  // Keyed by the shape (the core level, none for a tint) and the size.
  engine::LruCache<Key, engine::gfx::CoverMask, KeyHash> _covers{kCoverBytes};
  std::optional<int64_t> _stamp, _lastStamp;
  int _bakesThisFrame = 0;
};

}  // namespace vorthune
