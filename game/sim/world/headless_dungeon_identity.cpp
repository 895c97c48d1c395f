// Teleport stones, the hunter identity at level 3, flags and quest progress,
// small actor accessors and the admin operations.
#include <algorithm>
#include <limits>
#include <boost/json.hpp>

#include "dungeon/dungeon_random.h"
#include "imports/floor_services.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/hunter_class.h"
#include "sim/progression/skill_tree_rules.h"
#include "sim/protocol/event_build.h"
#include "sim/protocol/event_combat.h"
#include "sim/protocol/event_quest.h"
#include "sim/protocol/event_world.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace vorthune {

namespace {

// Three forms count as "no class yet": no value, an empty string and the literal "none". The
// unlock and the sync below both test through this, so a stored "none" behaves like a hunter who
// was never given a class.
bool classUnset(const std::optional<std::string>& id) { return !id || id->empty() || *id == "none"; }

// Packs the actor fields that the equip rules work on into one argument. The braces fill by
// position, so the order here has to follow the declaration of EquipActorRef.
items::EquipActorRef equipView(HeadlessActor& a) {
  return items::EquipActorRef{items::ItemActorRef{a.name, a.accountId, a.inventory, a.equipment, a.storyFlags},
                              a.hunterClassId, a.quickEquipRotation};
}

}  // namespace

// --- Teleport stones --------------------------------------------------------

std::vector<std::string> HeadlessDungeonState::sortedDiscoveredStoneIds(const HeadlessActor& a) {
  // Sorted so that the list in an event does not depend on the order of discovery. The sort
  // compares plain text, so "s10" comes before "s2".
  std::vector<std::string> ids = a.discoveredTeleportStoneIds.values();
  std::sort(ids.begin(), ids.end());
  return ids;
}

SimEventPtr HeadlessDungeonState::teleportStoneStateEvent(const std::string& actorId) const {
  const HeadlessActor* a = actors.find(actorId);
  TeleportStoneStateEvent e;
  e.actorId = actorId;
  // An unknown actor still yields an event, with an empty list. The callers below check the actor
  // first, so they do not send that form.
  if (a) e.discoveredStoneIds = sortedDiscoveredStoneIds(*a);
  return makeEvent(std::move(e));
}

SimEvents HeadlessDungeonState::applyRequestTeleportStoneState(const RequestTeleportStoneStateIntent& intent) {
  if (!actors.contains(intent.actorId)) return {};
  return {teleportStoneStateEvent(intent.actorId)};
}

SimEvents HeadlessDungeonState::applyActivateTeleportStone(const ActivateTeleportStoneIntent& intent) {
  HeadlessActor* a = actors.find(intent.actorId);
  const TeleportStone* stone = TeleportStoneCatalog::byId(intent.stoneId);
  if (!a || !stone) return {};
  // Floor and tile come from the actor's record here, while the intent supplies just the two ids.
  // A refusal is silent: no event and no change.
  if (!TeleportStoneAuthority::canActivate(a->floorId, a->id, a->tileX(), a->tileY(), intent.actorId, *stone)) {
    return {};
  }
  // Activating a known stone again adds nothing and announces no discovery, but it still resends
  // the state, so a repeated request is harmless and refreshes the receiver's list.
  if (a->discoveredTeleportStoneIds.contains(stone->id)) return {teleportStoneStateEvent(a->id)};
  a->discoveredTeleportStoneIds.add(stone->id);
  TeleportStoneDiscoveredEvent found;
  found.actorId = a->id;
  found.stoneId = stone->id;
  // Built after the add, so the list already holds the new stone.
  found.discoveredStoneIds = sortedDiscoveredStoneIds(*a);
  return {makeEvent(std::move(found)), teleportStoneStateEvent(a->id)};
}

