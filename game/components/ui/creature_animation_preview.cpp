#include "components/ui/creature_animation_preview.h"

#include <algorithm>

#include "components/catalogs/creature_import.h"
#include "components/game/creatures/movable.h"
#include "platform/runtime/executor.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "utils/pixel_art_paint.h"

namespace vorthune {

using namespace engine::ui;

namespace {

class CreatureAnimationPreviewState : public ViewState<CreatureAnimationPreview> {
 public:
  void initState() override { _look(); }
  void didUpdateView(const CreatureAnimationPreview& old) override {
    if (old.creatureId != view().creatureId) _look();
  }
  void dispose() override { _tick.cancel(); }

  V build(BuildContext&) override {
    const double side = CreatureAnimationPreview::sideFor(_spriteScale, view().scale);
    if (!_sprite.sheet || _sprite.frameCount < 1) return sizedBox(side, side, view().placeholder);
    const ActorSprite sprite = _sprite;
    const int64_t frame = _frame % sprite.frameCount;
    return customPaint(
        [sprite, frame](engine::gfx::Canvas& c, Size s) {
          // The frame fits the square whole, centred, its feet on the floor.
          const double k = std::min(s.width / sprite.frameWidth, s.height / sprite.frameHeight);
          const double w = sprite.frameWidth * k, h = sprite.frameHeight * k;
          const auto src = engine::gfx::Rect::fromLTWH(sprite.frameWidth * double(frame), 0, sprite.frameWidth,
                                                       sprite.frameHeight);
          c.drawImageRect(*sprite.sheet, src, engine::gfx::Rect::fromLTWH((s.width - w) / 2, s.height - h, w, h),
                          pixelArtPaint());
        },
        {side, side});
  }

 private:
  // The creature catalogue loads on first use (once per process; a world's
  // entry would load it anyway); a creature it lacks, one without a look, or
  // a catalogue that fails to load keeps the empty square.
  void _look() {
    _tick.cancel();
    _frame = 0;
    _sprite = {};
    _spriteScale = 1;
    if (!CreatureImport::isLoaded()) {
      auto loading = CreatureImport::load();
      if (!loading.isDone()) {
        auto mounted = mountedFlag();
        const int64_t asked = view().creatureId;
        loading.then([this, mounted, asked] {
          if (*mounted && CreatureImport::isLoaded() && view().creatureId == asked) setState([&] { _look(); });
        });
        return;
      }
      if (!CreatureImport::isLoaded()) return;
    }
    const CreatureData* data = CreatureImport::byId(view().creatureId);
    if (!data) return;
    _spriteScale = data->row.spriteScale > 0 ? data->row.spriteScale : 1;
    const auto* animation = dynamic_cast<const ActorSpriteAnimation*>(data->animation.get());
    if (!animation || !animation->sprite.sheet) return;
    _sprite = animation->sprite;
    if (_sprite.frameCount > 1)
      _tick = engine::Executor::current().addPeriodicTimer(engine::milliseconds(CreatureAnimationPreview::kFrameMs),
                                                           [this] { setState([&] { ++_frame; }); });
  }

  ActorSprite _sprite;
  double _spriteScale = 1;
  int64_t _frame = 0;
  engine::Timer _tick;
};

}  // namespace

std::unique_ptr<ViewStateBase> CreatureAnimationPreview::createState() const {
  return std::make_unique<CreatureAnimationPreviewState>();
}

}  // namespace vorthune
