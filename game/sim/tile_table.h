#pragma once
// A flat hash table keyed by a floor tile (floor id, x, y): no string built,
// no node allocated. The walk test asks it about every neighbour of every
// path step, and most tiles hold nothing, so a miss must be cheap: each slot
// is one word, seven hash bits beside the entry's index, kept at most an
// eighth full, so most misses are answered by one word and a hit reads the
// word and then its key. Keys and values sit densely in two vectors: the key
// array is a quarter the size of key and value together, so a crowd's
// thousands of entries stay in cache.
// Iteration order is the table's own: never let it reach an event or a draw.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/tile_geometry.h"

namespace vorthune {

struct TileKey3 {
  int64_t floorId = 0;
  int64_t x = 0;
  int64_t y = 0;
  friend bool operator==(const TileKey3&, const TileKey3&) = default;
};

template <class V>
class TileTable {
 public:
  size_t size() const { return _keys.size(); }
  bool empty() const { return _keys.empty(); }

  const V* find(int64_t floorId, int64_t x, int64_t y) const {
    if (_keys.empty()) return nullptr;
    const TileKey3 k{floorId, x, y};
    const uint64_t h = hash(k);
    const uint8_t tag = tagOf(h);
    for (size_t i = static_cast<size_t>(h) & _mask;; i = (i + 1) & _mask) {
      const uint32_t w = _slots[i];
      if (w == 0) return nullptr;
      if (tagOfWord(w) == tag && _keys[entryOf(w)] == k) return &_values[entryOf(w)];
    }
  }
  V* find(int64_t floorId, int64_t x, int64_t y) {
    return const_cast<V*>(static_cast<const TileTable&>(*this).find(floorId, x, y));
  }
  bool contains(int64_t floorId, int64_t x, int64_t y) const { return find(floorId, x, y) != nullptr; }

  // The tile's value, default-made when the tile had none.
  V& operator()(int64_t floorId, int64_t x, int64_t y) {
    if (V* v = find(floorId, x, y)) return *v;
    if ((_keys.size() + 1) * 8 > _slots.size()) grow();
    const TileKey3 k{floorId, x, y};
    const uint64_t h = hash(k);
    size_t i = static_cast<size_t>(h) & _mask;
    while (_slots[i] != 0) i = (i + 1) & _mask;
    _slots[i] = wordOf(tagOf(h), _keys.size());
    _keys.push_back(k);
    _values.emplace_back();
    return _values.back();
  }

  bool erase(int64_t floorId, int64_t x, int64_t y) {
    const size_t i = slotOf({floorId, x, y});
    if (i == kNone) return false;
    eraseSlot(i);
    return true;
  }

  // Gives the entry of `from` the key `to` in place, its value untouched:
  // an erase and a new entry would move the value twice. False, and no
  // change, when `from` has no entry or `to` has one.
  bool rekey(const TileKey3& from, const TileKey3& to) {
    const size_t i = slotOf(from);
    if (i == kNone || slotOf(to) != kNone) return false;
    const uint32_t e = entryOf(_slots[i]);
    unlinkSlot(i);
    _keys[e] = to;
    const uint64_t h = hash(to);
    size_t j = static_cast<size_t>(h) & _mask;
    while (_slots[j] != 0) j = (j + 1) & _mask;
    _slots[j] = wordOf(tagOf(h), e);
    return true;
  }

  // Removes every entry `pred(key, value)` holds for.
  template <class Pred>
  void eraseIf(Pred pred) {
    for (size_t e = 0; e < _keys.size();) {
      // Removal moves the last entry into `e`: look at `e` again.
      if (pred(static_cast<const TileKey3&>(_keys[e]), _values[e])) eraseSlot(slotOf(_keys[e]));
      else ++e;
    }
  }

  template <class F>
  void forEach(F f) const {
    for (size_t e = 0; e < _keys.size(); ++e) f(_keys[e], _values[e]);
  }

  void clear() {
    _slots.clear();
    _keys.clear();
    _values.clear();
    _mask = 0;
  }

 private:
  static constexpr size_t kNone = ~size_t{0};

  static uint64_t hash(const TileKey3& k) {
    uint64_t h = static_cast<uint64_t>(k.floorId) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<uint64_t>(k.x) * 0xC2B2AE3D27D4EB4FULL;
    h ^= static_cast<uint64_t>(k.y) * 0x165667B19E3779F9ULL;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ULL;
    h ^= h >> 29;
    return h;
  }
  // Seven high hash bits, never 0 (0 marks an empty slot).
  static uint8_t tagOf(uint64_t h) { return static_cast<uint8_t>((h >> 57) | 0x80); }
  // A used slot: the tag in the top byte (so never 0), the entry below.
  static constexpr size_t kMostEntries = size_t{1} << 24;
  static uint32_t wordOf(uint8_t tag, size_t entry) {
    if (entry >= kMostEntries) throw std::length_error("tile table: too many entries");
    return static_cast<uint32_t>(tag) << 24 | static_cast<uint32_t>(entry);
  }
  static uint8_t tagOfWord(uint32_t w) { return static_cast<uint8_t>(w >> 24); }
  static uint32_t entryOf(uint32_t w) { return w & (kMostEntries - 1); }