SimEvents HeadlessDungeonState::applyWarpTeleportStone(const WarpTeleportStoneIntent& intent) {
  HeadlessActor* a = actors.find(intent.actorId);
  const TeleportStone* stone = TeleportStoneCatalog::byId(intent.stoneId);
  if (!a || !stone) return {};
  // The stone id comes from the client: discovery, network, purse and peace
  // are all checked here on the server's own record.
  TeleportStoneAuthority::DiscoveredIds discovered;
  a->discoveredTeleportStoneIds.forEach([&discovered](const std::string& id) { discovered.insert(id); });
  const bool engaged = actorEngagedWithMonsters(*a);
  // Combat is passed in as two separate signs: being engaged with monsters, and fight status time
  // that has not yet run out.
  if (!TeleportStoneAuthority::canWarp(a->gold, a->id, landForFloor(a->floorId), engaged, discovered,
                                       a->fightStatusRemaining > 0, intent.actorId, *stone)) {
    return {};
  }
  // The landing is worked out on the obstacles of the stone's floor, not the actor's current one.
  // It comes before any payment, so a stone with no usable landing costs nothing.
  const auto landing = TeleportStoneAuthority::resolveLanding(floorObstacles(stone->floorId), *stone);
  if (!landing) return {};
  // These copies are what the callback captures. With them, and with a fresh lookup of the payer
  // by id, it does not depend on the actor, stone or landing variables of this method.
  const std::string id = a->id;
  const int64_t price = stone->goldPrice;
  const std::string stoneId = stone->id;
  const TeleportStoneLanding to = *landing;
  // The price is taken inside the callback and not before the call, so gold changes hands when
  // relocateActor runs it. With 500 gold and a price of 120, the event reports goldSpent 120 and
  // goldAfter 380.
  return relocateActor(*a, to.floorId, to.x, to.y, [this, id, price, stoneId, to]() {
    HeadlessActor* payer = actors.find(id);
    payer->gold -= price;
    TeleportStoneWarpEvent e;
    e.actorId = id;
    e.stoneId = stoneId;
    e.goldSpent = price;
    e.goldAfter = payer->gold;
    e.floorId = to.floorId;
    e.toX = to.x;
    e.toY = to.y;
    return SimEvents{makeEvent(std::move(e))};
  });
}

// --- Hunter identity --------------------------------------------------------

SimEvents HeadlessDungeonState::maybeUnlockHunterIdentity(const std::string& actorId, int64_t experienceToCome) {
  // Assigns a class from level 3 on. An unset class gets a first draw, a brawler may be moved on
  // to a destined class, and any other class is kept. experienceToCome lets a caller count
  // experience that is not stored yet; this method never adds it to the actor.
  HeadlessActor* a = actors.find(actorId);
  if (!a) return {};
  // A fresh unseeded source per call: the class draw is not replayable.
  RngDungeonRandom random(Rng::unseeded().nextU64());
  // A negative amount counts as zero. That also keeps the subtraction in the next statement from
  // overflowing: with 10 to come, a stored value above the maximum minus 10 saturates at the
  // maximum instead of wrapping.
  const int64_t toCome = std::max<int64_t>(experienceToCome, 0);
  const int64_t experience = CharacterProgress::clampExperience(
      a->experience > std::numeric_limits<int64_t>::max() - toCome ? std::numeric_limits<int64_t>::max()
                                                                     : a->experience + toCome);
  const int64_t lvl = CharacterProgress::levelFromExperience(experience);
  std::optional<HunterClass> assigned;
  const std::optional<CombatSkill> held = neighbours().heldWeaponSkill(*a);
  if (lvl >= 3 && classUnset(a->hunterClassId)) {
    assigned = hunter_class::resolveFromProgression(a->combatSkills, &random, held);
  } else if (lvl >= 3 && a->hunterClassId == hunter_class::id(HunterClass::brawler)) {
    const HunterClass destined = hunter_class::resolveDestinedClass(a->combatSkills, random, held);
    // Drawing brawler again leaves the result empty, so no event goes out and no sheet is rebuilt.
    // The actor stays a brawler and is drawn for again on the next call.
    if (destined != HunterClass::brawler) assigned = destined;
  }
  if (!assigned) return {};
  // The order matters. The class is written first because the equip view carries it, so armor is
  // judged by the new class. The combat sheet is rebuilt last, once class and equipment are both
  // settled.
  a->hunterClassId = std::string(hunter_class::id(*assigned));
  const bool stripped = items::EquipAuthority::stripIneligibleArmor(equipView(*a));
  neighbours().rebuildCombatSheet(*this, *a);
  HunterClassAssignedEvent e;
  e.actorId = a->id;
  e.hunterClassId = *a->hunterClassId;
  SimEvents out{makeEvent(std::move(e))};
  // The view is taken anew after the stripping, so the event shows the equipment that is left. It
  // follows the class event, and is left out when no armor was removed.
  if (stripped) out.push_back(makeEvent(items::EquipAuthority::equipmentChangedEvent(a->id, equipView(*a).items)));
  return out;
}

