#pragma once
// The spell rules' entry points for the world step: one cast intent, one
// rune use. A cast is refused with exactly one SpellCastEvent (accepted
// false, a snake_case reason code) and changes nothing but the remembered
// targets; an accepted cast is paid, takes effect and answers with its
// accepted event followed by the effect's events. Rune refusals are silent.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/combat/combat_ports.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/intent_combat.h"

namespace vorthune {

class HeadlessActor;
class HeadlessDungeonState;

struct SpellAuthority {
  // `caster` is the caster's record when the caller already looked it up
  // (none: the state's record for the intent's actor id).
  static SimEvents applyCastSpell(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports,
                                  HeadlessActor* caster, HeadlessDungeonState& state);

  // Hostile spells are held back in safe zones (the client asks too).
  static bool isHostileSpell(int64_t spellId);
  // Switches the perseverance stance and the stone skin that goes with it;
  // the stone skin's cast event when that changed.
  static SimEvents setPerseverance(HeadlessActor& actor, bool on);

  // --- Shared with the effect rules ------------------------------------------
  struct AttackFlags {
    bool chainHop = false;
    bool followUp = false;
    bool skipCasterReach = false;
  };
  static SimEvents attackSingle(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports,
                                const AttackFlags& flags);
  static SimEvents attackSingle(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports) {
    return attackSingle(intent, ports, AttackFlags{});
  }
  struct AreaFlags {
    bool anchoredCenter = false;
    bool followUp = false;
    double parentAreaScale = 1.0;
  };
  static SimEvents attackArea(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, const AreaFlags& flags);
  static SimEvents attackArea(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports) {
    return attackArea(intent, ports, AreaFlags{});
  }
  // No magic wall on either end and a clear projectile line between.
  static bool hostileSpellLineClear(CombatAuthorityPortsBase& ports, int64_t floorId, int64_t fromX, int64_t fromY,
                                    int64_t toX, int64_t toY);
  static std::string authoritativeElement(const CastSpellIntent& intent);

  struct Center {
    int64_t floorId = 0;
    double worldX = 0;
    double worldY = 0;
  };
  static std::optional<Center> spellCenter(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports,
                                           bool anchored = false);
  using Tile = std::pair<int64_t, int64_t>;
  static std::optional<Tile> resolvedProjectileImpactCenterTile(const CastSpellIntent& intent,
                                                                CombatAuthorityPortsBase& ports);
  static bool inSpellRange(CombatAuthorityPortsBase& ports, const std::string& casterId, const ActorSnapshot& target,
                           int64_t spellId);
  static bool spellTargetInRange(int64_t casterFloor, int64_t spellId, int64_t targetFloor, double casterX,
                                 double casterY, double targetX, double targetY);
  static bool inSpellRangeToTile(CombatAuthorityPortsBase& ports, const std::string& casterId, int64_t casterFloor,
                                 int64_t tileX, int64_t tileY, int64_t spellId);
  static bool inSpellAreaRadius(bool square, double dx, double dy, double radius);

  static SpellCastEvent acceptedEvent(const CastSpellIntent& intent, const HeadlessActor& caster,
                                      std::optional<int64_t> toTileX = std::nullopt,
                                      std::optional<int64_t> toTileY = std::nullopt);
  static SimEvents rejected(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports, const std::string& reason,
                            const HeadlessActor* actor = nullptr);
};

struct RuneAuthority {
  static SimEvents applyUseRune(const UseRuneIntent& intent, HeadlessDungeonState& state,
                                CombatAuthorityPortsBase& ports);
  static bool _hasLivingTarget(const UseRuneIntent& intent, const HeadlessDungeonState& state);
};

}  // namespace vorthune
