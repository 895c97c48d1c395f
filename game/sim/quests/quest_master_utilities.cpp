/*
 * Decides what a quest master will do for a player and answers utility requests. apply finds the
 * actor, master and kind, then runs rejectionFor, the shared check of offer, presence and rank,
 * before doing any work. Trades use the same check through exchangeGate, which adds a weekly limit
 * kept as numbered story flags. Ranks are worked out afresh from the quest log and story flags at
 * each question. The cache functions at the end need only the master's place and that rank.
 */
#include "sim/quests/quest_master_utilities.h"

#include <cmath>

#include "imports/creature_balance.h"
#include "sim/quests/npc_authority.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/protocol/events.h"
#include "sim/protocol/intents.h"
#include "sim/quests/lore_catalog.h"
#include "sim/quests/quest_master_ranks.h"
#include "sim/quests/gamble_authority.h"
#include "sim/quests/npc_trades.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace {

// Echoes the actor, NPC and kind of the request. apply passes an empty reason when the request is
// granted and a code when it is refused.
SimEventPtr utilityAnswer(const QuestMasterUtilityIntent& intent, std::string reason,
                          std::vector<std::string> loreIds = {}, std::vector<std::string> lines = {}) {
  QuestMasterUtilityEvent e;
  e.actorId = intent.actorId;
  e.npcId = intent.npcId;
  e.kind = intent.utilityKind;
  e.reason = std::move(reason);
  e.loreIds = std::move(loreIds);
  e.lines = std::move(lines);
  return makeEvent(std::move(e));
}

// An unknown creature or one without a display name still yields a word that can begin a whisper
// line.
std::string creatureNameOr(int64_t creatureId) {
  const CreatureBalanceEntry* e = CreatureBalanceData::entryFor(creatureId);
  return e && !e->displayName.empty() ? e->displayName : "Something";
}

}  // namespace

bool QuestMasterExchange::isExchange(const std::string& tradeId) {
  return tradeId == "qm_exchange_jars_for_fang" || tradeId == "qm_exchange_fangs_for_feather" ||
         tradeId == "qm_exchange_fangs_for_djed" || tradeId == "qm_exchange_fangs_for_ankh";
}

// Day 0, 1 January 1970, was a Thursday, so taking off 4 days makes weeks start on Monday, UTC.
// Days 4 to 10 give week 0 and day 11 gives week 1. Flooring instead of truncating keeps earlier
// times right: day 3 gives -1, not 0.
int64_t QuestMasterExchange::weekOf(int64_t utcMs) {
  const auto days = static_cast<int64_t>(std::floor(static_cast<double>(utcMs) / 86400000.0));
  return static_cast<int64_t>(std::floor(static_cast<double>(days - 4) / 7.0));
}

// The week and the running number, starting at 1, make up the key. madeIn and staleFlags depend on
// this exact form, so the three must change together.
std::string QuestMasterExchange::flag(int64_t week, int64_t n) {
  return "exchange." + std::to_string(week) + "." + std::to_string(n);
}

// Counts flags from 1 upwards and stops at the first gap, so they have to be set in order: with 1
// and 3 set but not 2, the answer is 1. The count never exceeds kPerWeek.
int64_t QuestMasterExchange::madeIn(int64_t week, const std::function<bool(const std::string&)>& flagSet) {
  int64_t made = 0;
  while (made < kPerWeek && flagSet(flag(week, made + 1))) ++made;
  return made;
}

std::vector<std::string> QuestMasterExchange::staleFlags(const StoryFlags& flags, int64_t week) {
  // The closing dot keeps week 12 from matching week 120: "exchange.12.1" is current, while
  // "exchange.120.1" is listed as stale.
  const std::string current = "exchange." + std::to_string(week) + ".";
  std::vector<std::string> out;
  for (const std::string& key : flags.keys())
    if (key.rfind("exchange.", 0) == 0 && key.rfind(current, 0) != 0) out.push_back(key);
  return out;
}

// Kinds not named here need trusted, and so does a kind added later until it gets a case of its
// own.
QuestMasterRank QuestMasterUtilityAuthority::requiredRank(QuestMasterUtilityKind kind) {
  switch (kind) {
    case QuestMasterUtilityKind::exchange: return QuestMasterRank::sworn;
    case QuestMasterUtilityKind::respec:
    case QuestMasterUtilityKind::unbind: return QuestMasterRank::met;
    default: return QuestMasterRank::trusted;
  }
}

QuestMasterRank QuestMasterUtilityAuthority::rankOf(const QuestMasterEntry& master, const HeadlessActor& player) {
  const StoryFlags& flags = player.storyFlags;
  return QuestMasterRanks::of(master, player.questLog, [&flags](const std::string& f) { return flags.isTrue(f); });
}

