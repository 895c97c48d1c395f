/*
 * Checks, charges and carries out one waygate trip. WaygateAuthority::apply resolves the leg and
 * the quest master, runs its checks in a fixed order, and only then takes the gold, rewrites the
 * flags and relocates the actor through WaygateWorld. The cooldown and the return mark live as
 * text in the actor's StoryFlags, which WaygateState reads and writes. A refusal becomes a notice
 * with a reason code, for which rejectMessage has the wording.
 */
#include "sim/waygate_authority.h"

#include "sim/teleport_stone_authority.h"
#include "sim/protocol/utc_timestamp.h"

namespace vorthune {

namespace {

const std::string kUsedAtKey(WaygateState::kUsedAt);
const std::string kMarkKey(WaygateState::kMark);
const std::string kMarkedKey(WaygateState::kMarked);

// Both bounds are inclusive, so the area is 32 by 23 tiles. It applies by position, even to an
// actor who is not in a match.
bool inArenaRectangle(int64_t floorId, int64_t x, int64_t y) {
  return floorId == 103 && x >= 77 && x <= 108 && y >= 87 && y <= 109;
}

}  // namespace

std::optional<WaygateLeg> WaygateLegs::parse(std::string_view text) {
  if (text == "out") return WaygateLeg::out;
  if (text == "back") return WaygateLeg::back;
  if (text == "hop") return WaygateLeg::hop;
  return std::nullopt;
}

std::string_view WaygateLegs::name(WaygateLeg leg) {
  switch (leg) {
    case WaygateLeg::out: return "out";
    case WaygateLeg::back: return "back";
    case WaygateLeg::hop: return "hop";
  }
  return "out";
}

// The pointer refers into the table's own entries, so it must not outlive the table.
const QuestMasterEntry* QuestMasterTable::byNpcId(std::string_view npcId) const {
  for (const auto& e : _entries)
    if (e.npcId == npcId) return &e;
  return nullptr;
}

// Rewrites all three flags at once: an absent argument removes its flag. A caller that wants to
// keep the last use or the mark must read it first and pass it back in. The mark text and the
// marked flag are set and removed together.
void WaygateState::write(StoryFlags& flags, std::optional<int64_t> markExpiresAtMs, const std::string& markNpcId,
                         std::optional<int64_t> usedAtMs) {
  if (usedAtMs)
    flags.setText(kUsedAtKey, formatUtcTimestamp(*usedAtMs));
  else
    flags.remove(kUsedAtKey);
  if (!markNpcId.empty() && markExpiresAtMs) {
    flags.setText(kMarkKey, markNpcId + "|" + formatUtcTimestamp(*markExpiresAtMs));
    flags.setTrue(kMarkedKey);
  } else {
    flags.remove(kMarkKey);
    flags.remove(kMarkedKey);
  }
}

std::optional<int64_t> WaygateState::usedAt(const StoryFlags& flags) {
  const std::string* t = flags.text(kUsedAtKey);
  return t ? parseUtcTimestamp(*t) : std::nullopt;
}

// Splits at the first bar, so an NPC id containing '|' would not read back. A missing id or
// unreadable expiry means no mark. Expiry is not checked here; apply compares it with the clock.
std::optional<WaygateMark> WaygateState::mark(const StoryFlags& flags) {
  const std::string* t = flags.text(kMarkKey);
  if (!t) return std::nullopt;
  const size_t bar = t->find('|');
  if (bar == std::string::npos || bar == 0) return std::nullopt;
  auto expiry = parseUtcTimestamp(std::string_view(*t).substr(bar + 1));
  if (!expiry) return std::nullopt;
  return WaygateMark{*expiry, t->substr(0, bar)};
}

std::string WalkedGates::flag(int64_t floorId, int64_t level) {
  return "gate.walked." + std::to_string(floorId) + "." + std::to_string(level);
}

// Uses the same fallback from gate floor to hop floor as the hop check in apply, so both name the
// same gate; the two must change together.
bool WalkedGates::tracked(int64_t floorId, int64_t level, const QuestMasterTable& masters) {
  for (const auto& m : masters.all()) {
    if (!m.waygate || !m.waygate->hopFloorId) continue;
    const int64_t gateFloor = m.waygate->gateFloorId.value_or(*m.waygate->hopFloorId);
    if (gateFloor == floorId && m.waygate->hopLevel == level) return true;
  }
  return false;
}

RespawnDestination WaygateAuthority::landHome(const Land& land) {
  if (land.id == "hallowmere") return {400, 168, 117};
  if (auto centre = RespawnDestinationAuthority::villageCentre(land)) return *centre;
  return RespawnDestinationAuthority::mainlandDefault();
}

// A master whose land id is unknown sends the traveller to the mainland's home point.
RespawnDestination WaygateAuthority::outDestination(const QuestMasterEntry& master) {
  const Land* land = Lands::byId(master.landId);
  return landHome(land ? *land : Lands::mainland());
}

// Counts whole elapsed seconds: a use 61.9 s ago leaves 1800 - 61 = 1739, and the gate opens at
// 1800. A missing or unreadable stamp counts as no use.
int64_t WaygateAuthority::cooldownRemainingSeconds(const StoryFlags& flags, int64_t nowMs) {
  auto used = WaygateState::usedAt(flags);
  if (!used) return 0;
  int64_t elapsed = (nowMs - *used) / 1000;
  // A use stamped in the future (a clock set back) still rests 30 minutes at most.
  if (elapsed < 0) elapsed = 0;
  if (elapsed > kCooldownSeconds - 1) return 0;
  return kCooldownSeconds - elapsed;
}

std::string WaygateAuthority::rejectMessage(std::string_view reason, int64_t remainingSeconds, int64_t requiredLevel) {
  if (reason == "not_at_quest_master") return "Stand beside the Quest Master to use the waygate.";
  if (reason == "not_at_lantern") return "The return mark answers only beside the land's quest giver.";
  if (reason == "in_combat") return "You cannot use a waygate while fighting.";
  if (reason == "in_instance") return "Waygates do not reach into dungeons.";
  if (reason == "in_hidden_pocket") return "Waygates do not reach into hidden places.";
  if (reason == "in_arena") return "Waygates do not open in the arena.";
  if (reason == "in_event") return "Waygates do not open during Zorer Iziru.";
  if (reason == "level_required") return "Level " + std::to_string(requiredLevel) + " required for that road.";
  if (reason == "not_attuned")
    return "The waygate does not know your tread yet. Earn the Quest Master's trust first.";
  if (reason == "cooldown") {
    // Rounds up, so 61 seconds reads as 2 minutes and the last second still as 1.
    const int64_t minutes = remainingSeconds > 0 ? (remainingSeconds + 59) / 60 : 0;
    return "The waygates need to rest: " + std::to_string(minutes) + " min left.";
  }
  if (reason == "no_return_mark") return "You carry no return mark.";
  if (reason == "gate_not_walked") return "Walk through that gate once before the waygate will carry you past it.";
  if (reason == "not_enough_gold") return "You cannot afford the waygate.";
  if (reason == "no_landing") return "The way is blocked. Try again in a moment.";
  return "The waygate stays dark.";
}

// An unknown actor yields no outcomes at all. A refusal leaves gold and position untouched; the
// one change it can make is to clear an expired mark.
WorldOutcomes WaygateAuthority::apply(const WaygateTravelIntent& intent, WaygateWorld& world) {
  WorldOutcomes out;
  TravelActor* actor = world.actor(intent.actorId);
  if (!actor) return out;
  const int64_t now = world.nowUtcMs();
  const auto leg = WaygateLegs::parse(intent.leg);
  const auto mark = WaygateState::mark(actor->storyFlags);
  const bool back = leg == WaygateLeg::back;
  // The way back goes to the master stored in the mark, whatever NPC the intent names.
  const std::string masterId = back ? (mark ? mark->npcId : std::string()) : intent.npcId;

  // Returns a copy of out, so a caller may also ignore the result and append more notices, as the
  // expired mark branch does. The notice repeats the NPC and leg as the intent sent them.
  auto reject = [&](std::string reason, int64_t remaining = 0, int64_t level = 0) {
    out.emplace_back(WaygateRejectedNotice{actor->id, intent.npcId, intent.leg, std::move(reason), remaining, level});
    return out;
  };

  if (back) {
    if (!mark) return reject("no_return_mark");
    if (now >= mark->expiresAtMs) {
      // Drops the mark but passes the last use back in; without that, an expired mark would also
      // wipe the cooldown.
      WaygateState::write(actor->storyFlags, std::nullopt, "", WaygateState::usedAt(actor->storyFlags));
      reject("no_return_mark");
      out.emplace_back(StoryFlagsNotice{actor->id, {}, {kMarkedKey}, std::nullopt, std::nullopt});
      return out;
    }
  }

  const QuestMasterEntry* master = world.questMasters().byNpcId(masterId);
  // Past this check leg and the waygate are set, and a hop has its floor, which the dereferences
  // below rely on.
  if (!leg || !master || !master->waygate || (leg == WaygateLeg::hop && !master->waygate->hopFloorId))
    return reject("unknown_waygate");
  const WaygateSpec& spec = *master->waygate;

  if (!actor->alive() || world.inCombat(*actor)) return reject("in_combat");
  // landForFloor also answers for an instance floor, with the land of its city, so the actor's own
  // floor must be located as well.
  if (!world.landForFloor(actor->floorId) || !Lands::locate(actor->floorId)) return reject("in_instance");
  if (world.inHiddenPocket(*actor)) return reject("in_hidden_pocket");
  if (world.inArenaMatch(*actor) || inArenaRectangle(actor->floorId, actor->tileX(), actor->tileY()))
    return reject("in_arena");
  if (actor->floorId == 104) return reject("in_event");

  const std::string& talkTo = back ? master->questGiverNpcId : master->npcId;
  if (!world.mayUseNpc(*actor, talkTo)) return reject(back ? "not_at_lantern" : "not_at_quest_master");

  const QuestMasterRank rank = world.rankWith(*actor, *master);
  // The comparison below relies on QuestMasterRank being declared from lowest to highest.
  const QuestMasterRank needed = *leg == WaygateLeg::out ? QuestMasterRank::trusted : QuestMasterRank::sworn;
  if (rank < needed) return reject("not_attuned");

  if (*leg != WaygateLeg::out) {
    const int64_t required = *leg == WaygateLeg::hop ? spec.hopLevel : master->backLevel;
    if (world.levelOf(*actor) < required) return reject("level_required", 0, required);
  }
  if (*leg == WaygateLeg::hop &&
      !actor->storyFlags.isTrue(WalkedGates::flag(spec.gateFloorId.value_or(*spec.hopFloorId), spec.hopLevel)))
    return reject("gate_not_walked");
  // The way back ignores the cooldown, and so stays usable during the rest its own outward trip
  // started.
  if (*leg != WaygateLeg::back) {
    if (int64_t left = cooldownRemainingSeconds(actor->storyFlags, now); left > 0) return reject("cooldown", left);
  }
  if (actor->gold < spec.goldCost) return reject("not_enough_gold");

  RespawnDestination dest;
  switch (*leg) {
    case WaygateLeg::out: dest = outDestination(*master); break;
    case WaygateLeg::back: dest = {master->floorId, master->x + 1, master->y}; break;
    case WaygateLeg::hop: dest = {*spec.hopFloorId, spec.hopX, spec.hopY}; break;
  }
  // May shift the arrival to another tile. It runs before the payment, so a blocked landing costs
  // nothing.
  auto landing = TeleportStoneAuthority::snapLanding(dest.floorId, world.obstacles(dest.floorId), dest.x, dest.y);
  if (!landing) return reject("no_landing");

  actor->gold -= spec.goldCost;
  // A return keeps the old stamp and does not restart the cooldown; the other legs stamp the
  // current time.
  const std::optional<int64_t> usedAt = *leg == WaygateLeg::back ? WaygateState::usedAt(actor->storyFlags)
                                                                 : std::optional<int64_t>(now);
  std::optional<int64_t> markExpires;
  std::string markNpc;
  // Only a sworn traveller going out receives a mark, good for 20 minutes. In the other cases the
  // empty values make the write below erase any mark, so a return uses its mark up.
  if (*leg == WaygateLeg::out && rank == QuestMasterRank::sworn) {
    markExpires = now + kMarkSeconds * 1000;
    markNpc = master->npcId;
  }
  WaygateState::write(actor->storyFlags, markExpires, markNpc, usedAt);

  WaygateTravelNotice notice;
  notice.actorId = actor->id;
  notice.npcId = master->npcId;
  notice.leg = std::string(WaygateLegs::name(*leg));
  notice.goldSpent = spec.goldCost;
  notice.goldAfter = actor->gold;
  notice.floorId = landing->floorId;
  notice.toX = landing->x;
  notice.toY = landing->y;
  if (usedAt) notice.usedAt = formatUtcTimestamp(*usedAt);
  notice.markNpcId = markNpc;
  if (markExpires) notice.markExpiresAt = formatUtcTimestamp(*markExpires);
  // Copied so that the id handed to relocateActorTo does not refer into the actor being moved.
  const std::string actorId = actor->id;
  out.emplace_back(std::move(notice));
  appendEvents(out, world.relocateActorTo(actorId, landing->floorId, landing->x, landing->y));
  return out;
}

}  // namespace vorthune
