#pragma once
// Small helpers the combat rule files share.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <atomic>
#include <iterator>
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/numbers.h"
#include "sim/combat/combat_state.h"
#include "sim/combat/world_combat_ports.h"
#include "sim/world/headless_monster.h"
#include "sim/protocol/event.h"
#include "sim/protocol/event_presence.h"

namespace vorthune::combat_detail {

// A worn unique's number for an actor; none (no uniques, or not a number) is 0.
using UniqueNumber = double (CombatUniqueRules::*)(const HeadlessActor&) const;
inline double hookOr(const CombatUniqueRules* u, UniqueNumber rule, const HeadlessActor& a) {
  if (!u) return 0;
  const double v = (u->*rule)(a);
  return std::isnan(v) ? 0 : v;
}

// Whether nothing a hit on monster m runs can remove or rewrite a monster's
// record: the world's own ports change only its numbers, unless the shared
// fate redirect (of an owned summon only) runs a rule of the world. The hit
// may then show m from its record after the hit alone.
inline bool monsterRecordsOutlastHits(CombatAuthorityPortsBase& ports, const HeadlessMonsterSnapshot& m) {
  if (typeid(ports) != typeid(HeadlessWorldCombatPorts)) return false;
  const HeadlessDungeonState& w = *ports.worldState();
  return !(w.rules.sharedFateRedirectPercent && m.isOwnedSummon());
}

// amount x percent / 100, nearest, at least 1; 0 when there is nothing to scale.
inline int64_t scaleToPercent(int64_t amount, double percent) {
  if (amount < 1 || !(percent > 0)) return 0;
  return std::max<int64_t>(1, roundHalfAway(double(amount) * percent / 100));
}

// Event blocks handed out again once no event points into them any more: a
// crowded fight lands thousands of hits a step, and a fresh block costs an
// allocation, the default fill of every field and a release. A block is
// reused only while this list is its sole owner, so an event a client still
// holds never changes; the taker rewrites every field a hit may set. Busy
// blocks are replaced, and the list stops growing at `kMaxBlocks`.
template <class Block, size_t kMaxBlocks = 1024>
class RecycledEventBlocks {
 public:
  std::shared_ptr<Block> take() {
    if (!_blocks.empty()) {
      std::shared_ptr<Block>& b = _blocks[_next];
      if (b.use_count() == 1) {
        // The last other owner let go with a release; see its writes.
        std::atomic_thread_fence(std::memory_order_acquire);
        advance();
        return b;
      }
    }
    std::shared_ptr<Block> fresh = std::make_shared<Block>();
    if (_blocks.size() < kMaxBlocks) {
      _blocks.insert(_blocks.begin() + std::ptrdiff_t(_next), fresh);
    } else {
      _blocks[_next] = fresh;
    }
    advance();
    return fresh;
  }

 private:
  void advance() { _next = _next + 1 < _blocks.size() ? _next + 1 : 0; }
  std::vector<std::shared_ptr<Block>> _blocks;
  size_t _next = 0;
};

}  // namespace vorthune::combat_detail
