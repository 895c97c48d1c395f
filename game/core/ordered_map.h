#pragma once
// Maps and sets that iterate in insertion order. Removing a key and adding it
// again moves it to the end. Lookups are O(1); erase is O(1) (tombstones are
// compacted when they outnumber live entries).
#include <atomic>
#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorthune {

namespace ordered_map_detail {

// Where each key's slot lies. Integer keys (entity ids, floor ids) sit in a
// flat table probed linearly: one cache line per lookup instead of a bucket
// and a node, and the world step asks for monsters by id thousands of times
// a tick. Other keys use the standard map.
template <class K, class Hash, bool Flat = std::is_integral_v<K> && std::is_same_v<Hash, std::hash<K>>>
class SlotIndex {
 public:
  const size_t* find(const K& k) const {
    auto it = _map.find(k);
    return it == _map.end() ? nullptr : &it->second;
  }
  size_t* find(const K& k) { return const_cast<size_t*>(static_cast<const SlotIndex&>(*this).find(k)); }
  void insert(const K& k, size_t slot) { _map.emplace(k, slot); }
  void assign(const K& k, size_t slot) { _map[k] = slot; }
  bool erase(const K& k) { return _map.erase(k) != 0; }
  size_t size() const { return _map.size(); }
  bool empty() const { return _map.empty(); }
  void clear() { _map.clear(); }
  void prefetch(const K&) const {}

 private:
  std::unordered_map<K, size_t, Hash> _map;
};

template <class K, class Hash>
class SlotIndex<K, Hash, true> {
  static constexpr size_t kEmpty = ~size_t{0};
  struct Cell {
    K key{};
    size_t slot = kEmpty;
  };

 public:
  const size_t* find(const K& k) const {
    if (_cells.empty()) return nullptr;
    for (size_t i = home(k);; i = (i + 1) & _mask) {
      const Cell& c = _cells[i];
      if (c.slot == kEmpty) return nullptr;
      if (c.key == k) return &c.slot;
    }
  }
  size_t* find(const K& k) { return const_cast<size_t*>(static_cast<const SlotIndex&>(*this).find(k)); }
  // The key must be absent.
  void insert(const K& k, size_t slot) {
    if ((_size + 1) * 2 > _cells.size()) grow();
    size_t i = home(k);
    while (_cells[i].slot != kEmpty) i = (i + 1) & _mask;
    _cells[i] = Cell{k, slot};
    ++_size;
  }
  void assign(const K& k, size_t slot) {
    if (size_t* s = find(k)) *s = slot;
    else insert(k, slot);
  }
  bool erase(const K& k) {
    if (_cells.empty()) return false;
    size_t i = home(k);
    for (;; i = (i + 1) & _mask) {
      if (_cells[i].slot == kEmpty) return false;
      if (_cells[i].key == k) break;
    }
    // Backward shift: no tombstones, so a miss still stops at the first hole.
    _cells[i].slot = kEmpty;
    for (size_t j = (i + 1) & _mask; _cells[j].slot != kEmpty; j = (j + 1) & _mask) {
      const size_t h = home(_cells[j].key);
      const bool stays = i <= j ? (h > i && h <= j) : (h > i || h <= j);
      if (stays) continue;
      _cells[i] = _cells[j];
      _cells[j].slot = kEmpty;
      i = j;
    }
    --_size;
    return true;
  }
  size_t size() const { return _size; }
  bool empty() const { return _size == 0; }
  // The key's home cell asked for: a lookup soon after finds it in cache.
  void prefetch(const K& k) const {
    if (!_cells.empty()) __builtin_prefetch(&_cells[home(k)]);
  }
  void clear() {
    _cells.clear();
    _mask = 0;
    _size = 0;
  }

 private:
  size_t home(const K& k) const {
    return size_t((uint64_t(k) * 0x9E3779B97F4A7C15ULL) >> _shift) & _mask;
  }
  void grow() {
    std::vector<Cell> old = std::move(_cells);
    const size_t n = old.empty() ? 16 : old.size() * 2;
    _cells.assign(n, Cell{});
    _mask = n - 1;
    _shift = 64;
    for (size_t b = n; b > 1; b >>= 1) --_shift;
    _size = 0;
    for (const Cell& c : old)
      if (c.slot != kEmpty) insert(c.key, c.slot);
  }
  std::vector<Cell> _cells;
  size_t _mask = 0;
  unsigned _shift = 60;
  size_t _size = 0;
};

}  // namespace ordered_map_detail

