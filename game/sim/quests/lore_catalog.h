#pragma once
// The readable texts placed in the world (signs, inscriptions) that players
// find by walking up to them and investigate quests ask for, and the
// Heartborn bosses whose scorched charts reveal lands. Both come from the
// lore file; a bad entry is skipped with a logged reason, the rest load.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ordered_map.h"
#include "sim/items/item_ports.h"
#include "sim/quests/story_conditions.h"

namespace vorthune {

struct LoreEntry {
  std::string id;
  std::string land = "mainland";
  int64_t floor = 0, x = 0, y = 0;
  std::string title, text;
  std::optional<int64_t> consumeItemId;
  std::string consumeText, needText;
  bool forgeHint = false;
  std::vector<StoryCondition> conditions;
  std::string flag() const { return "lore." + id; }
  bool readableBy(const StoryContext& c) const { return StoryCondition::all(conditions, c); }
};

struct HeartbornEntry {
  std::string classId;
  int64_t ordinal = 0;
  std::string name;
  int64_t chartItemId = 0;
  std::string revealsLand;
  std::string originLand = "mainland";
  std::string slainQuestId;
  std::string banner;
};

class HeartbornCatalog {
 public:
  static constexpr int64_t kDefaultTotal = 7;
  static const std::vector<HeartbornEntry>& entries() { return _entries; }
  static int64_t total() { return _total; }
  static const HeartbornEntry* byChartItem(int64_t itemClassId);
  static bool isChartItem(int64_t itemClassId) { return byChartItem(itemClassId) != nullptr; }
  // The catalogue's answer to the item rules.
  static const items::ChartItems& charts() {
    static const Charts answers;
    return answers;
  }
  static void clear() {
    _entries.clear();
    _total = kDefaultTotal;
  }

 private:
  friend class LoreCatalog;
  struct Charts final : items::ChartItems {
    bool isChartItem(int64_t classId) const override { return HeartbornCatalog::isChartItem(classId); }
  };
  static inline std::vector<HeartbornEntry> _entries;
  static inline int64_t _total = kDefaultTotal;
};

class LoreCatalog {
 public:
  // Replaces both catalogues; text that is not JSON throws.
  static void loadFromJsonString(std::string_view text);
  static const LoreEntry* entry(const std::string& id) { return _byId.find(id); }
  static const InsertionOrderedMap<std::string, LoreEntry>& all() { return _byId; }
  static void clear() {
    _byId.clear();
    HeartbornCatalog::clear();
  }

 private:
  static inline InsertionOrderedMap<std::string, LoreEntry> _byId;
};

}  // namespace vorthune
