// Admin commands on characters: skills, rebirths, levels, invisibility,
// where one stands and the teleports.
#include "sim/admin/admin_command_detail.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/codec/wire_text.h"
#include "core/game_ids.h"
#include "sim/items/wand_infusion.h"
#include "imports/creature_balance.h"
#include "imports/floor_services.h"
#include "imports/item_balance.h"
#include "sim/admin/admin_vyre_grant.h"
#include "sim/day_night_cycle.h"
#include "sim/items/bag_rules.h"
#include "sim/items/item_row.h"
#include "sim/items/retired_items.h"
#include "sim/lands.h"
#include "sim/progression/skill_tree_rules.h"
#include "sim/protocol/event_items.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"
#include "sim/weather.h"
#include "sim/world/headless_dungeon_state.h"
#include "sim/world/world_neighbours.h"

namespace vorthune::admin_command_detail {

using codec::trimWhiteSpace;

// --- Character commands -------------------------------------------------------

SimEvents resetSkills(Context& c, HeadlessActor& admin) {
  // Without arguments the admin is the target; otherwise all the words are joined into one name,
  // so a name may hold spaces.
  HeadlessActor* target = &admin;
  if (!c.args.empty()) {
    target = resolveActorByName(c.world, joined(c.args, 0, c.args.size()));
    if (!target) return reject(admin.id, "unknown_player");
  }
  // Counted before the reset, since the answer reports the number and the points are gone
  // afterwards.
  const int64_t n = SkillTreeRules::spentPoints(target->skillPoints);
  if (n < 1) return reject(admin.id, "admin_resetskills_nothing");
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // Made from the clock, so resets in different microseconds carry different ids.
  const std::string requestId = "chat-" + std::to_string(micros);
  // The build refunds the tree and tells the player's tree view; a world
  // without the build rules only clears the points.
  SimEvents after;
  if (auto built = c.world.neighbours().adminResetSkills(c.world, *target, requestId)) {
    after = std::move(*built);
  } else {
    // The points are cleared before the rebuild, so that the combat sheet is worked out without
    // them.
    target->skillPoints = SkillPointMap{};
    target->skillResetApplied = requestId;
    c.world.neighbours().rebuildCombatSheet(c.world, *target);
  }
  // Asked for after either path, so the event shows the state the reset left; none is sent when
  // there is no such event.
  if (auto state = c.world.neighbours().combatStateEventFor(*target)) after.push_back(state);
  const std::string who = target == &admin ? "Your" : target->name + "'s";
  return answerThen(applied(admin, c.command, who + " skills are reset: " + std::to_string(n) + " points refunded."),
                    std::move(after));
}

// Works on the admin's own character only. The old count is read before either path changes it,
// because the answer names both.
SimEvents setRebirths(Context& c, HeadlessActor& admin) {
  const auto target = AdminCommandAuthority::setRebirthsTarget(c.args);
  if (!target) return reject(admin.id, "admin_setrebirths_usage");
  const int64_t old = admin.rebirths;
  // A new rebirth count unlearns the whole tree.
  SimEvents after;
  if (auto built = c.world.neighbours().adminSetRebirths(c.world, admin, *target)) {
    after = std::move(*built);
  } else {
    admin.rebirths = *target;
    admin.skillPoints = SkillPointMap{};
    c.world.neighbours().rebuildCombatSheet(c.world, admin);
  }
  if (auto state = c.world.neighbours().combatStateEventFor(admin)) after.push_back(state);
  // Read back from the actor, so the answer tells the count that was really set and not the one
  // asked for.
  const int64_t b = admin.rebirths;
  const int64_t p = SkillTreeRules::earnedPoints(c.world.levelOf(admin), b);
  // A count of 37 is shown as 3 Grand Rebirths and 7 Rebirths; below 10 there are no grand ones.
  const int64_t g = b > 9 ? b / 10 : 0;
  const int64_t r = b % 10;
  return answerThen(applied(admin, c.command,
                            "Grand Rebirths: " + std::to_string(g) + ", Rebirths: " + std::to_string(r) + " (" +
                                std::to_string(b) + " in all, was " + std::to_string(old) +
                                "). Skill tree unlearned: " + std::to_string(p) + " points to spend."),
                    std::move(after));
}

SimEvents setLevel(Context& c, HeadlessActor& admin) {
  // Any number of arguments but one leaves the level empty, which gets the same usage answer as a
  // number outside 1 to 1000.
  std::optional<int64_t> level = c.args.size() == 1 ? parseInt(c.args[0]) : std::nullopt;
  if (!level || *level < 1 || *level > 1000) return reject(admin.id, "admin_setlevel_usage");
  const int64_t old = c.world.levelOf(admin);
  const std::string id = admin.id;
  // The answer uses the level the world returns, not the one requested.
  auto [events, now] = c.world.adminSetLevel(id, *level);
  return answerThen(applied(admin, c.command,
                            "You are now level " + std::to_string(now) + " (was " + std::to_string(old) + ")."),
                    std::move(events));
}

SimEvents levelUp(Context& c, HeadlessActor& admin) {
  // The number is the last word and all before it is the name: "Old Tom 5" gives 5 levels to Old
  // Tom, and "5" alone gives them to the admin.
  std::optional<int64_t> levels = c.args.empty() ? std::nullopt : parseInt(c.args.back());
  if (!levels || *levels < 1) return reject(admin.id, "admin_levelup_usage");
  HeadlessActor* target = &admin;
  if (c.args.size() > 1) {
    target = resolveActorByName(c.world, joined(c.args, 0, c.args.size() - 1));
    if (!target) return reject(admin.id, "unknown_player");
  }
  const int64_t old = c.world.levelOf(*target);
  // The cap depends on the target's rebirths. The number of levels asked for has no upper limit
  // here, so the answer reports the level returned by the grant.
  if (old >= c.world.neighbours().levelCapFor(target->rebirths)) return reject(admin.id, "admin_levelup_max");
  const bool self = target == &admin;
  // What the answer needs is copied before the grant, and the admin is looked up again by id after
  // it, so no earlier pointer or reference to an actor is used once the world has changed.
  const std::string name = target->name, targetId = target->id, adminId = admin.id;
  auto [events, now] = c.world.adminGrantLevels(targetId, *levels);
  const HeadlessActor* a = c.world.actorState(adminId);
  const std::string who = self ? "You are" : name + " is";
  return answerThen(applied(*a, c.command,
                            who + " now level " + std::to_string(now) + " (was " + std::to_string(old) + ")."),
                    std::move(events));
}

SimEvents invisible(Context& c, HeadlessActor& admin) {
  // Without an argument the command flips the present state; "on" and "off", in any letter case,
  // set it whatever it was.
  bool value = !admin.invisible;
  if (c.args.size() == 1) {
    const std::string word = lower(c.args[0]);
    if (word == "on") {
      value = true;
    } else if (word == "off") {
      value = false;
    } else {
      return reject(admin.id, "admin_invisible_usage");
    }
  } else if (c.args.size() > 1) {
    return reject(admin.id, "admin_invisible_usage");
  }
  c.world.adminSetInvisible(admin.id, value);
  return {applied(admin, c.command,
                  value ? "You are invisible to other players and monsters. /invisible off to show yourself."
                        : "You are visible again.")};
}

SimEvents where(Context& c, HeadlessActor& admin) {
  HeadlessActor* target = &admin;
  if (!c.args.empty()) {
    target = resolveActorByName(c.world, joined(c.args, 0, c.args.size()));
    if (!target) return reject(admin.id, "unknown_player");
  }
  // The label is built from tiles, so the world position is converted first.
  const std::string label = positionLabel(target->floorId, tileOf(target->worldX), tileOf(target->worldY));
  return {applied(admin, c.command,
                  target == &admin ? "You are at " + label + "." : target->name + " is at " + label + ".")};
}

SimEvents teleport(Context& c, HeadlessActor& admin) {
  // Two commands share this code: /tpplayer takes a player's name before the three numbers, the
  // other form moves the admin.
  const bool other = c.command == "/tpplayer";
  const char* usage = other ? "admin_tpplayer_usage" : "admin_tp_usage";
  const size_t n = c.args.size();
  // The name may be several words, so that form needs at least four arguments, while the plain one
  // needs exactly three.
  if (other ? n < 4 : n != 3) return reject(admin.id, usage);
  // Counted from the end because of the name: in "Old Tom 10 20 3" n is 5, so x is 10, y is 20,
  // the floor is 3 and words 0 and 1 are the name.
  auto x = parseInt(c.args[n - 3]), y = parseInt(c.args[n - 2]), z = parseInt(c.args[n - 1]);
  if (!x || !y || !z) return reject(admin.id, usage);
  HeadlessActor* target = &admin;
  if (other) {
    target = resolveActorByName(c.world, joined(c.args, 0, n - 3));
    if (!target) return reject(admin.id, "unknown_player");
  }
  if (target->hp < 1) return reject(admin.id, "admin_tp_dead");
  if (!c.world.authorityHasFloor(*z)) return reject(admin.id, "admin_tp_unknown_floor");
  // A target already on that tile skips the walk check, so it is not refused as blocked on the
  // spot where it stands. The teleport itself still runs.
  const bool sameTile = target->floorId == *z && tileOf(target->worldX) == *x && tileOf(target->worldY) == *y;
  if (!sameTile) {
    HeadlessDungeonState::WalkExceptions except;
    except.actorId = target->id;
    if (!c.world.canWalkTile(*z, *x, *y, except)) return reject(admin.id, "admin_tp_blocked");
  }
  const std::string where = std::to_string(*x) + ", " + std::to_string(*y) + " on floor " + std::to_string(*z);
  // Built in a statement of its own, because the order in which function arguments are evaluated
  // is not fixed; the message must be ready before the teleport changes anything.
  SimEventPtr answer = applied(
      admin, c.command, other ? "Teleported " + target->name + " to " + where + "." : "Teleported to " + where + ".");
  return answerThen(std::move(answer), c.world.adminTeleportActor(target->id, *z, *x, *y));
}

SimEvents teleportTo(Context& c, HeadlessActor& admin) {
  if (c.args.empty()) return reject(admin.id, "admin_tpto_usage");
  HeadlessActor* mover = &admin;
  // The whole text is tried as a single name first, so a player called "Old Tom" is found before
  // the words are read as two players.
  HeadlessActor* target = resolveActorByName(c.world, joined(c.args, 0, c.args.size()));
  if (!target) {
    // Each split leaves at least one word on both sides, and the first one where both halves name
    // a player wins. "Ann Old Tom" is tried as Ann and Old Tom, then as Ann Old and Tom. A single
    // word never enters the loop.
    for (size_t split = 1; split < c.args.size() && !target; ++split) {
      HeadlessActor* m = resolveActorByName(c.world, joined(c.args, 0, split));
      HeadlessActor* t = m ? resolveActorByName(c.world, joined(c.args, split, c.args.size())) : nullptr;
      if (m && t) {
        mover = m;
        target = t;
      }
    }
    if (!target) return reject(admin.id, "unknown_player");
  }
  // Catches an admin who gives their own name as well as a pair that names one player twice.
  if (mover == target) return reject(admin.id, "admin_tpto_usage");
  if (mover->hp < 1) return reject(admin.id, "admin_tp_dead");
  // The search is around the target, and without a tile the command ends before anything has
  // moved.
  auto tile = adjacentWalkableTile(c.world, *target, mover->id);
  if (!tile) return reject(admin.id, "admin_tpto_no_tile");
  // The label names the tile the mover will land on, not the one the target stands on.
  const std::string label = positionLabel(target->floorId, tile->first, tile->second);
  const std::string message = mover == &admin
                                  ? "Teleported next to " + target->name + " (" + label + ")."
                                  : "Teleported " + mover->name + " next to " + target->name + " (" + label + ").";
  SimEventPtr answer = applied(admin, c.command, message);
  // The floor and the id are copied, so the teleport is not handed references into the actors it
  // may change.
  const int64_t floor = target->floorId;
  const std::string moverId = mover->id;
  return answerThen(std::move(answer), c.world.adminTeleportActor(moverId, floor, tile->first, tile->second));
}

}  // namespace vorthune::admin_command_detail
