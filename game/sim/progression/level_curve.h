#pragma once
// The narrow port through which the world model asks the progression rules
// for a level: the actor record and the rules both see it, neither the other.
#include <cstdint>

namespace vorthune {

class LevelCurve {
 public:
  virtual ~LevelCurve() = default;
  virtual int64_t levelFor(int64_t experience) const = 0;
};

}  // namespace vorthune
