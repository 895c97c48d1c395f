/*
 * Lets the server play a character. applyStart stores a session in world.autoHuntSessions, and
 * decideAll asks the brain what each hunter does and returns ordinary intents for it.
 * AutoHuntWorldView answers the brain's questions from the live world, while intentFor and
 * stepToward translate its choices. A session goes when its time is up, when the hunter is dead or
 * gone, or when the player acts again. tickSleep compares the sessions with
 * world.autoHuntAsleepIds and announces the differences, so an ended session is noticed there too.
 */
#include "sim/bots/auto_hunt_authority.h"

#include <algorithm>

#include "imports/item_balance.h"
#include "sim/bots/virtual_player_authority.h"
#include "sim/bots/virtual_player_brain.h"
#include "sim/combat/combat_authority.h"
#include "sim/combat/combat_hit_chain.h"
#include "sim/combat/combat_state.h"
#include "sim/combat/projectile_los.h"
#include "sim/monsters/monster_ai.h"
#include "sim/path_search.h"
#include "sim/protocol/intent_combat.h"
#include "sim/protocol/intent_movement.h"
#include "sim/protocol/intent_policy.h"
#include "sim/spells/spell_access.h"
#include "sim/spells/spell_cast_gate.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

// --- The server's view --------------------------------------------------------

bool AutoHuntWorldView::alive() const { return _hunter.hp >= 1; }
double AutoHuntWorldView::now() const { return _world.worldSeconds; }
bool AutoHuntWorldView::incapacitated() const {
  // A hunter that is not ready counts as unable to act, just like one stunned or frozen.
  return !_hunter.ready || _hunter.stunnedSeconds > 0 || _hunter.freezeRemainingSeconds > 0;
}
int64_t AutoHuntWorldView::floorId() const { return _hunter.floorId; }
int64_t AutoHuntWorldView::tileX() const { return _hunter.tileX(); }
int64_t AutoHuntWorldView::tileY() const { return _hunter.tileY(); }
int64_t AutoHuntWorldView::hp() const { return _hunter.hp; }
int64_t AutoHuntWorldView::maxHp() const { return _hunter.maxHp; }
int64_t AutoHuntWorldView::mana() const { return _hunter.mana; }
int64_t AutoHuntWorldView::maxMana() const { return _hunter.maxMana; }

// Prefers the potion on the hunter's hotbar and otherwise takes the strongest of that kind in the
// bag. There is none where the floor or tile forbids healing.
std::optional<int64_t> AutoHuntWorldView::potionFor(items::PotionCarryKind kind) const {
  if (!items::ItemUseGate::healingAllowed(_hunter.floorId, _hunter.tileX(), _hunter.tileY())) return std::nullopt;
  const std::optional<int64_t> preferred = kind == items::PotionCarryKind::health ? _hunter.hotbarHealthPotionItemId
                                                                                  : _hunter.hotbarManaPotionItemId;
  std::optional<int64_t> best;
  int64_t bestScore = 0;
  for (const HeadlessInventoryEntry& e : _hunter.inventory) {
    if (e.count <= 0 || items::InventoryPotionPolicy::carryKindFor(e.itemClassId) != kind) continue;
    // The hotbar potion wins as soon as it is met, whatever stronger one was seen before. If it is
    // not in the bag, the loop runs out and the best score counts.
    if (preferred && e.itemClassId == *preferred) return e.itemClassId;
    const ItemBalanceEntry* row = ItemBalanceData::entryFor(e.itemClassId);
    const int64_t score = row ? row->healHp + row->healMana : 0;
    // The first match is taken even with a score of 0, so a potion without a balance row can still
    // be used. Equal scores keep the earlier entry: of 50, 120 and 120, the second is drunk.
    if (!best || score > bestScore) best = e.itemClassId, bestScore = score;
  }
  return best;
}

bool AutoHuntWorldView::canCast(int64_t spellId) const {
  const bool hasSummon = _world.summons.find(_hunter.id) != nullptr;
  const SpellCastGateResult r = SpellCastGate::validate(_hunter, hasSummon, spellId);
  // The gate also accepts a cast that would switch a running spell off. That is no use to a hunter
  // keeping its spells up, so it counts as not castable.
  return r.accepted && !r.toggleOff;
}

int64_t AutoHuntWorldView::spellRangeTiles(int64_t spellId) const {
  return VirtualPlayerSpellPriority::castRangeTiles(spellId);
}

