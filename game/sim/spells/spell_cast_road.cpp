// The road of one cast: gate, the road's own checks in their fixed order,
// payment, the effect and the accepted event.
#include "core/spell_ids.h"
#include "imports/spell_balance.h"
#include "sim/combat/combat_authority.h"
#include "sim/progression/skill_loadout.h"
#include "sim/spells/final_trap.h"
#include "sim/spells/monster_spell_hooks.h"
#include "sim/spells/skill_spell_mods.h"
#include "sim/spells/spell_authority.h"
#include "sim/spells/spell_cast_gate.h"
#include "sim/spells/spell_effects.h"
#include "sim/spells/spell_placed_effects.h"
#include "core/tile_geometry.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace spell_road_detail {

using namespace spell_ids;
using Refusal = std::optional<SimEvents>;
using Tile = SpellAuthority::Tile;

// Carries one cast through its checks and its effect. applyCastSpell builds it once the gate has
// accepted, and it holds only references, so it must not outlive that call. Each check returns
// nullopt both when it passes and when the spell is not one it handles; a filled Refusal holds the
// rejection events and ends the cast. The checks are const and leave the caster as it is, so they
// can run in any number before payment; toggleOff, byKind and effects do the changing.
struct Road {
  const CastSpellIntent& intent;
  CombatAuthorityPortsBase& ports;
  HeadlessActor& caster;
  HeadlessDungeonState& state;

  // The Refusal returned here is filled in every case, which lets applyCastSpell dereference it on
  // the spot when one of its own tests fails.
  Refusal refuse(const std::string& code) const { return SpellAuthority::rejected(intent, ports, code, &caster); }
  int64_t casterTileX() const { return caster.tileX(); }
  int64_t casterTileY() const { return caster.tileY(); }
  // Works on the caster's floor and is told nothing of the target's, so a caller has to settle
  // that both stand on the same floor before it uses the answer.
  bool lineTo(int64_t x, int64_t y) const {
    return SpellAuthority::hostileSpellLineClear(ports, caster.floorId, casterTileX(), casterTileY(), x, y);
  }
  // A tile counts only with both coordinates present. aimedInRange dereferences them unchecked, so
  // it may be called only after this has returned true.
  bool hasAimedTile() const { return intent.centerTileX && intent.centerTileY; }
  bool aimedInRange() const {
    return SpellAuthority::inSpellRangeToTile(ports, caster.id, caster.floorId, *intent.centerTileX,
                                              *intent.centerTileY, intent.spellId);
  }
  // Compares world positions and both floor ids, while aimedInRange hands over a tile on the
  // caster's own floor.
  bool monsterInRange(const HeadlessMonsterSnapshot& m) const {
    return SpellAuthority::spellTargetInRange(caster.floorId, intent.spellId, m.floorId, caster.worldX, caster.worldY,
                                              m.worldX, m.worldY);
  }
  bool actorInRange(const ActorSnapshot& t) const {
    return SpellAuthority::spellTargetInRange(caster.floorId, intent.spellId, t.floorId, caster.worldX, caster.worldY,
                                              t.worldX, t.worldY);
  }

  // The monster must already be after this caster and must not have lost any health. Own or
  // foreign summons are refused with the same code as a missing or dead monster, and the range
  // test comes before the line test, so a monster failing both reports range.
  Refusal consumeSoul() const {
    if (intent.spellId != kConsumeSoul) return std::nullopt;
    const HeadlessMonsterSnapshot* m = intent.entityId ? ports.monster(*intent.entityId) : nullptr;
    if (!m || !m->alive || m->isOwnedSummon()) return refuse("no_target");
    if (m->targetActorId != caster.id) return refuse("not_targeting_caster");
    // The code names what is required, not what was found: a monster at 80 of 100 hp is refused
    // with full_health, one at 100 of 100 passes.
    if (m->hp != m->maxHp) return refuse("full_health");
    if (!monsterInRange(*m)) return refuse("range");
    if (!lineTo(m->tileX(), m->tileY())) return refuse("line_of_sight");
    return std::nullopt;
  }

