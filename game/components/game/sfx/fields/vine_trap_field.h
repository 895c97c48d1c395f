#pragma once
// The writhing vines a force of nature leaves round a point for 10 s. A
// monster or simulated remote player standing on a vine is stung at most
// once a second, and only when this client owns combat (the sting goes
// through the creature manager's damage road, naming the spell). The field
// keeps its own floor: the creature manager moves it between floors, and it
// draws on its floor or in the lower-floor ghost pass only.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "components/game/map/ghost_actor.h"
#include "components/game/sfx/enhanced/glow/nature_field_glow.h"
#include "components/game/sfx/fields/spell_field.h"

namespace vorthune {

class Creature;

class VineTrapField final : public FxComponent, public GhostActor {
 public:
  static constexpr double kLifetime = 10;
  static constexpr int64_t kSpellId = 9011;
  struct Vine {
    int64_t x = 0, y = 0;
    double phase = 0, delay = 0, flash = 0;
  };

  VineTrapField(SpellFieldPorts ports, engine::e2d::Vector2 position, bool appliesLocalCombat, int64_t floorId,
                int64_t size, int64_t damage, Creature* caster);
  ~VineTrapField() override;

  int64_t floorId() const { return _floorId; }
  bool isPersistentGroundField() const override { return true; }
  std::optional<int64_t> ownFloorId() const override { return _floorId; }
  // ---- GhostActor: the square its vines may reach.
  std::optional<int64_t> ghostFloorId() const override { return _floorId; }
  engine::gfx::Rect ghostBox() const override;
  void renderGhost(engine::gfx::Canvas& canvas) override { renderTree(canvas); }
  void onMount() override;
  void onRemove() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  void renderTree(engine::gfx::Canvas& canvas) override;

  const std::vector<Vine>& vines() const { return _vines; }
  double age() const { return _age; }
  bool hasGlow() const { return _glow != nullptr; }
  const Vine* vineUnder(const Creature& c) const;

 private:
  void load();
  bool onFieldFloor(const Creature& c) const;
  void sting();

  SpellFieldPorts _ports;
  engine::e2d::Vector2 _position;
  bool _appliesLocalCombat;
  int64_t _floorId, _size, _damage;
  std::weak_ptr<Creature> _caster;
  Creature* _casterRaw;
  bool _loaded = false, _onViewedFloor = true, _presented = true;
  double _age = 0;
  int64_t _cx = 0, _cy = 0;
  std::vector<Vine> _vines;
  std::unordered_map<int64_t, size_t> _index;
  std::unordered_map<const Creature*, double> _nextHit;
  std::shared_ptr<std::vector<NatureSpot>> _spots;
  std::shared_ptr<std::vector<FieldPatchLight::Spot>> _lightSpots;
  spell_field::FieldLights _lights;
  std::shared_ptr<NatureFieldGlowFx> _glow;
  std::vector<Creature*> _scratch;
};

}  // namespace vorthune