// Returns the first code that applies, or nothing when the player may go ahead. The order shows in
// the answer: a stranger standing too far off is told to come closer, not that rank is lacking.
std::optional<std::string> QuestMasterUtilityAuthority::rejectionFor(const HeadlessDungeonState& world,
                                                                     const HeadlessActor& player,
                                                                     const QuestMasterEntry& master,
                                                                     QuestMasterUtilityKind kind) {
  // Gambling is looked up in the gamble table instead of the master's own utility, so a master can
  // offer it beside another kind.
  const bool offered = kind == QuestMasterUtilityKind::gamble ? GambleAuthority::specFor(master.npcId) != nullptr
                                                              : kind == master.utility;
  if (!offered) return "not_offered";
  // The dead are refused before range and rank are looked at.
  if (player.hp <= 0) return "not_at_quest_master";
  if (!NpcAuthority::actorMayUseNpc(player, master.npcId, world)) return "not_at_quest_master";
  // Ranks are compared with <, so the enum must stay ordered from stranger up to sworn.
  if (rankOf(master, player) < requiredRank(kind)) return "rank_required";
  return std::nullopt;
}

// Codes not listed, such as "unknown_quest_master", end in the neutral last line. An empty name is
// replaced so that the sentences still have a subject.
std::string QuestMasterUtilityAuthority::rejectMessage(const std::string& code, const std::string& name) {
  const std::string who = name.empty() ? "The Quest Master" : name;
  if (code == "not_at_quest_master") return "Move closer to talk.";
  if (code == "rank_required") return who + " does not trust you with that yet. Turn in more of the band's contracts.";
  if (code == "not_offered") return who + " does not offer that.";
  return "Nothing happens.";
}

// An unknown actor gets no event at all, while an unknown master or kind gets an answer with a
// reason. The switch is reached only after rejectionFor has passed.
SimEvents QuestMasterUtilityAuthority::apply(const QuestMasterUtilityIntent& intent, HeadlessDungeonState& world,
                                             std::optional<int64_t> accountGambleRolls) {
  const HeadlessActor* player = world.actorState(intent.actorId);
  if (!player) return {};
  const QuestMasterEntry* master = QuestMasterTable::shipped().byNpcId(intent.npcId);
  const auto kind = QuestMasterUtilityKinds::parse(intent.utilityKind);
  if (!master || !kind) return {utilityAnswer(intent, "unknown_quest_master")};
  if (auto code = rejectionFor(world, *player, *master, *kind)) return {utilityAnswer(intent, *code)};
  const StoryFlags& flags = player->storyFlags;
  switch (*kind) {
    case QuestMasterUtilityKind::sense:
      return {
          utilityAnswer(intent, "", senseMarks(*master, [&flags](const std::string& f) { return flags.isTrue(f); }))};
    case QuestMasterUtilityKind::whisper: return {utilityAnswer(intent, "", {}, whisperLines(world, *master))};
    case QuestMasterUtilityKind::gamble:
      // The gamble's events are returned as they come, without a utility answer added. The world's
      // clock and random source are passed in.
      return GambleAuthority::roll(world, intent.actorId, master->npcId, accountGambleRolls, world.utcNowMs(),
                                   world.combatRandom, GambleAuthority::rites);
    // The remaining kinds have no work to do here; the empty reason only says that the checks
    // passed.
    default: return {utilityAnswer(intent, "")};
  }
}

// Covers the master's own floor and its senseFloors. A floor named twice does no harm, since the
// list is only searched. Ids follow the lore catalogue's order, with those already read left out.
std::vector<std::string> QuestMasterUtilityAuthority::senseMarks(
    const QuestMasterEntry& master, const std::function<bool(const std::string&)>& flagSet) {
  std::vector<int64_t> floors{master.floorId};
  floors.insert(floors.end(), master.senseFloors.begin(), master.senseFloors.end());
  std::vector<std::string> out;
  for (const auto& [id, lore] : LoreCatalog::all()) {
    if (std::find(floors.begin(), floors.end(), lore.floor) == floors.end()) continue;
    if (!flagSet(lore.flag())) out.push_back(id);
  }
  return out;
}

std::vector<std::string> QuestMasterUtilityAuthority::whisperLines(const HeadlessDungeonState& world,
                                                                   const QuestMasterEntry& master) {
  std::vector<std::string> out;
  for (const auto& [floorId, creatureId] : master.whisperSpawns) {
    const std::string name = creatureNameOr(creatureId);
    const auto status = world.spawnStatusOf(floorId, creatureId);
    // Alive is tested first, then a known timer, then the case without one. Minutes are rounded
    // up, so 61 seconds reads as 2 min and a creature still waiting is not announced as 0 min.
    if (status.alive) out.push_back(name + " is awake.");
    else if (status.secondsUntilRespawn)
      out.push_back(name + " is dead. It returns in about " +
                    std::to_string(static_cast<int64_t>(std::ceil(*status.secondsUntilRespawn / 60.0))) + " min.");
    else out.push_back(name + " is dead. Nobody knows the hour it returns.");
  }
  for (int64_t bossId : master.whisperBosses) {
    // A summon record alone is not enough: its monster must still be found, have hit points and be
    // the boss asked for. The flag keeps several summons of one boss to a single line.
    bool called = false;
    for (const auto& [entityId, record] : world.bossSummonRecords) {
      const HeadlessMonsterSnapshot* m = world.monster(entityId);
      if (m && m->hp > 0 && m->spriteId == bossId) called = true;
    }
    if (called) out.push_back(creatureNameOr(bossId) + " has been called to its altar.");
  }
  return out;
}

