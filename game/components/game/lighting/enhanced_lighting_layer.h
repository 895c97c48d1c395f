#pragma once
// The enhanced light of a floor, drawn just above the view compositor: each
// frame a light grid is flooded from the glowing decor tiles of the floor's
// mood and the hued light sources, stopped by the obstacle layer's walls;
// its mesh tints the scene additively and, through the compositor's
// environment painter, cuts coloured light into the darkness of dark and
// underwater floors. The mood's ambient strength lifts the shadow. One
// setting switches it all; the frame watchdog lowers its quality level
// when frames run slow.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "components/game/lighting/biome_light_mood.h"
#include "components/game/lighting/enhanced_light_state.h"
#include "components/game/lighting/enhanced_particle_field.h"
#include "components/game/lighting/frame_watchdog.h"
#include "components/game/lighting/light_grid.h"
#include "components/game/lighting/shaped_light.h"
#include "components/game/sfx/enhanced/glow/glow_batch.h"
#include "components/game/sfx/enhanced/glow/glow_fx.h"
#include "components/game/sfx/enhanced/glow/glow_particles.h"
#include "components/game/sfx/rect_batch.h"
#include "components/game/sfx/steady_layer.h"
#include "core/rng.h"
#include "platform/engine2d/component.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/half_res_layer.h"
#include "platform/gfx/path.h"
#include "platform/gfx/solid_fills.h"
#include "platform/gfx/vertices.h"

namespace vorthune {

class Sfx;
class LayerMatrix;
enum class ScenePart;

// What a weather pass lays: all of it, its washes alone, or what falls
// (the veils and the drops or flakes) alone, laid over those washes.
enum class WeatherLayers { all, washes, falling };

// The climate wash shared by rain, snow and the frost and scorch moods.
struct ClimateWash {
  uint32_t tint = 0, veilArgb = 0;
  double strength = 0, nightFloor = 0, veilAlpha = 0, veilSpeed = 16;
};

// Rain and snowstorm over the view. The weather's strength eases toward the
// world's rain over 5 seconds (and jumps after a floor change); while above
// 0 it darkens the view, washes it with the climate tint and slides five
// flat veils across it, then draws the weather's particles: rain as short
// streaks with mist dots and splash rings where drops land, snow as pixel
// flakes with their shadows. At night the rain darkening halves and the
// climate keeps only its night floor.
class WeatherPasses {
 public:
  static constexpr double kFadeSeconds = 5;

  // The next update jumps to the weather instead of fading (a floor change).
  void snapNext() { _snap = true; }
  // Eases the strength toward 1 while `raining`, else toward 0.
  void update(bool raining, double dt);
  double weather() const { return _weather; }

  // The snowstorm when `snow`, else the rain; nothing while the weather is 0.
  // `softMood`: the floor's mood has soft lights (no plus-lit wash);
  // `skipFlakes`: the mood pulse drew the flakes already.
  // `lead`: washes laid before the weather's own, in the same pass.
  void render(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view, bool snow, double nightFactor, double time,
              bool softMood, const EnhancedParticleField& particles, RectBatch& rects, bool skipFlakes,
              std::span<const engine::gfx::SolidFill> lead = {}, WeatherLayers layers = WeatherLayers::all);
  // `before`: whole-view washes to lay first, fused with the climate's own;
  // `layers`: the veils count as what falls.
  static void renderClimate(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view, const ClimateWash& wash,
                            double nightFactor, double time, bool softMood,
                            std::span<const engine::gfx::SolidFill> before = {},
                            WeatherLayers layers = WeatherLayers::all);
  // Every flake of the field as a pixel square over its shadow.
  static void renderFlakes(engine::gfx::Canvas& canvas, const EnhancedParticleField& particles, RectBatch& rects);
  // Streaks drawn by the last rain pass.
  size_t streaksLastFrame() const { return _streakCount; }

 private:
  // The climate's five drifting veils at the clock's `t`.
  static void drawVeils(engine::gfx::Canvas& target, const engine::gfx::Rect& view, const ClimateWash& wash,
                        double t, double strength, double day);
  void renderRainParticles(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view,
                           const EnhancedParticleField& particles, double a);