SimEvents HeadlessDungeonState::syncHunterIdentity(const std::string& actorId) {
  // A fresh assignment already announces the class, so its events are returned as they are.
  // Otherwise the stored class is sent again, provided one is set and the actor is at least level
  // 3.
  SimEvents unlocked = maybeUnlockHunterIdentity(actorId);
  if (!unlocked.empty()) return unlocked;
  const HeadlessActor* a = actors.find(actorId);
  if (!a || classUnset(a->hunterClassId) || CharacterProgress::levelFromExperience(a->experience) <= 2) return {};
  HunterClassAssignedEvent e;
  e.actorId = a->id;
  e.hunterClassId = *a->hunterClassId;
  return {makeEvent(std::move(e))};
}

// --- Flags and progress -----------------------------------------------------

SimEvents HeadlessDungeonState::syncPassageFlags(const std::string& actorId) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return {};
  std::vector<std::string> ids = neighbours().backfillPassageFlags(*a);
  // An empty backfill means there is nothing to tell, so repeated calls stay quiet.
  if (ids.empty()) return {};
  StoryFlagsEvent e;
  e.actorId = a->id;
  e.flags = std::move(ids);
  return {makeEvent(std::move(e))};
}

bool HeadlessDungeonState::storyFlag(const std::string& actorId, const std::string& flag) const {
  const HeadlessActor* a = actors.find(actorId);
  // An unknown actor reads as false, the same answer as a flag that is not true.
  return a && a->storyFlags.isTrue(flag);
}

void HeadlessDungeonState::setStoryFlag(const std::string& actorId, const std::string& flag, StoryFlagValue value) {
  if (HeadlessActor* a = actors.find(actorId)) a->storyFlags.set(flag, std::move(value));
}

const QuestProgressEntry* HeadlessDungeonState::questProgress(const std::string& actorId,
                                                              const std::string& questId) const {
  const HeadlessActor* a = actors.find(actorId);
  // Null has two meanings the caller cannot tell apart: no such actor, or no entry for this quest.
  return a ? a->questLog.find(questId) : nullptr;
}

void HeadlessDungeonState::setQuestProgress(const std::string& actorId, const std::string& questId,
                                            QuestProgressEntry entry) {
  if (HeadlessActor* a = actors.find(actorId)) a->questLog.set(questId, std::move(entry));
}

void HeadlessDungeonState::clearQuestProgress(const std::string& actorId, const std::string& questId) {
  if (HeadlessActor* a = actors.find(actorId)) a->questLog.erase(questId);
}

int64_t HeadlessDungeonState::level(const std::string& actorId) const {
  const HeadlessActor* a = actors.find(actorId);
  // An unknown actor reports level 1, the lowest level the admin operations below will set.
  return a ? CharacterProgress::levelFromExperience(a->experience) : 1;
}

int64_t HeadlessDungeonState::rebirths(const std::string& actorId) const {
  const HeadlessActor* a = actors.find(actorId);
  return a ? a->rebirths : 0;
}

