#pragma once
// The hero as the save session sees it: what a capture reads of the live
// Character (vitals, place, gold, bag, gear, action bar, story and quests)
// and how a planned restore makes the Character what its save says. The
// save rules (which rows come back, potion limits, the bow's arrows) are
// already applied to the plan; this only moves values and builds items.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "components/game/items/client_bag.h"
#include "components/game/items/item.h"
#include "save/character_capture.h"

namespace vorthune {

class Character;

class CharacterSavePort final : public SavedCharacterPort {
 public:
  using ActionBar = std::array<std::optional<int64_t>, 10>;
  // `actionBar`: the world's ten action-bar slots (none: no bar is saved).
  explicit CharacterSavePort(Character& hero, ActionBar* actionBar = nullptr) : _hero(hero), _bar(actionBar) {}

  CharacterSnapshot snapshot() const override;
  std::vector<SavedItem> restore(const RestorePlan& plan) override;

  // The save's picture of one client item, and the item a saved row makes
  // (none when the catalogue has no such class).
  static SavedItem savedItemOf(const Item& item);
  static ItemPtr itemFromSaved(const SavedItem& saved);
  // Puts the planned gear on in order, as a restore does: each piece in
  // its slot when the slot and the wearer allow it, a two-hander pushing
  // the other hand off. Returns what did not stay on, for the bag; rows
  // no item is made from go to `unmade`.
  static std::vector<std::pair<ItemPtr, SavedItem>> putOn(Equipment& equipment,
                                                          const std::vector<PlannedEquip>& planned,
                                                          const EquipWearer& wearer, std::vector<SavedItem>& unmade);
  // What a restore leaves worn of the planned gear, slot by slot.
  static std::vector<PlannedEquip> wornOnRestore(const std::vector<PlannedEquip>& planned, const EquipWearer& wearer);

 private:
  Character& _hero;
  ActionBar* _bar;
};

}  // namespace vorthune
