#pragma once
// The post-process of the game view: how the world picture reaches the
// screen each frame. It grades, blooms and may freeze the scene (the world's
// children below priority 106), lays flashes and vignettes over it and then
// draws the HUD-like children (106 and up) shaken but never graded. It never
// changes game state.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "components/game/sfx/screen/screen_grade.h"
#include "platform/engine2d/camera.h"
#include "platform/gfx/bloom_pass.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/frame_digest.h"
#include "platform/gfx/half_res_layer.h"
#include "platform/gfx/image.h"
#include "platform/gfx/paint.h"
#include "platform/gfx/shade_planes.h"

namespace vorthune {

// Which of the world's children a world render draws.
enum class ScreenPass { all, scene, hud };

// The first draw priority of the HUD pass.
inline constexpr int kScreenHudPriority = 106;

// Which part of the scene a scene walk draws. The held picture of a world
// that draws in parts is kept as its base (the map, the figures, the light
// tint: what a still view leaves alone) and the top laid over it (the
// motes, the climate's washes): a step of the top lays it again over the
// kept base instead of drawing the whole scene. The children below the
// lighting layer's priority are the base, those above it the top; the
// layer, alone at that priority, draws its own two parts. While weather
// falls (the veils and the drops, new on every step over all the view)
// it and the children above the layer are a third part, laid again over
// a copy of the held picture each step, which is painted again only where
// the scene under the weather changed.
enum class ScenePart { whole, base, top, weather };
inline constexpr int kScreenSplitPriority = 101;

// What the post-process asks of the world it shows, each frame. The camera
// may keep drawing through it after the world is gone, so a world's answers
// hold what they read weakly.
class ScreenFxScene {
 public:
  virtual ~ScreenFxScene() = default;
  // The enhanced-lightning setting; off, the scene reaches the screen plain.
  virtual bool enhancedLighting() const = 0;
  // 0..3, the frame watchdog's level.
  virtual int watchdogLevel() const = 0;
  virtual double cameraZoom() const = 0;
  // The letterbox, viewport coordinates (none: the whole viewport).
  virtual std::optional<engine::gfx::Rect> screenWindow() const = 0;
  // The colour grade option.
  virtual bool gradeShown() const = 0;
  // How near death the hero is, 0..1 (0 with the option off).
  virtual double nearDeath() const = 0;
  // Weather falls over the scene: its part is drawn apart.
  virtual bool weatherFalls() const = 0;
  // The impact option: hits shake, flash and freeze the picture.
  virtual bool impactFelt() const = 0;
};

class ScreenFx : public engine::e2d::PostProcess {
 public:
  struct Flash {
    uint32_t argb = 0;  // only the low 24 bits are used
    double strength = 0;
    double duration = 0;
    double age = 0;
  };
  // What the last postProcess did, for tests and benchmarks.
  // `held`: the held picture as the describing walk before left it.
  enum class FrameRoute { plain, direct, gradedLayer, rasterized, reused, held };

  // With `scenesInParts` the world draws the scene's parts as
  // `ScreenFx::scenePart` asks.
  explicit ScreenFx(std::shared_ptr<const ScreenFxScene> scene, bool scenesInParts = false);
  ~ScreenFx() override;

  // The current pass; `all` except while postProcess runs.
  static ScreenPass pass;
  // The part of the scene the scene pass draws; `whole` but while the held
  // picture's walks draw its parts.
  static ScenePart scenePart;
  // The part of the scene the walk now running draws.
  static ScenePart partDrawn() { return pass == ScreenPass::scene ? scenePart : ScenePart::whole; }
  // The falling weather and what lies over it are the weather part, not
  // the top's; false but while the held picture's walks draw them apart.
  static bool weatherApart;
  // The most recently created instance, held weakly: a world that is gone
  // leaves no dangling effect behind.
  static std::shared_ptr<ScreenFx> live();
  static void setLive(const std::shared_ptr<ScreenFx>& fx);

