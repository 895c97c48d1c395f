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
    if (old.creatureId != view().creatureId || old.className != view().className) _look();
  }
  void dispose() override { _tick.cancel(); }

  V build(BuildContext&) override {
    const double side =
        view().fixedSide ? *view().fixedSide : CreatureAnimationPreview::sideFor(_spriteScale, view().scale);
    if (!_sprite.sheet || _sprite.frameCount < 1) return sizedBox(side, side, view().placeholder);
    const ActorSprite sprite = _sprite;
    const int64_t frame = _frame % sprite.frameCount;
    return customPaint(
        [sprite, frame](engine::gfx::Canvas& c, Size s) {
          // The whole frame over the whole square, without smoothing.
          const auto src = engine::gfx::Rect::fromLTWH(sprite.frameWidth * double(frame), 0, sprite.frameWidth,
                                                       sprite.frameHeight);
          c.drawImageRect(*sprite.sheet, src, engine::gfx::Rect::fromLTWH(0, 0, s.width, s.height), pixelArtPaint());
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
        const std::optional<std::string> askedName = view().className;
        loading.then([this, mounted, asked, askedName] {
          if (*mounted && CreatureImport::isLoaded() && view().creatureId == asked && view().className == askedName)
            setState([&] { _look(); });
        });
        return;
      }
      if (!CreatureImport::isLoaded()) return;
    }
    const CreatureData* data = view().className ? CreatureImport::creatureForClassName(*view().className)
                                                : CreatureImport::byId(view().creatureId);
    if (!data) return;
    _spriteScale = data->row.spriteScale > 0 ? data->row.spriteScale : 1;
    const auto* animation = dynamic_cast<const ActorSpriteAnimation*>(data->animation.get());
    if (!animation || !animation->sprite.sheet) return;
    _sprite = animation->sprite;
    if (_sprite.frameCount > 1 && !view().still)
      _tick = engine::Executor::current().addPeriodicTimer(engine::milliseconds(CreatureAnimationPreview::kFrameMs),
                                                           [this] { setState([&] { ++_frame; }); });
  }

  ActorSprite _sprite;
  double _spriteScale = 1;
  int64_t _frame = 0;
  engine::Timer _tick;
};

}  // namespace

V CreatureAnimationPreview::hudSprite(const std::string& className) {
  auto v = std::make_shared<CreatureAnimationPreview>(className, 1.0);
  v->fixedSide = 10;
  v->still = true;
  return v;
}

std::unique_ptr<ViewStateBase> CreatureAnimationPreview::createState() const {
  return std::make_unique<CreatureAnimationPreviewState>();
}

}  // namespace vorthune
