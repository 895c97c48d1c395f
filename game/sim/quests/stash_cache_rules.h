#pragma once
// What the quest masters' rules answer the stash for the chests that are
// their caches; the stash asks, the masters' rules fill it.
#include <cstdint>
#include <functional>

namespace vorthune {

class HeadlessActor;

// The quest masters' caches among the stash chests, as their rules answer
// for a chest's floor and tile: whether the character's standing with the
// cache's master lets it open the cache (true where no cache is), and
// whether it stands within the master's reach. Empty: no chest is a cache.
struct StashCacheRules {
  std::function<bool(const HeadlessActor&, int64_t floorId, int64_t x, int64_t y)> allowed;
  std::function<bool(const HeadlessActor&, int64_t floorId, int64_t x, int64_t y)> atMaster;
};

}  // namespace vorthune
