#include "components/ui/welcome_background.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "components/ui/game_ui_text.h"
#include "components/ui/my_app_theme.h"
#include "l10n/l10n.h"
#include "platform/gfx/codec.h"
#include "platform/runtime/asset_bundle.h"
#include "platform/ui/animation.h"
#include "platform/ui/layout.h"
#include "platform/ui/scheduler.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_root.h"
#include "core/error_text.h"

namespace vorthune {

using namespace engine::ui;
using engine::gfx::TextShadow;

int WelcomeScreenBackground::stillDecodeWidth(double logicalWidth, double devicePixelRatio) {
  double w = std::round(logicalWidth * devicePixelRatio);
  if (!(w >= 1)) return 1;  // NaN and tiny sizes
  return int(std::min(w, double(kMaxStillWidth)));
}

namespace {

class WelcomeScreenBackgroundState : public ViewState<WelcomeScreenBackground> {
 public:
  void initState() override {
    auto mounted = mountedFlag();
    auto f = TitleSceneAssets::load();
    f.onComplete([this, f, mounted] {
      if (!*mounted) return;
      if (f.hasError()) {
        std::cerr << "Title scene layers failed to load: " << errorText(f.exception()) << "\n";
        return;
      }
      // The scene replaces the still for good: a page kept under the game
      // would hold it for the whole game.
      setState([&] {
        _assets = f.get();
        _still = {};
      });
    });
  }

  void dispose() override {
    if (_ticker) _ticker->stop();
    _ticker.reset();
    _time.dispose();
  }

  V build(BuildContext& c) override {
    // Read here, not in the layout callback: a hidden page is not laid out.
    _tickerEnabled = TickerMode::of(c);
    if (_ticker) _ticker->setMuted(!_tickerEnabled);
    if (_tickerEnabled) _frame->shownSinceTick = true;
    return layoutBuilder([this](BuildContext& ctx, const Constraints& cons) -> V {
      Size size{std::isfinite(cons.maxWidth) ? cons.maxWidth : cons.minWidth,
                std::isfinite(cons.maxHeight) ? cons.maxHeight : cons.minHeight};
      syncTicker(ctx);
      if (_assets) {
        return make<CustomPaint>(std::make_shared<TitleScenePainter>(_assets, &_time, _frame), size);
      }
      prepareStill(ScreenMetrics::of(ctx).devicePixelRatio, size.width);
      if (_still) {
        auto img = make<ImageView>(_still);
        img->width = size.width;
        img->height = size.height;
        img->fit = BoxFit::cover;
        img->alignment = WelcomeScreenBackground::alignmentForSize(size);
        img->quality = engine::gfx::FilterQuality::low;
        return img;
      }
      return sizedBox(size.width, size.height, coloredBox(0xFF0A0806));
    });
  }

 private:
  // Decodes the still image for a new width ahead of the frame that needs it;
  // the old one stays up until then.
  void prepareStill(double dpr, double width) {
    int w = WelcomeScreenBackground::stillDecodeWidth(width, dpr);
    if (w == _decodeWidth) return;
    _decodeWidth = w;
    auto mounted = mountedFlag();
    auto load = [](int width) -> engine::Future<engine::gfx::Image> {
      const std::string path = WelcomeScreenBackground::assetPath;
      auto read = engine::AssetBundle::root().loadBytes(path);
      auto bytes = co_await read;
      auto decode = engine::gfx::decodeImageAsync(std::move(bytes), width);
      co_return co_await decode;
    };
    auto f = load(w);
    f.onComplete([this, f, w, mounted] {
      if (!*mounted || w != _decodeWidth || f.hasError() || _assets) return;
      setState([&] { _still = f.get(); });
    });
  }

  void syncTicker(BuildContext& c) {
    auto* root = c.rootOrNull();
    bool reduced = root && root->scheduler().reducedMotion;
    bool run = _assets && !reduced;
    if (run && !(_ticker && _ticker->isActive())) {
      if (!_ticker) {
        _ticker = std::make_unique<Ticker>([this](engine::Duration e) {
          const bool due = _clock.tick(e);
          if (!due || !_frame->shownSinceTick) return;
          _frame->shownSinceTick = false;
          _time.setValue(_clock.time());
        });
        // Under another page the scene stands still and costs nothing.
        _ticker->setMuted(!_tickerEnabled);
      }
      _clock.start();
      _ticker->start();
    } else if (!run && _ticker && _ticker->isActive()) {
      _ticker->stop();
    }
  }

  std::shared_ptr<const TitleSceneAssets> _assets;
  engine::gfx::Image _still;
  int _decodeWidth = 0;
  std::unique_ptr<Ticker> _ticker;
  TitleSceneClock _clock;
  // The painter repaints from it, without a rebuild.
  ValueNotifier<double> _time{0.0};
  std::shared_ptr<TitleSceneFrame> _frame = std::make_shared<TitleSceneFrame>();
  bool _tickerEnabled = true;
};

// ---------------------------------------------------------------- title

class VorthuneTitleState : public ViewState<VorthuneTitle> {
 public:
  // The glow is drawn at this many levels between dim and bright: each
  // level is painted once while it shows, and the word-mark itself is kept
  // as pixels, so a pulse costs a few small redraws a second.
  static constexpr int kGlowLevels = 20;
  // The widest glow shadow reaches three sigmas of its blur beyond the letters.
  static constexpr double kGlowReach = 3 * (0.57735 * 1.75 * 24 + 0.5) + 2;

