/*
 * Carries out skill point spending, skill resets and rebirths on an actor, and works out
 * experience grants. A player's request is first checked; a refusal changes nothing and comes back
 * as a skill tree event with a notice. An accepted change edits the points, rebuilds the combat
 * sheet and only then builds the combat state event, so that clients see the new numbers. The
 * paid, tome and admin resets and the admin rebirth change all end in refundAll, while reincarnate
 * runs its own longer sequence.
 */
#include "sim/character_build/build_authorities.h"

#include <boost/json/object.hpp>

#include "core/world_sim_log.h"
#include "sim/character_build/combat_sheet_authority.h"
#include "sim/character_build/gear_defense.h"
#include "sim/character_build/unique_item_rules.h"
#include "sim/character_build/worn_gear.h"
#include "sim/items/equip_authority.h"
#include "sim/progression/character_progress.h"
#include "sim/progression/skill_tree_rules.h"
#include "sim/protocol/event_build.h"
#include "sim/protocol/event_combat.h"
#include "sim/spells/spell_authority.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"
#include "sim/world/world_ports.h"

namespace vorthune {

namespace {

// Carries the actor's full points and rebirths in every case, even for a refusal, so a receiver
// can redraw the tree from this one event. The gold is filled in only when a caller passes it, as
// the paid reset does.
SimEventPtr buildTreeEvent(const HeadlessActor& a, std::string notice = {}, std::string learned = {},
                           bool reset = false, std::optional<int64_t> goldAfter = std::nullopt) {
  SkillTreeEvent e;
  e.actorId = a.id;
  e.points = a.skillPoints.sorted();
  e.learnedNodeId = std::move(learned);
  e.reset = reset;
  e.notice = std::move(notice);
  e.goldAfter = goldAfter;
  e.rebirths = a.rebirths;
  return makeEvent(std::move(e));
}

// Call this after CombatSheetAuthority::applyToActor when points have changed, as the callers
// below do.
SimEventPtr buildCombatState(const HeadlessActor& a, const HeadlessDungeonState& world) {
  return makeEvent(CombatSheetAuthority::combatStateEventFor(a, &world));
}

void appendBuildEvents(SimEvents& out, SimEvents more) {
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

bool buildInArena(const HeadlessDungeonState& world, const HeadlessActor& a) {
  return world.neighbours().hasActiveArenaMatch(world, a.id);
}

}  // namespace

// --- Quest masters ----------------------------------------------------------------

std::string BuildQuestPort::rejectMessage(const std::string& code, const std::string& nameIn) {
  const std::string name = nameIn.empty() ? "The Quest Master" : nameIn;
  if (code == "not_at_quest_master") return "Move closer to talk.";
  if (code == "rank_required") return name + " does not trust you with that yet. Turn in more of the band's contracts.";
  if (code == "not_offered") return name + " does not offer that.";
  // Codes without a text of their own end here, among them the "unknown_quest_master" that
  // resetRefusal uses when no quest port is set.
  return "Nothing happens.";
}

// --- Skill points ------------------------------------------------------------------

SimEventPtr SkillTreeAuthority::refused(const HeadlessActor& a, const std::string& message) {
  return buildTreeEvent(a, message);
}

SimEventPtr SkillTreeAuthority::syncEvent(const HeadlessActor& a) { return buildTreeEvent(a); }

SimEvents SkillTreeAuthority::allocate(const AllocateSkillPointIntent& intent, HeadlessDungeonState& world) {
  HeadlessActor* a = world.actorState(intent.actorId);
  if (!a) return {};
  // A path request has its own planning and checks, so it leaves before the single-node block
  // test.
  if (intent.path) return allocatePath(intent, *a, world);
  const int64_t level = worn_gear::levelOf(*a);
  if (auto block = SkillTreeRules::blockFor(a->hunterClassId, level, intent.nodeId, a->skillPoints, a->rebirths)) {
    return {refused(*a, std::string(skill_block::message(*block)))};
  }
  // A count of zero or below is read as a request for one point.
  const int64_t requested = intent.count <= 0 ? 1 : intent.count;
  const int64_t n =
      SkillTreeRules::allowedPoints(a->hunterClassId, level, intent.nodeId, a->skillPoints, a->rebirths, requested);
  // blockFor has already let the node through, so at least one point is spent. A request for 5
  // with 3 allowed adds 3; an allowance of 0 still adds 1.
  a->skillPoints.add(intent.nodeId, std::max<int64_t>(n, 1));
  CombatSheetAuthority::applyToActor(*a, world);
  WorldSimLog::info("skill point actor=" + a->id + " node=" + intent.nodeId +
                    " points=" + std::to_string(a->skillPoints.get(intent.nodeId)));
  return {buildTreeEvent(*a, {}, intent.nodeId), buildCombatState(*a, world)};
}

// Buys the nodes leading to a target together with the target. The plan is complete before the
// first point is added, so a refused path leaves the tree as it was.
SimEvents SkillTreeAuthority::allocatePath(const AllocateSkillPointIntent& intent, HeadlessActor& a,
                                           HeadlessDungeonState& world) {
  const SkillPathPlan plan = SkillTreeRules::planPath(a.hunterClassId, worn_gear::levelOf(a), intent.nodeId,
                                                      a.skillPoints, a.rebirths, intent.count);
  if (plan.reason) return {refused(a, *plan.reason)};
  std::string route;
  // Each node on the route gets one point, and the target gets the planned number afterwards. A
  // route of two nodes with 3 planned points costs 5 in all. The route string is only for the log.
  for (const auto& id : plan.route) {
    a.skillPoints.add(id, 1);
    route += (route.empty() ? "" : ",") + id;
  }
  a.skillPoints.add(intent.nodeId, plan.points);
  CombatSheetAuthority::applyToActor(a, world);
  WorldSimLog::info("skill path actor=" + a.id + " node=" + intent.nodeId + " route=" + route +
                    " points=" + std::to_string(plan.points));
  return {buildTreeEvent(a, {}, intent.nodeId), buildCombatState(a, world)};
}

// Asks the quest master's conditions first and the gold and points second, so a player in the
// wrong place hears about that before the price. It changes nothing. Without a quest port the
// reset is refused.
std::optional<std::string> SkillTreeAuthority::resetRefusal(const HeadlessDungeonState& world,
                                                            const HeadlessActor& a, const std::string& npcId) {
  const BuildQuests* quests = BuildQuestPort::current().quests;
  const std::optional<std::string> code =
      quests ? quests->respecRejection(world, a, npcId) : std::optional<std::string>("unknown_quest_master");
  if (code) return BuildQuestPort::rejectMessage(*code);
  if (auto block = SkillTreeRules::resetBlockFor(a.gold, a.skillPoints)) {
    return std::string(skill_block::message(*block));
  }
  return std::nullopt;
}

SimEvents SkillTreeAuthority::reset(const ResetSkillTreeIntent& intent, HeadlessDungeonState& world) {
  HeadlessActor* a = world.actorState(intent.actorId);
  if (!a) return {};
  if (auto message = resetRefusal(world, *a, intent.npcId)) return {refused(*a, *message)};
  // Price and spent points are both worked out from the current points, so they must be read
  // before refundAll clears them.
  const int64_t price = SkillTreeRules::resetCostGold(a->skillPoints);
  const int64_t spent = SkillTreeRules::spentPoints(a->skillPoints);
  // The gold is taken first because refundAll passes the remaining sum on in its event: 500 gold
  // at a price of 120 reports 380.
  a->gold -= price;
  SimEvents out = refundAll(*a, world, a->gold);
  WorldSimLog::info("skill reset actor=" + a->id + " npc=" + intent.npcId + " refunded=" + std::to_string(spent) +
                    " cost=" + std::to_string(price));
  return out;
}

// Finds the first inventory row with a tome this actor may use, or -1. Empty rows and rows bound
// to someone else are passed over, so a usable tome further down is still found.
int64_t SkillTreeAuthority::tomeRow(const HeadlessActor& a) {
  for (size_t i = 0; i < a.inventory.size(); ++i) {
    const auto& row = a.inventory[i];
    if (row.itemClassId == kTomeOfUnlearningId && row.count > 0 && UniqueItemRules::actorOwnsBinding(a, row)) {
      return static_cast<int64_t>(i);
    }
  }
  return -1;
}

// The test for spent points keeps a tome from being used up when there is nothing to refund.
std::optional<std::string> SkillTreeAuthority::tomeRefusal(const HeadlessDungeonState& world,
                                                           const HeadlessActor& a) {
  if (a.hp <= 0 || buildInArena(world, a)) return std::string("You cannot read the tome right now.");
  if (tomeRow(a) < 0) return std::string("You have no Tome of Unlearning.");
  if (SkillTreeRules::spentPoints(a.skillPoints) <= 0) return std::string("You have no skill points spent.");
  return std::nullopt;
}

SimEvents SkillTreeAuthority::useTome(const UseUnlearningTomeIntent& intent, HeadlessDungeonState& world) {
  HeadlessActor* a = world.actorState(intent.actorId);
  if (!a) return {};
  if (auto message = tomeRefusal(world, *a)) return {refused(*a, *message)};
  // tomeRefusal has just ruled out -1 and the inventory has not changed since, so the cast gives a
  // valid index.
  const auto row = static_cast<size_t>(tomeRow(*a));
  // The last tome takes its row with it, so no row with a count of 0 stays behind; a stack of 3
  // becomes 2.
  if (a->inventory[row].count < 2) {
    a->inventory.erase(a->inventory.begin() + static_cast<std::ptrdiff_t>(row));
  } else {
    --a->inventory[row].count;
  }
  const int64_t spent = SkillTreeRules::spentPoints(a->skillPoints);
  SimEvents out = refundAll(*a, world);
  // Built after the tome was taken, so the event shows the inventory without it.
  out.push_back(makeEvent(items::EquipAuthority::equipmentChangedEvent(
      a->id, items::ItemActorRef{a->name, a->accountId, a->inventory, a->equipment, a->storyFlags})));
  WorldSimLog::info("tome skill reset actor=" + a->id + " refunded=" + std::to_string(spent));
  return out;
}

// Asks no price and makes no checks, so it also runs with no points spent. Storing the request id
// is what makes pendingAdminReset treat this request as done.
SimEvents SkillTreeAuthority::adminReset(HeadlessActor& a, HeadlessDungeonState& world, const std::string& requestId) {
  const int64_t spent = SkillTreeRules::spentPoints(a.skillPoints);
  a.skillResetApplied = requestId;
  SimEvents out = refundAll(a, world);
  WorldSimLog::info("admin skill reset actor=" + a.id + " request=" + requestId +
                    " refunded=" + std::to_string(spent));
  return out;
}

std::optional<std::string> SkillTreeAuthority::pendingAdminReset(const boost::json::object& sheet,
                                                                 const std::optional<std::string>& applied) {
  const auto* v = sheet.if_contains("skillResetRequest");
  if (!v || !v->is_string() || v->as_string().empty()) return std::nullopt;
  std::string id(v->as_string());
  // Only the latest applied id is compared. With "r6" applied, a request "r7" is pending; once
  // adminReset has stored "r7" it no longer is.
  if (applied && *applied == id) return std::nullopt;
  return id;
}

// The common end of every reset. Clearing the spent points is the whole refund: the tree rules are
// asked with level, rebirths and spent points, not with a stored number of free ones.
SimEvents SkillTreeAuthority::refundAll(HeadlessActor& a, HeadlessDungeonState& world,
                                        std::optional<int64_t> goldAfter) {
  a.skillPoints.clear();
  SimEvents stance;
  // An active stance is set again once the points are gone and before the sheet is rebuilt. Its
  // events are held back so that they follow the tree event.
  if (a.perseveranceActive) stance = SpellAuthority::setPerseverance(a, true);
  CombatSheetAuthority::applyToActor(a, world);
  SimEvents out{buildTreeEvent(a, {}, {}, true, goldAfter)};
  appendBuildEvents(out, std::move(stance));
  out.push_back(buildCombatState(a, world));
  return out;
}

// --- Rebirth ---------------------------------------------------------------------------

std::optional<ReincarnationBlock> ReincarnationAuthority::blockFor(const HeadlessDungeonState& world,
                                                                   const HeadlessActor& a) {
  // The order of the tests picks the message: a dead actor below the level cap is told about the
  // level. The cap depends on the rebirths already made.
  if (worn_gear::levelOf(a) < LevelCapRules::capFor(a.rebirths)) return ReincarnationBlock::belowCap;
  if (a.hp < 1) return ReincarnationBlock::dead;
  if (buildInArena(world, a)) return ReincarnationBlock::busy;
  return std::nullopt;
}

// Rebirths, experience and points are all changed before the sheet is rebuilt, so the sheet is
// worked out from the new values. The vitals are refilled after the rebuild and before the trip
// home.
SimEvents ReincarnationAuthority::reincarnate(const ReincarnateIntent& intent, HeadlessDungeonState& world) {
  HeadlessActor* a = world.actorState(intent.actorId);
  if (!a) return {};
  if (auto block = blockFor(world, *a)) {
    return {SkillTreeAuthority::refused(*a, ReincarnationRules::messageFor(*block, a->rebirths))};
  }
  // Place and experience are noted now, because the warp and the reset below overwrite them and
  // the events still need them.
  const int64_t fromFloor = a->floorId, fromX = a->tileX(), fromY = a->tileY();
  const int64_t xpBefore = a->experience;
  // Stops at the largest int64 value, since adding one more would overflow.
  a->rebirths = a->rebirths < INT64_MAX ? a->rebirths + 1 : a->rebirths;
  a->experience = 0;
  a->skillPoints.clear();
  SimEvents stance;
  if (a->perseveranceActive) stance = SpellAuthority::setPerseverance(*a, true);
  CombatSheetAuthority::applyToActor(*a, world);
  GearVitals::refillActorVitalsToClassCap(*a);
  // The id is copied because the actor is looked up again after the warp; nothing later relies on
  // the old pointer or on a string inside the actor.
  const std::string id = a->id;
  SimEvents moved = world.warpActorHome(*a);
  a = world.actorState(id);
  if (!a) return {};
  a->spawnProtectionSeconds = 6;
  WorldSimLog::info("reincarnation actor=" + id + " rebirths=" + std::to_string(a->rebirths) +
                    " xpBefore=" + std::to_string(xpBefore));

  SimEvents out;
  ExperienceLostEvent lost;
  lost.actorId = id;
  // The whole experience is reported as lost: 5000 before gives 0 after and a loss of 5000.
  lost.experienceBefore = xpBefore;
  lost.experienceAfter = 0;
  lost.xpLost = xpBefore;
  out.push_back(makeEvent(std::move(lost)));
  // The points are empty and the rebirths raised by now, so the plain tree event is enough to show
  // the reset tree.
  out.push_back(buildTreeEvent(*a));
  appendBuildEvents(out, std::move(stance));
  appendBuildEvents(out, std::move(moved));
  ReincarnationEvent reborn;
  reborn.actorId = id;
  reborn.rebirths = a->rebirths;
  reborn.floorId = a->floorId;
  reborn.tileX = a->tileX();
  reborn.tileY = a->tileY();
  reborn.fromFloorId = fromFloor;
  reborn.fromTileX = fromX;
  reborn.fromTileY = fromY;
  reborn.name = a->name;
  out.push_back(makeEvent(std::move(reborn)));
  // Comes last so that it describes the actor at home, with the new sheet and full vitals.
  out.push_back(buildCombatState(*a, world));
  return out;
}

// Refunds the points along with the change, whether the number goes up or down. Unlike reincarnate
// it leaves the experience alone and does not move the actor.
SimEvents ReincarnationAuthority::adminSetRebirths(HeadlessDungeonState& world, HeadlessActor& a,
                                                   const boost::json::value* requested) {
  const int64_t old = a.rebirths;
  a.rebirths = ReincarnationRules::sanitize(requested);
  SimEvents out = SkillTreeAuthority::refundAll(a, world);
  WorldSimLog::info("admin set rebirths actor=" + a.id + " rebirths=" + std::to_string(a.rebirths) +
                    " was=" + std::to_string(old));
  return out;
}

// Wraps the world in the small interface the economy rules ask, and returns the amount without
// giving it to the actor. The wrapper only refers to the world and lives for this one call.
std::optional<int64_t> grantedExperienceIn(const HeadlessDungeonState& world, const std::string& actorId,
                                           int64_t baseExperience) {
  // The world's multipliers, rates and rebirths, unless a host answers.
  class Dungeon final : public EconomyWorld {
   public:
    explicit Dungeon(const HeadlessDungeonState& world) : _world(world) {}
    int64_t expMultiplier(const std::string& id) const override { return _world.expMultiplier(id); }
    int64_t experienceBonusPercent() const override { return _world.experienceRatePercent(); }
    int64_t rebirths(const std::string& id) const override {
      const HeadlessActor* a = _world.actorState(id);
      // An actor the world does not know counts as having no rebirths.
      return a ? a->rebirths : int64_t(0);
    }

   private:
    const HeadlessDungeonState& _world;
  } dungeon(world);
  // A host economy replaces the wrapper entirely; its answers are not mixed with the world's. With
  // no overrides, or overrides without an economy, the world answers.
  const EconomyWorld* host = world.portOverrides ? world.portOverrides->economy() : nullptr;
  return EconomyAuthority(host ? *host : dungeon).grantedExperience(actorId, baseExperience);
}

}  // namespace vorthune
