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

// The movable touch controls; index 0 is the walk control, any higher one
// the action cluster. The name is part of the stored key.
enum class HudControl { walk, actions };
inline const char* hudControlName(HudControl c) { return c == HudControl::walk ? "walk" : "actions"; }
// The layout editor's label of the control.
inline const char* hudControlLabel(HudControl c) { return c == HudControl::walk ? "Move" : "Actions"; }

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
  static std::string keyFor(HudControl control, bool portrait) {
    return std::string(hudControlName(control)) + (portrait ? "_portrait" : "_landscape");
  }
  // The stored offset, or zero.
  HudOffset of(HudControl control, bool portrait) const;
  // A copy with the control's offset set, or removed when it is exactly zero.
  HudLayoutOffsets withOffset(HudControl control, HudOffset offset, bool portrait) const;
  // A copy without either control's entry of that orientation.
  HudLayoutOffsets resetOrientation(bool portrait) const;
  bool operator==(const HudLayoutOffsets&) const = default;

 private:
  std::map<std::string, HudOffset> _offsets;
};

}  // namespace vorthune
