#pragma once
// One item instance and its JSON row in the three forms it travels in: the
// wire form (events), the sheet form (character sheet, stash) and the escrow
// form (marketplace). Instance ids, the per-pass id allocator, the sheet
// revision and the item filter category live here too.
#include <boost/json/fwd.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "imports/item_services.h"
#include "sim/protocol/intent_records.h"
#include "sim/protocol/inventory_entry.h"

namespace vorthune::items {

// A known key holding a value of the wrong JSON type; fails the whole decode.
struct ItemRowTypeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ItemInstanceIds {
  static std::string generate();
  static bool isValid(const std::optional<std::string>& id);
  static bool isValid(std::string_view id);
  static bool isValid(const std::string& id) { return isValid(std::string_view(id)); }
  static bool isValid(const char* id) { return id && isValid(std::string_view(id)); }
};

class ItemInstanceIdAllocator {
 public:
  std::string claim(const std::optional<std::string>& storedId);
  bool changed() const { return _changed; }

 private:
  std::unordered_set<std::string> _claimed;
  bool _changed = false;
};

// The binding kept for an entry: only bound classes keep a non-empty one.
std::optional<std::string> bindingOf(const HeadlessInventoryEntry& e);
// Saves from before the name key had its prefix bound the items of an actor
// without an account id to its plain name: those rows take the actor's key
// now. Rows bound otherwise, and actors with an account id, keep theirs, so a
// second pass changes nothing. True when a row changed.
bool adoptPlainNameBindings(const std::optional<std::string>& accountId, const std::string& name,
                            std::vector<HeadlessInventoryEntry>& bag, EquipmentMap& equipment);

// Throws ItemRowTypeError when "sheetRevision" is not a number.
int64_t sheetRevisionFrom(const boost::json::object& sheet);
int64_t bumpSheetRevision(boost::json::object& sheet);

// The category names travel with the stash intents (sim/intent_records.h).
ItemCategory itemCategoryForKind(std::optional<ItemKind> kind, bool recipeOrChart);
ItemCategory itemCategoryForClass(int64_t classId);

// Writers.
boost::json::object inventoryEntryToSheet(const HeadlessInventoryEntry& e);
boost::json::object equipmentToSheet(const EquipmentMap& eq);

// Readers; all throw ItemRowTypeError on a known key of the wrong type.
std::vector<HeadlessInventoryEntry> inventoryEntriesFromSheet(const boost::json::value& list,
                                                              const boost::json::object* legacySheet = nullptr);
EquipmentMap equipmentEntriesFromSheet(const boost::json::value* obj, const boost::json::object* legacySheet = nullptr);

}  // namespace vorthune::items
