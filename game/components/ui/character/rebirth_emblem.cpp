/*
 * Shows a rebirth count as a pixel art badge and, for the tiers that animate, steps it through its
 * frames. The state's clock feeds _frame, build hands tier, frame and pixel size to a new painter,
 * and the painter compares them with the old ones to decide on a repaint. _follow starts or stops
 * the clock, so it has to run whenever the count changes.
 */
#include "components/ui/character/rebirth_emblem.h"

#include "components/game/creatures/nameplate_badges.h"
#include "platform/ui/animation.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

namespace vorthune {

using namespace engine::ui;

namespace {

class EmblemPainter : public CustomPainter {
 public:
  EmblemPainter(RebirthEmblemTier tier, int64_t frame, double pixel) : _tier(tier), _frame(frame), _pixel(pixel) {}
  void paint(engine::gfx::Canvas& canvas, Size) override {
    RebirthEmblemPainter::paint(canvas, _tier, _frame, 0, 0, _pixel);
  }
  // A painter of another type also counts as changed, since the cast then gives null.
  bool shouldRepaint(const CustomPainter& old) const override {
    const auto* o = dynamic_cast<const EmblemPainter*>(&old);
    return !o || o->_tier != _tier || o->_frame != _frame || o->_pixel != _pixel;
  }

 private:
  RebirthEmblemTier _tier;
  int64_t _frame;
  double _pixel;
};

class RebirthEmblemState : public ViewState<RebirthEmblem> {
 public:
  void initState() override { _follow(); }
  void didUpdateView(const RebirthEmblem& old) override {
    if (old.rebirths != view().rebirths) _follow();
  }
  // The subscription goes first, as its callback reads the clock that is disposed next.
  void dispose() override {
    _sub.cancel();
    if (_clock) _clock->dispose();
  }
  V build(BuildContext&) override {
    const auto tier = rebirth_emblem_tier::forRebirths(view().rebirths);
    if (!tier) return sizedBox(0, 0);
    const auto size = RebirthEmblemPainter::sizeOf(*tier, view().pixel);
    // The glow reaches a little past the art's box.
    auto painter = std::make_shared<EmblemPainter>(*tier, _frame, view().pixel);
    painter->overflow = std::max(size.width, size.height) * 0.1;
    return keyed("rebirth-emblem-frame-" + std::to_string(_frame),
                 make<CustomPaint>(std::move(painter), Size{size.width, size.height}));
  }

 private:
  // The flame tiers turn their four frames; the others stand still.
  void _follow() {
    const auto tier = rebirth_emblem_tier::forRebirths(view().rebirths);
    if (!tier || !rebirth_emblem_tier::animates(*tier)) {
      if (_clock) _clock->stop(), _clock->reset();
      _frame = 0;
      return;
    }
    // The clock is made once and reused, so a later change of tier does not subscribe twice.
    if (!_clock) {
      _clock = std::make_unique<AnimationController>(engine::milliseconds(666));
      _sub = Subscription(_clock.get(), [this] {
        // A clock value of 0.6 gives frame 2, and 1.0 wraps to 0. Ticks within the same frame
        // cause no rebuild.
        const int64_t f = rebirthEmblemFrameOf(_clock->value());
        if (f != _frame && mounted()) setState([&] { _frame = f; });
      });
    }
    _clock->repeat();
  }

  std::unique_ptr<AnimationController> _clock;
  Subscription _sub;
  int64_t _frame = 0;
};

}  // namespace

std::unique_ptr<ViewStateBase> RebirthEmblem::createState() const { return std::make_unique<RebirthEmblemState>(); }

}  // namespace vorthune
