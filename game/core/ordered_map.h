#pragma once
// Maps and sets that iterate in insertion order. Removing a key and adding it
// again moves it to the end. Lookups are O(1); erase is O(1) (tombstones are
// compacted when they outnumber live entries).
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorthune {

template <class K, class V, class Hash = std::hash<K>>
class InsertionOrderedMap {
  struct Slot {
    K key;
    std::optional<V> value;  // empty = erased
  };
  static constexpr size_t kScanSlots = 4;

 public:
  class iterator {
   public:
    iterator(std::vector<Slot>* s, size_t i) : _s(s), _i(i) { skip(); }
    std::pair<const K&, V&> operator*() const { return {(*_s)[_i].key, *(*_s)[_i].value}; }
    iterator& operator++() { ++_i; skip(); return *this; }
    bool operator==(const iterator& o) const { return _i == o._i; }
    bool operator!=(const iterator& o) const { return _i != o._i; }
    const K& key() const { return (*_s)[_i].key; }
    V& value() const { return *(*_s)[_i].value; }

   private:
    void skip() { while (_i < _s->size() && !(*_s)[_i].value) ++_i; }
    std::vector<Slot>* _s;
    size_t _i;
  };
  class const_iterator {
   public:
    const_iterator(const std::vector<Slot>* s, size_t i) : _s(s), _i(i) { skip(); }
    std::pair<const K&, const V&> operator*() const { return {(*_s)[_i].key, *(*_s)[_i].value}; }
    const_iterator& operator++() { ++_i; skip(); return *this; }
    bool operator==(const const_iterator& o) const { return _i == o._i; }
    bool operator!=(const const_iterator& o) const { return _i != o._i; }
    const K& key() const { return (*_s)[_i].key; }
    const V& value() const { return *(*_s)[_i].value; }

   private:
    void skip() { while (_i < _s->size() && !(*_s)[_i].value) ++_i; }
    const std::vector<Slot>* _s;
    size_t _i;
  };

  size_t size() const { return _index.size(); }
  bool empty() const { return _index.empty(); }
  bool contains(const K& k) const { return find(k) != nullptr; }

  V* find(const K& k) { return const_cast<V*>(static_cast<const InsertionOrderedMap&>(*this).find(k)); }
  const V* find(const K& k) const {
    // A few slots are searched by comparing keys: cheaper than hashing one,
    // and most maps of this kind hold one or two entries (who hit a monster).
    if (_slots.size() <= kScanSlots) {
      for (const Slot& s : _slots)
        if (s.value && s.key == k) return &*s.value;
      return nullptr;
    }
    // Text keys are asked for again and again (the attacker of every hit
    // of a cast): the slot last found is tried before hashing the key. A
    // live slot with the key is the key's entry, wherever the slots moved.
    if constexpr (std::is_same_v<K, std::string>) {
      const size_t hint = _lastFound.at.load(std::memory_order_relaxed);
      if (hint < _slots.size()) {
        const Slot& s = _slots[hint];
        if (s.value && s.key == k) return &*s.value;
      }
    }
    auto it = _index.find(k);
    if (it == _index.end()) return nullptr;
    if constexpr (std::is_same_v<K, std::string>) _lastFound.at.store(it->second, std::memory_order_relaxed);
    return &*_slots[it->second].value;
  }
  V& at(const K& k) { return *find(k); }
  const V& at(const K& k) const { return *find(k); }

  // Inserts or overwrites; an existing key keeps its place.
  V& set(const K& k, V v) {
    auto it = _index.find(k);
    if (it != _index.end()) return *(_slots[it->second].value = std::move(v));
    _index.emplace(k, _slots.size());
    _slots.push_back(Slot{k, std::move(v)});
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
    auto it = _index.find(k);
    if (it == _index.end()) return false;
    _slots[it->second].value.reset();
    _index.erase(it);
    if (_slots.size() > 32 && _slots.size() > 2 * _index.size()) compact();
    return true;
  }
  std::optional<V> take(const K& k) {
    auto it = _index.find(k);
    if (it == _index.end()) return std::nullopt;
    std::optional<V> out = std::move(_slots[it->second].value);
    erase(k);
    return out;
  }
  void clear() {
    _slots.clear();
    _index.clear();
  }
  std::vector<K> keys() const {
    std::vector<K> out;
    out.reserve(size());
    for (auto it = begin(); it != end(); ++it) out.push_back(it.key());
    return out;
  }

  iterator begin() { return iterator(&_slots, 0); }
  iterator end() { return iterator(&_slots, _slots.size()); }
  const_iterator begin() const { return const_iterator(&_slots, 0); }
  const_iterator end() const { return const_iterator(&_slots, _slots.size()); }

 private:
  void compact() {
    std::vector<Slot> live;
    live.reserve(_index.size());
    for (auto& s : _slots) {
      if (s.value) {
        _index[s.key] = live.size();
        live.push_back(std::move(s));
      }
    }
    _slots = std::move(live);
  }
  std::vector<Slot> _slots;
  std::unordered_map<K, size_t, Hash> _index;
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

 private:
  InsertionOrderedMap<K, Unit, Hash> _m;
};

}  // namespace vorthune
