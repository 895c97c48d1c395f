#pragma once
// The cooldowns the client predicted for casts it sent and that the
// simulation has not answered yet: how many casts of each spell wait, and
// which spells still show a guessed cooldown.
#include <cstdint>
#include <map>
#include <set>
#include <string_view>

namespace vorthune {

class ProvisionalCooldowns {
 public:
  void predicted(int64_t id);
  // True when the last pending cast was answered and the cooldown was a guess.
  bool accepted(int64_t id);
  // True when the guess must be withdrawn: the last pending cast was refused
  // for a reason other than a real cooldown or a safe zone.
  bool rejected(int64_t id, std::string_view reason);
  // The cooldown ran out: forget the spell's pending casts and its guess.
  void drop(int64_t id);
  void clear();

  int64_t pending(int64_t id) const;
  bool guessed(int64_t id) const { return _guessed.count(id) != 0; }

  static bool _keepsGuess(std::string_view reason) { return reason == "cooldown" || reason == "safe_zone"; }

 private:
  void _answered(int64_t id);

  std::map<int64_t, int64_t> _pending;
  std::set<int64_t> _guessed;
};

}  // namespace vorthune
