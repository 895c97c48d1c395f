#pragma once
// The worn abilities of a world's actors, each gathered again only when its
// loadout or a worn piece the gathering reads has changed: a rite asks for
// them several times in every hit and step. A reference stays valid until
// the actor's entry is gathered again or pruned. Defined beside the
// gathering in unique_item_rules.cpp, whose slots it watches.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sim/character_build/unique_item_rules.h"
#include "sim/protocol/crafted_item_data.h"

namespace vorthune {

class SkillLoadout;

class WornAbilitiesCache {
 public:
  const WornAbilities& of(const HeadlessActor& actor);
  // The movement speed percent of the worn abilities and wings, as
  // the unique movement speed counts it.
  double movementSpeedPercent(const HeadlessActor& actor);
  void forget(const std::string& actorId) { _byActor.erase(actorId); }
  // Forgets the actors `present` no longer knows.
  void prune(const std::function<bool(const std::string& actorId)>& present);
  size_t size() const { return _byActor.size(); }

 private:
  struct Piece {
    int64_t itemClassId = 0;
    int64_t enhanceLevel = 0;
    std::optional<items::CraftedItemData> craft;
  };
  using Gear = std::vector<std::pair<int64_t, Piece>>;  // the slots the gathering reads, in slot order
  struct Entry {
    std::shared_ptr<const SkillLoadout> skills;
    Gear gear;
    WornAbilities worn;
  };
  static Gear gearOf(const HeadlessActor& actor);
  static bool sameGear(const HeadlessActor& actor, const Gear& gear);
  std::unordered_map<std::string, Entry> _byActor;
};

}  // namespace vorthune