  double _weather = 0;
  bool _snap = false;
  // The drops' streaks and mist dots by strip of the view, reused: no
  // allocation per frame.
  static constexpr double kStripWidth = 32;
  std::vector<engine::gfx::Path> _streaks, _mist;
  engine::gfx::Path _ring;              // one splash ring, reused
  size_t _streakCount = 0;
};

// What the lighting layer reads of the world it lights, each frame. A
// method not overridden answers as an empty world would (the switch on, no
// walls, no glowing decor, no rain or snow, day, nothing else drifting);
// the solo world answers it over its map, clock and weather.
class EnhancedLightingWorld {
 public:
  virtual ~EnhancedLightingWorld() = default;
  virtual engine::gfx::Rect view() const = 0;
  virtual bool enabled() const { return true; }
  // The obstacle rows (walls), and the tile layers whose decor may glow.
  virtual const LayerMatrix* obstacles() const { return nullptr; }
  virtual std::vector<const LayerMatrix*> tileLayers() const { return {}; }
  // Posts a line to the player (the watchdog's one notice).
  virtual void notify(const std::string&) {}
  // A line for whoever reads the game's log; standard error by default.
  virtual void log(const std::string& line);
  // The world's rain shown at the player's place (the weather option on,
  // raining in the current land), whether that land snows, and the night
  // factor 0..1 of the world clock.
  virtual bool rainShownHere() const { return false; }
  virtual bool snowHere() const { return false; }
  virtual double nightFactor() const { return 0; }
  // What else drifts over the view with lights of its own (the night
  // wisps): moved on the particles' steps by the seconds since the last,
  // before the light grid reads their lights, so a still view rests
  // between the steps.
  virtual void drift(double) {}
};

class EnhancedLightingLayer : public engine::e2d::Component {
 public:
  static constexpr int kPriority = 101;
  static constexpr const char* kDialledDown = "Enhanced lightning: effects dialled down to keep the game smooth.";

  // `moods`: the mood set; none reads the bundle's.
  EnhancedLightingLayer(Sfx& sfx, std::shared_ptr<EnhancedLightingWorld> world,
                        std::shared_ptr<const BiomeLightMoods> moods = nullptr);
  ~EnhancedLightingLayer() override;

  // At every floor change: the floor's mood, its environment strength, and
  // every cache dropped so the next frame rebuilds them.
  void setFloorMood(const MoodFloorQuery& floor, bool softLights = false);

  void onMount() override;
  void onRemove() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

  // The layer mounted now (effect code reaches it without a reference).
  // Hosts a glow effect until it is done; one already hosted, or any while
  // the unclipped-effects gate is set, is ignored. At most 512 are hosted
  // (a frozen pack's auras and shatters run to some 400, each crowd within
  // its budget): beyond that the newest is dropped (it reports done, so its
  // owner draws its canvas picture). Effects added while the list is
  // updated join after the walk; the draw walks must not add any.
  static constexpr size_t kMaxGlowFx = 512;
  void addGlowFx(const std::shared_ptr<GlowFx>& effect);
  const std::vector<std::shared_ptr<GlowFx>>& glowFx() const { return _glowFx; }
  // The particles every glow effect sheds, and the clock their draws read
  // (seconds of active time).
  GlowParticleField& glowParticles() { return _glowParticles; }
  const GlowParticleField& glowParticles() const { return _glowParticles; }
  double lightClock() const { return _lightClock; }
  // The context the next update hands the hosted effects.
  GlowFxContext glowContext();
  // The glow half of a frame (called by update and render; public for the
  // benchmarks): the walk of the hosted effects and the particle step, then
  // their dark, additive and particle passes.
  void updateGlowFx(double dt);
  void renderGlowFx(engine::gfx::Canvas& canvas, const engine::gfx::Image& atlas, int level);

  // A short spell light at (x, y): a burst of sparks and, at levels 2 and 3,
  // a fading stain. Nothing while off or while the unclipped gate is set.
  void onSpellLight(uint32_t colour, double radius, double x, double y);

  static EnhancedLightingLayer* forSpellFx();
  static bool enhancedActive();
  // The layer of the world whether or not its lighting is on (fields test
  // its presence to register their shaped lights).
  static EnhancedLightingLayer* current();

  // Field lights on the grid, in registration order; one registered twice
  // stays one entry. The layer never drops one by itself.
  void registerShapedLight(const std::shared_ptr<const ShapedLight>& light);
  void removeShapedLight(const std::shared_ptr<const ShapedLight>& light);
  const std::vector<std::shared_ptr<const ShapedLight>>& shapedLights() const { return _shapedLights; }
  // A compositor light that a registered shaped light stands in for.
  bool replacedByShape(const LightEffect* light) const;

