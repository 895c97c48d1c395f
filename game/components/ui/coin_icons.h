#pragma once
// Coin pictures of the panels: the gold amount label with its coin, the gold
// coin icon and the animated Vyre coin.
#include <memory>
#include <string>
#include <vector>

#include "core/game_ids.h"
#include "platform/gfx/image.h"
#include "platform/ui/animation.h"
#include "platform/ui/element.h"
#include "platform/ui/notifier.h"
#include "platform/ui/text.h"

namespace vorthune {

class GoldCoinIcon : public engine::ui::StatelessView {
 public:
  static constexpr int64_t kIconClassId = coin_ids::kGold;
  explicit GoldCoinIcon(double s) : size(s) {}
  double size;
  engine::ui::V build(engine::ui::BuildContext&) const override;
};

class GoldAmountLabel : public engine::ui::StatelessView {
 public:
  GoldAmountLabel(std::string t, engine::ui::TextStyle s, double icon)
      : text(std::move(t)), style(std::move(s)), iconSize(icon) {}
  std::string text;  // already formatted
  engine::ui::TextStyle style;
  double iconSize;
  engine::ui::V build(engine::ui::BuildContext&) const override;
};

// The text, a gap of 4 and the turning Vyre coin, as wide as its content.
engine::ui::V vyreCoinAmountLabel(const std::string& text, engine::ui::TextStyle style, double iconSize, bool centred);

class VyreCoinAnimation : public engine::ui::StatefulView {
 public:
  VyreCoinAnimation(double s, bool a) : size(s), animate(a) {}
  double size;
  bool animate;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

class VyreCoinAnimationState : public engine::ui::ViewState<VyreCoinAnimation> {
 public:
  void initState() override;
  void didUpdateView(const VyreCoinAnimation& old) override;
  void dispose() override;
  engine::ui::V build(engine::ui::BuildContext&) override;
  // The frame on show; -1 while there are no frames.
  int frameIndex() const;
  bool isAnimating() const { return _controller && _controller->isAnimating(); }

 private:
  std::shared_ptr<const std::vector<engine::gfx::Image>> _frames;
  std::unique_ptr<engine::ui::AnimationController> _controller;
  // The frame index the painter shows: the controller ticks every frame,
  // the coin repaints only when the strip moves on (every 120 ms).
  engine::ui::ValueNotifier<int> _shownFrame{-1};
};

}  // namespace vorthune
