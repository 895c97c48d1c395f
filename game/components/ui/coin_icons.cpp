/*
 * Builds the coin pictures: a still gold icon, a gold label around it, and a Vyre coin drawn from
 * a strip of frames. The strip arrives asynchronously, so the animated coin is a blank box of the
 * same size until then. After that the controller's value picks a frame, and a notifier passes on
 * frame changes straight to the painter without rebuilding the view.
 */
#include "components/ui/coin_icons.h"

#include <algorithm>
#include <cmath>

#include "assets/coin_animations.h"
#include "components/ui/item_icons.h"
#include "l10n/l10n.h"
#include "platform/ui/layout.h"
#include "platform/ui/painting.h"

namespace vorthune {

namespace ui = engine::ui;
using ui::V;

V GoldCoinIcon::build(ui::BuildContext&) const { return ui::sizedBox(size, size, ItemSprites::icon(kIconClassId)); }

V GoldAmountLabel::build(ui::BuildContext&) const {
  ui::FlexOptions o;
  o.size = ui::MainAxisSize::min;
  return ui::row({ui::text(L10n::render(text), style), ui::sizedBox(4, 0), ui::make<GoldCoinIcon>(iconSize)}, o);
}

V vyreCoinAmountLabel(const std::string& text, ui::TextStyle style, double iconSize, bool centred) {
  V r = ui::row({ui::text(L10n::render(text), std::move(style)), ui::sizedBox(4, 0),
                 ui::make<VyreCoinAnimation>(iconSize, true)},
                ui::FlexOptions{ui::MainAxisAlignment::start, ui::CrossAxisAlignment::center, ui::MainAxisSize::min});
  return centred ? ui::center(r) : r;
}

std::unique_ptr<ui::ViewStateBase> VyreCoinAnimation::createState() const {
  return std::make_unique<VyreCoinAnimationState>();
}

void VyreCoinAnimationState::initState() {
  auto frames = VyreCoinAnimationCache::frames();
  // The frames may arrive after the view has gone, so the callback holds this flag by value and
  // tests it before touching any member.
  auto alive = mountedFlag();
  frames.onComplete([this, frames, alive] {
    if (!alive || !*alive) return;
    // Dropped before the result is checked, so a failed or empty strip leaves no controller and
    // build keeps to the blank box.
    _controller.reset();
    if (frames.hasError() || frames.get().empty()) return;
    setState([&] {
      _frames = std::make_shared<const std::vector<engine::gfx::Image>>(frames.get());
      // The time for one frame is held within 40 to 400 ms, and the controller runs over the whole
      // strip: at 120 ms, 8 frames make a turn of 960 ms.
      int64_t frameMs = std::clamp<int64_t>(VyreCoinAnimationCache::kFrameMs, 40, 400);
      _controller = std::make_unique<ui::AnimationController>(
          engine::milliseconds(frameMs * int64_t(_frames->size())));
      _controller->addListener([this] { _shownFrame.setValue(frameIndex()); });
      // Sets the first frame by hand, since a coin that isn't animated gets no tick to do it.
      _shownFrame.setValue(frameIndex());
      if (view().animate) _controller->repeat();
    });
  });
}

// A change before the frames arrive needs no work here, as initState's callback reads the current
// flag. Switching off also resets, so the coin rests on its first frame rather than in mid turn.
void VyreCoinAnimationState::didUpdateView(const VyreCoinAnimation& old) {
  if (old.animate == view().animate || !_controller) return;
  if (view().animate) {
    _controller->repeat();
  } else {
    _controller->stop();
    _controller->reset();
  }
}

void VyreCoinAnimationState::dispose() {
  if (_controller) _controller->dispose();
}

int VyreCoinAnimationState::frameIndex() const {
  if (!_frames || !_controller) return -1;
  int n = int(_frames->size());
  // The clamp is for the end value: with 8 frames 0.5 gives frame 4, but 1.0 gives 8, one past the
  // end, and becomes 7.
  return std::clamp(int(std::floor(_controller->value() * n)), 0, n - 1);
}

V VyreCoinAnimationState::build(ui::BuildContext&) {
  double s = view().size;
  if (!_frames || !_controller) return ui::sizedBox(s, s);
  auto frames = _frames;
  auto painter = std::make_shared<ui::FunctionPainter>(
      [this, frames](engine::gfx::Canvas& c, ui::Size size) {
        // Read at paint time, so one painter serves the whole turn.
        int i = frameIndex();
        if (i < 0) return;
        const auto& img = (*frames)[size_t(i)];
        engine::gfx::Paint p;
        p.filterQuality = engine::gfx::FilterQuality::none;
        c.drawImageRect(img, engine::gfx::Rect::fromLTWH(0, 0, img.width(), img.height()),
                        engine::gfx::Rect::fromLTWH(0, 0, size.width, size.height), p);
      });
  // The strip advances without a rebuild, and repaints only on a new frame.
  painter->repaint = &_shownFrame;
  // Its own layer: a turn of the coin repaints the coin, not the panel.
  return ui::repaintBoundary(ui::make<ui::CustomPaint>(painter, ui::Size{s, s}));
}

}  // namespace vorthune
