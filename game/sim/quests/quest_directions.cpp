#include "sim/quests/quest_directions.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "sim/quests/quest_rules.h"

namespace vorthune {

namespace {

// Ranks are spelled out because the enum declares side before task, while tasks are to be listed
// first.
int boardRank(QuestBoard b) {
  switch (b) {
    case QuestBoard::quest: return 0;
    case QuestBoard::task: return 1;
    case QuestBoard::side: return 2;
  }
  return 3;
}

// Empty text counts as blank. The unsigned parameter matters: `isspace` is undefined for negative
// values.
bool blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char ch) { return std::isspace(ch) != 0; });
}

DialogueChoice answer(std::string id, std::string label, std::optional<std::string> next, DialogueAction action) {
  DialogueChoice c;
  c.id = std::move(id);
  c.label = std::move(label);
  c.next = std::move(next);
  c.action = action;
  return c;
}

}  // namespace

std::vector<const QuestBalanceEntry*> QuestDirections::pending(const std::string& npcId, const StoryContext& c) {
  std::vector<const QuestBalanceEntry*> out;
  if (!c.questLog) return out;
  for (const auto& [id, raw] : *c.questLog) {
    const QuestBalanceEntry* q = QuestCatalog::questById(id);
    if (!q || q->giver != npcId) continue;
    // A quest whose count is reached is left out: with a count of 5, 4 kills is pending and 5 is
    // not.
    const std::optional<QuestProgress> e = quest_rules::entryIn(*c.questLog, id);
    if (e && e->accepted && !e->completed && e->kills < q->count) out.push_back(q);
  }
  std::sort(out.begin(), out.end(), [](const QuestBalanceEntry* a, const QuestBalanceEntry* b) {
    const int ra = boardRank(a->board), rb = boardRank(b->board);
    return ra != rb ? ra < rb : a->id < b->id;
  });
  // Removed before positions are handed out, so indexes have no gaps.
  std::erase_if(out, [](const QuestBalanceEntry* q) { return blank(q->description); });
  return out;
}

std::vector<DialogueChoice> QuestDirections::choicesWithAsk(const DialogueNode& node, const std::string& npcId,
                                                            const StoryContext& c) {
  std::vector<DialogueChoice> out;
  for (const DialogueChoice* choice : node.visibleChoices(c)) out.push_back(*choice);
  // Direction nodes do not offer the question again.
  if (node.id.starts_with(kNodePrefix)) return out;
  const auto board = std::find_if(out.begin(), out.end(),
                                  [](const DialogueChoice& ch) { return ch.action == DialogueAction::quests; });
  if (board == out.end() || pending(npcId, c).empty()) return out;
  out.insert(board, answer("where", "Where do I go?", std::string(kNodePrefix) + "0", DialogueAction::none));
  return out;
}

std::optional<DialogueNode> QuestDirections::node(const std::string& nodeId, const std::string& npcId,
                                                  const StoryContext& c) {
  if (!nodeId.starts_with(kNodePrefix)) return std::nullopt;
  const std::string_view rest = std::string_view(nodeId).substr(std::string_view(kNodePrefix).size());
  int64_t index = 0;
  const auto [end, err] = std::from_chars(rest.data(), rest.data() + rest.size(), index);
  // The whole rest must be a number: "where:" and "where:1x" give none, while "where:-1" parses
  // and fails the range check below.
  if (rest.empty() || err != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
  const std::vector<const QuestBalanceEntry*> quests = pending(npcId, c);
  if (index < 0 || index >= int64_t(quests.size())) return std::nullopt;
  DialogueNode n;
  n.id = nodeId;
  n.text = quests[size_t(index)]->description;
  // With two quests, "where:0" links to "where:1", which offers just the closing answer.
  if (index + 1 < int64_t(quests.size()))
    n.choices.push_back(
        answer("more", "And the other contract?", std::string(kNodePrefix) + std::to_string(index + 1),
               DialogueAction::none));
  n.choices.push_back(answer("thanks", "Thank you.", std::nullopt, DialogueAction::close));
  return n;
}

}  // namespace vorthune