  // Life Drain's channel would otherwise reach any distance: the range test
  // of the other single-target spells applies here too.
  Refusal lifeDrain() const {
    if (intent.spellId != kLifeDrain) return std::nullopt;
    // Monster and player are reduced to the same triple of floor and position, so one set of tests
    // serves both.
    std::optional<std::tuple<int64_t, double, double>> target;
    if (intent.entityId) {
      if (const HeadlessMonsterSnapshot* m = ports.monster(*intent.entityId)) {
        target = std::make_tuple(m->floorId, m->worldX, m->worldY);
      }
    } else if (intent.targetActorId) {
      if (auto t = ports.actor(*intent.targetActorId)) target = std::make_tuple(t->floorId, t->worldX, t->worldY);
    }
    // A target that cannot be found is no refusal here. targetRange, later in the road, answers
    // no_target for it if the spell's kind is attackSingle.
    if (!target) return std::nullopt;
    const auto [floorId, x, y] = *target;
    // The floors are compared first because lineTo assumes the caster's floor. A target on another
    // floor is therefore reported as line_of_sight, and so is one that is both hidden and too far
    // away.
    if (floorId != caster.floorId || !lineTo(tileOfPixel(x), tileOfPixel(y))) return refuse("line_of_sight");
    if (!SpellAuthority::spellTargetInRange(caster.floorId, intent.spellId, floorId, caster.worldX, caster.worldY, x,
                                            y)) {
      return refuse("range");
    }
    return std::nullopt;
  }

  // Friend Healing, and Breath of the Forest, which would otherwise be paid
  // for nothing when its target stands out of range.
  Refusal heal() const {
    // An absent or empty target id means the caster heals itself, and then the range test is
    // skipped. A snapshot without an hp value counts as 0 and is refused as dead.
    if (intent.spellId != kFriendHealing && intent.spellId != kBreathOfForest) return std::nullopt;
    const std::string targetId =
        intent.targetActorId && !intent.targetActorId->empty() ? *intent.targetActorId : caster.id;
    const auto view = ports.actor(targetId);
    if (!view) return refuse("no_target");
    if (view->hp.value_or(0) < 1) return refuse("dead");
    if (targetId != caster.id && !SpellAuthority::inSpellRange(ports, caster.id, *view, intent.spellId)) {
      return refuse("range");
    }
    return std::nullopt;
  }

  // Unlike heal, this has no fallback to the caster: a target must be named. It passes only at 0
  // hp or less, with a missing hp value read as 0, and no line of sight is asked for.
  Refusal revive() const {
    if (intent.spellId != kRevive) return std::nullopt;
    if (!intent.targetActorId || intent.targetActorId->empty()) return refuse("no_target");
    const auto view = ports.actor(*intent.targetActorId);
    if (!view) return refuse("no_target");
    if (view->hp.value_or(0) > 0) return refuse("alive");
    if (!SpellAuthority::inSpellRange(ports, caster.id, *view, intent.spellId)) return refuse("range");
    return std::nullopt;
  }

  // Tests the wished tile for range and line, then asks whether a landing can be found for it. The
  // landing itself is dropped here, since a check can only refuse; applyCastSpell resolves it
  // again for the effect.
  Refusal leap() const {
    if (intent.spellId != kLeap) return std::nullopt;
    const auto target = spell_placed::leapTargetTile(intent, ports);
    if (!target) return refuse("no_target");
    if (!ports.actor(caster.id)) return refuse("dead");
    if (!SpellAuthority::inSpellRangeToTile(ports, caster.id, caster.floorId, target->first, target->second,
                                            intent.spellId)) {
      return refuse("range");
    }
    // Leap asks the ports for a plain projectile line and does not go through lineTo, which
    // applies the rule for hostile spells.
    if (!ports.projectileLineClear(caster.floorId, casterTileX(), casterTileY(), target->first, target->second)) {
      return refuse("line_of_sight");
    }
    if (!spell_placed::resolveLeapLanding(intent, ports, *target)) return refuse("no_landing");
    return std::nullopt;
  }

