#pragma once
// A catalogue creature's look for interface previews: its sprite frames in a
// loop, 120 ms a frame, stretched over a square of 16 x its sprite scale x
// the given scale pixels; an empty square (or the placeholder given) while
// there are no frames to show. The frames are the ones the world animates
// the creature with, cut once when the catalogue loads. A creature is given
// by id or, where a quest names its target, by class name.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/image.h"

#include "platform/ui/element.h"

namespace vorthune {

// The creatures' frames as the interface shows them: each creature's strip
// cut into one image a frame, once per run and per key (class name or id),
// and kept; a creature the catalogue lacks, or one without a look, is kept
// as none too and not cut again. Asked before the catalogue loaded, it
// answers none and keeps nothing.
class CreatureHudSpriteCache {
 public:
  using Frames = std::shared_ptr<const std::vector<engine::gfx::Image>>;  // none: null
  static Frames framesForClassName(const std::string& className);
  static Frames framesForCreatureId(int64_t creatureId);
  // The first frame (the HUD's still picture).
  static std::optional<engine::gfx::Image> frameForClassName(const std::string& className);
  // 1 for a creature the catalogue lacks.
  static double spriteScaleForClassName(const std::string& className);
  static double spriteScaleForCreatureId(int64_t creatureId);
  // How many strips were cut so far.
  static int64_t cuts();
};

class CreatureAnimationPreview : public engine::ui::StatefulView {
 public:
  static constexpr int64_t kFrameMs = 120;
  CreatureAnimationPreview(int64_t id, double s, engine::ui::V p = nullptr)
      : creatureId(id), scale(s), placeholder(std::move(p)) {}
  CreatureAnimationPreview(std::string name, double s, engine::ui::V p = nullptr)
      : className(std::move(name)), scale(s), placeholder(std::move(p)) {}
  // The creature's first frame, still, stretched over 10 x 10 px: the
  // picture on the HUD's task chips.
  static engine::ui::V hudSprite(const std::string& className);
  int64_t creatureId = 0;
  std::optional<std::string> className;
  double scale;
  engine::ui::V placeholder;
  // Fixed side and no animation (the HUD sprite).
  std::optional<double> fixedSide;
  bool still = false;
  // The side of the square for a creature of that sprite scale.
  static double sideFor(double spriteScale, double scale) { return 16.0 * spriteScale * scale; }
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

}  // namespace vorthune
