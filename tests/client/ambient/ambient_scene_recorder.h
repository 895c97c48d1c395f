/*
 * Answers the ambient layers' questions with whatever a test last wrote into the fields, and
 * records what the layers send back. The const overrides return the fields as they are, so a
 * change shows the next time a layer asks. In the other direction play() appends cues in call
 * order and thunder() counts its calls. Nothing is derived or cross-checked: night, clock and sun
 * may contradict each other.
 */
#pragma once
// An ambient scene whose answers a test sets as plain fields, and which
// keeps the sounds the layers asked for.
#include <memory>
#include <optional>
#include <vector>

#include "audio/sfx_director.h"
#include "components/game/ambient/foot_fx_layer.h"
#include "components/game/sfx/ambient_scene.h"

namespace vorthune {

class AmbientSceneRecorder final : public AmbientScene {
 public:
  engine::gfx::Rect shownView;
  engine::gfx::Offset hero;
  std::shared_ptr<LightEffect> heroLight;
  double night = 0, clock = 12, sun = 0;
  int level = 3;
  std::optional<double> step;  // none: the layers move every frame
  // Borrowed grids: the test owns them and must keep them alive while a layer may ask. Null, the
  // default, says that the floor has no such grid.
  const LayerMatrix *groundRows = nullptr, *itemRows = nullptr, *overlayRows = nullptr, *waterRows = nullptr,
                    *obstacleRows = nullptr;
  std::vector<engine::e2d::Vector2> grounds;
  std::vector<FootBody> bodies;
  // Everything starts switched on except rain, so a test turns off what it wants gone.
  bool enhanced = true, wildlife = true, footsteps = true, haunts = true, daylightOn = true, fog = true, caveFog = true,
       caveLight = true, rain = false;
  // Grows until the test clears it, so a count covers all sounds since the scene was made.
  std::vector<SfxCue> cues;
  int thunders = 0;

  engine::gfx::Rect view() const override { return shownView; }
  engine::gfx::Offset player() const override { return hero; }
  std::shared_ptr<LightEffect> playerLight() const override { return heroLight; }
  double nightFactor() const override { return night; }
  double hour() const override { return clock; }
  double daylight() const override { return sun; }
  int quality() const override { return level; }
  std::optional<double> lightStep() const override { return step; }
  const LayerMatrix* ground() const override { return groundRows; }
  const LayerMatrix* items() const override { return itemRows; }
  const LayerMatrix* overlay() const override { return overlayRows; }
  const LayerMatrix* water() const override { return waterRows; }
  const LayerMatrix* obstacles() const override { return obstacleRows; }
  const std::vector<engine::e2d::Vector2>& huntingGrounds() const override { return grounds; }
  // Visits the bodies in list order, before returning; the visitor must not add to or remove from
  // the list meanwhile.
  void forEachShownBody(const std::function<void(const FootBody&)>& visit) const override {
    for (const FootBody& b : bodies) visit(b);
  }
  bool enhancedLighting() const override { return enhanced; }
  bool wildlifeShown() const override { return wildlife; }
  bool footstepsShown() const override { return footsteps; }
  bool hauntsShown() const override { return haunts; }
  bool daylightShown() const override { return daylightOn; }
  bool fogShown() const override { return fog; }
  bool caveFogShown() const override { return caveFog; }
  bool caveLightShown() const override { return caveLight; }
  bool rainShown() const override { return rain; }
  void play(const SfxCue& cue) override { cues.push_back(cue); }
  void thunder() override { ++thunders; }
};

}  // namespace vorthune
