#pragma once
// The ground of each floor of a world, kept beside the character sheets so
// that the piles lying there outlive a restart or a crash: read once when the
// world starts, and written inside the transaction of the sheets a drop or a
// pickup changes (see SimShard), so a stored pile and a stored bag never hold
// the same item and an item is never in neither.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorthune {

class CharacterSheetStore;

class GroundLootLedger {
 public:
  struct Floor {
    int64_t floorId = 0;
    std::string piles;  // a JSON array of kept piles; "[]" when the floor is bare
  };
  virtual ~GroundLootLedger() = default;
  // Every floor kept for the world; for start-up only (it waits on the
  // store's thread). Throws SheetStoreException.
  virtual std::vector<Floor> kept(const std::string& worldId) = 0;
  // The work that writes `floors` (a bare floor's row goes), run by the
  // sheets' joined commit on their thread; it throws SheetStoreException
  // when the store refuses, which rolls the whole commit back.
  virtual std::function<bool()> keep(std::string worldId, std::vector<Floor> floors) = 0;

  // The ledger in the SQLite file the sheets are kept in; none for a store
  // that keeps no file.
  static std::unique_ptr<GroundLootLedger> besideSheets(CharacterSheetStore& sheets);
};

}  // namespace vorthune
