// The small rules the cast road shares with the effect rules: the element,
// the hostile set, the spell centre and target tiles, the range tests, the
// area shape and the builders of the cast events.
#include <cmath>

#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/final_trap.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/spells/spell_access.h"
#include "sim/spells/spell_authority.h"
#include "core/tile_geometry.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace spell_events_detail {

using namespace spell_ids;

// Distance in tiles where a diagonal step costs as much as a straight one, so every range is a
// square: (2,3) to (5,4) gives max(3, 1) = 3.
int64_t chebyshev(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  return std::max(std::llabs(x1 - x0), std::llabs(y1 - y0));
}

// The fallback counts only for a spell without a balance entry; an entry's range is used as it
// stands, even when it is 0.
int64_t rangeOf(int64_t spellId, int64_t fallback) {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spellId);
  return e ? e->range : fallback;
}

// A spell without a balance entry gives 0 seconds, which acceptedEvent then reports as it is.
double durationOf(int64_t spellId) {
  const SpellBalanceEntry* e = SpellBalanceData::entryFor(spellId);
  return e ? e->buffDurationSeconds : 0.0;
}

// The kind points at string literals, so a copy owns nothing and stays valid.
struct ToggleKind {
  const char* kind;
  bool active;
};

// Pairs the wire name of a switched effect with its flag at the moment of the call. Stone skin has
// a case here, which rejected uses and acceptedEvent skips.
std::optional<ToggleKind> toggleKind(const HeadlessActor& a, int64_t spellId) {
  switch (spellId) {
    case kMagicShield: return ToggleKind{"magic_shield", a.magicShieldActive};
    case kStalk: return ToggleKind{"stalk", a.stalk};
    case kDenyDeath: return ToggleKind{"deny_death", a.denyDeathActive};
    case kPerseverance: return ToggleKind{"perseverance", a.perseveranceActive};
    case kStoneSkin: return ToggleKind{"stone_skin", a.stoneSkinActive};
    case kExtraction: return ToggleKind{"extraction", a.extractionActive};
    case kDoubleHit: return ToggleKind{"double_hit", a.doubleHitActive};
    default: return std::nullopt;
  }
}

// Both coordinates are needed; an intent carrying only one of them counts as not aimed, which is
// what makes the later dereferences valid.
bool hasAimedTile(const CastSpellIntent& i) { return i.centerTileX && i.centerTileY; }

}  // namespace spell_events_detail

// The spell id alone decides the element; nothing else in the intent is consulted.
std::string SpellAuthority::authoritativeElement(const CastSpellIntent& intent) {
  return std::string(SpellAccess::elementForSpellId(intent.spellId));
}

// A spell is hostile when it is listed here or when the balance data gives it an offensive kind.
// The list holds for its spells whatever that data says.
bool SpellAuthority::isHostileSpell(int64_t spellId) {
  using namespace spell_ids;
  // Tested before the balance lookup, so leap stays non-hostile even if its entry has an offensive
  // kind.
  if (spellId == kLeap) return false;
  switch (spellId) {
    case kForceOfNature:
    case kChallenge:
    case kGroundSlam:
    case kEnemyPull:
    case kEnemyPush:
    case kScorchingEarth:
    case kManaDrainField:
    case kFrozenGround:
    case kFirePillar:
    case kFinalTrap: return true;
    default: return SpellBalanceData::offensiveKindFor(spellId).has_value();
  }
}

// Finds the tile where an aimed area spell lands, asking the ports to trace from the caster's tile
// to the aimed one. None means that the spell has no such tile; an unknown caster leaves the aimed
// tile unchanged.
std::optional<SpellAuthority::Tile> SpellAuthority::resolvedProjectileImpactCenterTile(
    const CastSpellIntent& intent, CombatAuthorityPortsBase& ports) {
  using namespace spell_ids;
  if (!spell_events_detail::hasAimedTile(intent)) return std::nullopt;
  const int64_t s = intent.spellId;
  // These ids resolve an impact tile whatever their balance kind; other spells need the attackArea
  // kind.
  static constexpr int64_t kAlways[] = {kGreatFireball, 9020, 9021, 9022, 9023, kGreatDeathball, 9025, 9043,
                                        kScorchingEarth, kManaDrainField, kFrozenGround};
  bool resolves = false;
  // Must precede the kind test, or a ground slam with the attackArea kind would get an impact
  // tile, while spellCenter puts it on the caster.
  if (s == kGroundSlam) return std::nullopt;
  for (int64_t id : kAlways) resolves = resolves || id == s;
  if (!resolves) resolves = SpellBalanceData::offensiveKindFor(s) == HeadlessSpellKind::attackArea;
  if (!resolves) return std::nullopt;
  const Tile aimed{*intent.centerTileX, *intent.centerTileY};
  const auto caster = ports.actor(intent.actorId);
  if (!caster) return aimed;
  return ports.projectileImpactTile(caster->floorId, tileOfPixel(caster->worldX), tileOfPixel(caster->worldY),
                                    aimed.first, aimed.second);
}

