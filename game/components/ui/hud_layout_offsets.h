#pragma once
// The player's offsets of the movable touch controls, keyed
// "<control>_<orientation>" (walk/actions, portrait/landscape).
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace vorthune {

struct HudOffset {
  double dx = 0;
  double dy = 0;
  bool operator==(const HudOffset&) const = default;
};

class HudLayoutOffsets {
 public:
  static constexpr const char* kKeys[] = {"walk_portrait", "walk_landscape", "actions_portrait",
                                          "actions_landscape"};

  HudLayoutOffsets() = default;
  explicit HudLayoutOffsets(std::map<std::string, HudOffset> offsets);

  // Missing, empty, unreadable or non-object text gives the empty layout; a
  // key counts only with a list of exactly two finite numbers; zero offsets are dropped.
  static HudLayoutOffsets fromJson(const std::optional<std::string>& text);
  std::string toJson() const;

  const std::map<std::string, HudOffset>& offsets() const { return _offsets; }
  bool operator==(const HudLayoutOffsets&) const = default;

 private:
  std::map<std::string, HudOffset> _offsets;
};

}  // namespace vorthune
