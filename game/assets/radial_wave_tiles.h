#pragma once
// The grid tiles a ray from the centre of a tile crosses, in order, out to a
// reach of 100 tiles (Chebyshev distance). Lazy: each tile is computed when
// asked for, so a consumer that stops early pays nothing more. Where the ray
// passes a tile corner both side tiles come before the diagonal one.
#include <cstdint>
#include <optional>
#include <utility>

namespace vorthune {

using RadialTile = std::pair<int64_t, int64_t>;

class RadialWaveWalk {
 public:
  static constexpr int64_t kReach = 100;
  RadialWaveWalk(int64_t originX, int64_t originY, double angle);
  // The next tile, or none once the walk has ended.
  std::optional<RadialTile> next();

  // Range-for support.
  struct Sentinel {};
  class Iterator {
   public:
    explicit Iterator(RadialWaveWalk* w) : _w(w) { ++*this; }
    const RadialTile& operator*() const { return *_cur; }
    Iterator& operator++() {
      _cur = _w->next();
      return *this;
    }
    bool operator==(Sentinel) const { return !_cur; }

   private:
    RadialWaveWalk* _w;
    std::optional<RadialTile> _cur;
  };
  Iterator begin() { return Iterator(this); }
  Sentinel end() const { return {}; }

 private:
  bool within(int64_t x, int64_t y) const;
  int64_t _ox, _oy, _x, _y;
  int64_t _stepX = 1, _stepY = 1;
  double _dX = 0, _dY = 0, _tX = 0, _tY = 0;
  bool _ended = false;
  // A corner step yields up to three tiles; the later ones wait here.
  RadialTile _queue[2];
  int _queued = 0, _queueAt = 0;
  bool _endAfterQueue = false;
};

struct RadialWaveTiles {
  static RadialWaveWalk tilesAlongAngle(int64_t originX, int64_t originY, double angle) {
    return RadialWaveWalk(originX, originY, angle);
  }
};

}  // namespace vorthune
