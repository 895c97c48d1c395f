/*
 * Turns the quest catalogue text into one static table of quests and derives two lookups from it:
 * kill quests by creature class, and the ids that story quests depend on. The lookups and the
 * pointers handed out refer to entries inside the table, so they hold until the next load or
 * clear. The same code brings a player's quest log into one canonical form, going through
 * `QuestProgress` both ways. A saved log then gets the chapters its main line has already passed,
 * which is worked out from the table, so the catalogue has to be loaded before saved logs are
 * read.
 */
#include "sim/quests/quest_catalog.h"

#include <boost/json.hpp>

#include "imports/catalog_json.h"
#include "sim/story_activities.h"
#include <algorithm>
#include <cmath>

namespace vorthune {

namespace {

// The catalogue's readers (rule "number": truncated, another kind fails the
// document); lists are read here, their elements by the table's rules.
std::optional<int64_t> questNumber(const boost::json::object& o, const char* key) { return catalog::numberInt(o, key); }

// Null stands for a missing list, and the readers below treat it as empty; a value of another kind
// throws instead of passing for an empty list.
const boost::json::array* questList(const boost::json::object& o, const char* key) {
  const boost::json::value* v = catalog::present(o, key);
  if (!v) return nullptr;
  if (!v->is_array()) throw CatalogFormatError("quest catalogue: \"" + std::string(key) + "\" is not a list");
  return &v->as_array();
}

std::optional<std::string> questString(const boost::json::object& o, const char* key) { return catalog::text(o, key); }

// Any value: a non-empty text is taken, anything else reads as none.
std::optional<std::string> questAnyText(const boost::json::object& o, const char* key) {
  const boost::json::value* v = o.if_contains(key);
  if (v && v->is_string() && !v->as_string().empty()) return std::string(v->as_string());
  return std::nullopt;
}

bool questTrue(const boost::json::object& o, const char* key) { return catalog::isTrue(o, key); }

// Elements that are not text, or are empty, are dropped without failing the document: ["a", "", 3]
// gives just "a".
std::vector<std::string> questStrings(const boost::json::object& o, const char* key) {
  std::vector<std::string> out;
  if (const boost::json::array* a = questList(o, key))
    for (const auto& v : *a)
      if (v.is_string() && !v.as_string().empty()) out.emplace_back(v.as_string());
  return out;
}

// Stricter than the text lists: a non-number throws. Null counts as 0, and what is below 1 after
// truncation is dropped, so [5, null, 0.5, 2.9] gives 5 and 2.
std::vector<int64_t> questNumbers(const boost::json::object& o, const char* key) {
  std::vector<int64_t> out;
  if (const boost::json::array* a = questList(o, key))
    for (const auto& v : *a) {
      if (!v.is_null() && !catalog::isNumber(v))
        throw CatalogFormatError("quest catalogue: \"" + std::string(key) + "\" holds a non-number");
      const int64_t n = v.is_null() ? 0 : catalog::toTruncated(v);
      if (n > 0) out.push_back(n);
    }
  return out;
}

// `idKey` names the field holding the item class, since reward rows and collect rows spell it
// differently. A row without a count reads as 0 and is dropped, whereas a quest's own missing
// count becomes 1.
std::vector<QuestRewardStack> questStacks(const boost::json::object& o, const char* key, const char* idKey) {
  std::vector<QuestRewardStack> out;
  if (const boost::json::array* a = questList(o, key))
    for (const auto& v : *a) {
      if (!v.is_object()) continue;
      const boost::json::object& s = v.as_object();
      // A row without the id is skipped before its count is read, so a malformed count there does
      // not fail the load.
      if (!s.contains(idKey)) continue;
      QuestRewardStack stack{questNumber(s, idKey).value_or(0), questNumber(s, "count").value_or(0)};
      if (stack.itemClassId >= 1 && stack.count >= 1) out.push_back(stack);
    }
  return out;
}

// The match is exact; a missing or unknown word makes a kill quest, which then also enters the
// class index through its target names.
QuestObjective questObjectiveOf(const std::optional<std::string>& t) {
  if (!t) return QuestObjective::kill;
  if (*t == "talk") return QuestObjective::talk;
  if (*t == "deliver") return QuestObjective::deliver;
  if (*t == "investigate") return QuestObjective::investigate;
  if (*t == "collect") return QuestObjective::collect;
  if (*t == "craft") return QuestObjective::craft;
  return QuestObjective::kill;
}

// Fields read with `questAnyText` fall back on a wrong kind, while the list readers throw. A throw
// in here means the entry is not added to the table.
QuestBalanceEntry questEntryOf(const boost::json::object& o, std::string id) {
  QuestBalanceEntry q;
  q.id = std::move(id);
  // The title falls back to the id, so `q.id` must be filled first; the parameter has been moved
  // from by now.
  q.title = questString(o, "title").value_or(q.id);
  q.description = questString(o, "description").value_or("");
  q.objective = questObjectiveOf(questString(o, "objective"));
  q.count = questNumber(o, "count").value_or(1);
  q.targetClassNames = questStrings(o, "targetClassNames");
  q.rewardExperience = questNumber(o, "rewardExperience").value_or(0);
  q.rewardRandomWeapon = questTrue(o, "rewardRandomWeapon");
  q.rewardItemIds = questNumbers(o, "rewardItemIds");
  q.rewardItemGroups = questNumbers(o, "rewardItemGroups");
  q.rewardItemUniqueGroups = questNumbers(o, "rewardItemUniqueGroups");
  q.rewardStacks = questStacks(o, "rewardStacks", "itemClassId");
  q.repeatable = questTrue(o, "repeatable");
  const std::optional<std::string> board = questString(o, "board");
  // An absent board compares unequal to both words and so ends up as a task, as an unknown word
  // does.
  q.board = board == "quest" ? QuestBoard::quest : board == "side" ? QuestBoard::side : QuestBoard::task;
  q.requiresUnlock = questTrue(o, "requiresUnlock");
  if (auto r = questString(o, "requiresCompletedQuestId"); r && !r->empty()) q.requiresCompletedQuestId = *r;
  q.giver = questAnyText(o, "giver").value_or("zezavu");
  q.minimumLevel = questNumber(o, "minimumLevel").value_or(0);
  q.requiresCompletedQuestIds = questStrings(o, "requiresCompletedQuestIds");
  q.requiresAnyCompletedQuestIds = questStrings(o, "requiresAnyCompletedQuestIds");
  q.requiresFlags = questStrings(o, "requiresFlags");
  q.targetNpcId = questAnyText(o, "targetNpcId");
  q.targetNpcIds = questStrings(o, "targetNpcIds");
  q.targetLoreIds = questStrings(o, "targetLoreIds");
  q.questItemId = questNumber(o, "questItemId");
  q.journal = questString(o, "journal").value_or("");
  q.hint = questString(o, "hint").value_or("");
  q.arc = questAnyText(o, "arc");
  q.collectItemId = questNumber(o, "collectItemId");
  q.collectItems = questStacks(o, "collectItems", "itemId");
  q.craftCategory = questAnyText(o, "craftCategory");
  q.craftGroup = questNumber(o, "craftGroup").value_or(0);
  q.exclusiveQuestIds = questStrings(o, "exclusiveQuestIds");
  q.rewardGold = questNumber(o, "rewardGold").value_or(0);
  q.pocketId = questAnyText(o, "pocketId");
  q.grantedWhenPast = questTrue(o, "grantedWhenPast");
  if (const boost::json::array* markers = questList(o, "mapMarkers"))
    for (const auto& v : *markers) {
      if (!v.is_object()) continue;
      const boost::json::object& m = v.as_object();
      // Presence is tested, not the value, so a coordinate of 0 is kept; a marker lacking one of
      // the three is left out.
      auto floor = questNumber(m, "floor"), x = questNumber(m, "x"), y = questNumber(m, "y");
      if (floor && x && y) q.mapMarkers.push_back({*floor, *x, *y});
    }
  return q;
}

// Being unlocked or having kills is not enough to count as past; the quest must have been accepted
// or completed.
bool questEntryPast(const QuestLog& log, const std::string& id) {
  const OpaqueJsonObject* e = log.find(id);
  if (!e) return false;
  const QuestProgress p = QuestProgress::fromJson(e->object());
  return p.completed || p.accepted;
}

}  // namespace

std::vector<std::string> QuestBalanceEntry::allPrerequisiteIds() const {
  std::vector<std::string> ids;
  // The callback returns true each time because false would end the walk early. An id named both
  // in the single field and in the list comes out twice.
  everyPrerequisiteId([&](const std::string& id) {
    ids.push_back(id);
    return true;
  });
  return ids;
}

// A negative count survives reading but is not written back by `toJson`, so {"kills": -3} becomes
// the empty object in canonical form.
QuestProgress QuestProgress::fromJson(const boost::json::object& o) {
  QuestProgress p;
  p.accepted = questTrue(o, "accepted");
  p.unlocked = questTrue(o, "unlocked");
  p.completed = questTrue(o, "completed");
  if (const boost::json::value* k = catalog::present(o, "kills")) {
    if (!catalog::isNumber(*k)) throw QuestTypeError("quest log: kills is not a number");
    p.kills = catalog::toTruncated(*k);
  }
  return p;
}

boost::json::object QuestProgress::toJson() const {
  boost::json::object o;
  if (accepted) o["accepted"] = true;
  if (kills > 0) o["kills"] = kills;
  if (unlocked) o["unlocked"] = true;
  if (completed) o["completed"] = true;
  return o;
}

std::vector<QuestRewardStack> QuestBalanceEntry::collectLines() const {
  if (!collectItems.empty()) return collectItems;
  if (collectItemId) return {{*collectItemId, count}};
  return {};
}

std::vector<std::string> QuestBalanceEntry::talkTargetNpcIds() const {
  if (!targetNpcIds.empty()) return targetNpcIds;
  if (targetNpcId) return {*targetNpcId};
  return {};
}

// With an old entry of accepted and 5 kills, a repeatable quest that needs unlocking keeps just
// the unlocked flag, so it need not be discovered again; other repeatable quests leave the log. A
// quest done once becomes unlocked and completed with 0 kills.
std::optional<QuestProgress> QuestProgress::afterTurnIn(const QuestBalanceEntry& quest) const {
  if (quest.repeatable) return quest.requiresUnlock ? retainedDiscoveryMarker() : std::nullopt;
  return QuestProgress{false, 0, discovered() || quest.requiresUnlock, true};
}

void QuestCatalog::rebuildIndexes() {
  _killQuestsByClass.clear();
  _storyPrerequisites.clear();
  for (const auto& [id, q] : _byId) {
    // Prerequisites are gathered before the kill filter below, since story quests of other
    // objectives have them too.
    if (q.board == QuestBoard::quest) {
      for (const std::string& p : q.allPrerequisiteIds()) _storyPrerequisites.insert(p);
      for (const std::string& p : q.requiresAnyCompletedQuestIds) _storyPrerequisites.insert(p);
    }
    if (q.objective != QuestObjective::kill) continue;
    for (const std::string& name : q.targetClassNames) {
      std::vector<const QuestBalanceEntry*>& list = _killQuestsByClass[name];
      // One quest's names are handled in a row, so looking at the last element is enough to list a
      // quest once when it names the same class twice.
      if (list.empty() || list.back() != &q) list.push_back(&q);
    }
  }
}

// Looks up without inserting, so asking for an unknown class does not grow the index; such classes
// share one empty list.
const std::vector<const QuestBalanceEntry*>& QuestCatalog::killQuestsFor(const std::string& className) {
  static const std::vector<const QuestBalanceEntry*> kNone;
  auto it = _killQuestsByClass.find(className);
  return it == _killQuestsByClass.end() ? kNone : it->second;
}

std::vector<const QuestBalanceEntry*> QuestCatalog::entriesForBoard(QuestBoard board) {
  std::vector<const QuestBalanceEntry*> out;
  for (const auto& [id, q] : _byId)
    if (q.board == board) out.push_back(&q);
  std::stable_sort(out.begin(), out.end(), [](const QuestBalanceEntry* a, const QuestBalanceEntry* b) {
    // Ids are unique in the table, so the order is fully determined: rewards 100 "b", 50 "z", 100
    // "a" come out as z, a, b.
    return a->rewardExperience != b->rewardExperience ? a->rewardExperience < b->rewardExperience : a->id < b->id;
  });
  return out;
}

// The class index holds pointers into the table and must be emptied along with it.
void QuestCatalog::clear() {
  _byId.clear();
  _killQuestsByClass.clear();
  _storyPrerequisites.clear();
  _portalGoldCost = 500;
}

void QuestCatalog::loadFromJsonString(std::string_view text) {
  // The indexes point into the table: rebuilt once it stops changing, also
  // when a bad entry ends the load.
  struct Reindex {
    // Runs on early returns and during unwinding alike. As a local class of a member function it
    // may call the private `rebuildIndexes`.
    ~Reindex() { rebuildIndexes(); }
  } reindex;
  _byId.clear();
  const boost::json::value doc = catalog::decode(text, "quest catalogue");  // not JSON: a format error
  if (!doc.is_object()) return;
  const boost::json::object& root = doc.as_object();
  // Read ahead of the quests, so the price is set even if the list is missing or fails later.
  _portalGoldCost = questNumber(root, "portalGoldCost").value_or(500);
  const boost::json::array* quests = questList(root, "quests");
  if (!quests) return;
  for (const auto& v : *quests) {
    if (!v.is_object()) continue;
    const boost::json::object& o = v.as_object();
    const std::optional<std::string> id = questString(o, "id");
    if (!id || id->empty()) continue;
    _byId.set(*id, questEntryOf(o, *id));  // a repeated id keeps the first one's place
  }
}

const QuestBalanceEntry* QuestCatalog::questById(const std::string& id) { return _byId.find(id); }

// Reading and rewriting each entry drops unknown keys and false flags, while ids the catalogue
// does not know are kept. One entry with non-numeric kills throws for the whole log.
QuestLog QuestCatalog::questLogFromJson(const boost::json::object* log) {
  QuestLog out;
  if (!log) return out;
  for (const auto& [id, v] : *log) {
    if (!v.is_object()) continue;
    out.set(std::string(id), OpaqueJsonObject(QuestProgress::fromJson(v.as_object()).toJson()));
  }
  return out;
}

boost::json::object QuestCatalog::questLogToJson(const QuestLog& log) {
  boost::json::object o;
  for (const auto& [id, entry] : log) o[id] = QuestProgress::fromJson(entry.object()).toJson();
  return o;
}

QuestLog QuestCatalog::savedQuestLogFromJson(const boost::json::object& log) {
  QuestLog out = questLogFromJson(&log);
  // Safe to repeat on every read: a chapter granted once is stored as completed and is passed over
  // next time.
  LateChapters::grantOwed(out);
  return out;
}

// Searches layer by layer. With A required by B, B by C, and C accepted, asking about A finds B
// first, then C, and answers true. The starting quest's own entry is not examined, and `visited`
// keeps circular prerequisites from looping forever.
bool LateChapters::questLinePastChapter(const std::string& questId, const QuestLog& log) {
  const auto& all = QuestCatalog::byId();
  InsertionOrderedSet<std::string> visited;
  visited.add(questId);
  std::vector<std::string> step{questId};
  while (!step.empty()) {
    std::vector<std::string> next;
    for (const auto& [id, q] : all) {
      if (q.board != QuestBoard::quest || visited.contains(id)) continue;
      bool follows = false;
      // One prerequisite in the current layer is enough to follow; the "any" prerequisites are not
      // walked.
      for (const auto& pre : q.allPrerequisiteIds())
        if (std::find(step.begin(), step.end(), pre) != step.end()) {
          follows = true;
          break;
        }
      if (!follows) continue;
      if (questEntryPast(log, id)) return true;
      visited.add(id);
      next.push_back(id);
    }
    step = std::move(next);
  }
  return false;
}

std::vector<std::string> LateChapters::grantOwed(QuestLog& log) {
  std::vector<std::string> granted;
  for (const auto& [id, q] : QuestCatalog::byId()) {
    if (!q.grantedWhenPast) continue;
    if (const OpaqueJsonObject* e = log.find(id)) {
      const QuestProgress p = QuestProgress::fromJson(e->object());
      // A chapter the player is on stays playable. An entry that is merely unlocked is replaced
      // whole, leaving just the completed flag.
      if (p.completed || p.accepted) continue;
    }
    if (!questLinePastChapter(id, log)) continue;
    QuestProgress done;
    done.completed = true;
    log.set(id, OpaqueJsonObject(done.toJson()));
    granted.push_back(id);
  }
  return granted;
}

int64_t QuestCatalog::portalGoldCostFor(std::string_view dungeonClassId) {
  // A negative catalogue price is raised to 0 here; `portalGoldCost` returns it as read.
  return ZezavuStoryActivities::isStoryDungeon(dungeonClassId) ? 0 : std::max<int64_t>(_portalGoldCost, 0);
}

}  // namespace vorthune
