#pragma once
// The faint crosshair ring of a final trap the simulation placed: clear to
// the player who laid it (with a rune glow), barely there for anyone else.
// One trap per caster. When the simulation ends a trap before its last
// second and a creature stands in its square reach, the trap springs here:
// snare marks on the caught and a burst at the trap.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "components/game/sfx/glow_port.h"
#include "components/game/sfx/fields/spell_field.h"

namespace vorthune {

struct SpellCastEvent;

class FinalTrapField final : public FxComponent {
 public:
  static constexpr double kOwnVisibility = 0.18, kOtherVisibility = 0.03;
  FinalTrapField(std::string actorId, engine::e2d::Vector2 position, int64_t floorId, CreatureManager* creatures,
                 double lifetime, double visibility);
  ~FinalTrapField() override;

  // Places, replaces or ends the caster's trap for an accepted cast of buff
  // kind "final_trap"; anything else is ignored.
  static void applyCastEvent(const SpellCastEvent& e, int64_t fallbackFloor, CreatureManager* creatures, bool own);
  static FinalTrapField* activeFor(const std::string& actorId);
  // The square reach round the trap, in pixels.
  static double reachPixels(int64_t radiusTiles);

  int64_t floorId() const { return _floorId; }
  const std::string& actorId() const { return _actorId; }
  double visibility() const { return _visibility; }
  bool hasGlow() const { return _glow != nullptr; }
  bool isGroundMark() const override { return true; }
  void onMount() override;
  void onRemove() override;
  void update(double dt) override;
  void render(engine::gfx::Canvas& canvas) override;
  // True when it sprang (marks and burst shown).
  bool springIfTriggered(bool own);

 private:
  static std::map<std::string, FinalTrapField*>& active();

  std::string _actorId;
  int64_t _floorId;
  CreatureManager* _creatures;
  double _lifetime, _visibility, _age = 0;
  GlowPtr _glow;
};

}  // namespace vorthune