  // The spell finds its own primary target from the intent, and the tests then run against the
  // tile that target stands on.
  Refusal rainOfArrows() const {
    if (intent.spellId != kRainOfArrows) return std::nullopt;
    const auto primary = spell_effects::rainOfArrowsPrimary(intent, ports);
    if (!primary) return refuse("no_target");
    if (!ports.actor(caster.id)) return refuse("dead");
    const int64_t tx = tileOfPixel(primary->worldX), ty = tileOfPixel(primary->worldY);
    // The floor has to be compared by hand, because the range call is given the caster's floor for
    // the target tile too and could not notice a difference.
    if (primary->floorId != caster.floorId ||
        !SpellAuthority::inSpellRangeToTile(ports, caster.id, caster.floorId, tx, ty, intent.spellId)) {
      return refuse("range");
    }
    if (!lineTo(tx, ty)) return refuse("line_of_sight");
    return std::nullopt;
  }

  // Shared by the spells that are placed on a tile. The order matters: the first test guards the
  // dereferences in the two that follow.
  Refusal aimedTile(bool lineTest) const {
    if (!hasAimedTile()) return refuse("no_target");
    if (!aimedInRange()) return refuse("range");
    if (lineTest && !lineTo(*intent.centerTileX, *intent.centerTileY)) return refuse("line_of_sight");
    return std::nullopt;
  }

  // Ground fields need a tile within range but no clear line to it.
  Refusal groundField() const {
    const int64_t s = intent.spellId;
    if (s != kScorchingEarth && s != kManaDrainField && s != kFrozenGround) return std::nullopt;
    return aimedTile(false);
  }

  // Builds on aimedTile: once that has passed, both coordinates are known to be set and can be
  // dereferenced below. The walkable test is made only when the ports have a world state; without
  // one, range alone decides.
  Refusal magicWall() const {
    if (intent.spellId != kMagicWall) return std::nullopt;
    if (auto r = aimedTile(false)) return r;
    if (ports.worldState() && !state.isStaticWalkable(caster.floorId, *intent.centerTileX, *intent.centerTileY)) {
      return refuse("target");
    }
    return std::nullopt;
  }

  Refusal firePillar() const {
    if (intent.spellId != kFirePillar) return std::nullopt;
    return aimedTile(true);
  }

  // Picks its spells by balance kind, not by id. An intent that names both a monster and a player
  // must pass the tests for both, because the monster branch falls through on success; one that
  // names neither passes.
  Refusal targetRange() const {
    const auto kind = SpellBalanceData::offensiveKindFor(intent.spellId);
    if (kind != HeadlessSpellKind::attackSingle) return std::nullopt;
    if (intent.entityId) {
      const HeadlessMonsterSnapshot* m = ports.monster(*intent.entityId);
      if (!m || !m->alive) return refuse("no_target");
      if (!monsterInRange(*m)) return refuse("range");
      if (!lineTo(m->tileX(), m->tileY())) return refuse("line_of_sight");
    }
    if (!intent.targetActorId) return std::nullopt;
    const auto view = ports.actor(*intent.targetActorId);
    if (!view || view->hp.value_or(0) < 1) return refuse("no_target");
    if (!actorInRange(*view)) return refuse("range");
    if (!lineTo(tileOfPixel(view->worldX), tileOfPixel(view->worldY))) return refuse("line_of_sight");
    return std::nullopt;
  }