std::optional<ElementProgression> HeadlessDungeonState::progression(const std::string& actorId) const {
  const HeadlessActor* a = actors.find(actorId);
  if (!a) return std::nullopt;
  // Returned by value, so changes made to the result do not reach the actor. An empty optional
  // means the actor is unknown, not that it has no progress.
  return a->combatSkills;
}

// --- Actor accessors --------------------------------------------------------

bool HeadlessDungeonState::setActorHp(const std::string& actorId, int64_t hp) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return false;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires. With maxHp 100, a request for 150 stores 100 and one for -5 stores 0.
  a->hp = std::clamp<int64_t>(hp, 0, std::max<int64_t>(a->maxHp, 0));
  // Runs after the write, so that occupancy is worked out from the new HP.
  syncActorOccupancy(actorId);
  return true;
}

bool HeadlessDungeonState::autoAcceptsPartyInvites(const std::string& actorId) const {
  // Three sources are asked in turn and the first yes wins. A session with the setting switched
  // off does not settle the matter; the question still goes on to the last one.
  if (autoAcceptPartyInviteIds.contains(actorId)) return true;
  if (const AutoHuntSession* s = autoHuntSessions.find(actorId); s && s->settings.autoAcceptPartyInvites) return true;
  return neighbours().autoHuntAcceptsPartyInvites(*this, actorId);
}

bool HeadlessDungeonState::asleepInAutoHunt(const std::string& actorId) const {
  const AutoHuntSession* s = autoHuntSessions.find(actorId);
  // huntsAsleepAtOnce makes every existing session count as asleep whatever the time. An actor
  // without a session is never asleep here.
  return s && (huntsAsleepAtOnce || s->asleepAt(worldSeconds));
}

double HeadlessDungeonState::totalHealingReceivedPercentForActor(const HeadlessActor& a) const {
  // A negative earth bonus counts as zero, while the unique one may lower healing. The two
  // multiply: 20 and 10 give 1.2 * 1.1 = 1.32, so 32 percent and not 30. The final floor of -100
  // means healing can be cancelled but not turned into damage.
  const double earth = std::max(0.0, neighbours().earthShardHealingReceivedPercent(a));
  const double unique = neighbours().uniqueHealingReceivedPercent(a);
  const double total = earth == 0 ? unique : ((1 + earth / 100) * (1 + unique / 100) - 1) * 100;
  return std::max(total, -100.0);
}

// --- Admin operations -------------------------------------------------------

std::pair<SimEvents, int64_t> HeadlessDungeonState::adminSetLevel(const std::string& actorId, int64_t requested) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return {{}, 1};
  const int64_t target = std::clamp<int64_t>(requested, 1, CharacterProgress::kMaxLevel);
  const int64_t current = CharacterProgress::levelFromExperience(a->experience);
  // Raising is left to adminGrantLevels, which also applies the rebirth cap, so the level returned
  // may be below the one requested. An equal or lower target continues below.
  if (current < target) return adminGrantLevels(actorId, target - current);

  SimEvents out;
  const int64_t before = a->experience;
  // This also runs when the level stays the same: experience is then set back to the level's own
  // figure, and the difference is reported as lost.
  a->experience = CharacterProgress::experienceForLevel(target);
  if (a->experience != before) {
    ExperienceLostEvent lost;
    lost.actorId = a->id;
    lost.experienceBefore = before;
    lost.experienceAfter = a->experience;
    lost.xpLost = before - a->experience;
    out.push_back(makeEvent(std::move(lost)));
  }
  // sanitize reads stored points as JSON, so the map is converted first. It is given the target
  // level, so the points are judged by what the lowered hunter may hold.
  boost::json::value stored = boost::json::object();
  for (const auto& [node, n] : a->skillPoints) stored.as_object()[node] = n;
  const SkillPointMap sanitized = SkillTreeRules::sanitize(a->hunterClassId, target, &stored, a->rebirths);
  // Totals are compared, not maps. If 12 points were spent and 8 survive, the tree is replaced and
  // announced; with equal totals the actor keeps its own map.
  const bool replaced = SkillTreeRules::spentPoints(sanitized) < SkillTreeRules::spentPoints(a->skillPoints);
  if (replaced) a->skillPoints = sanitized;
  neighbours().rebuildCombatSheet(*this, *a);
  // Clamped after the rebuild, against the new maximums. HP of 300 with a new maximum of 120
  // becomes 120. HP ends at 1 or more, while mana may be 0.
  a->hp = std::clamp<int64_t>(a->hp, 1, std::max<int64_t>(a->maxHp, 1));
  a->mana = std::clamp<int64_t>(a->mana, 0, std::max<int64_t>(a->maxMana, 0));
  if (replaced) {
    SkillTreeEvent tree;
    tree.actorId = a->id;
    tree.points = a->skillPoints.sorted();
    tree.rebirths = a->rebirths;
    out.push_back(makeEvent(std::move(tree)));
  }
  if (SimEventPtr state = neighbours().combatStateEventFor(*a)) out.push_back(std::move(state));
  return {std::move(out), CharacterProgress::levelFromExperience(a->experience)};
}

