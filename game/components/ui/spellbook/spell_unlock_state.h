#pragma once
// The spell unlock notices waiting to show, oldest first.
#include <cstdint>
#include <vector>

#include "utils/change_notifier.h"

namespace vorthune {

// The spell unlock notices waiting to show.
class SpellUnlockState : public ChangeNotifier {
 public:
  std::vector<int64_t> pending;
  void add(int64_t spellId);
  // The oldest notice goes; silent when there is none.
  void dismiss();
  void clear();
};
SpellUnlockState& spellUnlockState();

}  // namespace vorthune