  // Area and chain spells centre on a named target wherever it stands: the
  // same floor and range tests as single targets keep them in reach.
  Refusal areaRange() const {
    // A spell without an offensive kind leaves here, since an empty optional equals neither of the
    // two kinds.
    const auto kind = SpellBalanceData::offensiveKindFor(intent.spellId);
    if (kind != HeadlessSpellKind::attackArea && kind != HeadlessSpellKind::attackChain) return std::nullopt;
    // Ground Slam is exempt because it is centred on the caster: destinationTile reports the
    // caster's own tile for it.
    if (intent.spellId == kGroundSlam) return std::nullopt;
    // For an area spell a full aimed tile outranks any named target, so the target is not even
    // looked up. Chain spells ignore the tile and go on to the target.
    if (kind == HeadlessSpellKind::attackArea && hasAimedTile()) {
      return aimedInRange() ? std::nullopt : refuse("range");
    }
    if (intent.entityId) {
      const HeadlessMonsterSnapshot* m = ports.monster(*intent.entityId);
      if (!m || !m->alive) return refuse("no_target");
      return monsterInRange(*m) ? std::nullopt : refuse("range");
    }
    if (intent.targetActorId) {
      const auto view = ports.actor(*intent.targetActorId);
      if (!view || view->hp.value_or(0) < 1) return refuse("no_target");
      return actorInRange(*view) ? std::nullopt : refuse("range");
    }
    return std::nullopt;
  }

  // Clears the state that effects set for the same spell. It runs before the range checks and
  // before payment, so switching off costs no mana. The accepted event is built after the change
  // and goes first, followed by whatever events the change produced.
  SimEvents toggleOff() {
    SimEvents extra;
    switch (intent.spellId) {
      case kHaste:
      case kStrongHaste:
        // Both hastes share this one set of fields, so either id clears whichever is running. The
        // mana figures go with the id, or the next haste would start with the old ones.
        caster.hasteSpellId.reset();
        caster.hasteManaCost = 0;
        caster.hasteManaDrainPercent = 0.0;
        caster.hasteManaBill = 0.0;
        break;
      case kMagicShield: caster.magicShieldActive = false; break;
      case kStalk:
        // Stalk's cooldowns are started here, at the end of the focus. The flag tells
        // endStalkFocus whether the caster has less than 1 hp.
        spell_placed::endStalkFocus(caster, caster.hp < 1);
        SpellCastGate::startCooldowns(caster, kStalk, state.spells.uniques);
        break;
      case kDenyDeath: caster.denyDeathActive = false; break;
      case kPerseverance: extra = SpellAuthority::setPerseverance(caster, false); break;
      case kExtraction: caster.extractionActive = false; break;
      case kDoubleHit:
        caster.doubleHitActive = false;
        CombatAuthority::clearDoubleHitProcGrace(caster);
        break;
      default: break;
    }
    SimEvents out;
    out.push_back(makeEvent(SpellAuthority::acceptedEvent(intent, caster)));
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
  }

  SimEvents byKind() {
    // A spell without an offensive kind is mapped to channel to give the switch a value, and the
    // test inside that case then sends it away with no events. A spell whose kind really is
    // channel goes on to attackSingle.
    switch (SpellBalanceData::offensiveKindFor(intent.spellId).value_or(HeadlessSpellKind::channel)) {
      case HeadlessSpellKind::attackSingle:
      case HeadlessSpellKind::channel:
        if (!SpellBalanceData::offensiveKindFor(intent.spellId)) return {};
        return SpellAuthority::attackSingle(intent, ports);
      case HeadlessSpellKind::attackArea: return SpellAuthority::attackArea(intent, ports);
      case HeadlessSpellKind::attackChain: spell_effects::attackChain(intent, ports); return {};
    }
    return {};
  }