  // Whether hits are felt on this picture (the scene's impact option).
  bool impactFelt() const { return _scene->impactFelt(); }
  void flash(uint32_t argb, double strength, double duration);
  void shake(double amount);
  void freeze(double seconds);
  void setGrade(const ScreenGrade& grade, bool snap);

  void update(double dt) override;
  void postProcess(engine::e2d::Vector2 size, engine::gfx::Canvas& canvas) override;

  double pixelRatio() const { return liveDevicePixelRatio(); }
  static double liveDevicePixelRatio();
  struct RasterSize {
    int width = 0, height = 0;
    bool operator==(const RasterSize&) const = default;
  };
  static std::optional<RasterSize> rasterSize(const engine::gfx::Rect& rect, double ratio);
  static int bloomDownsample(double x);
  static double heartbeat(double phase);
  engine::e2d::Vector2 shakeOffset() const;

  // ---- read by tests and the benchmark
  const ScreenGrade& currentGrade() const { return _current; }
  const ScreenGrade& targetGrade() const { return _target; }
  double clock() const { return _clock; }
  double shakeAmount() const { return _shake; }
  double freezeLeft() const { return _freeze; }
  const std::vector<Flash>& flashes() const { return _flashes; }
  double lowHealthLevel() const { return _lowHealth; }
  double heartbeatPhase() const { return _heartbeatPhase; }
  const engine::gfx::Image& heldFrame() const { return _heldFrame; }
  bool frameHeld() const { return _frameHeld; }
  FrameRoute lastRoute() const { return _lastRoute; }
  int64_t rasterizations() const { return _rasterizations; }

 protected:
  // Draws the world through the camera; a test stands in its own world.
  virtual void renderWorld(engine::gfx::Canvas& canvas) { renderSubtree(canvas); }

