#pragma once
// A cache bounded by the bytes of what it keeps (and, optionally, by its
// number of entries): the least recently used entries go first, but the one
// just added always stays. Not thread-safe: callers keep one per thread.
#include <cstddef>
#include <functional>
#include <limits>
#include <list>
#include <unordered_map>
#include <utility>

namespace engine {

template <class K, class V, class Hash = std::hash<K>>
class LruCache {
 public:
  explicit LruCache(size_t maxBytes, size_t maxEntries = std::numeric_limits<size_t>::max())
      : _maxBytes(maxBytes), _maxEntries(maxEntries) {}

  // The entry for `k`, made the most recently used; null when there is none.
  V* find(const K& k) {
    auto it = _map.find(k);
    if (it == _map.end()) return nullptr;
    _lru.splice(_lru.begin(), _lru, it->second);
    return &it->second->value;
  }
  // Keeps `v` under `k` (not yet kept) at `bytes`, then drops the least
  // recently used entries past the bounds.
  V& insert(const K& k, V v, size_t bytes) {
    _lru.push_front(Entry{k, std::move(v), bytes});
    _map.emplace(k, _lru.begin());
    _bytes += bytes;
    while ((_bytes > _maxBytes || _lru.size() > _maxEntries) && _lru.size() > 1) {
      _bytes -= _lru.back().bytes;
      _map.erase(_lru.back().key);
      _lru.pop_back();
    }
    return _lru.front().value;
  }
  size_t size() const { return _lru.size(); }
  size_t bytes() const { return _bytes; }
  void clear() {
    _map.clear();
    _lru.clear();
    _bytes = 0;
  }

 private:
  struct Entry {
    K key;
    V value;
    size_t bytes;
  };
  size_t _maxBytes, _maxEntries;
  std::list<Entry> _lru;
  std::unordered_map<K, typename std::list<Entry>::iterator, Hash> _map;
  size_t _bytes = 0;
};

}  // namespace engine
