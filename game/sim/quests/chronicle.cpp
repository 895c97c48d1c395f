/*
 * Sorts the story quests of the catalog into arcs and reads a player's quest log and story flags
 * against them. Both the book of the story and the pointer to the next quest start from the same
 * ordered chain, so a change to that order moves chapters, totals and advice together. The book
 * side turns each chain into chapters and adds lore and hunt progress. The advice side narrows a
 * chain to one giver's quests, picks the next step, and has small helpers that say who gives it
 * and where to find them.
 */
#include "sim/quests/chronicle.h"

#include <algorithm>
#include <map>
#include <set>

#include "sim/lands.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/quests/quest_rules.h"
#include "sim/waygate_authority.h"

namespace vorthune {

namespace {

struct ArcTitle {
  const char* id;
  const char* title;
  const char* subtitle;
};
constexpr ArcTitle kArcTitles[] = {{"mainland", "What the Captain Carried", "Zezavu"},
                                   {"kemet", "Letters from Senmut", "Neferkhet"},
                                   {"niflheim", "The Skald's Last Song", "Sigrid"},
                                   {"vyre", "The Vyre Gate", "All three"},
                                   {"heartborn", "The Hunt for the Heartborn", "Zezavu"}};

// Keeps the catalog's order, and an entry passes only if the story context holds its flag, so
// unread lore stays out of the book.
std::vector<const LoreEntry*> readLore(const StoryContext& c, const std::function<bool(const LoreEntry&)>& pick) {
  std::vector<const LoreEntry*> out;
  for (const auto& [id, e] : LoreCatalog::all())
    if (pick(e) && c.holdsFlag(e.flag())) out.push_back(&e);
  return out;
}

}  // namespace

// No giver maps to "vyre", so a quest lands in that arc only by naming it in its own `arc` field.
std::string Chronicle::arcForGiver(const std::string& giverId) {
  // A quest master's quests are filed under its land's main giver.
  const std::string main = QuestMasterTable::shipped().mainGiverOf(giverId);
  if (main == "neferkhet") return "kemet";
  if (main == "sigrid") return "niflheim";
  if (main == "brannoc") return "heartborn";
  return "mainland";
}

// Orders an arc by following predecessor links, not catalog order. With the catalog giving C
// (needs B), A, B (needs A) and X (needs a quest of another arc), the starts are A and X and the
// result is A, B, C, X.
std::vector<const QuestBalanceEntry*> Chronicle::chain(const std::string& arcId) {
  std::vector<const QuestBalanceEntry*> arc;
  for (const auto& [id, q] : QuestCatalog::byId())
    if (q.board == QuestBoard::quest && arcOf(q) == arcId) arc.push_back(&q);
  const auto inArc = [&](const std::string& id) {
    return std::any_of(arc.begin(), arc.end(), [&](const QuestBalanceEntry* q) { return q->id == id; });
  };
  // The follower of a quest is the last quest that names it.
  std::map<std::string, const QuestBalanceEntry*> follower;
  std::vector<const QuestBalanceEntry*> starts;
  for (const QuestBalanceEntry* q : arc) {
    // A predecessor outside this arc can't be walked from here, so such a quest opens a run of its
    // own.
    if (!q->requiresCompletedQuestId || !inArc(*q->requiresCompletedQuestId))
      starts.push_back(q);
    else
      follower[*q->requiresCompletedQuestId] = q;
  }
  std::vector<const QuestBalanceEntry*> out;
  // Ends a walk at a quest already listed, so none appears twice.
  std::set<std::string> seen;
  for (const QuestBalanceEntry* q : starts)
    for (const QuestBalanceEntry* at = q; at && seen.insert(at->id).second;) {
      out.push_back(at);
      auto next = follower.find(at->id);
      at = next == follower.end() ? nullptr : next->second;
    }
  return out;
}

ChronicleArc Chronicle::buildArc(const std::string& arcId, const StoryContext& c) {
  ChronicleArc arc;
  arc.id = arcId;
  arc.title = arcId;
  for (const ArcTitle& t : kArcTitles)
    if (arcId == t.id) {
      arc.title = t.title;
      arc.subtitle = t.subtitle;
    }
  // Stands in for a missing log; it is static so that the reference bound to it stays valid.
  static const QuestLog kNoLog;
  const QuestLog& log = c.questLog ? *c.questLog : kNoLog;
  std::string hint;
  // Set at the first locked chapter. Later quests are then listed only if completed: with A done,
  // B and C locked and D done, the chapters are A, B and D, while `done` is 2 and `total` is 4.
  bool stopped = false;
  const std::vector<const QuestBalanceEntry*> quests = chain(arcId);
  for (const QuestBalanceEntry* q : quests) {
    const std::optional<QuestProgress> e = quest_rules::entryIn(log, q->id);
    if (e && e->completed) {
      arc.chapters.push_back({q, ChronicleStatus::done, q->journal.empty() ? q->description : q->journal});
      hint = q->hint;
      ++arc.done;
    } else if (!stopped) {
      const bool met = quest_rules::questPrerequisitesMet(*q, quest_rules::completedIn(log));
      // An accepted quest stays active even if its prerequisites no longer hold.
      if ((e && e->accepted) || met) {
        arc.chapters.push_back(
            {q, e && e->accepted ? ChronicleStatus::active : ChronicleStatus::available, q->description});
        hint = q->hint;
      } else {
        // The locked chapter shows the hint of the last done or open quest before it, not its own,
        // so it tells the player how to get there.
        arc.chapters.push_back(
            {q, ChronicleStatus::locked, hint.empty() ? std::string("The story has not reached this far.") : hint});
        stopped = true;
      }
    }
  }
  arc.total = int64_t(quests.size());
  arc.lore = readLore(c, [&](const LoreEntry& e) { return e.land == arcId; });
  return arc;
}

Chronicle Chronicle::build(const StoryContext& c) {
  Chronicle out;
  for (const char* arc : {"mainland", "kemet", "niflheim"}) out.landArcs.push_back(buildArc(arc, c));
  out.vyreArc = buildArc("vyre", c);
  out.forgeHints = readLore(c, [](const LoreEntry& e) { return e.forgeHint; });
  out.heartbornArc = buildArc("heartborn", c);
  static const QuestLog kNoLog;
  const QuestLog& log = c.questLog ? *c.questLog : kNoLog;
  for (const HeartbornEntry& e : HeartbornCatalog::entries()) {
    const bool trace = c.holdsFlag("story.trace." + e.classId);
    // A trace flag and a completed slaying quest for the same entry count once.
    if (trace || (!e.slainQuestId.empty() && quest_rules::completedIn(log, e.slainQuestId))) ++out.slainCount;
    if (c.holdsFlag("story.trace_read." + e.classId)) out.readCharts.push_back(&e);
  }
  out.heartbornTotal = HeartbornCatalog::total();
  return out;
}

// Returns null when the giver has nothing to offer now. A later arc is tried only when the last of
// the giver's quests in the earlier one is done; a blocked arc ends the search.
const QuestBalanceEntry* Chronicle::nextStoryQuest(const std::string& npcId, const QuestLog& log) {
  const QuestMasterTable& masters = QuestMasterTable::shipped();
  const std::string giver = masters.mainGiverOf(npcId);
  std::vector<std::string> arcs;
  if (giver == "zezavu") {
    const std::vector<const QuestBalanceEntry*> vyre = chain("vyre");
    bool landDone = false;
    if (!vyre.empty())
      for (const std::string& id : vyre.front()->requiresAnyCompletedQuestIds)
        landDone |= quest_rules::completedIn(log, id);
    // Completing any one of the quests that open the first "vyre" chapter puts that arc ahead of
    // "mainland".
    arcs = landDone ? std::vector<std::string>{"vyre", "heartborn", "mainland"}
                    : std::vector<std::string>{"mainland", "vyre", "heartborn"};
  } else {
    arcs = {arcForGiver(giver)};
  }
  const auto done = quest_rules::completedIn(log);
  for (const std::string& arc : arcs) {
    std::vector<const QuestBalanceEntry*> own;
    for (const QuestBalanceEntry* q : chain(arc))
      if (masters.mainGiverOf(q->giver) == giver) own.push_back(q);
    // Continues after the furthest completed quest, not at the first gap: with A and C done out of
    // A, B, C, D, `first` is 3 and the candidate is D.
    size_t first = 0;
    for (size_t i = 0; i < own.size(); ++i)
      if (done(own[i]->id)) first = i + 1;
    if (first >= own.size()) continue;
    const QuestBalanceEntry* candidate = own[first];
    if (quest_rules::questPrerequisitesMet(*candidate, done)) return candidate;
    // The candidate is blocked, so look for an unfinished prerequisite outside this giver's own
    // list. The first one found decides: it is returned if it can be started, otherwise the search
    // moves on to the giver's own quests.
    for (const std::string& id : candidate->allPrerequisiteIds()) {
      const QuestBalanceEntry* shared = QuestCatalog::questById(id);
      if (!shared || done(id) || std::find(own.begin(), own.end(), shared) != own.end()) continue;
      if (quest_rules::questPrerequisitesMet(*shared, done)) return shared;
      break;
    }
    // Falls back to the earliest unfinished quest, which may be a gap skipped above.
    for (const QuestBalanceEntry* q : own)
      if (!done(q->id)) return quest_rules::questPrerequisitesMet(*q, done) ? q : nullptr;
    return nullptr;
  }
  return nullptr;
}

std::optional<std::string> Chronicle::storyGiverOf(const QuestBalanceEntry* q, const std::string& npcId,
                                                   const QuestLog& log) {
  // Empty means the player need not be sent elsewhere: there is no quest, or this NPC gives it or
  // takes its report.
  if (!q || q->giver == npcId || quest_rules::questReportsTo(*q, npcId, log)) return std::nullopt;
  return q->giver;
}

bool Chronicle::storyNeedsBoard(const QuestBalanceEntry* q, const QuestLog& log) {
  if (!q) return false;
  const std::optional<QuestProgress> e = quest_rules::entryIn(log, q->id);
  // True before acceptance and again once the kills are in. For a count of 10, an accepted quest
  // gives false at 9 kills and true at 10.
  return !e || !e->accepted || e->kills >= q->count;
}

std::string Chronicle::storyElsewhereText(const QuestBalanceEntry& q) {
  const NpcCatalogEntry* giver = NpcCatalog::byId(q.giver);
  // An unknown giver is shown by its id, and the place is left out when the giver or its floor
  // can't be found.
  const std::string name = giver ? giver->name : q.giver;
  if (giver)
    if (const std::optional<LocatedFloor> at = Lands::locate(giver->floorId))
      return "Next in story: " + q.title + ". Find " + name + " on " + std::string(at->land->name) + " " +
             Lands::offsetLabel(at->offset) + ".";
  return "Next in story: " + q.title + ". Find " + name + ".";
}

}  // namespace vorthune