 private:
  void renderAll(engine::gfx::Canvas& canvas);
  void dropHeldFrame();
  void describeScene(engine::gfx::Canvas& canvas, const engine::gfx::Rect& frame, double ratio, RasterSize raster,
                     const ScreenGrade& grade, bool applyGrade, bool bloom, bool reuse, engine::e2d::Vector2 shake);
  void rasterize(const engine::gfx::Rect& frame, double ratio, RasterSize raster, engine::e2d::Vector2 shake,
                 engine::gfx::Canvas& canvas);
  // The bloomed scene described by the calls it paints into the held
  // picture, which the walk keeps current: it paints again only what those
  // calls changed since the walk before and names as changed those pixels
  // and the glow about the ones whose bright pass moved.
  void describeHeldScene(engine::gfx::Canvas& canvas, const engine::gfx::Rect& frame, double ratio,
                         RasterSize raster, engine::e2d::Vector2 shake, const ScreenGrade& grade,
                         const engine::gfx::Paint& standIn);
  // Paints `part` of the scene into `into` (the held picture or its base)
  // under `parts` (held pixels; all of it when null); the top and the
  // weather are laid over what is there, the others over a cleared picture.
  void paintHeld(engine::gfx::Image& into, ScenePart part, const engine::gfx::Rect& frame, double ratio,
                 engine::e2d::Vector2 shake, const engine::gfx::Path* parts);
  // The weather part laid again over a copy of the held picture when it or
  // the picture changed; the frame is then named changed whole.
  void layWeather(const engine::gfx::FrameDigest& weather, bool layered, const engine::gfx::Rect& frame, double ratio,
                  RasterSize raster, engine::e2d::Vector2 shake);
  // The scene's part walked into a digest as its calls land on held pixels.
  void walkScene(engine::gfx::FrameDigest& digest, ScenePart part, const engine::gfx::Rect& frame, double ratio,
                 RasterSize raster, engine::e2d::Vector2 shake);
  // Paints again the held pixels of `areas` (all of them past half the
  // picture) with `paint` and names in `_heldChanges.changed` those that
  // changed and the glow about them.
  template <class PaintAreas>
  void repaintHeld(std::span<const engine::gfx::IRect> areas, double ratio, const ScreenGrade& grade,
                   PaintAreas&& paint);
  // How far (held pixels, each way) a held pixel weighs in the glow.
  int glowReach(double ratio) const;
  bool heldKeptAs(const engine::gfx::Rect& frame, double ratio, RasterSize raster, engine::e2d::Vector2 shake) const;
  // With `tint`, the overlays' one walk prepared on `canvas`, laid in the
  // glow's walk of the rows where it can take them; `_tintLaid` says so.
  void drawFrame(engine::gfx::Canvas& canvas, const engine::gfx::Rect& frame, double ratio, const ScreenGrade& grade,
                 bool applyGrade, bool bloom, const engine::gfx::TintRows* tint);
  // `image` when it has this size and nothing else holds it, else a new one.
  static engine::gfx::Image reusableImage(engine::gfx::Image image, int width, int height);
  // Adds the glow; with `laid`, lays that image first in the same walk of
  // the rows, or draws nothing and gives false where it cannot.
  bool drawBloom(engine::gfx::Canvas& canvas, const ScreenGrade& grade, double ratio, const engine::gfx::Image* laid,
                 const engine::gfx::TintRows* tint = nullptr);
  // The flashes, then the grade's vignette, then the heartbeat's: in one
  // walk of the frame's rows where the canvas can take it, else as draws.
  void drawOverlays(engine::gfx::Canvas& canvas, const engine::gfx::Rect& frame, double vignette);
  // That walk prepared, where the canvas takes it (false: the overlays are
  // draws); then laid, or drawn as those draws.
  bool prepareOverlays(engine::gfx::Canvas& canvas, const engine::gfx::Rect& frame, double vignette,
                       engine::gfx::TintRows& tint);
  static bool sumsFlashes(const engine::gfx::Canvas& canvas, const engine::gfx::Rect& frame);
  void drawOverlayDraws(engine::gfx::Canvas& canvas, const engine::gfx::Rect& frame, double vignette);
  void drawFlashes(engine::gfx::Canvas& canvas, const engine::gfx::Rect& frame, bool sum);
  // The flashes' colours now (none at a zero alpha), and their sum.
  std::optional<engine::gfx::Color> flashColor(const Flash& f) const;
  std::optional<engine::gfx::Color> summedFlashes() const;
  // Each vignette's picture for this frame, painted when it changed; null
  // when it shows nothing.
  const engine::gfx::Image* gradeVignette(const engine::gfx::Rect& frame, double ratio, double strength);
  const engine::gfx::Image* heartbeatVignette(const engine::gfx::Rect& frame, double ratio);
  int heartbeatAlpha() const;
  // The planes of a vignette's picture, taken once per picture; null when
  // it is no shade of black and red.
  static const engine::gfx::ShadePlanes* planesOf(std::optional<engine::gfx::ShadePlanes>& kept,
                                                  const engine::gfx::Image& img);
  static engine::gfx::Image paintVignette(const engine::gfx::Rect& frame, double ratio,
                                          const engine::gfx::Paint& gradient);
  void blitVignette(engine::gfx::Canvas& canvas, const engine::gfx::Rect& frame, double ratio,
                    const engine::gfx::Image& img, int alpha);