std::pair<SimEvents, int64_t> HeadlessDungeonState::adminGrantLevels(const std::string& actorId, int64_t levels) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return {{}, 1};
  const int64_t current = CharacterProgress::levelFromExperience(a->experience);
  const int64_t cap = std::clamp<int64_t>(neighbours().levelCapFor(a->rebirths), 1, CharacterProgress::kMaxLevel);
  // Saturating: a hostile level count cannot overflow the sum.
  const int64_t wanted = levels > cap ? cap + current : current + std::max<int64_t>(levels, -current);
  // With a cap of 60 and level 10, granting 5 gives 15. Granting 1000 gives 70, cut to 60.
  // Granting -20 is limited to -10, giving 0, which is raised to 1.
  const int64_t target = std::clamp<int64_t>(wanted, 1, cap);
  const int64_t needed = CharacterProgress::experienceForLevel(target) - a->experience;
  // A target that needs no more experience changes nothing, so this method cannot lower an actor.
  if (needed < 1) return {{}, current};
  // The plain grant: the level target already respects the rebirth cap.
  a->experience = CharacterProgress::clampExperience(a->experience + needed);
  ExperienceGrantedEvent granted;
  granted.actorId = a->id;
  granted.baseExperience = needed;
  granted.gainedExperience = needed;
  SimEvents out{makeEvent(std::move(granted))};
  // Called once the experience is stored, so the unlock sees the new level and its events follow
  // the grant.
  append(out, maybeUnlockHunterIdentity(actorId));
  if (HeadlessActor* still = actors.find(actorId)) {
    // The unlock returns early when no class is assigned, without a rebuild, so the sheet is
    // rebuilt here for the new level.
    neighbours().rebuildCombatSheet(*this, *still);
    return {std::move(out), CharacterProgress::levelFromExperience(still->experience)};
  }
  return {std::move(out), 1};
}

void HeadlessDungeonState::adminSetInvisible(const std::string& actorId, bool invisible) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return;
  // Invisibility is kept twice, on the actor and in the id set. Both must change together, before
  // occupancy is synced.
  a->invisible = invisible;
  if (invisible) {
    _invisibleActorIds.insert(actorId);
  } else {
    _invisibleActorIds.erase(actorId);
  }
  syncActorOccupancy(actorId);
}

SimEvents HeadlessDungeonState::adminTeleportActor(const std::string& actorId, int64_t floorId, int64_t x, int64_t y) {
  HeadlessActor* a = actors.find(actorId);
  if (!a) return {};
  // Takes the same route as a stone warp but passes no callback, so nothing is paid, and none of
  // the warp conditions are tested here.
  return relocateActor(*a, floorId, x, y);
}

}  // namespace vorthune