bool AutoHuntWorldView::toggleActive(int64_t spellId) const {
  // Maps each toggle spell to the actor field that shows it running. A spell not listed here reads
  // as inactive, so a new toggle needs a line of its own.
  switch (spellId) {
    case 9005:
    // Both ids share one field, so at most one of them reads as active at a time.
    case 9006: return _hunter.hasteSpellId == spellId;
    case 9031: return _hunter.magicShieldActive;
    case 9033: return _hunter.stalk;
    case 9038: return _hunter.denyDeathActive;
    case 9040: return _hunter.perseveranceActive;
    case 9041: return _hunter.stoneSkinActive;
    case 9042: return _hunter.extractionActive;
    case 9054: return _hunter.doubleHitActive;
    default: return false;
  }
}

std::vector<AutoHuntMonster> AutoHuntWorldView::monsters() const {
  std::vector<AutoHuntMonster> out;
  // A hunter that may not start hostile actions sees no monsters at all, so the brain is offered
  // no target.
  if (!_world.actorCanInitiateHostileAction(_hunter.id)) return out;
  const int64_t x = _hunter.tileX(), y = _hunter.tileY(), r = kMonsterRangeTiles;
  // The box holds only what lies within the range, so a crowded floor far
  // away costs nothing.
  std::vector<HeadlessMonsterSnapshot*> near;
  _world.monsters.recordsInTiles(_hunter.floorId, x - r, y - r, x + r, y + r, near);
  for (const HeadlessMonsterSnapshot* m : near) {
    if (!m->alive || m->hp <= 0 || m->floorId != _hunter.floorId) continue;
    // Summons with an owner and talking characters are not prey.
    if (m->isOwnedSummon() || m->isTalkNpc()) continue;
    const int64_t mx = tileOfPixel(m->worldX), my = tileOfPixel(m->worldY);
    // Measured again from the monster's own position, so the range holds for each entry returned.
    // With both axes counted by the larger one, an offset of 3 and 5 tiles is a distance of 5.
    if (chebyshevDistance(x, y, mx, my) > r) continue;
    out.push_back({m->entityId, mx, my, m->hp});
  }
  return out;
}

std::vector<AutoHuntAlly> AutoHuntWorldView::partyMembers() const {
  std::vector<AutoHuntAlly> out;
  if (!_world.parties) return out;
  const std::vector<std::string> ids = _world.parties->partyMembersOf(_hunter.id);
  // Fewer than two members means the hunter has nobody else to look after.
  if (ids.size() < 2) return out;
  for (const std::string& id : ids) {
    if (id == _hunter.id) continue;
    const HeadlessActor* a = _world.actorState(id);
    // Dead members, those on another floor and those without an actor in the world are left out.
    if (!a || a->hp <= 0 || a->floorId != _hunter.floorId) continue;
    out.push_back({a->id, a->tileX(), a->tileY(), a->hp, a->maxHp});
  }
  return out;
}

bool AutoHuntWorldView::lineClear(int64_t toX, int64_t toY) const {
  const int64_t floor = _hunter.floorId;
  return projectile_los::segmentClear(
      [&](int64_t x, int64_t y) { return _world.blocksProjectileTile(floor, x, y); }, _hunter.tileX(),
      _hunter.tileY(), toX, toY);
}

bool AutoHuntWorldView::onNonPvpGround() const { return _world.isActorProtected(&_hunter); }

std::string AutoHuntWorldView::attackKind() const {
  // reachTiles and intentFor both ask here, so the distance the hunter keeps and the attack it
  // sends agree on the weapon.
  return CombatIntentAuthority::authoritativeAttackKind(_hunter.id, "melee", &_world);
}

int64_t AutoHuntWorldView::reachTiles() const {
  // Never less than one tile, so a monster on a neighbouring tile counts as within reach.
  return std::max<int64_t>(1, CombatAuthority::weaponReachTiles(attackKind()));
}

bool AutoHuntWorldView::attackReady() const { return combat_hits::swingReady(_combat, _world, _hunter); }

// --- The rule set ---------------------------------------------------------------