  // Runs after payment, so nothing in here can refuse the cast any more. Spells with an effect of
  // their own have a case; the rest fall to byKind. Several cases return no events because they
  // only set a flag or timer, or queue an impact for later. The queue pointer can be null and is
  // tested before each use.
  SimEvents effects(const std::optional<Tile>& landing) {
    GroundSlamAuthority* queue = spell_effects::impactQueue(ports);
    switch (intent.spellId) {
      case kLightHealing: return spell_effects::healSelf(intent, ports, caster);
      case kSuddenDeath: {
        SimEvents out = SpellAuthority::attackSingle(intent, ports);
        spell_effects::queuePortalCollapse(intent, ports);
        return out;
      }
      case kHaste:
      case kStrongHaste: spell_effects::applyHasteEot(intent, caster); return {};
      case kWeakLight:
      case kGreatLight: return {};
      case kLifeDrain:
        // Stores the target and zeroes both clocks for DotAuthority::_tickLifeDrain, which does
        // the draining from here on. A recast thus gets the full channel time again. The
        // attackSingle call is the hit of the cast itself; the first drain tick comes one whole
        // interval later.
        caster.lifeDrainTargetActorId = intent.targetActorId;
        caster.lifeDrainTargetEntityId = intent.entityId;
        caster.lifeDrainElapsed = 0.0;
        caster.lifeDrainTickAccumulator = 0.0;
        return SpellAuthority::attackSingle(intent, ports);
      case kForceOfNature: {
        SimEvents out = SpellAuthority::attackArea(intent, ports);
        spell_placed::layThorns(intent, ports, caster);
        return out;
      }
      case kGreatDeathball: {
        SimEvents out = SpellAuthority::attackArea(intent, ports);
        spell_effects::queuePortalCollapse(intent, ports);
        return out;
      }
      case kMagicShield: caster.magicShieldActive = true; return {};
      case kNightDash: {
        const SpellBalanceEntry* e = SpellBalanceData::entryFor(kNightDash);
        // Ends a running shadow step so that the two timers never run together from this cast. The
        // dash lasts the row's buff duration, or 5 seconds without a row, after the caster's
        // skills have changed it.
        caster.shadowStepRemaining = 0;
        caster.nightDashRemaining =
            SkillSpellMods::nightDashSeconds(*caster.skills(), e ? e->buffDurationSeconds : 5.0);
        return spell_placed::smokeBomb(intent, ports, caster);
      }
      case kStalk: spell_placed::beginStalkFocus(caster); return {};
      case kFriendHealing: return spell_effects::healTarget(intent, ports, caster);
      case kBreathOfForest: return spell_effects::breathOfForest(intent, ports, caster);
      case kWildGrowth: spell_placed::raiseThicket(intent, ports, caster); return {};
      case kRevive: return spell_effects::revive(intent, ports);
      case kDenyDeath: caster.denyDeathActive = true; return {};
      case kPerseverance: return SpellAuthority::setPerseverance(caster, true);
      case kExtraction: caster.extractionActive = true; return {};
      case kBloodAura: {
        const SpellBalanceEntry* e = SpellBalanceData::entryFor(kBloodAura);
        // The time is set, not added: a recast with 3 seconds left of 15 gives 15, not 18. The
        // tick accumulator is left alone, so a recast during an aura keeps its pulse rhythm.
        caster.bloodAuraRemaining = e ? e->buffDurationSeconds : 15.0;
        return {};
      }
      case kArrowShot: spell_effects::queueArrowSpellImpact(intent, ports); return {};
      case kLeap: return landing ? spell_placed::leap(intent, ports, caster, *landing) : SimEvents{};
      case kGroundSlam:
        if (queue) queue->queue(intent, 0.28);
        return {};
      case kEnemyPull: {
        // The challenge is made before the pull is carried out, but its event is placed after the
        // pull's own events.
        SimEventPtr challenge = spell_placed::challengeWithPull(caster, state);
        SimEvents out = spell_placed::knockback(intent, ports, caster, false);
        if (challenge) out.push_back(challenge);
        return out;
      }
      case kEnemyPush: return spell_placed::knockback(intent, ports, caster, true);
      case kConjureArrows:
      case kConjureBolts:
      case kConjureWallRune: return spell_placed::conjureAmmo(intent, caster, state);
      case kDoubleHit: caster.doubleHitActive = true; return {};
      case kScorchingEarth:
      case kManaDrainField:
      case kFrozenGround: spell_placed::layGroundField(intent, ports, caster); return {};
      case kRainOfArrows: spell_effects::queueRainOfArrowsImpacts(intent, ports); return {};
      case kConjureSummon: return SummonAuthority::castCapturedSummon(caster, state);
      case kConsumeSoul:
        // Only arms the channel: no hit is made on the cast, and the first damage comes from
        // _tickConsumeSoul after a full interval.
        caster.consumeSoulTargetEntityId = intent.entityId;
        caster.consumeSoulElapsed = 0.0;
        caster.consumeSoulTickAccumulator = 0.0;
        return {};
      case kMagicWall: spell_placed::raiseMagicWall(intent, ports, caster); return {};
      case kFirePillar: {
        // The queued intent is built afresh with just the fields the pillar needs. Target ids stay
        // unset, so the impact belongs to the aimed tile even if the cast also named a monster,
        // and the element is the one the authority settles on.
        CastSpellIntent pillar;
        pillar.actorId = caster.id;
        pillar.spellId = kFirePillar;
        pillar.centerTileX = intent.centerTileX;
        pillar.centerTileY = intent.centerTileY;
        pillar.element = SpellAuthority::authoritativeElement(intent);
        pillar.armorPenetration = intent.armorPenetration;
        if (queue) queue->queue(pillar, 0.3);
        return {};
      }
      case kFinalTrap: return FinalTrapAuthority::place(state, caster, intent);
      default: return byKind();
    }
  }