// Takes the first source that yields a position: aimed tile, monster, target actor, then the
// caster. A named target that can't be found falls through to the next source instead of failing,
// so none is returned only when the caster is missing too.
std::optional<SpellAuthority::Center> SpellAuthority::spellCenter(const CastSpellIntent& intent,
                                                                  CombatAuthorityPortsBase& ports, bool anchored) {
  const auto caster = ports.actor(intent.actorId);
  if (intent.spellId == spell_ids::kGroundSlam) {
    if (!caster) return std::nullopt;
    return Center{caster->floorId, caster->worldX, caster->worldY};
  }
  if (spell_events_detail::hasAimedTile(intent)) {
    // Without a caster record the aimed tile is taken to be on floor 1.
    const int64_t floorId = caster ? caster->floorId : 1;
    Tile tile{*intent.centerTileX, *intent.centerTileY};
    // An anchored centre keeps the aimed tile and skips the projectile trace. Otherwise the impact
    // tile replaces it, and value_or keeps the aim for spells that resolve none.
    if (!anchored) tile = resolvedProjectileImpactCenterTile(intent, ports).value_or(tile);
    return Center{floorId, double(tile.first * kTileSize), double(tile.second * kTileSize)};
  }
  if (intent.entityId) {
    if (const HeadlessMonsterSnapshot* m = ports.monster(*intent.entityId))
      return Center{m->floorId, m->worldX, m->worldY};
  }
  if (intent.targetActorId) {
    if (const auto t = ports.actor(*intent.targetActorId)) return Center{t->floorId, t->worldX, t->worldY};
  }
  if (!caster) return std::nullopt;
  return Center{caster->floorId, caster->worldX, caster->worldY};
}

// Both positions are reduced to tiles first, so the place within a tile doesn't matter. With range
// 3 and a caster on (10,10), a target on (13,12) is in reach and one on (14,10) is not. An unknown
// caster or another floor is out of range.
bool SpellAuthority::inSpellRange(CombatAuthorityPortsBase& ports, const std::string& casterId,
                                  const ActorSnapshot& target, int64_t spellId) {
  const auto caster = ports.actor(casterId);
  if (!caster || caster->floorId != target.floorId) return false;
  return spell_events_detail::chebyshev(tileOfPixel(caster->worldX), tileOfPixel(caster->worldY),
                                        tileOfPixel(target.worldX), tileOfPixel(target.worldY)) <=
         spell_events_detail::rangeOf(spellId, 7);
}

// Works on positions supplied by the caller instead of looking up the caster. A spell without a
// balance entry reaches 2 tiles here, against 7 in the two lookups through the ports.
bool SpellAuthority::spellTargetInRange(int64_t casterFloor, int64_t spellId, int64_t targetFloor, double casterX,
                                        double casterY, double targetX, double targetY) {
  if (casterFloor != targetFloor) return false;
  return spell_events_detail::chebyshev(tileOfPixel(casterX), tileOfPixel(casterY), tileOfPixel(targetX),
                                        tileOfPixel(targetY)) <= spell_events_detail::rangeOf(spellId, 2);
}

// The floor passed in must match the caster's current floor in the ports, so a cast is out of
// range once the caster has changed floors.
bool SpellAuthority::inSpellRangeToTile(CombatAuthorityPortsBase& ports, const std::string& casterId,
                                        int64_t casterFloor, int64_t tileX, int64_t tileY, int64_t spellId) {
  const auto caster = ports.actor(casterId);
  if (!caster || caster->floorId != casterFloor) return false;
  return spell_events_detail::chebyshev(tileOfPixel(caster->worldX), tileOfPixel(caster->worldY), tileX, tileY) <=
         spell_events_detail::rangeOf(spellId, 7);
}

// The edge counts as inside for both shapes. With radius 2, the offset (2,2) is inside the square
// but outside the circle, since 4 + 4 = 8 exceeds 4.
bool SpellAuthority::inSpellAreaRadius(bool square, double dx, double dy, double radius) {
  if (square) return std::fabs(dx) <= radius && std::fabs(dy) <= radius;
  return dx * dx + dy * dy <= radius * radius;
}