namespace {

bool sessionAsleep(const HeadlessDungeonState& world, const AutoHuntSession& s) {
  return s.asleepAt(world.worldSeconds);
}

// The refusal carries the same reason whatever its cause.
SimEventPtr rejected(const std::string& actorId) {
  AutoHuntOfflineRejectedEvent e;
  e.actorId = actorId;
  e.reason = "unavailable";
  return makeEvent(std::move(e));
}

// The hunter's test for its search: the floor's walk test with the hunter's
// exceptions, the goal (often a monster's tile) always open, answered for a
// tile's eight neighbours at once.
struct HunterPathTest {
  // Both are references to objects of the caller, so the test must not outlive the search it is
  // built for.
  const FloorWalkIndexes& indexes;
  const WalkExceptions& except;
  TileXY goal;
  bool operator()(int64_t x, int64_t y) const { return (x == goal.x && y == goal.y) || indexes.canWalk(x, y, except); }
  bool inBounds(int64_t x, int64_t y) const { return indexes.inBounds(x, y); }
  unsigned neighbours(int64_t x, int64_t y) const {
    // The index knows nothing of the open goal, so its bit is added by hand. Otherwise a goal
    // occupied by a monster could not be entered through this test, and it would disagree with the
    // single-tile one above.
    return indexes.canWalkNeighbours(x, y, except) | neighbourBit({x, y}, goal);
  }
};

// One step of a walk goal, or none (still stepping, another floor, already
// there, or walled in).
SimIntentPtr stepToward(HeadlessDungeonState& world, const HeadlessActor& hunter, const AutoHuntWalkTo& walk,
                        PathFrameBudget& budget, int64_t cap) {
  // No step is planned while the last one is still under way, or towards a goal on another floor.
  if (hunter.stepContactRemaining > 0 || walk.floorId != hunter.floorId) return nullptr;
  const TileXY from{hunter.tileX(), hunter.tileY()}, to{walk.tileX, walk.tileY};
  // Close enough is already there: with `within` 1, a hunter beside its monster stays where it is.
  if (chebyshevDistance(from, to) <= walk.within) return nullptr;
  const int64_t floor = hunter.floorId;
  const FloorWalkIndexes walk_ = world.walkIndexes(floor);
  const WalkExceptions except{true, hunter.id, std::nullopt, std::nullopt};
  auto inside = [&](int64_t x, int64_t y) { return world.inBoundsTile(floor, x, y); };
  auto steppable = [&](int64_t x, int64_t y) { return inside(x, y) && walk_.canWalk(x, y, except); };
  // The goal is often a monster's tile, so it always counts as open.
  auto passable = [&](int64_t x, int64_t y) { return (x == to.x && y == to.y) || steppable(x, y); };

  // A budget of the hunter's own, limited by its share and by what is left for all, so that one
  // long search cannot use up the others' turn.
  PathFrameBudget mine(std::min(cap, budget.remaining));
  const int64_t granted = mine.remaining;
  PathSearchLimits limits;
  limits.maxExpansions = std::max<int64_t>(cap, 0);
  std::optional<TileXY> step;
  // With nothing granted the search is skipped, and the simpler choice below still gets a chance
  // to move the hunter.
  if (granted > 0) {
    const PathResult plan = findPathResult(HunterPathTest{walk_, except, to}, 2, 3, &mine, from, to, limits);
    // The search treats the goal as open even when it is occupied, so the first tile is tested
    // again by the strict rule before it is used.
    if (plan.status == PathStatus::found && !plan.path.empty() && steppable(plan.path.front().x, plan.path.front().y))
      step = plan.path.front();
  }
  // Charges the shared budget only for what the search used. With 200 granted and 140 left over,
  // 60 are taken off.
  budget.remaining -= granted - mine.remaining;
  // The fallback when the search had no budget, found no path or began with a blocked tile. It
  // picks a step from the two tiles and the walk test alone.
  if (!step) step = monster_ai::pickChaseStep(passable, from, to);
  if (!step) return nullptr;
  MoveStartIntent m;
  m.actorId = hunter.id;
  m.floorId = floor;
  m.fromX = from.x;
  m.fromY = from.y;
  // A move is sent as a direction from the current tile, so each axis is held to one tile. From
  // (10, 10) to (11, 9) gives (1, -1).
  m.dirX = std::clamp<int64_t>(step->x - from.x, -1, 1);
  m.dirY = std::clamp<int64_t>(step->y - from.y, -1, 1);
  if (m.dirX == 0 && m.dirY == 0) return nullptr;
  return makeIntent(std::move(m));
}

// Fills in what the casts have in common. The target is left open, and each caller must set the
// entity, the ally or the hunter itself.
CastSpellIntent castIntent(const HeadlessActor& hunter, int64_t spellId) {
  CastSpellIntent c;
  c.actorId = hunter.id;
  c.spellId = spellId;
  c.element = std::string(SpellAccess::elementForSpellId(spellId));
  c.armorPenetration = 0;
  return c;
}

// Every action but a walk, as the intent the player's client would send.
SimIntentPtr intentFor(const AutoHuntAction& action, const HeadlessActor& hunter, const AutoHuntWorldView& view) {
  // The branch is chosen at compile time from the action's type. A new kind of action that gets no
  // branch falls into the last one and sends nothing.
  return std::visit(
      [&](const auto& a) -> SimIntentPtr {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, AutoHuntBasicAttack>) {
          AttackEntityIntent i;
          i.actorId = hunter.id;
          i.entityId = a.monster.entityId;
          i.attackKind = view.attackKind();
          i.element = "physical";
          return makeIntent(std::move(i));
        } else if constexpr (std::is_same_v<A, AutoHuntClearTarget>) {
          // An intent without an entity id clears the target; the next branch sends the same
          // intent with one.
          SetCombatTargetIntent i;
          i.actorId = hunter.id;
          return makeIntent(std::move(i));
        } else if constexpr (std::is_same_v<A, AutoHuntSelectTarget>) {
          SetCombatTargetIntent i;
          i.actorId = hunter.id;
          i.entityId = a.monster.entityId;
          return makeIntent(std::move(i));
        } else if constexpr (std::is_same_v<A, AutoHuntCastAt>) {
          CastSpellIntent c = castIntent(hunter, a.spellId);
          // Names both the monster and the tile it stood on when the brain decided.
          c.entityId = a.monster.entityId;
          c.centerTileX = a.monster.tileX;
          c.centerTileY = a.monster.tileY;
          return makeIntent(std::move(c));
        } else if constexpr (std::is_same_v<A, AutoHuntCastOnAlly>) {
          CastSpellIntent c = castIntent(hunter, a.spellId);
          c.targetActorId = a.ally.actorId;
          return makeIntent(std::move(c));
        } else if constexpr (std::is_same_v<A, AutoHuntCastOnSelf>) {
          CastSpellIntent c = castIntent(hunter, a.spellId);
          c.targetActorId = hunter.id;
          return makeIntent(std::move(c));
        } else if constexpr (std::is_same_v<A, AutoHuntDrinkPotion>) {
          UseHealingItemIntent i;
          i.actorId = hunter.id;
          i.itemClassId = a.itemClassId;
          return makeIntent(std::move(i));
        } else {
          return nullptr;  // walks are planned by the caller
        }
      },
      action);
}

}  // namespace

