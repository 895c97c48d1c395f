#pragma once
// The burning, draining or freezing ground of scorching earth (9055), mana
// drain (9056) and frozen ground (9061): a six-frame sheet scaled over the
// field's square, a patch light, a shaped light with two turning rings and
// a field glow. One field per caster: a new accepted cast replaces the old
// at once, on any floor. The field lives on its own floor, hides while that
// floor is not presented and lights only on the viewed floor; every damage
// tick of the spell shows a small burst (or, on a lit drain, sparkles that
// fly from the victim to the caster).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/game/map/ghost_actor.h"
#include "components/game/sfx/enhanced/glow/field_glow.h"
#include "components/game/sfx/fields/spell_field.h"
#include "platform/engine2d/sprite.h"

namespace vorthune {

struct ScorchingEarthLook {
  const char* sheet;
  int frameSize;
  uint32_t patchArgb;
  DamageElement element;
  FieldStyle glowStyle;
  uint32_t tickColor, tickCore;
  static const ScorchingEarthLook& forSpell(int64_t spellId);
};

class ScorchingEarthField final : public FxComponent, public GhostActor {
 public:
  using CasterCentre = std::function<std::optional<engine::e2d::Vector2>()>;
  static constexpr int64_t kMaxRadius = 12;

  ScorchingEarthField(std::string casterId, CasterCentre casterCentre, int64_t floorId, CreatureManager* creatures,
                      int64_t radius, double duration, int64_t spellId, int64_t tileX, int64_t tileY);
  ~ScorchingEarthField() override;

  static void spawnFromAcceptedCast(bool accepted, const std::string& casterId, CasterCentre casterCentre,
                                    int64_t floorId, CreatureManager* creatures, int64_t radius, double duration,
                                    int64_t spellId, std::optional<int64_t> tileX, std::optional<int64_t> tileY);
  static void maybeSpawnTickBurst(int64_t damage, std::optional<int64_t> floorId, CreatureManager* creatures,
                                  std::optional<int64_t> spellId, std::optional<engine::e2d::Vector2> point);
  static bool spawnManaSparklesIfEnhanced(engine::e2d::Vector2 point);
  static ScorchingEarthField* manaDrainFieldAt(engine::e2d::Vector2 point);
  static ScorchingEarthField* activeFor(const std::string& casterId);

  int64_t floorId() const { return _floorId; }
  int64_t spellId() const { return _spellId; }
  int64_t radius() const { return _radius; }
  double fade() const { return _fade; }
  double opacity() const { return _opacity; }
  bool lightsOn() const { return _lightsOn; }
  size_t frameCount() const { return _frames.size(); }
  int frameSize() const { return _look->frameSize; }
  bool isPersistentGroundField() const override { return true; }
  std::optional<int64_t> ownFloorId() const override { return _floorId; }
  bool isGroundMark() const override { return true; }
  // ---- GhostActor
  std::optional<int64_t> ghostFloorId() const override { return _floorId; }
  engine::gfx::Rect ghostBox() const override { return toRect(); }
  void renderGhost(engine::gfx::Canvas& canvas) override { renderTree(canvas); }
  void onMount() override;
  void onRemove() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

 private:
  static std::vector<std::pair<std::string, ScorchingEarthField*>>& active();
  static void enter(const std::string& casterId, ScorchingEarthField* field, bool replace);
  static void spawnTickBurst(CreatureManager* creatures, int64_t spellId, int64_t damage, engine::e2d::Vector2 point,
                             std::optional<int64_t> floorId);
  bool onViewedFloorNow() const;
  void setLightEnabled(bool on);

  std::string _casterId;
  CasterCentre _casterCentre;
  int64_t _floorId;
  CreatureManager* _creatures;
  int64_t _radius;
  double _duration;
  int64_t _spellId;
  const ScorchingEarthLook* _look;
  engine::e2d::Vector2 _centre;
  bool _loaded = false, _lightsOn = true;
  double _age = 0, _fade = 1, _opacity = 1;
  std::vector<engine::e2d::Sprite> _frames;
  spell_field::FieldLights _lights;
  std::shared_ptr<FieldGlowFx> _glow;
};

// A fire pillar: a sheet rising over the target's square for 0.3 s, then a
// burst (a column glow, a flame column standing on the tile, a short light
// on the viewed floor) and a fade; gone at 0.72 s.
class FirePillarEffect final : public FxComponent {
 public:
  static constexpr int64_t kSpellId = 9069;
  static constexpr const char* kRiseSheet = "spells/spell_scorched_earth_animation.png";
  static constexpr const char* kBurstSheet = "spells/spell_fire_pillar_burst.png";
  FirePillarEffect(engine::e2d::Vector2 centre, int64_t floorId, int64_t radius, CreatureManager* creatures);
  ~FirePillarEffect() override;

  static void spawnFromAcceptedCast(bool accepted, int64_t floorId, CreatureManager* creatures, int64_t radius,
                                    int64_t spellId, std::optional<int64_t> tileX, std::optional<int64_t> tileY);

  int64_t floorId() const { return _floorId; }
  double riseOpacity() const { return _fade; }
  bool burstStarted() const { return _burst; }
  bool lit() const { return _lights.patchOn || _lights.shapedOn; }
  const std::shared_ptr<LightEffect>& patchLight() const { return _lights.patch; }
  // The flame column's size (w, 1.5 w).
  engine::e2d::Vector2 columnSize() const;
  void onMount() override;
  void onRemove() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;

 private:
  void spawnBurst();

  engine::e2d::Vector2 _centre;
  int64_t _floorId, _radius;
  CreatureManager* _creatures;
  bool _burst = false;
  double _age = 0, _fade = 0.35;
  std::vector<engine::e2d::Sprite> _frames;
  spell_field::FieldLights _lights;
  std::shared_ptr<FieldGlowFx> _glow;
};

// An accepted cast of the three scorching spells with a target tile lays the
// field; a tick that dealt damage bursts on it.
bool shouldSpawnScorchingEarthFromAcceptedCast(bool accepted, int64_t spellId, std::optional<int64_t> toTileX,
                                               std::optional<int64_t> toTileY);
bool shouldSpawnScorchingEarthTickBurst(int64_t damageDealt, std::optional<int64_t> spellId);

}  // namespace vorthune