// `Alloc` holds the slots (the records themselves): a table walked whole
// every tick may ask for large pages.
template <class K, class V, class Hash = std::hash<K>, template <class> class Alloc = std::allocator>
class InsertionOrderedMap {
  struct Slot {
    K key;
    std::optional<V> value;  // empty = erased
  };
  using Slots = std::vector<Slot, Alloc<Slot>>;
  static constexpr size_t kScanSlots = 4;

 public:
  // Iterators skip erased slots by the dense live bytes, so a walk does not
  // load a large record's line only to learn that it is gone.
  class iterator {
   public:
    iterator(Slots* s, const std::vector<uint8_t>* live, size_t i) : _s(s), _live(live), _i(i) {
      skip();
    }
    std::pair<const K&, V&> operator*() const { return {(*_s)[_i].key, *(*_s)[_i].value}; }
    iterator& operator++() { ++_i; skip(); return *this; }
    bool operator==(const iterator& o) const { return _i == o._i; }
    bool operator!=(const iterator& o) const { return _i != o._i; }
    const K& key() const { return (*_s)[_i].key; }
    V& value() const { return *(*_s)[_i].value; }

   private:
    void skip() { while (_i < _live->size() && !(*_live)[_i]) ++_i; }
    Slots* _s;
    const std::vector<uint8_t>* _live;
    size_t _i;
  };
  class const_iterator {
   public:
    const_iterator(const Slots* s, const std::vector<uint8_t>* live, size_t i)
        : _s(s), _live(live), _i(i) {
      skip();
    }
    std::pair<const K&, const V&> operator*() const { return {(*_s)[_i].key, *(*_s)[_i].value}; }
    const_iterator& operator++() { ++_i; skip(); return *this; }
    bool operator==(const const_iterator& o) const { return _i == o._i; }
    bool operator!=(const const_iterator& o) const { return _i != o._i; }
    const K& key() const { return (*_s)[_i].key; }
    const V& value() const { return *(*_s)[_i].value; }

   private:
    void skip() { while (_i < _live->size() && !(*_live)[_i]) ++_i; }
    const Slots* _s;
    const std::vector<uint8_t>* _live;
    size_t _i;
  };

  size_t size() const { return _index.size(); }
  bool empty() const { return _index.empty(); }
  bool contains(const K& k) const { return find(k) != nullptr; }
  // A hint for the cache ahead of a lookup of `k` (integer keys only).
  void prefetch(const K& k) const { _index.prefetch(k); }

  V* find(const K& k) { return const_cast<V*>(static_cast<const InsertionOrderedMap&>(*this).find(k)); }
  const V* find(const K& k) const {
    // A few slots are searched by comparing keys: cheaper than hashing one,
    // and most maps of this kind hold one or two entries (who hit a monster).
    if (_slots.size() <= kScanSlots) {
      for (size_t i = 0; i < _slots.size(); ++i)
        if (_live[i] && _slots[i].key == k) return &*_slots[i].value;
      return nullptr;
    }
    // Text keys are asked for again and again (the attacker of every hit
    // of a cast), or one after another in the order they were set (a pass
    // over the players asking another table for each): the slot last found
    // and the one after it are tried before hashing the key. A live slot
    // with the key is the key's entry, wherever the slots moved.
    if constexpr (std::is_same_v<K, std::string>) {
      const size_t hint = _lastFound.at.load(std::memory_order_relaxed);
      for (size_t i = hint; i < _slots.size() && i <= hint + 1; ++i) {
        if (!_live[i] || _slots[i].key != k) continue;
        if (i != hint) _lastFound.at.store(i, std::memory_order_relaxed);
        return &*_slots[i].value;
      }
    }
    const size_t* at = _index.find(k);
    if (!at) return nullptr;
    if constexpr (std::is_same_v<K, std::string>) _lastFound.at.store(*at, std::memory_order_relaxed);
    return &*_slots[*at].value;
  }
  // The same, trying first the slot `hint` names and leaving in it the slot
  // found: a caller that asks for one key every step (a monster for its
  // target) keeps its own hint and hashes the key only when the slot moved.
  const V* find(const K& k, size_t& hint) const {
    if (hint < _slots.size() && _live[hint]) {
      const Slot& s = _slots[hint];
      if (s.key == k) return &*s.value;
    }
    const size_t* at = _index.find(k);
    if (!at) return nullptr;
    hint = *at;
    return &*_slots[*at].value;
  }
  V* find(const K& k, size_t& hint) {
    return const_cast<V*>(static_cast<const InsertionOrderedMap&>(*this).find(k, hint));
  }
  V& at(const K& k) { return *find(k); }
  const V& at(const K& k) const { return *find(k); }

