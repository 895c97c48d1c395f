#pragma once
// The boss chests the local player knows of, as the simulation's chest
// events tell them: where each lies, whether the player may open it, how
// many items it still holds and when it fades. The chest mark draws them and
// opens the one the player stands on; panels read it too.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "components/game/sfx/boss_chest_mark.h"
#include "utils/change_notifier.h"

namespace vorthune {

class SimEvent;
struct BossChestOpenedEvent;

class BossChestState : public ChangeNotifier, public BossChestSource {
 public:
  // Takes the chest events (announced, opened, expiring, removed); others
  // are ignored. True when the event was a chest event.
  bool apply(const SimEvent& ev);
  std::vector<BossChestView> onFloor(int64_t floorId) const override;
  // The key of the first chest of the floor on exactly that tile that may be
  // opened, holds an item and was not answered in the last three whole
  // seconds (a second chest on the tile is not held up by the first); the
  // answer is remembered.
  std::optional<std::string> chestToOpen(int64_t floorId, int64_t tileX, int64_t tileY) override;
  // The items of a chest the player may open; none for an unknown or sealed one.
  std::optional<int64_t> openableItems(const std::string& chestKey) const;
  // What the player reads of an opening's answer; none for the quiet ones
  // (the chest went away or the player stepped off).
  static std::optional<std::string> openedMessage(const BossChestOpenedEvent& e);
  void clear() override;

 private:
  // In the order the chests were first announced.
  std::vector<BossChestView> _chests;
  std::map<std::string, int64_t> _lastAsked;
};
BossChestState& bossChestState();

}  // namespace vorthune
