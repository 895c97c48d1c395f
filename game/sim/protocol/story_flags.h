#pragma once
// A character's story-flag map (flag name -> value) in insertion order, as
// the travel rules read and write it. Most flags hold true; the waygate keeps
// timestamps and its return mark as text.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/ordered_map.h"

namespace vorthune {

using StoryFlagValue = std::variant<bool, int64_t, double, std::string>;

class StoryFlags {
 public:
  // Only the value true counts (a text "true" does not).
  bool isTrue(const std::string& key) const {
    const StoryFlagValue* v = _m.find(key);
    return v && std::holds_alternative<bool>(*v) && std::get<bool>(*v);
  }
  const std::string* text(const std::string& key) const {
    const StoryFlagValue* v = _m.find(key);
    return v && std::holds_alternative<std::string>(*v) ? &std::get<std::string>(*v) : nullptr;
  }
  bool contains(const std::string& key) const { return _m.contains(key); }
  const StoryFlagValue* find(const std::string& key) const { return _m.find(key); }

  void setTrue(const std::string& key) { _m.set(key, true); }
  void setText(const std::string& key, std::string value) { _m.set(key, std::move(value)); }
  void set(const std::string& key, StoryFlagValue value) { _m.set(key, std::move(value)); }
  bool remove(const std::string& key) { return _m.erase(key); }
  std::vector<std::string> keys() const { return _m.keys(); }
  size_t size() const { return _m.size(); }

 private:
  InsertionOrderedMap<std::string, StoryFlagValue> _m;
};

}  // namespace vorthune
