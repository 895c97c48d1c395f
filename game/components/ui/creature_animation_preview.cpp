/*
 * Turns a catalogue creature's sprite strip into separate frame images and draws them as a looping
 * or still square. The view's state asks the cache for frames whenever its creature changes; the
 * cache finds the creature in the catalogue, cuts the strip on first use and shares the result
 * between views through one process-wide store. Frames exist only once the catalogue is loaded, so
 * a view built earlier starts the load and looks again when it finishes. A periodic timer then
 * advances the frame counter, and building picks the image from it.
 */
#include "components/ui/creature_animation_preview.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "components/catalogs/creature_import.h"
#include "components/game/creatures/movable.h"
#include "platform/gfx/canvas.h"
#include "platform/runtime/executor.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"
#include "utils/pixel_art_paint.h"

namespace vorthune {

using namespace engine::ui;

namespace {

// Two independent maps, so a creature asked for both by name and by id is cut once for each.
struct SpriteCacheMaps {
  // A kept entry remembers the strip it was cut from: a catalogue loaded
  // again (another world's, a test's) with other pictures is cut again.
  struct Entry {
    // Holding the pointer keeps the old image alive, so a new strip can't reuse its address and
    // pass for the same one in the comparison.
    std::shared_ptr<const engine::gfx::Image> strip;
    CreatureHudSpriteCache::Frames frames;
  };
  std::map<std::string, Entry, std::less<>> byClassName;
  std::map<int64_t, Entry> byId;
  int64_t cuts = 0;
};
SpriteCacheMaps& spriteCache() {
  static SpriteCacheMaps maps;
  return maps;
}

// The result points into the creature's own animation, so it is valid only as long as that data.
// Null covers a missing creature, an animation of another kind and a sprite whose sheet isn't set.
const ActorSprite* stripOf(const CreatureData* data) {
  if (!data) return nullptr;
  const auto* animation = dynamic_cast<const ActorSpriteAnimation*>(data->animation.get());
  return animation && animation->sprite.sheet ? &animation->sprite : nullptr;
}

// Each frame of the strip into an image of its own, without smoothing; an
// empty frame size gives none.
CreatureHudSpriteCache::Frames cutFrames(const ActorSprite& sprite) {
  // Sizes are rounded because an image needs whole pixels: a frame 15.6 wide gives a 16 pixel
  // image, and one of 0.4 rounds to 0 and gives no frames.
  const int w = int(std::lround(sprite.frameWidth)), h = int(std::lround(sprite.frameHeight));
  if (w <= 0 || h <= 0 || sprite.frameCount < 1) return nullptr;
  auto frames = std::make_shared<std::vector<engine::gfx::Image>>();
  for (int64_t i = 0; i < sprite.frameCount; ++i) {
    engine::gfx::Image frame = engine::gfx::Image::create(w, h);
    engine::gfx::Canvas c(frame);
    // Frames lie side by side in one row from x = 0. With 16 pixel frames, frame 3 is read from x
    // = 48 to 64.
    c.drawImageRect(*sprite.sheet, engine::gfx::Rect::fromLTWH(sprite.frameWidth * double(i), 0, w, h),
                    engine::gfx::Rect::fromLTWH(0, 0, w, h), pixelArtPaint());
    frames->push_back(std::move(frame));
  }
  // Reached only after a real cut; the early return above leaves the count unchanged.
  ++spriteCache().cuts;
  return frames;
}

// Shared by both maps. An entry is valid while its strip is the very image the catalogue holds
// now; otherwise it is cut again and replaced. Callers that still hold the old frames keep them,
// since they are shared pointers.
template <class Map, class Key>
CreatureHudSpriteCache::Frames framesFor(Map& map, const Key& key, const CreatureData* data) {
  // Returning before the map is touched matters: a null stored now would say the creature has no
  // look, though the catalogue simply hasn't been read.
  if (!CreatureImport::isLoaded()) return nullptr;
  const ActorSprite* strip = stripOf(data);
  auto it = map.find(key);
  // A none stays none until the catalogue has a look for the creature.
  if (it != map.end() && it->second.strip == (strip ? strip->sheet : nullptr)) return it->second.frames;
  SpriteCacheMaps::Entry e{strip ? strip->sheet : nullptr, strip ? cutFrames(*strip) : nullptr};
  // Overwrites, because a stale entry may already sit under this key; a plain insert would leave
  // it there and the strip would be cut on every call.
  map.insert_or_assign(Key(key), e);
  return e.frames;
}

}  // namespace

CreatureHudSpriteCache::Frames CreatureHudSpriteCache::framesForClassName(const std::string& name) {
  return framesFor(spriteCache().byClassName, name, CreatureImport::creatureForClassName(name));
}

CreatureHudSpriteCache::Frames CreatureHudSpriteCache::framesForCreatureId(int64_t id) {
  return framesFor(spriteCache().byId, id, CreatureImport::byId(id));
}

std::optional<engine::gfx::Image> CreatureHudSpriteCache::frameForClassName(const std::string& name) {
  const Frames frames = framesForClassName(name);
  if (!frames || frames->empty()) return std::nullopt;
  return frames->front();
}

// A zero or negative scale in the catalogue also becomes 1, so the preview's square never
// collapses to nothing.
double CreatureHudSpriteCache::spriteScaleForClassName(const std::string& name) {
  const CreatureData* data = CreatureImport::creatureForClassName(name);
  return data && data->row.spriteScale > 0 ? data->row.spriteScale : 1;
}

double CreatureHudSpriteCache::spriteScaleForCreatureId(int64_t id) {
  const CreatureData* data = CreatureImport::byId(id);
  return data && data->row.spriteScale > 0 ? data->row.spriteScale : 1;
}

int64_t CreatureHudSpriteCache::cuts() { return spriteCache().cuts; }

namespace {

class CreatureAnimationPreviewState : public ViewState<CreatureAnimationPreview> {
 public:
  void initState() override { _look(); }
  void didUpdateView(const CreatureAnimationPreview& old) override {
    // Only a change of creature restarts the lookup and the loop. Scale, fixed side and
    // placeholder are read in build(), so they need no new lookup.
    if (old.creatureId != view().creatureId || old.className != view().className) _look();
  }
  // The timer's callback captures this state, so it must stop before the state goes away.
  void dispose() override { _tick.cancel(); }

