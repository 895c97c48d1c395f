#pragma once
// What the holy forge panel has laid in its crucible: bag items by instance
// id in the order offered, at most twelve, with the count offered of a
// stack. It is the panel's own draft: nothing leaves the bag until the
// forge answers a kindling, so every rule here only edits the list and
// words a refusal for the panel's toast.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorthune {

class Inventory;
class Item;
using ItemPtr = std::shared_ptr<Item>;

// One offered id found in the bag: the count offered, the id, its bag row
// and the bag's item.
struct CrucibleEntry {
  int64_t count = 1;
  std::string id;
  int64_t index = 0;
  ItemPtr item;
};

class HighForgeOffering {
 public:
  static constexpr size_t kCapacity = 12;
  static constexpr const char* kSettling = "That item is still settling into your satchel";
  static constexpr const char* kFull = "The crucible can hold no more";
  static std::string allOfferedText(int64_t stack);

  // A tap on a satchel item: in when absent; a single item comes back out;
  // a stack offers one more, up to its size. The refusal's toast, if any.
  std::optional<std::string> toggle(const Inventory& bag, int64_t index);
  // A hold on a satchel stack: in, and the whole stack offered.
  std::optional<std::string> offerStack(const Inventory& bag, int64_t index);
  // The amount dialog's answer for a bag row: `total` offered in all,
  // clamped to the stack.
  std::optional<std::string> offerAmount(const Inventory& bag, int64_t index, int64_t total);
  // A tap on a crucible slot: one fewer, and out at one.
  void returnOne(const std::string& id);
  // The "Return" dialog's answer: `amount` back to the satchel.
  void returnAmount(const Inventory& bag, const std::string& id, int64_t amount);
  void remove(const std::string& id);
  void empty();
  // After a forging: only these ids stay, with these counts.
  void keepOnly(const std::vector<std::pair<std::string, int64_t>>& leftovers);

  // The offered ids the bag still holds, in offering order, each count
  // clamped to 1 .. its stack (a stack that shrank offers its new size).
  std::vector<CrucibleEntry> resolve(const Inventory& bag) const;
  // Drops the ids no bag item carries; true when any went.
  bool prune(const Inventory& bag);

  const std::vector<std::string>& ids() const { return _ids; }
  bool contains(const std::string& id) const;
  // The raw count offered (1 when none was set).
  int64_t countOf(const std::string& id) const;
  size_t size() const { return _ids.size(); }

 private:
  std::optional<std::string> admit(const Item& item);
  std::vector<std::string> _ids;
  std::map<std::string, int64_t> _counts;
};

}  // namespace vorthune