  // The first source that yields a tile wins: landing, projectile impact, caster's tile, aimed
  // tile, player, monster. It is asked after the effects have run, so a target that was pushed is
  // reported where it stands now. A target that cannot be found falls through to the next source.
  std::optional<Tile> destinationTile(const std::optional<Tile>& landing, const std::optional<Tile>& impact) const {
    if (landing) return landing;
    if (impact) return impact;
    if (intent.spellId == kGroundSlam || intent.spellId == kFinalTrap) {
      if (const HeadlessActor* a = state.actorState(intent.actorId)) return Tile{a->tileX(), a->tileY()};
    }
    if (hasAimedTile()) return Tile{*intent.centerTileX, *intent.centerTileY};
    if (intent.targetActorId) {
      if (const HeadlessActor* a = state.actorState(*intent.targetActorId)) return Tile{a->tileX(), a->tileY()};
    }
    if (intent.entityId) {
      if (const HeadlessMonsterSnapshot* m = state.monster(*intent.entityId)) return Tile{m->tileX(), m->tileY()};
    }
    return std::nullopt;
  }
};

}  // namespace spell_road_detail

// Decides a cast from gate to events. All refusals come before applyPayment, so a refused cast
// costs nothing, and after it the cast is accepted whatever the effect achieves. The caster may be
// passed as null and is then looked up by the intent's actor id; if that fails too, the answer is
// dead.
SimEvents SpellAuthority::applyCastSpell(const CastSpellIntent& intent, CombatAuthorityPortsBase& ports,
                                         HeadlessActor* caster, HeadlessDungeonState& state) {
  using namespace spell_ids;
  if (!caster) caster = state.actorState(intent.actorId);
  if (!caster) return rejected(intent, ports, "dead");
  // Summons and traps are kept in the dungeon state, which the gate does not receive, so both
  // facts are looked up here and passed in.
  const bool hasSummon = state.summons.find(caster->id) != nullptr;
  const SpellCastGateResult gate =
      SpellCastGate::validate(*caster, hasSummon, intent.spellId, FinalTrapAuthority::isActive(state, caster->id),
                              state.spells.uniques);
  if (!gate.accepted) return rejected(intent, ports, gate.reason, caster);
  spell_road_detail::Road road{intent, ports, *caster, state};
  if (isHostileSpell(intent.spellId) && !state.actorCanInitiateHostileAction(caster->id)) {
    return *road.refuse("safe_zone");
  }
  // Targets are remembered before the remaining checks, so a cast later refused for range still
  // changes what is remembered. An empty id or the caster's own is left out.
  if (intent.targetActorId && !intent.targetActorId->empty() && *intent.targetActorId != caster->id) {
    state.rememberActorTarget(caster->id, *intent.targetActorId);
  }
  if (intent.entityId) state.rememberMonsterTarget(caster->id, *intent.entityId);
  // Room is needed only to call a summon; revoking one must work in a crowded place too.
  if (intent.spellId == kConjureSummon && !gate.toggleOff && !SummonAuthority::canSpawnGoblin(state, caster->id)) {
    return *road.refuse("no_space");
  }
  // Applies to every spell that names a summon, hostile or not. A monster that does not exist
  // passes here and is left to the checks of the individual spell.
  if (intent.entityId) {
    const HeadlessMonsterSnapshot* m = state.monster(*intent.entityId);
    if (m && m->isOwnedSummon() && !state.actorVsOwnedSummonAllowed(caster->id, m->disposition.ownerActorId)) {
      return *road.refuse("target");
    }
  }
  if (auto r = road.consumeSoul()) return *r;
  if (auto r = road.lifeDrain()) return *r;
  // Switching off leaves before the range checks and the payment. Summon and trap are undone by
  // their own authorities; for the summon the accepted event is added here, in front of the events
  // of the revocation.
  if (gate.toggleOff) {
    if (intent.spellId == kConjureSummon) {
      SimEvents revoked = SummonAuthority::revokeSummon(caster->id, state);
      SimEvents out;
      out.push_back(makeEvent(acceptedEvent(intent, *caster)));
      out.insert(out.end(), revoked.begin(), revoked.end());
      return out;
    }
    if (intent.spellId == kFinalTrap) return FinalTrapAuthority::cancel(state, caster->id);
    return road.toggleOff();
  }
  // The first refusal wins, so this order decides which code the client gets when several tests
  // would fail.
  for (auto check : {&spell_road_detail::Road::heal, &spell_road_detail::Road::revive, &spell_road_detail::Road::leap,
                     &spell_road_detail::Road::rainOfArrows, &spell_road_detail::Road::groundField,
                     &spell_road_detail::Road::magicWall, &spell_road_detail::Road::firePillar,
                     &spell_road_detail::Road::targetRange, &spell_road_detail::Road::areaRange}) {
    if (auto r = (road.*check)()) return *r;
  }
  if (auto r = spell_placed::preValidateConjure(intent, *caster, state)) return *road.refuse(*r);
  std::optional<Tile> landing;
  // Resolved before payment and effects, while the caster still stands at the starting tile.
  // leap() has already established that a landing exists.
  if (intent.spellId == kLeap) {
    if (auto target = spell_placed::leapTargetTile(intent, ports)) {
      landing = spell_placed::resolveLeapLanding(intent, ports, *target);
    }
  }
  SpellCastGate::applyPayment(*caster, intent.spellId, gate.manaCost, state.spells.uniques);
  if (intent.entityId) state.rememberMonsterTarget(caster->id, *intent.entityId);
  // The effects run first, so that the accepted event is built from the caster and positions as
  // they left them. That event still goes to the front of the list, ahead of the effects it
  // announces.
  SimEvents effects = road.effects(landing);
  const auto destination = road.destinationTile(landing, resolvedProjectileImpactCenterTile(intent, ports));
  SimEvents out;
  out.push_back(makeEvent(acceptedEvent(intent, *caster, destination ? std::optional(destination->first) : std::nullopt,
                                        destination ? std::optional(destination->second) : std::nullopt)));
  out.insert(out.end(), effects.begin(), effects.end());
  return out;
}

}  // namespace vorthune