  size_t slotOf(const TileKey3& k) const {
    if (_keys.empty()) return kNone;
    const uint64_t h = hash(k);
    const uint8_t tag = tagOf(h);
    for (size_t i = static_cast<size_t>(h) & _mask;; i = (i + 1) & _mask) {
      const uint32_t w = _slots[i];
      if (w == 0) return kNone;
      if (tagOfWord(w) == tag && _keys[entryOf(w)] == k) return i;
    }
  }

  void grow() {
    const size_t n = _slots.empty() ? 64 : _slots.size() * 2;
    _slots.assign(n, 0);
    _mask = n - 1;
    for (uint32_t e = 0; e < _keys.size(); ++e) {
      const uint64_t h = hash(_keys[e]);
      size_t i = static_cast<size_t>(h) & _mask;
      while (_slots[i] != 0) i = (i + 1) & _mask;
      _slots[i] = wordOf(tagOf(h), e);
    }
  }

  // Linear probing without tombstones: later slots of the run shift back.
  void unlinkSlot(size_t i) {
    _slots[i] = 0;
    for (size_t j = (i + 1) & _mask; _slots[j] != 0; j = (j + 1) & _mask) {
      const size_t home = static_cast<size_t>(hash(_keys[entryOf(_slots[j])])) & _mask;
      // Slot j may fill the hole unless its home lies in (i, j].
      const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
      if (between) continue;
      _slots[i] = _slots[j];
      _slots[j] = 0;
      i = j;
    }
  }

  // The entry vector stays dense by moving its last entry into the gap.
  void eraseSlot(size_t i) {
    const uint32_t gone = entryOf(_slots[i]);
    unlinkSlot(i);
    const uint32_t last = static_cast<uint32_t>(_keys.size() - 1);
    if (gone != last) {
      const size_t moved = slotOf(_keys[last]);
      _slots[moved] = wordOf(tagOfWord(_slots[moved]), gone);
      _keys[gone] = _keys[last];
      _values[gone] = std::move(_values[last]);
    }
    _keys.pop_back();
    _values.pop_back();
  }

  std::vector<uint32_t> _slots;  // 0: empty; else the tag and the entry's index (wordOf)
  std::vector<TileKey3> _keys;  // entry e's key; its value is _values[e]
  std::vector<V> _values;
  size_t _mask = 0;
};

}  // namespace vorthune

namespace vorthune {

// One small cell per tile of each floor, over a box that grows to cover the
// tiles set; a tile outside the box holds 0. A floor whose box would pass
// its cap keeps no cells and answers `Everywhere` for every tile (a value
// that sends the reader to the table the cells stand in front of).
template <class Cell, Cell Everywhere>
class TileCells {
 public:
  struct Floor {
    int64_t ox = 0, oy = 0;
    uint64_t w = 0, h = 0;
    bool everywhere = false;  // past the cap: ask the table
    std::vector<Cell> cells;
    Cell at(int64_t x, int64_t y) const {
      const uint64_t dx = static_cast<uint64_t>(x - ox), dy = static_cast<uint64_t>(y - oy);
      if (dx >= w || dy >= h) return everywhere ? Everywhere : Cell{};  // an "everywhere" floor has no box
      return cells[dy * w + dx];
    }
    // True when the tile may hold an entry.
    bool maybe(int64_t x, int64_t y) const { return at(x, y) != Cell{}; }
    // The cells of the eight neighbours of (x, y), row by row (the path
    // search's neighbour order), in `out`.
    [[gnu::always_inline]] void neighbours(int64_t x, int64_t y, Cell out[8]) const {
      const uint64_t dx = static_cast<uint64_t>(x - 1 - ox), dy = static_cast<uint64_t>(y - 1 - oy);
      if (w >= 3 && h >= 3 && dx <= w - 3 && dy <= h - 3) [[likely]] {
        const Cell* top = cells.data() + dy * w + dx;
        const Cell* mid = top + w;
        const Cell* low = mid + w;
        out[0] = top[0], out[1] = top[1], out[2] = top[2], out[3] = mid[0];
        out[4] = mid[2], out[5] = low[0], out[6] = low[1], out[7] = low[2];
        return;
      }
      for (int k = 0; k < 8; ++k) out[k] = at(x + kNeighbourDx[k], y + kNeighbourDy[k]);
    }
  };

  // The floor's cells, or null for a floor where nothing was ever set.
  // The last answer is kept: a walk test asks for the same floor again and
  // again, and a hit then costs one compare instead of a hash probe.
  const Floor* floor(int64_t floorId) const {
    if (_last.valid && _last.floorId == floorId) return _last.floor;
    const Floor* f = _floors.find(floorId, 0, 0);
    _last = {floorId, f, true};
    return f;
  }

