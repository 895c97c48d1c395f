/*
 * Owns the set of creatures standing in a world and keeps several indexes over it in step: slots
 * for membership, a spatial index, maps by net id and monsters filed by floor. Creatures enter and
 * leave all of these through addCreature and removeCreature, and the indexes hold raw pointers
 * that are good only while the member list owns the creature. The walk methods build on that
 * state: they join stairs, occupied tiles and the caller's own test into one avoid test, then ask
 * the planner for a step or a path. Targeting changes the hero's target locally and submits it as
 * an intent when a client runtime is present. The bridge methods find, visit, spawn and remove
 * monsters by entity id or floor.
 */
#include "components/game/creatures/creature_manager.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "components/game/creatures/monster.h"
#include "components/game/map/world_manager.h"
#include "components/game/sfx/light_effect.h"
#include "core/game_ids.h"
#include "components/catalogs/dungeon_floors.h"
#include "sim/combat/hostility.h"
#include "sim/protocol/intent_combat.h"
#include "imports/stairs.h"
#include "sim/client_runtime.h"

namespace vorthune {

using engine::e2d::Vector2;
using engine::gfx::Rect;

CreatureManager::CreatureManager(std::shared_ptr<CreatureWorld> world, std::shared_ptr<PathFinder> pathFinder,
                                 LightSources* sfx)
    : _world(std::move(world)),
      _pathFinder(std::move(pathFinder)),
      _sfx(sfx),
      _index([](Creature* const& c) { return c->position; }, [](Creature* const& c) { return c->size; }) {
  // Tests the member, not the parameter, which was emptied by the move above.
  if (!_world) throw std::invalid_argument("a creature manager needs the world it stands in");
}

CreatureManager::~CreatureManager() {
  // Creatures can outlive the manager through other owners, so none may keep pointing at its index
  // watch.
  for (auto& c : _members) c->indexedBy = nullptr;
}

// ---- registry ---------------------------------------------------------------------------

void CreatureManager::addCreature(const CreaturePtr& creature) {
  if (!creature) return;
  Creature* c = creature.get();
  add(creature);
  // Adding a member again skips the registration, but the lines after this block still run, so an
  // id it has gained since is indexed.
  if (!_memberIndex.count(c)) {
    // The slot is read before the push: the third creature to join gets slot 2.
    _memberIndex[c] = _members.size();
    _members.push_back(creature);
    _index.add(c);
    if (c->kind() == CreatureKind::monster) {
      auto* m = static_cast<Monster*>(c);
      fileMonsterFloor(*m, m->simFloor());
    }
  }
  c->manager = this;
  c->indexedBy = &_indexWatch;
  const CreatureKind k = c->kind();
  // Only the authority hands out ids, and only to creatures without one. Remote players, proxies
  // and the hero are left as they came.
  if (_world->isSimAuthority() && k != CreatureKind::remotePlayerSim && k != CreatureKind::netMonsterProxy &&
      k != CreatureKind::character && !c->netEntityId)
    c->netEntityId = allocNetId();
  // Has to follow the allocation above, so that a freshly given id is indexed too.
  if (k == CreatureKind::monster && c->netEntityId) _monsterByEntity[*c->netEntityId] = static_cast<Monster*>(c);
  if (k == CreatureKind::netMonsterProxy && c->netEntityId) _proxyByEntity[*c->netEntityId] = c;
}

// An entry is erased only if it still points at this creature, so another one filed later under
// the same id keeps its place.
void CreatureManager::unindexEntity(Creature& c) {
  if (!c.netEntityId) return;
  auto it = _monsterByEntity.find(*c.netEntityId);
  if (it != _monsterByEntity.end() && it->second == static_cast<void*>(&c)) _monsterByEntity.erase(it);
  auto p = _proxyByEntity.find(*c.netEntityId);
  if (p != _proxyByEntity.end() && p->second == &c) _proxyByEntity.erase(p);
}

void CreatureManager::removeCreature(Creature& creature) {
  const bool member = contains(creature);
  // A creature that is neither a member nor mounted needs nothing, which makes a second removal
  // harmless. One that is mounted but no member still gets detached at the end.
  if (!member && !creature.parent()) return;
  // Keep the creature alive until the end: the set may hold its last owner.
  std::shared_ptr<engine::e2d::Component> keep = creature.shared_from_this();
  // The hero must let go of the target before the creature leaves, or it would keep a pointer to
  // something that may be destroyed.
  if (_character && _character->target() == &creature) {
    _character->setTarget(nullptr);
    if (_characterCombat) _characterCombat->notifyEquipmentUI();
  }
  if (_characterCombat && _characterCombat->isLifeDrainTarget(creature)) _characterCombat->stopLifeDrain();
  if (member && creature.kind() != CreatureKind::netMonsterProxy) creature.clearMovementState();
  if (member) {
    // Removal swaps with the last member instead of shifting the rest. With A, B, C, D, removing B
    // moves D into slot 1 and records 1 for it. Member order is therefore not joining order, and a
    // loop over the members must not remove from them directly.
    const size_t i = _memberIndex[&creature];
    _memberIndex.erase(&creature);
    if (i + 1 != _members.size()) {
      _members[i] = std::move(_members.back());
      _memberIndex[_members[i].get()] = i;
    }
    _members.pop_back();
    _index.remove(&creature);
    unindexEntity(creature);
    if (creature.kind() == CreatureKind::monster) {
      auto& m = static_cast<Monster&>(creature);
      // The monster is looked for under its present floor, so this relies on monsterFloorChanged()
      // having been called for each move between floors.
      unfileMonsterFloor(m, m.simFloor());
    }
    creature.indexedBy = nullptr;
  }
  // Detaching comes last, when no index refers to the creature any more.
  if (creature.parent()) creature.removeFromParent();
}

void CreatureManager::setCharacter(Creature* character, CharacterCombat* combat) {
  // The hero can be set once; both pointers are borrowed, and the combat part may be null, which
  // is why it is tested before each use.
  if (_character) throw std::logic_error("CreatureManager: the character is set already");
  _character = character;
  _characterCombat = combat;
}

// ---- net ids ----------------------------------------------------------------------------

int64_t CreatureManager::allocNetId() {
  // With a shared allocator the manager's own counter stands still.
  if (_sharedAllocator) return _sharedAllocator();
  return _netIdCounter++;
}

int64_t CreatureManager::highestNetIdInUse() const {
  // Starts from the last id the counter gave out, so an id whose creature has gone still counts.
  // With the counter at 8 and members holding 3 and 12 the answer is 12; with no members it is 7.
  int64_t highest = _netIdCounter - 1;
  for (const auto& c : _members)
    if (c->netEntityId) highest = std::max(highest, *c->netEntityId);
  return highest;
}

// ---- queries ----------------------------------------------------------------------------

void CreatureManager::getCreaturesNear(Vector2 p, int64_t distanceTiles, std::vector<Creature*>& out,
                                       const Creature* except) const {
  out.clear();
  // A tile is 16 pixels, so 3 tiles reach 48.
  const double reach = double(distanceTiles) * 16;
  const Rect square = Rect::fromLTRB(p.x - reach, p.y - reach, p.x + reach, p.y + reach);
  _index.query(square, [&](Creature* const& c) {
    // The index answers for a square, and this cuts it to a circle by position. A creature 40
    // right and 40 down is inside a 48-pixel square but about 56.6 away, so it is left out.
    if (c != except && c->position.distanceTo(p) <= reach) out.push_back(c);
    return true;
  });
  // Nearest first; creatures at equal distances keep the order the index gave them.
  std::stable_sort(out.begin(), out.end(), [&](Creature* a, Creature* b) {
    return a->position.distanceTo(p) < b->position.distanceTo(p);
  });
}

std::vector<Creature*> CreatureManager::getCreaturesNear(Vector2 p, int64_t distanceTiles,
                                                         const Creature* except) const {
  std::vector<Creature*> out;
  getCreaturesNear(p, distanceTiles, out, except);
  return out;
}

bool CreatureManager::characterNextTo(double x, double y) const {
  if (!_character) return false;
  // Each axis is tested alone, so diagonal neighbours count. Exactly 16 pixels apart still passes,
  // 17 does not.
  return std::abs(_character->position.x - x) / 16 <= 1 && std::abs(_character->position.y - y) / 16 <= 1;
}

bool CreatureManager::isStairTile(int64_t col, int64_t row) const {
  // Either source is enough: the catalogue's stairs for the viewed floor, or a stair item in the
  // planner's map layer. Without a planner or layer, only the catalogue can say yes.
  if (auto v = viewedFloor())
    if (const DungeonFloor* f = DungeonFloors::byId(*v); f && f->stairAt(col, row)) return true;
  auto pf = planner();
  if (!pf || !pf->layer()) return false;
  const MapLayer& layer = *pf->layer();
  // The bounds test must come before the read below, since callers may ask about tiles beyond the
  // map's edge.
  if (!layer.inBounds(col, row)) return false;
  return isStairItemGid(layer.valueAt(col, row));
}

// ---- floors -----------------------------------------------------------------------------

bool CreatureManager::shouldPresentFxOnFloor(int64_t floor) const {
  const auto v = viewedFloor();
  // With no viewed floor nothing is filtered, so effects of each floor are shown.
  if (!v || *v == floor) return true;
  const auto& g = ghostFloors();
  return std::find(g.begin(), g.end(), floor) != g.end();
}

bool CreatureManager::_isGhostPresentationFloor(int64_t floor) const {
  const auto v = viewedFloor();
  // The opposite default from shouldPresentFxOnFloor(): without a viewed floor, or on the viewed
  // floor itself, nothing counts as a ghost.
  if (!v || *v == floor) return false;
  const auto& g = ghostFloors();
  return std::find(g.begin(), g.end(), floor) != g.end();
}

bool CreatureManager::shouldPresentGhostTransientFxAt(int64_t floor, double x, double y) const {
  const auto v = viewedFloor();
  if (!v || *v == floor) return true;
  const auto& g = ghostFloors();
  if (std::find(g.begin(), g.end(), floor) == g.end()) return false;
  // On a ghost floor the place matters too: the world decides whether this point is revealed. On
  // the viewed floor it is not asked.
  return _world->revealsGhostAt(floor, x, y);
}

bool CreatureManager::shouldPresentGhostDeathWave(std::optional<int64_t> floor) const {
  const auto v = viewedFloor();
  // An unknown floor is let through. A known one must be the viewed floor; being a ghost floor is
  // not enough here.
  if (!v || !floor) return true;
  return *v == *floor;
}

bool CreatureManager::_mayApplyViewedMapOccupancy(const Creature& c) const {
  const auto planning = planningFloor();
  const auto own = c.fxFloorId();
  // Refused only when both floors are known and differ; a missing one gives no reason to refuse.
  return !(planning && own && *planning != *own);
}

// ---- walks ------------------------------------------------------------------------------

namespace {
PathFinder::AvoidTest creatureAvoidUnion(std::vector<PathFinder::AvoidTest> parts) {
  // Callers may pass null for a test they do not have. Empty ones must go, because calling an
  // empty std::function throws.
  std::erase_if(parts, [](const PathFinder::AvoidTest& t) { return !t; });
  // Tests run in the order given and the first hit ends the search. With no tests left nothing is
  // avoided. The parts can capture the manager, so the result must not outlive it.
  return [parts = std::move(parts)](int64_t x, int64_t y) {
    for (const auto& t : parts)
      if (t(x, y)) return true;
    return false;
  };
}
}  // namespace

bool CreatureManager::tryMoveToAdjacentTile(GridPosition target, Creature& character,
                                            const PathFinder::AvoidTest& avoid) {
  const GridPosition origin = character.pathOrigin();
  // Diagonal neighbours pass. False for a farther tile means "not adjacent", and
  // findPathAndMoveTo() then goes on to search.
  if (std::abs(target.x() - origin.x()) > 1 || std::abs(target.y() - origin.y()) > 1) return false;
  if (target == origin) {
    // Already on the tile: the steps still queued are dropped, and the call counts as done.
    if (character.moving() && character.moveQueue.isNotEmpty()) character.setPath({});
    return true;
  }
  auto pf = planner();
  // Door opening is read from the hero's combat part, whichever creature is walking.
  const bool doors = _characterCombat && _characterCombat->opensDoors();
  if (pf && pf->canStep(origin.x(), origin.y(), target.x(), target.y(), avoid, doors)) return character.setPath({target});
  return false;
}

bool CreatureManager::findPathAndMoveTo(GridPosition target, Creature& character, const PathFinder::AvoidTest& avoid,
                                        int64_t diagonalCost, std::optional<int64_t> maxExpansions,
                                        std::optional<int64_t> pathLimit) {
  // The target is exempt from the stair rule, so a walk can end on a stair chosen on purpose but
  // never crosses another one. The other tests still apply to the target tile.
  const PathFinder::AvoidTest test = creatureAvoidUnion(
      {[this, target](int64_t x, int64_t y) { return !(x == target.x() && y == target.y()) && isStairTile(x, y); },
       avoid, [this](int64_t x, int64_t y) { return _isDynamicallyOccupied(x, y); },
       _characterCombat ? _characterCombat->pathAvoidExtra() : nullptr});
  const GridPosition origin = character.pathOrigin();
  const bool diagonalNeighbour = std::abs(target.x() - origin.x()) == 1 && std::abs(target.y() - origin.y()) == 1;
  // A dear diagonal must not be taken as a shortcut. At a diagonal cost of 3, two straight steps
  // cost 2, so the choice is left to the search below.
  if (!(diagonalNeighbour && diagonalCost > 1) && tryMoveToAdjacentTile(target, character, test)) return true;
  if (target == origin) {
    if (character.moving() && character.moveQueue.isNotEmpty()) character.setPath({});
    return true;
  }
  auto pf = planner();
  if (!pf) return false;
  const bool doors = _characterCombat && _characterCombat->opensDoors();
  // A blocked target is turned down here, before any search is paid for.
  if (!pf->canMoveTo(target.x(), target.y(), test, doors)) return false;
  const auto path = pf->findPath(origin.x(), origin.y(), target.x(), target.y(), test, 1, diagonalCost,
                                 maxExpansions.value_or(192), doors, pathLimit.value_or(120));
  // No way found is no walk: a step under way would otherwise take the
  // empty way as planned and the walk end there without a word.
  return !path.empty() && character.setPath(path);
}

PathFinder::AvoidTest CreatureManager::_nearbyAvoid(const PathFinder::AvoidTest& avoid) const {
  // A walk to somewhere near never ends on a stair (which would travel).
  return creatureAvoidUnion({[this](int64_t x, int64_t y) { return isStairTile(x, y); }, avoid,
                             [this](int64_t x, int64_t y) { return _isDynamicallyOccupied(x, y); },
                             _characterCombat ? _characterCombat->pathAvoidExtra() : nullptr});
}

bool CreatureManager::findPathAndMoveNearGoal(GridPosition target, Creature& character,
                                              const PathFinder::AvoidTest& avoid, int64_t diagonalCost, int64_t radius,
                                              int64_t maxExpansions, int64_t pathLimit) {
  // Each try that finds no way searches the whole budget: a few tries only.
  constexpr size_t kTries = 8;
  const PathFinder::AvoidTest test = _nearbyAvoid(avoid);
  auto pf = planner();
  if (!pf) return false;
  // Taken once, before any path is set, so each try below starts from the same tile.
  const GridPosition origin = character.pathOrigin();
  const bool doors = _characterCombat && _characterCombat->opensDoors();
  std::vector<GridPosition> around = pf->openTilesAround(target.x(), target.y(), test, radius);
  // Of two tiles as near the target, the one on the walker's side of it
  // (the near side of a wall, not the far one).
  auto apart = [](const GridPosition& a, const GridPosition& b) {
    return std::hypot(double(a.x() - b.x()), double(a.y() - b.y()));
  };
  // For a target at (5,5) and a walker at (2,5), tiles (4,5) and (6,5) are both 1 from the target;
  // (4,5) wins, being 2 from the walker instead of 4.
  std::stable_sort(around.begin(), around.end(), [&](const GridPosition& a, const GridPosition& b) {
    const double ta = apart(a, target), tb = apart(b, target);
    return ta != tb ? ta < tb : apart(a, origin) < apart(b, origin);
  });
  for (size_t i = 0; i < around.size() && i < kTries; ++i) {
    const GridPosition& to = around[i];
    // The walker already stands as near as any open tile it could reach.
    if (to == origin) return false;
    const auto path =
        pf->findPath(origin.x(), origin.y(), to.x(), to.y(), test, 1, diagonalCost, maxExpansions, doors, pathLimit);
    // The first tile with a way to it decides, even if setPath() then refuses; the remaining tiles
    // are not tried.
    if (!path.empty()) return character.setPath(path);
  }
  return false;
}

bool CreatureManager::findPathAndMoveNearby(GridPosition target, Creature& character, const PathFinder::AvoidTest& avoid,
                                            int64_t cardinalCost, int64_t diagonalCost, int64_t nearbyRadius) {
  const PathFinder::AvoidTest test = _nearbyAvoid(avoid);
  auto pf = planner();
  if (!pf) return false;
  const GridPosition origin = character.pathOrigin();
  // The planner picks a single tile, and only that one is tried. If no path leads there the call
  // fails, unlike findPathAndMoveNearGoal(), which goes on to the next tile.
  const auto near = pf->moveNearby(origin.x(), origin.y(), target.x(), target.y(), test, nearbyRadius);
  if (!near) return false;
  // Already there: a step under way ends on its tile.
  if (*near == origin) return character.setPath({});
  const auto path = pf->findPath(origin.x(), origin.y(), near->x(), near->y(), test, cardinalCost, diagonalCost);
  return !path.empty() && character.setPath(path);
}

bool CreatureManager::_isDynamicallyOccupied(int64_t col, int64_t row) const {
  // The tiles describe one floor only, so they block nothing while another floor is being planned.
  if (planningFloor() != _dynamicFloor) return false;
  return _dynamicTiles.count({col, row}) != 0;
}

void CreatureManager::reconcileAuthoritativeDynamicTiles(int64_t floorId,
                                                         const std::set<std::pair<int64_t, int64_t>>& tiles) {
  // Replaces the earlier report whole: one floor is kept at a time, and a tile absent from the new
  // set is free again.
  _dynamicFloor = floorId;
  _dynamicTiles = tiles;
}

// ---- targeting --------------------------------------------------------------------------

bool CreatureManager::isLocalOwnedSummon(const Creature& c) const {
  std::optional<std::string> owner;
  if (c.kind() == CreatureKind::monster) {
    const auto& d = static_cast<const Monster&>(c).stats.disposition;
    // Both the owner and the summon id must be present; an owner alone does not make a summon.
    if (d.ownerActorId && d.summonId) owner = d.ownerActorId;
  }
  if (!owner) return false;
  return *owner == localActorId();
}

bool CreatureManager::hasSubmitter(const Creature& via) const {
  return via.worldManager && via.worldManager->clientRuntime;
}

void CreatureManager::submit(std::shared_ptr<const SimIntent> intent, const Creature& via) const {
  // Without a client runtime the intent is dropped in silence, so callers need not check first.
  if (hasSubmitter(via)) via.worldManager->clientRuntime->submitIntent(intent);
}

Creature* CreatureManager::foeAt(engine::e2d::Vector2 p) const {
  const std::optional<int64_t> floor = viewedFloor();
  Creature* best = nullptr;
  for (const CreaturePtr& c : _members) {
    // A monster with no hit points left is passed over even if it is not yet marked dead.
    if (c.get() == _character || c->dead() || c->hitPoints < 1) continue;
    if (c->kind() != CreatureKind::monster && c->kind() != CreatureKind::netMonsterProxy) continue;
    if (!c->stageShown(floor)) continue;
    const bool inside = p.x >= c->position.x && p.x < c->position.x + c->size.x && p.y >= c->position.y &&
                        p.y < c->position.y + c->size.y;
    // Where bodies overlap, the one lower on screen is taken, as it stands in front: of y 100 and
    // y 108, the second. At equal y the later member wins.
    if (inside && (!best || c->position.y >= best->position.y)) best = c.get();
  }
  return best;
}

void CreatureManager::setCharactersTarget(Creature& target) {
  // These checks come before any change, so a refused tap leaves the present target and an armed
  // spell as they were.
  if (!_character || &target == _character || target.isUntargetable() || isLocalOwnedSummon(target)) return;
  if (!pvpAllowsTarget(target)) return;
  Creature* current = _character->target();
  const auto next = hostility::targetAfterTap<Creature*>(current ? std::optional<Creature*>(current) : std::nullopt,
                                                          &target);
  // An empty answer means the tap lets the target go; this is passed on too, as an intent that
  // names no one.
  if (!next) {
    _character->setTarget(nullptr);
    submitCombatTarget(nullptr);
  } else {
    _character->setTarget(*next);
    if (_characterCombat) _characterCombat->playTargetSound();
    submitCombatTarget(*next);
    // Tried after the target is set and submitted, so a launch finds the new target in place.
    const bool released = _characterCombat && _characterCombat->tryLaunchOnTarget(**next);
    const CreatureKind k = (*next)->kind();
    // An armed spell that did not go off is disarmed only when a monster was chosen; choosing a
    // player leaves it armed.
    if (!released && _characterCombat && _characterCombat->spellArmed() &&
        (k == CreatureKind::monster || k == CreatureKind::netMonsterProxy))
      _characterCombat->clearLaunchMode();
  }
  if (_characterCombat) _characterCombat->notifyEquipmentUI();
}

void CreatureManager::submitCombatTarget(Creature* target) {
  if (!_character || !hasSubmitter(*_character)) return;
  auto intent = std::make_shared<SetCombatTargetIntent>();
  intent->actorId = "local";
  if (target) {
    // Monsters go by entity id, remote players by actor id. Any other kind fills neither field,
    // which gives the same intent as no target.
    const CreatureKind k = target->kind();
    if (k == CreatureKind::monster || k == CreatureKind::netMonsterProxy) intent->entityId = target->netEntityId;
    if (k == CreatureKind::remotePlayerSim) intent->targetActorId = target->remoteActorId();
  }
  submit(intent, *_character);
}

// ---- BridgeCreatures --------------------------------------------------------------------

BridgeMonster* CreatureManager::findMonster(int64_t entityId) {
  auto it = _monsterByEntity.find(entityId);
  // The id is compared with the creature's present one, because it may have changed since it was
  // indexed; a stale entry is not used.
  if (it != _monsterByEntity.end() && it->second->netEntityId == entityId) return &it->second->bridge();
  // A world server's monster: its proxy, by the same id.
  auto p = _proxyByEntity.find(entityId);
  if (p != _proxyByEntity.end() && p->second->netEntityId == entityId) return p->second->bridgeMonster();
  // An id given after the monster joined: find it once and index it.
  for (auto& c : _members)
    if (c->kind() == CreatureKind::monster && c->netEntityId == entityId) {
      auto* m = static_cast<Monster*>(c.get());
      // Storing it spares the next lookup this walk over all members.
      _monsterByEntity[entityId] = m;
      return &m->bridge();
    }
  return nullptr;
}

std::shared_ptr<Creature> CreatureManager::monsterCreature(int64_t entityId) {
  // Called for its effect as well as its answer: it indexes a late id, so on success one of the
  // two maps below holds the creature.
  if (!findMonster(entityId)) return nullptr;
  auto it = _monsterByEntity.find(entityId);
  Creature* c = it != _monsterByEntity.end() && it->second->netEntityId == entityId ? static_cast<Creature*>(it->second)
                                                                                   : _proxyByEntity[entityId];
  // shared_from_this() gives a pointer to the component base, hence the cast back.
  return std::dynamic_pointer_cast<Creature>(c->shared_from_this());
}

std::shared_ptr<Creature> CreatureManager::remotePlayer(const std::string& actorId) const {
  for (const CreaturePtr& m : _members)
    if (m->kind() == CreatureKind::remotePlayerSim && m->remoteActorId() == actorId) return m;
  return nullptr;
}

namespace {
// Visits the monsters `collect` lists, from a snapshot: a visit may remove
// monsters or move them, so each is checked by `keep` just before its turn.
// Nested visits each get their own buffer, reused from frame to frame.
template <class Collect, class Keep>
void creatureVisitSnapshot(std::vector<std::vector<Monster*>>& scratch, size_t& depth, Collect collect, Keep keep,
                           const std::function<void(BridgeMonster&)>& visit) {
  // A nested visit may grow this vector and move the outer buffers. The outer loop survives, since
  // a moved vector keeps its storage and the loop took its iterators at the start, but its
  // `monsters` reference must not be used again after a visit.
  if (scratch.size() <= depth) scratch.resize(depth + 1);
  std::vector<Monster*>& monsters = scratch[depth];
  monsters.clear();
  collect(monsters);
  // Raised before visiting, so a nested visit takes the next buffer. Leave lowers it again even
  // when a visit throws.
  ++depth;
  struct Leave {
    size_t& depth;
    ~Leave() { --depth; }
  } leave{depth};
  for (Monster* m : monsters)
    if (keep(*m)) visit(m->bridge());
}
}  // namespace

void CreatureManager::forEachMonster(const std::function<void(BridgeMonster&)>& visit) {
  // Monsters without a net id are left out, and so are proxies. One that joins during the visit
  // waits for the next call.
  creatureVisitSnapshot(
      _visitScratch, _visitDepth,
      [this](std::vector<Monster*>& out) {
        for (auto& c : _members)
          if (c->kind() == CreatureKind::monster && c->netEntityId) out.push_back(static_cast<Monster*>(c.get()));
      },
      [this](const Monster& m) { return contains(m); }, visit);
}

void CreatureManager::forEachMonsterOnFloor(int64_t floorId, const std::function<void(BridgeMonster&)>& visit) {
  auto it = _monstersByFloor.find(floorId);
  if (it == _monstersByFloor.end()) return;
  // The floor's list is read only while collecting, so a visit may empty or erase it. In the
  // check, contains() must come before simFloor(): a monster removed by an earlier visit may no
  // longer exist.
  creatureVisitSnapshot(
      _visitScratch, _visitDepth,
      [&](std::vector<Monster*>& out) {
        for (Monster* m : it->second)
          if (m->netEntityId) out.push_back(m);
      },
      [this, floorId](const Monster& m) { return contains(m) && m.simFloor() == floorId; }, visit);
}

const std::vector<Monster*>& CreatureManager::monstersOnFloor(int64_t floorId) const {
  // Gives callers a valid reference for a floor without monsters. A reference to a real list ends
  // when the floor's last monster leaves it.
  static const std::vector<Monster*> none;
  auto it = _monstersByFloor.find(floorId);
  return it == _monstersByFloor.end() ? none : it->second;
}

void CreatureManager::monsterFloorChanged(Monster& monster, int64_t fromFloor) {
  // To be called after the monster has changed floor: the old floor is passed in, the new one read
  // from it. Going from 3 to 4 means fromFloor is 3. Non-members are skipped, as joining files
  // them.
  if (!contains(monster)) return;
  unfileMonsterFloor(monster, fromFloor);
  fileMonsterFloor(monster, monster.simFloor());
}

void CreatureManager::fileMonsterFloor(Monster& m, int64_t floorId) { _monstersByFloor[floorId].push_back(&m); }

void CreatureManager::unfileMonsterFloor(Monster& m, int64_t floorId) {
  auto it = _monstersByFloor.find(floorId);
  if (it == _monstersByFloor.end()) return;
  std::erase(it->second, &m);
  // Empty lists are erased, so the map holds only floors with monsters on them.
  if (it->second.empty()) _monstersByFloor.erase(it);
}

void CreatureManager::removeMonster(int64_t entityId) {
  auto it = _monsterByEntity.find(entityId);
  // The entry itself is erased inside the call; the reference passed is to the monster, not to the
  // map's slot. An unknown id does nothing.
  if (it != _monsterByEntity.end()) removeCreature(*it->second);
}

void CreatureManager::spawnMonsterFromSnapshot(const SimEvent& entitySnapshot) {
  // The world may return nothing for a snapshot, and then no creature joins.
  if (auto c = _world->monsterFromSnapshot(entitySnapshot)) addCreature(c);
}

void CreatureManager::update(double dt) {
  // Ticked before the sweep, so numbers that finish in this update are gone before the next
  // drawing.
  for (auto& hud : _detachedHuds) hud.tick(dt);
  std::erase_if(_detachedHuds, [](const DetachedDamageHud& h) { return h.done(); });
}

}  // namespace vorthune