  bool active() const { return _wasActive; }
  // The visible world rectangle of the last update.
  const engine::gfx::Rect& view() const { return _view; }
  // The floor's kind as the last mood change saw it.
  bool inCave() const { return _inCave; }
  bool outdoors() const { return _outdoors; }
  const MoodRef& mood() const { return _state.mood(); }
  double envStrength() const { return _envStrength; }
  const LightGrid* grid() const { return _grid.get(); }
  const LightMesh& mesh() const { return _mesh; }
  // How many times the steady light was computed afresh (not copied).
  int64_t steadyBuilds() const { return _steadyBuilds; }
  // How many frames painted the light tint layer afresh (the others copied
  // the last one's).
  int64_t tintPaints() const { return _litSteady.paints(); }
  double time() const { return _state.time; }
  // Seconds until what drifts in a still view next moves (the next motion
  // step); none while the lighting is off.
  std::optional<double> nextMotionStep() const;
  const WeatherPasses& weather() const { return _weather; }
  const EnhancedLightState& state() const { return _state; }
  EnhancedLightState& state() { return _state; }
  const EnhancedParticleField& particles() const { return _particles; }
  // The glowing decor tiles of the window: at most 96, 96, 48, 24 by level.
  size_t tileLightCount() const { return _tileLights.size(); }
  static int tileGlowCap(int level);
  // A mood's particles a second for a view of 1,000 tiles at a quality
  // level: full at 2 and 3, half at 1, none at 0; an essential mood keeps
  // at least 60 % at every level.
  static double ambientRate(const BiomeLightMood& mood, int level);

  // A light orb of the mood drifting over the view (its wandering light):
  // a light on the grid that sheds wisps, or, for a dark mood's, a blot.
  struct LightOrb {
    double x = 0, y = 0;  // world pixels
    double phase = 0;     // 0..2 pi, fixed at spawn
    double radius = 0;    // tiles
    uint32_t argb = 0;
  };
  const std::vector<LightOrb>& lightOrbs() const { return _orbs; }

  FrameWatchdog watchdog;

 private:
  struct TileLight {
    int64_t x, y;
    TileGlow glow;
    double phase;
    double radius;
    uint32_t argb;
  };
  struct TileWindow {
    int64_t x0, y0, x1, y1;
    int cap;
    bool operator==(const TileWindow&) const = default;
  };
  struct SteadyKey {
    LightWindow window;
    const BiomeLightMood* mood = nullptr;
    double envStrength = 0;
    int64_t generation = 0;
    bool operator==(const SteadyKey&) const = default;
  };
  bool enabled() const;
  void releaseEnvironment();
  void buildLightGrid(const engine::gfx::Rect& view);
  void readWalls();
  void scanTileLights(const engine::gfx::Rect& view, int level);
  void flickerTileLights();
  void emitAmbient(const engine::gfx::Rect& view, int level, double dt, double area);
  void updateRain(const engine::gfx::Rect& view, int level, double dt, double area);
  void shedSourceSparks(const engine::gfx::Rect& view);
  void shedShapedSparks(double dt);
  void addShapedLights(LightGrid& g);
  bool inSeaFloor(double x, double y) const;
  void collectHalos(const engine::gfx::Rect& view);
  void collectStains(const engine::gfx::Rect& view, int level);
  void collectFlashes();
  void collectAuras(const engine::gfx::Rect& view);
  void collectParticles(bool dark);
  void spawnLightOrbs(const engine::gfx::Rect& view);
  void updateLightOrbs(const engine::gfx::Rect& view, double dt, int level);
  void collectDarkOrbs();
  void flush(engine::gfx::Canvas& canvas, const engine::gfx::Image& atlas, const engine::gfx::Paint& paint);
  void flushWithBloom(engine::gfx::Canvas& canvas, const engine::gfx::Image& atlas, int level, bool halve);
  // The batch added with a bloom of `kBloomSigma` over `r`: in `layer` when
  // the canvas takes it, else sharp over a blurred copy.
  void drawBloomed(engine::gfx::Canvas& canvas, const engine::gfx::Image& atlas, const engine::gfx::Rect& r,
                   engine::gfx::BloomedLayer& layer);
  static constexpr double kBloomSigma = 7;
  // The scene's base part (the light tint, the glows, the auras) and its
  // top (the particles, the bubbles, the mood's pulse, the weather).
  void renderBase(engine::gfx::Canvas& canvas, const engine::gfx::Image& atlas, int level, bool soft);
  // `part`: the top (its washes but not what falls while the weather is
  // drawn apart), the falling weather alone, or both (`whole`).
  void renderTop(engine::gfx::Canvas& canvas, const engine::gfx::Image& atlas, int level, bool soft, ScenePart part);
  void renderBubbles(engine::gfx::Canvas& canvas);
  void renderMoodPulse(engine::gfx::Canvas& canvas);
  // The mood's pulse now when it is one wash over the view (none for the
  // others, or while it shows nothing).
  std::optional<engine::gfx::SolidFill> pulseWash() const;
  void renderCaustics(engine::gfx::Canvas& canvas, uint32_t colour, double x);
  double random() { return _random.nextDouble(); }
  void seedSteadyLight();
  void seedGroundAmbient();
  void fillGroundAmbient();
  void paintEnvironmentLights(engine::gfx::Canvas& canvas, const engine::gfx::Rect& view);
  // What the compositor paints of this layer while it is mounted.
  class EnvironmentSite;
  std::unique_ptr<EnvironmentSite> _environment;
  void drawMesh(engine::gfx::Canvas& canvas, const std::vector<uint32_t>& colors, engine::gfx::BlendMode mode);