  // Writes the tile's cell; a non-zero cell grows the floor's box to hold it.
  void set(int64_t floorId, int64_t x, int64_t y, Cell value) {
    if (value == Cell{}) {
      clear(floorId, x, y);
      return;
    }
    Floor* found = _floors.find(floorId, 0, 0);
    if (!found) {
      _last.valid = false;  // a new floor may move the others
      found = &_floors(floorId, 0, 0);
    }
    Floor& f = *found;
    if (f.everywhere) return;
    uint64_t dx = static_cast<uint64_t>(x - f.ox), dy = static_cast<uint64_t>(y - f.oy);
    if (dx >= f.w || dy >= f.h) {
      if (!cover(f, x, y)) return;
      dx = static_cast<uint64_t>(x - f.ox);
      dy = static_cast<uint64_t>(y - f.oy);
    }
    f.cells[dy * f.w + dx] = value;
  }
  // clear(from) and set(to, value) on one floor, found once.
  void move(int64_t floorId, int64_t fromX, int64_t fromY, int64_t toX, int64_t toY, Cell value) {
    Floor* f = _floors.find(floorId, 0, 0);
    if (!f || f->everywhere || value == Cell{}) {
      clear(floorId, fromX, fromY);
      set(floorId, toX, toY, value);
      return;
    }
    const uint64_t fx = static_cast<uint64_t>(fromX - f->ox), fy = static_cast<uint64_t>(fromY - f->oy);
    if (fx < f->w && fy < f->h) f->cells[fy * f->w + fx] = Cell{};
    const uint64_t tx = static_cast<uint64_t>(toX - f->ox), ty = static_cast<uint64_t>(toY - f->oy);
    if (tx < f->w && ty < f->h) f->cells[ty * f->w + tx] = value;
    else set(floorId, toX, toY, value);
  }
  void clear(int64_t floorId, int64_t x, int64_t y) {
    Floor* f = _floors.find(floorId, 0, 0);
    if (!f || f->everywhere) return;
    const uint64_t dx = static_cast<uint64_t>(x - f->ox), dy = static_cast<uint64_t>(y - f->oy);
    if (dx < f->w && dy < f->h) f->cells[dy * f->w + dx] = Cell{};
  }
  void forgetFloor(int64_t floorId) {
    _last.valid = false;
    _floors.erase(floorId, 0, 0);
  }
  void clear() {
    _last.valid = false;
    _floors.clear();
  }

 private:
  // The last floor asked for; never carried over by a copy (it points into
  // this table).
  struct LastFloor {
    int64_t floorId = 0;
    const Floor* floor = nullptr;
    bool valid = false;
    LastFloor() = default;
    LastFloor(int64_t id, const Floor* f, bool v) : floorId(id), floor(f), valid(v) {}
    LastFloor(const LastFloor&) {}
    LastFloor& operator=(const LastFloor&) {
      valid = false;
      return *this;
    }
  };
  mutable LastFloor _last;

  static constexpr uint64_t kMaxCells = uint64_t{1} << 22;

  // Grows the box (at least doubling a side that must grow) to hold (x, y);
  // false when that passes the cap and the floor turned "everywhere".
  static bool cover(Floor& f, int64_t x, int64_t y) {
    int64_t x0 = f.ox, y0 = f.oy, x1 = f.ox + static_cast<int64_t>(f.w), y1 = f.oy + static_cast<int64_t>(f.h);
    if (f.w == 0) {
      x0 = x - 32;
      y0 = y - 32;
      x1 = x + 32;
      y1 = y + 32;
    } else {
      const int64_t w = static_cast<int64_t>(f.w), h = static_cast<int64_t>(f.h);
      if (x < x0) x0 = std::min(x, x0 - w);
      if (x >= x1) x1 = std::max(x + 1, x1 + w);
      if (y < y0) y0 = std::min(y, y0 - h);
      if (y >= y1) y1 = std::max(y + 1, y1 + h);
    }
    const uint64_t nw = static_cast<uint64_t>(x1 - x0), nh = static_cast<uint64_t>(y1 - y0);
    if (nw > kMaxCells || nh > kMaxCells || nw * nh > kMaxCells) {
      f.everywhere = true;
      f.cells.clear();
      f.cells.shrink_to_fit();
      f.w = f.h = 0;
      return false;
    }
    std::vector<Cell> cells(nw * nh, Cell{});
    for (uint64_t r = 0; r < f.h; ++r)
      for (uint64_t c = 0; c < f.w; ++c)
        cells[(r + static_cast<uint64_t>(f.oy - y0)) * nw + c + static_cast<uint64_t>(f.ox - x0)] =
            f.cells[r * f.w + c];
    f.cells = std::move(cells);
    f.ox = x0;
    f.oy = y0;
    f.w = nw;
    f.h = nh;
    return true;
  }

  TileTable<Floor> _floors;  // keyed by (floor, 0, 0)
};

// Which tiles of each floor hold an entry of some tile table, one byte per
// tile: the walk test reads a byte instead of hashing a tile that holds
// nothing. A floor past the cap answers "maybe" everywhere.
class TilePresence : public TileCells<uint8_t, 1> {
 public:
  using TileCells::clear;
  void set(int64_t floorId, int64_t x, int64_t y) { TileCells::set(floorId, x, y, 1); }
};

}  // namespace vorthune
