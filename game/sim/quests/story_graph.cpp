/*
 * Derives a player's story view from the prerequisites in the quest catalogue. Each land line is
 * found backwards, from a quest that opens the central chain to the start of its own chain;
 * crossings are then the quests outside a line that every line requires. The build step turns
 * these quests into nodes with a status, using the player's log, level and held items. Lines and
 * crossings depend on the catalogue alone, so only the nodes and the home mark differ between
 * players.
 */
#include "sim/quests/story_graph.h"

#include <algorithm>
#include <limits>
#include <set>

#include "sim/lands.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/quests/chronicle.h"
#include "sim/residence.h"

namespace vorthune {

namespace {

// Mainland, Niflheim, Kemet; any other arc after them.
int storyLineRank(const std::string& arc) {
  if (arc == "mainland") return 0;
  if (arc == "niflheim") return 1;
  if (arc == "kemet") return 2;
  return 3;
}

StoryNode storyNodeFor(const QuestBalanceEntry& q, const std::string& key, int64_t order, const StoryContext& c,
                       const QuestLog& log, const HeldCountLookup& held) {
  StoryNode n;
  n.id = q.id;
  n.key = key;
  n.order = order;
  const std::optional<QuestProgress> e = quest_rules::entryIn(log, q.id);
  // Accepted is tested before completed, so an entry with both set shows as active or ready, not
  // done. Without a log entry, the prerequisites alone decide between available and undiscovered.
  if (e && e->accepted)
    n.status = quest_rules::questObjectiveMet(q, e, held) ? StoryNodeStatus::ready : StoryNodeStatus::active;
  else if (!e || !e->completed)
    n.status = quest_rules::questPrerequisitesMet(q, quest_rules::completedIn(log)) ? StoryNodeStatus::available
                                                                                    : StoryNodeStatus::undiscovered;
  else
    n.status = StoryNodeStatus::done;
  // An undiscovered node leaves here with only its id, key, order and status filled in, so the
  // quest's text, giver and objective are not given away.
  if (!n.discovered()) {
    n.title = "?";
    n.count = 0;
    return n;
  }
  const bool done = n.status == StoryNodeStatus::done;
  n.title = q.title;
  n.text = done && !q.journal.empty() ? q.journal : q.description;
  if (const NpcCatalogEntry* giver = NpcCatalog::byId(q.giver)) {
    n.giverName = giver->name;
    n.giverFloorId = giver->floorId;
    n.giverLandLabel = Lands::labelFor(giver->floorId).value_or("");
  }
  n.objective = q.objective;
  n.count = q.count;
  // A done quest shows its full count whatever the player holds now. For a collect quest the live
  // figure could drop once the items are gone.
  n.progress = done ? q.count : quest_rules::questObjectiveProgress(q, e, held);
  // 0 means that level is no obstacle. With a minimum of 10, a level 7 player gets 10 and a level
  // 10 player gets 0.
  n.levelNeeded = !done && c.level < q.minimumLevel ? q.minimumLevel : 0;
  return n;
}

}  // namespace

std::vector<StoryLine> StoryGraph::lines() {
  const std::vector<const QuestBalanceEntry*> vyre = Chronicle::chain(kCentralPathId);
  std::vector<StoryLine> out;
  if (vyre.empty()) return out;
  for (const std::string& lastId : vyre.front()->requiresAnyCompletedQuestIds) {
    const QuestBalanceEntry* last = QuestCatalog::questById(lastId);
    if (!last) continue;
    StoryLine line{Chronicle::arcOf(*last), {}};
    std::set<std::string> seen;
    // Follows the single required quest back to the start. If C needs B and B needs A, the walk
    // gives C, B, A, and the reversal below makes it A, B, C. The seen set ends the walk if the
    // prerequisites form a loop.
    for (const QuestBalanceEntry* at = last; at && seen.insert(at->id).second;) {
      line.quests.push_back(at);
      at = at->requiresCompletedQuestId ? QuestCatalog::questById(*at->requiresCompletedQuestId) : nullptr;
    }
    std::reverse(line.quests.begin(), line.quests.end());
    // One line per arc: a later end quest of the same arc replaces the earlier line but keeps its
    // place. Crossings are keyed by arc and rely on this.
    auto same = std::find_if(out.begin(), out.end(), [&](const StoryLine& l) { return l.arc == line.arc; });
    if (same != out.end())
      *same = std::move(line);
    else
      out.push_back(std::move(line));
  }
  // Stable, so arcs that share the last rank keep the order in which they were found.
  std::stable_sort(out.begin(), out.end(),
                   [](const StoryLine& a, const StoryLine& b) { return storyLineRank(a.arc) < storyLineRank(b.arc); });
  return out;
}

std::vector<StoryCrossingQuest> StoryGraph::crossingsOf(const std::vector<StoryLine>& lines) {
  std::vector<std::pair<std::string, std::map<std::string, int64_t>>> recorded;
  for (const StoryLine& line : lines) {
    const auto onLine = [&](const std::string& id) {
      return std::any_of(line.quests.begin(), line.quests.end(),
                         [&](const QuestBalanceEntry* q) { return q->id == id; });
    };
    for (size_t i = 0; i < line.quests.size(); ++i)
      for (const std::string& id : line.quests[i]->allPrerequisiteIds()) {
        // A prerequisite on the same line is an ordinary step of that line, not a crossing.
        if (onLine(id)) continue;
        auto at = std::find_if(recorded.begin(), recorded.end(), [&](const auto& r) { return r.first == id; });
        if (at == recorded.end()) at = recorded.insert(recorded.end(), {id, {}});
        at->second.emplace(line.arc, int64_t(i));  // the earliest position stays
      }
  }
  std::vector<StoryCrossingQuest> out;
  for (auto& [id, before] : recorded) {
    const QuestBalanceEntry* q = QuestCatalog::questById(id);
    // A quest that only some lines need is dropped here, as is one missing from the catalogue.
    const bool everyLine = std::all_of(lines.begin(), lines.end(),
                                       [&before = before](const StoryLine& l) { return before.count(l.arc) != 0; });
    if (q && everyLine) out.push_back({std::move(before), q});
  }
  // Sorts by the smallest position over all lines: a quest needed at 4 and 2 counts as 2 and comes
  // before one needed at 3 and 3.
  const auto earliest = [](const StoryCrossingQuest& c) {
    int64_t m = std::numeric_limits<int64_t>::max();
    for (const auto& [arc, i] : c.before) m = std::min(m, i);
    return m;
  };
  std::stable_sort(out.begin(), out.end(),
                   [&](const StoryCrossingQuest& a, const StoryCrossingQuest& b) { return earliest(a) < earliest(b); });
  return out;
}

StoryGraph StoryGraph::build(const StoryContext& c, const HeldCountLookup& held) {
  static const QuestLog kNoLog;
  static const StoryFlags kNoFlags;
  const QuestLog& log = c.questLog ? *c.questLog : kNoLog;
  // Without flags the home is the mainland. The id is compared with each line's arc below, so a
  // home land that has no story line marks no path.
  const std::string home(Residence::landOf(c.flags ? *c.flags : kNoFlags).id);
  StoryGraph g;
  const std::vector<StoryLine> landLines = lines();
  for (const StoryLine& line : landLines) {
    StoryPath path;
    path.id = line.arc;
    const Land* land = Lands::byId(line.arc);
    path.title = land ? std::string(land->name) : line.arc;
    path.home = line.arc == home;
    for (size_t i = 0; i < line.quests.size(); ++i)
      path.nodes.push_back(storyNodeFor(*line.quests[i], line.arc, int64_t(i), c, log, held));
    g.landPaths.push_back(std::move(path));
  }
  const std::vector<const QuestBalanceEntry*> vyre = Chronicle::chain(kCentralPathId);
  for (size_t i = 0; i < vyre.size(); ++i)
    g.central.nodes.push_back(storyNodeFor(*vyre[i], kCentralPathId, int64_t(i), c, log, held));
  if (!g.central.nodes.empty()) g.central.nodes.back().isFinal = true;
  // A crossing belongs to no single path, so its order is always 0; its place on each line is in
  // the before map.
  for (StoryCrossingQuest& x : crossingsOf(landLines))
    g.crossings.push_back({storyNodeFor(*x.quest, kCrossingKey, 0, c, log, held), std::move(x.before)});
  return g;
}

}  // namespace vorthune