SimEvents AutoHuntAuthority::applyStart(const StartOfflineAutoHuntIntent& intent, HeadlessDungeonState& world) {
  const HeadlessActor* a = world.actorState(intent.actorId);
  // Only a living actor that is not a virtual player can start a hunt. Virtual players are
  // recognised by the world's list or by the form of their id.
  if (!a || a->hp <= 0 || world.virtualPlayerIds.contains(intent.actorId) ||
      VirtualPlayerAuthority::isVirtualPlayerId(intent.actorId))
    return {rejected(intent.actorId)};
  // The hunter's own tile is the base unless the requested one is on the same floor and near
  // enough. A base that does not qualify is ignored and does not refuse the start.
  AutoHuntBasePoint base{a->floorId, a->tileX(), a->tileY()};
  // A base elsewhere would start the hunt with a walk across the map.
  if (intent.base && intent.base->floorId == a->floorId &&
      chebyshevDistance(a->tileX(), a->tileY(), intent.base->tileX, intent.base->tileY) <= kMaxBaseDistanceTiles)
    base = *intent.base;
  // Both times are in world seconds. decideAll ends the session at the second one, and the
  // takeover grace counts from the first.
  AutoHuntSession session{intent.settings, AutoHuntRun(base), world.worldSeconds,
                          world.worldSeconds + kAutoHuntSessionSeconds};
  world.autoHuntSessions.set(intent.actorId, std::move(session));
  AutoHuntOfflineStartedEvent e;
  e.actorId = intent.actorId;
  e.seconds = int64_t(kAutoHuntSessionSeconds);
  return {makeEvent(std::move(e))};
}

SimEvents AutoHuntAuthority::applySetAutoAcceptPartyInvites(const SetAutoAcceptPartyInvitesIntent& intent,
                                                            HeadlessDungeonState& world) {
  // The same actors are turned away as in applyStart, except that a dead one may change this
  // setting. They get no answer.
  if (!world.actorState(intent.actorId) || world.virtualPlayerIds.contains(intent.actorId) ||
      VirtualPlayerAuthority::isVirtualPlayerId(intent.actorId))
    return {};
  if (intent.enabled) {
    world.autoAcceptPartyInviteIds.add(intent.actorId);
  } else {
    world.autoAcceptPartyInviteIds.remove(intent.actorId);
  }
  return {};
}

