#pragma once
// The rebirth count's badge as a panel element: the tier's pixel art at a
// pixel size, moving through its four frames (666 ms a round) from the
// flame tier on. Below one rebirth it draws nothing and takes no room.
#include <cstdint>
#include <memory>

#include "platform/ui/element.h"

namespace vorthune {

class RebirthEmblem : public engine::ui::StatefulView {
 public:
  explicit RebirthEmblem(int64_t rebirths, double pixel = 2) : rebirths(rebirths), pixel(pixel) {}
  int64_t rebirths;
  double pixel;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// The frame a clock value of one round (0..1) shows.
inline int64_t rebirthEmblemFrameOf(double clock) { return int64_t(clock * 4) % 4; }

}  // namespace vorthune