  Sfx& _sfx;
  std::shared_ptr<EnhancedLightingWorld> _world;
  std::shared_ptr<const BiomeLightMoods> _moods;
  double _envStrength = 1;
  bool _inCave = false, _outdoors = true;
  bool _wasActive = false;
  engine::gfx::Rect _view;
  EnhancedLightState _state;
  EnhancedParticleField _particles;
  MoodRef _rainMood, _snowMood, _seaMood;
  double _sparkClock = 0;
  // The seconds since the particles' last step, its motion step and the
  // view they last stepped under.
  double _particleClock = 0;
  double _lastMotionStep = -1;
  double _stepTime = 0;  // the mood clock at the particles' last step
  engine::gfx::Rect _particleView;
  Rng _random{0xE11};
  std::vector<std::shared_ptr<const ShapedLight>> _shapedLights;
  std::vector<double> _shapedSparkClocks;  // index-aligned with the lights
  std::vector<LightOrb> _orbs;
  double _wispClock = 0;

  std::unique_ptr<LightGrid> _grid;
  LightMesh _mesh;
  std::vector<TileLight> _tileLights;
  std::optional<TileWindow> _tileWindow;
  std::unordered_set<int64_t> _bucketSeen;
  int64_t _envGeneration = 0;
  std::optional<SteadyKey> _steadyKey;
  std::vector<float> _steadyRed, _steadyGreen, _steadyBlue, _steadyWalls;
  int64_t _steadyBuilds = 0;
  // Foreign biome tiles' ground ambient per cell, kept for a window and mood.
  std::optional<std::array<int64_t, 4>> _ambientKey;
  MoodRef _ambientMood;
  std::vector<float> _ambientRed, _ambientGreen, _ambientBlue;
  bool _hasGroundAmbient = false;
  engine::gfx::Vertices _vertices;
  std::vector<std::shared_ptr<GlowFx>> _glowFx;
  std::vector<std::shared_ptr<GlowFx>> _addedDuringWalk;
  bool _updatingGlowFx = false, _collectingGlowFx = false;
  GlowParticleField _glowParticles;
  Rng _glowRandom{0x610F};
  double _lightClock = 0;
  void dropGlowFx();
  // Marks the hosted effects past their crowd's budget this frame.
  void rankGlowCrowds();
  GlowBatch _batch;
  RectBatch _rects;
  engine::gfx::Path _caustic;
  WeatherPasses _weather;
  engine::gfx::HalfResLayer _light;  // ambient wash, mesh tint and halos
  SteadyLayer _litSteady;            // what _light held last frame
  engine::gfx::HalfResLayer _bloom;  // the glows and their bloom at level 3
  // The glows and their bloom at level 3, on the scene and in the light layer.
  engine::gfx::BloomedLayer _glowBloom, _litBloom;
};

}  // namespace vorthune