// Copies the record as it stands at the call, so mana, cooldowns and buff flags show the cast only
// if payment and effect were applied beforehand.
SpellCastEvent SpellAuthority::acceptedEvent(const CastSpellIntent& intent, const HeadlessActor& a,
                                             std::optional<int64_t> toTileX, std::optional<int64_t> toTileY) {
  using namespace spell_ids;
  SpellCastEvent e;
  e.actorId = intent.actorId;
  e.spellId = intent.spellId;
  e.accepted = true;
  e.mana = a.mana;
  e.maxMana = a.maxMana;
  e.hp = a.hp;
  e.maxHp = a.maxHp;
  e.floorId = a.floorId;
  e.toTileX = toTileX;
  e.toTileY = toTileY;
  const double* cd = a.spellCooldowns.find(intent.spellId);
  e.cooldownRemainingSeconds = cd ? *cd : 0.0;
  e.offensiveGroupCooldownRemainingSeconds = a.offensiveCooldownRemaining;
  const double duration = spell_events_detail::durationOf(intent.spellId);
  switch (intent.spellId) {
    case kHaste:
      e.buffKind = "haste";
      e.buffSeconds = duration;
      // Both hastes share one spell id field, so at most one of them reports active. The seconds
      // stay the full table duration even when the haste was just switched off.
      e.buffActive = a.hasteSpellId == kHaste;
      break;
    case kStrongHaste:
      e.buffKind = "strong_haste";
      e.buffSeconds = duration;
      e.buffActive = a.hasteSpellId == kStrongHaste;
      break;
    case kWeakLight:
      e.buffKind = "weak_light";
      e.buffSeconds = duration;
      break;
    case kGreatLight:
      e.buffKind = "great_light";
      e.buffSeconds = duration;
      break;
    case kNightDash:
      e.buffKind = "night_dash";
      e.buffSeconds = SkillSpellMods::nightDashSeconds(*a.skills(), duration);
      e.buffActive = a.nightDashRemaining > 0;
      break;
    case kBloodAura:
      e.buffKind = "blood_aura";
      // Reports the time left on the actor, not the table duration used by the other timed buffs.
      e.buffSeconds = a.bloodAuraRemaining;
      break;
    case kFinalTrap:
      e.buffKind = "final_trap";
      e.buffSeconds = FinalTrap::durationSeconds();
      e.buffActive = true;
      break;
    default:
      // An accepted stone skin cast carries no buff fields from here; setPerseverance builds the
      // event that announces its state.
      if (intent.spellId != kStoneSkin) {
        if (auto t = spell_events_detail::toggleKind(a, intent.spellId)) {
          e.buffKind = t->kind;
          e.buffActive = t->active;
        }
      }
      break;
  }
  return e;
}

// Builds the refusal from whatever is known: the record passed in, else the world's record, else
// the ports' view. With none of them the event still goes out, with hp 0 of 1, no mana and floor
// 0.
SimEvents SpellAuthority::rejected(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports,
                                   const std::string& reason, const HeadlessActor* actor) {
  HeadlessDungeonState* world = ports.worldState();
  if (!actor && world) actor = world->actorState(intent.actorId);
  const auto view = ports.actor(intent.actorId);
  SpellCastEvent e;
  e.actorId = intent.actorId;
  e.spellId = intent.spellId;
  e.accepted = false;
  e.reason = reason;
  e.mana = actor ? actor->mana : 0;
  e.maxMana = actor ? actor->maxMana : 0;
  e.hp = actor ? actor->hp : view && view->hp ? *view->hp : 0;
  e.maxHp = actor ? actor->maxHp : view && view->maxHp ? *view->maxHp : 1;
  if (actor) {
    // A refused switch still reports whether its effect is running, stone skin included.
    if (auto t = spell_events_detail::toggleKind(*actor, intent.spellId)) {
      e.buffKind = t->kind;
      e.buffActive = t->active;
    }
  }
  // The floor prefers the ports' view over the record, the reverse of the order used for hp.
  e.floorId = view ? view->floorId : actor ? actor->floorId : 0;
  SimEvents out;
  out.push_back(makeEvent(std::move(e)));
  return out;
}

// Each call clears the mana bill and the tick accumulator, even when the stance was already in the
// requested state, so no partial tick carries over.
SimEvents SpellAuthority::setPerseverance(HeadlessActor& a, bool on) {
  a.perseveranceActive = on;
  a.perseveranceManaBill = 0.0;
  a.perseveranceTickAccumulator = 0.0;
  // Stone skin needs both the stance and the skill, so leaving the stance always drops it.
  const bool stoneSkin = on && a.skills()->perseveranceStoneSkin();
  // The comparison must come before the flag is written; a repeated call then returns no event.
  if (stoneSkin == a.stoneSkinActive) return {};
  a.stoneSkinActive = stoneSkin;
  SpellCastEvent e;
  e.actorId = a.id;
  e.spellId = spell_ids::kStoneSkin;
  e.accepted = true;
  e.mana = a.mana;
  e.maxMana = a.maxMana;
  e.hp = a.hp;
  e.maxHp = a.maxHp;
  e.floorId = a.floorId;
  e.buffKind = "stone_skin";
  e.buffActive = stoneSkin;
  SimEvents out;
  out.push_back(makeEvent(std::move(e)));
  return out;
}

}  // namespace vorthune