  V build(BuildContext&) override {
    // A fixed side wins over both scales. Otherwise a sprite scale of 1.5 at view scale 2 gives 16
    // * 1.5 * 2 = 48 pixels.
    const double side =
        view().fixedSide ? *view().fixedSide : CreatureAnimationPreview::sideFor(_spriteScale, view().scale);
    if (!_frames || _frames->empty()) return sizedBox(side, side, view().placeholder);
    // The counter only grows and is wrapped here: with 4 frames, a count of 5 shows frame 1, and a
    // full loop takes 480 ms.
    const engine::gfx::Image frame = (*_frames)[size_t(_frame % int64_t(_frames->size()))];
    return customPaint(
        [frame](engine::gfx::Canvas& c, Size s) {
          // The whole frame over the whole square, without smoothing.
          c.drawImageRect(frame, engine::gfx::Rect::fromLTWH(0, 0, frame.width(), frame.height()),
                          engine::gfx::Rect::fromLTWH(0, 0, s.width, s.height), pixelArtPaint());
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
    _frames = nullptr;
    _spriteScale = 1;
    if (!CreatureImport::isLoaded()) {
      auto loading = CreatureImport::load();
      if (!loading.isDone()) {
        // The load may finish after this view is gone or shows another creature. The flag is held
        // by the callback and tested first, before anything is read through this; the creature
        // asked for is then compared, since a changed view has already done its own lookup.
        auto mounted = mountedFlag();
        const int64_t asked = view().creatureId;
        const std::optional<std::string> askedName = view().className;
        loading.then([this, mounted, asked, askedName] {
          if (*mounted && CreatureImport::isLoaded() && view().creatureId == asked && view().className == askedName)
            setState([&] { _look(); });
        });
        return;
      }
      // A load that is done but failed ends here with no frames, and isn't tried again until the
      // next lookup.
      if (!CreatureImport::isLoaded()) return;
    }
    const std::optional<std::string>& name = view().className;
    _spriteScale = name ? CreatureHudSpriteCache::spriteScaleForClassName(*name)
                        : CreatureHudSpriteCache::spriteScaleForCreatureId(view().creatureId);
    // A still view given by id passes on to the general path below, where it gets all its frames
    // but no timer, so the counter stays at 0 and the first frame shows.
    if (view().still && name) {
      // The HUD's still picture: the first frame alone.
      if (std::optional<engine::gfx::Image> first = CreatureHudSpriteCache::frameForClassName(*name))
        _frames = std::make_shared<const std::vector<engine::gfx::Image>>(1, *first);
      return;
    }
    _frames = name ? CreatureHudSpriteCache::framesForClassName(*name)
                   : CreatureHudSpriteCache::framesForCreatureId(view().creatureId);
    // A single frame needs no timer, which would only rebuild the same picture every 120 ms.
    if (_frames && _frames->size() > 1 && !view().still)
      _tick = engine::Executor::current().addPeriodicTimer(engine::milliseconds(CreatureAnimationPreview::kFrameMs),
                                                           [this] { setState([&] { ++_frame; }); });
  }

  CreatureHudSpriteCache::Frames _frames;
  double _spriteScale = 1;
  int64_t _frame = 0;
  engine::Timer _tick;
};

}  // namespace

// The scale of 1.0 has no effect on the size here, because the fixed side takes precedence in
// build().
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