  void initState() override {
    _glow = std::make_unique<AnimationController>(engine::milliseconds(3200));
    _glow->addListener([this] {
      int level = int(std::lround(curves::easeInOut(_glow->value()) * kGlowLevels));
      if (level != _level) setState([&] { _level = level; });
    });
    _glow->repeat(true);
  }
  void dispose() override {
    if (_glow) _glow->dispose();
    _glow.reset();
  }

  V build(BuildContext& c) override {
    if (_glow) _glow->setMuted(!TickerMode::of(c));
    double g = double(_level) / kGlowLevels;
    double fs = view().fontSize;
    std::string word = L10n::render("VORTHUNE");
    TextStyle base;
    base.fontFamilies = MyAppTheme::fontFamilies();
    base.fontSize = fs;
    base.fontWeight = 700;
    base.letterSpacing = scriptSafeLetterSpacing(view().letterSpacing, word);
    base.height = 0.92;
    auto copy = [&](TextStyle over, Offset shift = {}) -> V {
      TextOptions o;
      o.style = base.merge(over);
      o.align = TextAlign::center;
      o.softWrap = false;
      o.maxLines = 1;
      o.overflow = TextOverflow::visible;
      V t = text(word, o);
      return shift.x == 0 && shift.y == 0 ? t : translate(shift, t);
    };
    double cc = 0.35 + 0.35 * g, d = 10 + 14 * g;
    TextStyle glow;
    glow.color = Color::transparent();
    glow.shadows = std::vector<TextShadow>{
        {Color(0xFFFF5C28).withOpacity(cc), {}, d},
        {Color(0xFFFF8F3A).withOpacity(0.85 * cc), {}, 1.2 * d},
        {Color(0xFFD4A84B).withOpacity(0.4 * cc), {}, 1.45 * d},
        {Color(0xFF6A5838).withOpacity(0.18 + 0.08 * g), {}, 1.75 * d},
    };
    // The four still copies change only with the word and the sizes.
    std::string still = word + "|" + std::to_string(fs) + "|" + std::to_string(view().letterSpacing);
    if (still != _stillKey || !_still) {
      _stillKey = still;
      TextStyle drop;
      drop.color = Color(0xFF120E0B);
      TextStyle baseFill;
      baseFill.color = Color(0xFF9E4A1E);
      baseFill.shadows = std::vector<TextShadow>{{Color(0xCC000000), {0, 3}, 0}};
      TextStyle face;
      face.color = Color(0xFFFFB04A);
      face.shadows = std::vector<TextShadow>{{Color(0xFFFF5C28).withOpacity(0.35), {}, 4},
                                             {Color(0xFFFFD080).withOpacity(0.45), {}, 1}};
      TextStyle high;
      high.color = Color(0xFFFFE0B8).withOpacity(0.42);
      high.fontWeight = 600;
      _still = rasterBoundary(stack({copy(drop, {0.032 * fs, 0.048 * fs}), copy(baseFill), copy(face),
                                     copy(high, {-0.012 * fs, -0.018 * fs})},
                                    StackOptions{Alignment::center(), StackFit::loose}),
                              0.06 * fs + 8);
    }
    // Each level's glow is kept once painted (at half resolution: it is all
    // blur), so after the first pulse no glow is blurred again.
    RasterOptions glowRaster;
    glowRaster.overflow = kGlowReach;
    glowRaster.cacheKey = still + "|" + std::to_string(_level);
    glowRaster.keep = kGlowLevels + 1;
    glowRaster.resolution = 0.5;
    V stacked = stack({rasterBoundary(copy(glow), glowRaster), _still}, StackOptions{Alignment::center(), StackFit::loose});
    // Only the glow changes from frame to frame, inside this boundary.
    return repaintBoundary(fittedBox(stacked, BoxFit::scaleDown), kGlowReach);
  }

  int glowLevel() const { return _level; }

 private:
  std::unique_ptr<AnimationController> _glow;
  int _level = 0;
  std::string _stillKey;
  V _still;
};

}  // namespace

std::unique_ptr<ViewStateBase> WelcomeScreenBackground::createState() const {
  return std::make_unique<WelcomeScreenBackgroundState>();
}
std::unique_ptr<ViewStateBase> VorthuneTitle::createState() const { return std::make_unique<VorthuneTitleState>(); }

V VorthuneTitleTagline::build(BuildContext&) const {
  std::string line = L10n::render("EXPLORE   CRAFT   SOLVE MYSTERIES");
  TextOptions o;
  o.style.fontFamilies = MyAppTheme::fontFamilies();
  o.style.fontSize = 13;
  o.style.fontWeight = 400;
  o.style.letterSpacing = scriptSafeLetterSpacing(3.2, line);
  o.style.color = Color(0xFFE8A060).withOpacity(0.95);
  o.style.shadows = std::vector<TextShadow>{{Color(0xFFFF6B35).withOpacity(0.32), {}, 12}};
  o.align = TextAlign::center;
  // Kept as pixels: its blurred shadow is not drawn again while the glow
  // above it pulses.
  return rasterBoundary(text(line, o), 3 * (0.57735 * 12 + 0.5) + 2);
}

}  // namespace vorthune
