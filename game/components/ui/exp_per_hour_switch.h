#pragma once
// The switch of the experience-per-hour readout, as the HUD reads it: the
// hunt's saved settings answer it, and the HUD's room comes before theirs.

namespace vorthune {

class ExpPerHourSwitch {
 public:
  virtual ~ExpPerHourSwitch() = default;
  virtual bool showExpPerHour() = 0;
};

}  // namespace vorthune