  // Inserts or overwrites; an existing key keeps its place.
  V& set(const K& k, V v) {
    if (const size_t* at = _index.find(k)) return *(_slots[*at].value = std::move(v));
    _index.insert(k, _slots.size());
    _slots.push_back(Slot{k, std::move(v)});
    _live.push_back(1);
    return *_slots.back().value;
  }
  V& operator[](const K& k) {
    if (V* v = find(k)) return *v;
    return set(k, V{});
  }
  // Inserts only when absent; returns the value in the map.
  V& putIfAbsent(const K& k, V v) {
    if (V* e = find(k)) return *e;
    return set(k, std::move(v));
  }
  bool erase(const K& k) {
    const size_t* at = _index.find(k);
    if (!at) return false;
    _slots[*at].value.reset();
    _live[*at] = 0;
    _index.erase(k);
    if (_slots.size() > 32 && _slots.size() > 2 * _index.size()) compact();
    return true;
  }
  std::optional<V> take(const K& k) {
    const size_t* at = _index.find(k);
    if (!at) return std::nullopt;
    std::optional<V> out = std::move(_slots[*at].value);
    erase(k);
    return out;
  }
  void clear() {
    _slots.clear();
    _live.clear();
    _index.clear();
  }
  std::vector<K> keys() const {
    std::vector<K> out;
    out.reserve(size());
    for (auto it = begin(); it != end(); ++it) out.push_back(it.key());
    return out;
  }

  iterator begin() { return iterator(&_slots, &_live, 0); }
  iterator end() { return iterator(&_slots, &_live, _slots.size()); }
  const_iterator begin() const { return const_iterator(&_slots, &_live, 0); }
  const_iterator end() const { return const_iterator(&_slots, &_live, _slots.size()); }

 private:
  void compact() {
    Slots live;
    live.reserve(_index.size());
    for (auto& s : _slots) {
      if (s.value) {
        _index.assign(s.key, live.size());
        live.push_back(std::move(s));
      }
    }
    _slots = std::move(live);
    _live.assign(_slots.size(), 1);
  }
  Slots _slots;
  // One byte per slot, 1 while its value is held: what iteration reads.
  std::vector<uint8_t> _live;
  ordered_map_detail::SlotIndex<K, Hash> _index;
  // Where find last found a text key (a hint only: checked before use).
  // Atomic because const readers on several threads may share a table; a
  // copy starts without a hint.
  struct Hint {
    mutable std::atomic<size_t> at{0};
    Hint() = default;
    Hint(const Hint&) {}
    Hint& operator=(const Hint&) { return *this; }
  } _lastFound;
};

template <class K, class Hash = std::hash<K>>
class InsertionOrderedSet {
  struct Unit {};

 public:
  bool add(const K& k) {
    if (_m.contains(k)) return false;
    _m.set(k, Unit{});
    return true;
  }
  bool remove(const K& k) { return _m.erase(k); }
  bool contains(const K& k) const { return _m.contains(k); }
  size_t size() const { return _m.size(); }
  bool empty() const { return _m.empty(); }
  void clear() { _m.clear(); }
  std::vector<K> values() const { return _m.keys(); }
  template <class F>
  void forEach(F f) const {
    for (auto it = _m.begin(); it != _m.end(); ++it) f(it.key());
  }
  // Whether `p` holds for a key, asked in order up to the first that does.
  template <class P>
  bool any(P p) const {
    for (auto it = _m.begin(); it != _m.end(); ++it)
      if (p(it.key())) return true;
    return false;
  }

 private:
  InsertionOrderedMap<K, Unit, Hash> _m;
};

}  // namespace vorthune