  std::shared_ptr<const ScreenFxScene> _scene;
  bool _scenesInParts;
  ScreenGrade _current = ScreenGrade::surface();
  ScreenGrade _target = ScreenGrade::surface();
  double _clock = 0;
  double _shake = 0;
  double _freeze = 0;
  std::vector<Flash> _flashes;
  double _lowHealth = 0;
  double _heartbeatPhase = 0;
  engine::gfx::Image _heldFrame;
  // The base under the held picture's top, while it is held in parts.
  engine::gfx::Image _baseFrame;
  // The held picture with the weather part laid over it, shown (and read
  // by the glow) in its place while `_weatherShown`.
  engine::gfx::Image _weatherFrame;
  bool _weatherShown = false, _heldApart = false;
  const engine::gfx::Image& shownFrame() const { return _weatherShown && _weatherFrame ? _weatherFrame : _heldFrame; }
  bool _frameHeld = false;
  // The held picture is the scene of `_sceneCalls` at every pixel (the
  // describing walk keeps it so), drawn with these; fresh while no paint has
  // laid it since.
  struct HeldKey {
    engine::gfx::Rect frame;
    double ratio = 0;
    RasterSize raster;
    engine::e2d::Vector2 shake;
    bool operator==(const HeldKey&) const = default;
  };
  HeldKey _heldKey;
  bool _heldWhole = false, _heldFresh = false;
  // The scene's calls (its base's when held in parts), the top's and the
  // weather part's.
  std::vector<engine::gfx::DigestCall> _sceneCalls, _sceneCallsNext, _topCalls, _topCallsNext, _weatherCalls,
      _weatherCallsNext;
  uint64_t _sceneValue = 0, _topValue = 0, _weatherValue = 0;
  bool _heldInParts = false;
  bool _sceneKnown = false;
  // The last glow was the one pass, which reads the held pixels through the
  // bright pass alone: a change below it adds no glow there.
  bool _glowByBrightPass = false;
  // A describing walk's scratch: the calls' areas, the pixels changed in
  // them (all, and through the bright pass), the pixels before, the damage.
  struct HeldChanges {
    std::vector<engine::gfx::IRect> areas, topAreas, drawn, bright;
    std::vector<uint32_t> before;
    std::vector<engine::gfx::Rect> changed;
  };
  HeldChanges _heldChanges;
  // Where the held pixels changed since the glow last read them: a paint of
  // the held picture counts as whole unless its caller names what it
  // changed (`_heldPaintNamed` while it paints).
  engine::gfx::BloomPass::FrameChanges _glowChanges;
  bool _heldPaintNamed = false;
  // The held picture graded while frozen: of rasterization `_gradedFrom`
  // under `_gradedMatrix`.
  engine::gfx::Image _gradedFrame;
  int64_t _gradedFrom = -1;
  engine::gfx::ColorFilter _gradedMatrix;

  engine::gfx::Paint _gradeLayerPaint;
  engine::gfx::Paint _framePaint;
  engine::gfx::Paint _bloomPaint;
  engine::gfx::Paint _bloomDownsamplePaint;
  engine::gfx::Paint _bloomBlurPaint;
  engine::gfx::Paint _bloomUpscalePaint;
  engine::gfx::BloomPass _bloomPass;  // the bloom straight into the target's pixels
  engine::gfx::HalfResLayer _bloomLayer;
  engine::gfx::Image _bloomSmall, _bloomBlurred;  // the bright pass and its blur, downsampled
  engine::gfx::Paint _flashPaint;
  engine::gfx::Paint _vignettePaint;
  engine::gfx::Paint _blackPaint;
  engine::gfx::Paint _heartbeatPaint;

  // The two vignettes, painted once per frame rect (and strength within
  // 0.005) and blitted after.
  engine::gfx::Paint _vignetteBlitPaint;
  engine::gfx::Image _vignetteImage, _heartbeatImage;
  engine::gfx::Rect _heartbeatCacheRect;
  engine::gfx::Rect _vignetteCacheRect;
  double _vignetteCacheStrength = -1;
  double _vignetteCacheRatio = 0, _heartbeatCacheRatio = 0;
  // Their planes for the one walk of the rows, taken at its first use
  // after each repaint.
  std::optional<engine::gfx::ShadePlanes> _vignettePlanes, _heartbeatPlanes;

  bool _tintLaid = false;
  FrameRoute _lastRoute = FrameRoute::plain;
  int64_t _rasterizations = 0;
};

}  // namespace vorthune
