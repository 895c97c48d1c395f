#pragma once
// The client's copy of the rite stacks of the local character: the latest
// status of each rite, counted down every frame, with its HUD chip and
// tooltip texts.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorthune {

enum class RiteStack {
  tempering,
  block,
  vengeance,
  voidMark,
  kindle,
  frostbite,
  shockwave,
  thunderclap,
  ward,
  drought,
  wither
};
inline constexpr int kRiteStackCount = 11;

struct RiteStacksText {
  static std::string_view key(RiteStack r);   // the wire key ("void_mark")
  static std::string_view name(RiteStack r);  // the value's name ("voidMark")
  static std::optional<RiteStack> tryParse(std::string_view key);
  static std::optional<RiteStack> byName(std::string_view name);
};

struct RiteStackStatus {
  RiteStack rite = RiteStack::tempering;
  int64_t stacks = 0;
  int64_t maxStacks = 0;
  double value = 0;
  double remainingSeconds = 0;
  // Shown while it holds something (a ward always) and time is left.
  bool keeps() const;
  std::string chip() const;
  std::string tooltip() const;
};

class RiteStackTracker {
 public:
  // An unknown key changes nothing; a status that fails the keep test ends
  // the rite's status.
  void apply(std::string_view key, int64_t stacks, int64_t maxStacks, double value, double remainingSeconds);
  void tick(double dt);
  std::vector<RiteStackStatus> active() const;
  // The tempering percent in force, 0 without one.
  double valueOf() const;
  void clear() { _statuses = {}; }

 private:
  std::array<std::optional<RiteStackStatus>, kRiteStackCount> _statuses;
};

}  // namespace vorthune