// Asks each master whose utility is unbind, and one that accepts the player is enough.
bool QuestMasterUtilityAuthority::actorMayUse(const HeadlessDungeonState& world, const HeadlessActor& player) {
  for (const QuestMasterEntry& m : QuestMasterTable::shipped().all())
    if (m.utility == QuestMasterUtilityKind::unbind && !rejectionFor(world, player, m, m.utility)) return true;
  return false;
}

const std::vector<int64_t>& QuestMasterUtilityAuthority::supplyList() {
  static const std::vector<int64_t> kSupplyList;
  return kSupplyList;
}

bool QuestMasterUtilityAuthority::supplyAllows(const HeadlessDungeonState& world, const HeadlessActor& player,
                                               const std::vector<int64_t>& itemClassIds) {
  const std::vector<int64_t>& list = supplyList();
  for (const QuestMasterEntry& m : QuestMasterTable::shipped().all()) {
    if (m.utility != QuestMasterUtilityKind::supply) continue;
    const bool listed = std::all_of(itemClassIds.begin(), itemClassIds.end(), [&list](int64_t id) {
      return std::find(list.begin(), list.end(), id) != list.end();
    });
    if (listed) return !rejectionFor(world, player, m, QuestMasterUtilityKind::supply);
  }
  return false;
}

// No value means the trade is not an exchange and this gate has no say. A gate with a message is a
// refusal; otherwise it carries the flag for this exchange, a note and the old flags. The player
// is const, so setting and clearing flags is left to the caller.
std::optional<QuestMasterExchangeGate> QuestMasterUtilityAuthority::exchangeGate(const HeadlessDungeonState& world,
                                                                                 const HeadlessActor& player,
                                                                                 const NpcTrade& trade,
                                                                                 int64_t utcMs) {
  if (!QuestMasterExchange::isExchange(trade.id)) return std::nullopt;
  QuestMasterExchangeGate gate;
  const QuestMasterEntry* master = QuestMasterTable::shipped().byNpcId(trade.npcId);
  const NpcCatalogEntry* npc = NpcCatalog::byId(trade.npcId);
  const std::string name = npc ? npc->name : "";
  if (!master) {
    gate.message = rejectMessage("unknown_quest_master");
    return gate;
  }
  if (auto code = rejectionFor(world, player, *master, QuestMasterUtilityKind::exchange)) {
    gate.message = rejectMessage(*code, name);
    return gate;
  }
  const int64_t week = QuestMasterExchange::weekOf(utcMs);
  const StoryFlags& flags = player.storyFlags;
  const int64_t made = QuestMasterExchange::madeIn(week, [&flags](const std::string& f) { return flags.isTrue(f); });
  if (made >= QuestMasterExchange::kPerWeek) {
    gate.message = name + " has traded enough with you this week (" + std::to_string(QuestMasterExchange::kPerWeek) +
                   " exchanges). Come back next week.";
    return gate;
  }
  // The flag takes the next free number, so madeIn finds an unbroken run once it is set. The note
  // already counts this exchange as done: with two left beforehand it says "1 more this week."
  gate.flag = QuestMasterExchange::flag(week, made + 1);
  gate.note = made == QuestMasterExchange::kPerWeek - 1
                  ? "That was the last one this week."
                  : std::to_string(QuestMasterExchange::kPerWeek - 1 - made) + " more this week.";
  gate.staleFlags = QuestMasterExchange::staleFlags(flags, week);
  return gate;
}

bool QuestMasterUtilityAuthority::atCacheMaster(const HeadlessActor& player, int64_t floorId, int64_t x, int64_t y) {
  const QuestMasterEntry* m = QuestMasterTable::shipped().cacheAt(floorId, x, y);
  if (!m || player.floorId != floorId) return false;
  const NpcCatalogEntry* npc = NpcCatalog::byId(m->npcId);
  // Reach is measured on each axis alone, so it forms a square. With a visible keeper in the
  // catalogue it is 4 tiles, otherwise 3: a player 4 columns away reaches the first kind but not
  // the second.
  const int64_t reach = 3 + (npc && !npc->hidden ? 1 : 0);
  return std::llabs(player.tileX() - m->x) <= reach && std::llabs(player.tileY() - m->y) <= reach;
}

// A place that belongs to no master's cache is open to anyone. Distance is not looked at here;
// atCacheMaster answers that.
bool QuestMasterUtilityAuthority::cacheAllowed(const HeadlessActor& player, int64_t floorId, int64_t x, int64_t y) {
  const QuestMasterEntry* m = QuestMasterTable::shipped().cacheAt(floorId, x, y);
  return !m || rankOf(*m, player) >= QuestMasterRank::trusted;
}

}  // namespace vorthune
