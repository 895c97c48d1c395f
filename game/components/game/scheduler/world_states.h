#pragma once
// The client state of one world: the bag and equipment, the overlay and
// panel flags, the hotbar, the HUD's readers and the other per-visit states
// that the screen and the controls reach through their accessors
// (`equipmentStateManager()`, `shopOverlayStateManager()`, ...). A world
// holds a `WorldStatesScope` for its life; the accessors answer from the
// newest living world's states, and those go with their world, so a world
// built after it sees none of them. While no world lives, the accessors
// answer from a standby set that the next world takes over: what a screen
// or a test sets up before the world is built reaches that world.
#include <cstddef>
#include <memory>
#include <vector>

namespace vorthune {

class WorldStates {
 public:
  WorldStates() = default;
  // The states go in the reverse order of their making.
  ~WorldStates();
  WorldStates(const WorldStates&) = delete;
  WorldStates& operator=(const WorldStates&) = delete;

  // The state in `slot`, made on first use. Made before it is stored: a
  // state whose making reaches another state may grow the slots.
  template <class T>
  T& slot(size_t index) {
    if (index >= _slots.size() || !_slots[index]) {
      std::shared_ptr<void> made = std::make_shared<T>();
      if (index >= _slots.size()) _slots.resize(index + 1);
      _slots[index] = std::move(made);
      _made.push_back(index);
    }
    return *static_cast<T*>(_slots[index].get());
  }

  // The newest living world's states, else the standby set.
  static WorldStates& current();
  // A new slot number; each accessor takes one once.
  static size_t reserveSlot();
  // Whether a world holds states now (tests read it).
  static bool worldLive();

 private:
  std::vector<std::shared_ptr<void>> _slots;
  std::vector<size_t> _made;
};

// One accessor's place in every world's states:
//   Foo& foo() { static const WorldStateSlot<Foo> slot; return slot.get(); }
template <class T>
class WorldStateSlot {
 public:
  WorldStateSlot() : _index(WorldStates::reserveSlot()) {}
  T& get() const { return WorldStates::current().slot<T>(_index); }

 private:
  size_t _index;
};

// Defines an accessor `Type& name()` of the running world's states.
#define VORTHUNE_WORLD_STATE(Type, name)     \
  Type& name() {                             \
    static const WorldStateSlot<Type> slot_; \
    return slot_.get();                      \
  }

// Held by a world for its life: takes over the standby set (or starts an
// empty one when another world lives) and drops it with the world.
class WorldStatesScope {
 public:
  WorldStatesScope();
  ~WorldStatesScope();
  WorldStatesScope(const WorldStatesScope&) = delete;
  WorldStatesScope& operator=(const WorldStatesScope&) = delete;
  WorldStates& states() { return *_states; }

 private:
  std::unique_ptr<WorldStates> _states;
};

}  // namespace vorthune
