#pragma once
// A catalogue creature's look for interface previews: its sprite frames in a
// loop, 120 ms a frame, in a square of 16 x its sprite scale x the given
// scale pixels; an empty square (or the placeholder given) while there are
// no frames to show.
#include <cstdint>
#include <memory>

#include "platform/ui/element.h"

namespace vorthune {

class CreatureAnimationPreview : public engine::ui::StatefulView {
 public:
  static constexpr int64_t kFrameMs = 120;
  CreatureAnimationPreview(int64_t id, double s, engine::ui::V p = nullptr)
      : creatureId(id), scale(s), placeholder(std::move(p)) {}
  int64_t creatureId;
  double scale;
  engine::ui::V placeholder;
  // The side of the square for a creature of that sprite scale.
  static double sideFor(double spriteScale, double scale) { return 16.0 * spriteScale * scale; }
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

}  // namespace vorthune