std::vector<SimIntentPtr> AutoHuntAuthority::decideAll(HeadlessDungeonState& world, PathFrameBudget& budget,
                                                       const CombatWorldState* combat) {
  // Walks are kept apart so that they can follow everything else.
  std::vector<SimIntentPtr> acts, moves;
  if (world.autoHuntSessions.empty()) return acts;
  // Ended sessions are collected and erased after the loop, as the map must not change while it is
  // being walked.
  std::vector<std::string> ended;
  const int64_t n = int64_t(world.autoHuntSessions.size());
  int64_t i = 0;
  for (auto&& [id, session] : world.autoHuntSessions) {
    // Counts ended sessions as well, which keeps n - i + 1 equal to the sessions still to come,
    // this one included. With 5 sessions the third sees 3.
    ++i;
    const HeadlessActor* hunter = world.actorState(id);
    // Health is checked here each time, so a hunter that has died loses its session even if time
    // remains.
    if (!hunter || hunter->hp < 1 || world.worldSeconds >= session.endsAt) {
      ended.push_back(id);
      continue;
    }
    const AutoHuntWorldView view(world, *hunter, combat);
    for (const AutoHuntAction& action : AutoHuntBrain::decide(view, session.settings, session.run)) {
      if (const auto* walk = std::get_if<AutoHuntWalkTo>(&action)) {
        // Worked out anew from what earlier hunters left in the budget, so what one does not use
        // can go to those after it.
        const int64_t cap = VirtualPlayerAuthority::expansionCap(budget.remaining, n - i + 1);
        if (auto m = stepToward(world, *hunter, *walk, budget, cap)) moves.push_back(std::move(m));
      } else if (auto intent = intentFor(action, *hunter, view)) {
        acts.push_back(std::move(intent));
      }
    }
  }
  for (const std::string& id : ended) world.autoHuntSessions.erase(id);
  // The attacks, casts and potions of all hunters come before the first walk, so no hunter's step
  // comes ahead of another's action.
  acts.insert(acts.end(), std::make_move_iterator(moves.begin()), std::make_move_iterator(moves.end()));
  return acts;
}

SimEvents AutoHuntAuthority::tickSleep(HeadlessDungeonState& world) {
  SimEvents out;
  // Both must be empty to stop early: a hunter may still be marked asleep after its session has
  // gone.
  if (world.autoHuntAsleepIds.empty() && world.autoHuntSessions.empty()) return out;
  auto announce = [&out](const std::string& id, bool asleep) {
    AutoHuntAsleepEvent e;
    e.actorId = id;
    e.asleep = asleep;
    out.push_back(makeEvent(std::move(e)));
  };
  for (const std::string& id : world.autoHuntAsleepIds.values()) {
    const AutoHuntSession* s = world.autoHuntSessions.find(id);
    // Still asleep needs a session. One that was erased falls through, so its hunter is unmarked
    // and announced as awake.
    if (s && sessionAsleep(world, *s)) continue;
    world.autoHuntAsleepIds.remove(id);
    announce(id, false);
  }
  for (const auto& [id, s] : world.autoHuntSessions) {
    // Only a change is announced. A hunter marked earlier is skipped, so it does not raise the
    // same event on each tick.
    if (world.autoHuntAsleepIds.contains(id) || !sessionAsleep(world, s)) continue;
    world.autoHuntAsleepIds.add(id);
    announce(id, true);
  }
  return out;
}

bool AutoHuntAuthority::hasSession(const HeadlessDungeonState& world, const std::string& actorId) {
  return world.autoHuntSessions.contains(actorId);
}

// Ends the hunt when the player acts for themselves, and returns true only if a session was
// removed by this call.
bool AutoHuntAuthority::applyPlayerTakeover(HeadlessDungeonState& world, const std::string& actorId,
                                            const SimIntent& intent) {
  // Only these four kinds count as playing; any other intent leaves the hunt running.
  switch (intent.kind()) {
    case SimIntentKind::useHealingItem:
    case SimIntentKind::castSpell:
    case SimIntentKind::moveStart:
    case SimIntentKind::attackEntity: break;
    default: return false;
  }
  const AutoHuntSession* s = world.autoHuntSessions.find(actorId);
  // Actions sent just before the hand-over must not end the new session.
  if (!s || world.worldSeconds < s->startedAt + kTakeoverGraceSeconds) return false;
  // The asleep mark is left alone here. The next tickSleep finds no session for it, clears it and
  // announces the change.
  world.autoHuntSessions.erase(actorId);
  return true;
}

}  // namespace vorthune
