/*
 * Works out what a giver's quest board shows and carries out what the player does on it. The free
 * functions are given the player's log, level, flags and held items and derive the pane lists,
 * contract cards and entry labels from them. `QuestBoardSession` holds the pane and status line of
 * one opening and reads the player anew from the board state for each operation. Its actions go
 * out through the hooks on that state, so a card changes only once the player's data does. Actions
 * that leave the board close it first and report problems as banners.
 */
#include "components/ui/quest/quest_board_panel.h"

#include <algorithm>
#include <chrono>

#include "components/ui/chronicle_state.h"
#include "components/ui/quest/quest_complete.h"
#include "components/ui/shell_services.h"
#include "l10n/l10n.h"
#include "sim/account_play_cooldown.h"
#include "sim/lands.h"
#include "sim/quests/chronicle.h"
#include "sim/quests/lore_catalog.h"
#include "sim/story_activities.h"
#include "sim/world_map_atlas.h"

namespace vorthune {

// The return after the switch covers a value outside the enumerators.
const char* contractStatusLabel(ZezavuContractStatus s) {
  switch (s) {
    case ZezavuContractStatus::available: return "Available";
    case ZezavuContractStatus::hunting: return "Hunting";
    case ZezavuContractStatus::ready: return "Ready";
    case ZezavuContractStatus::completed: return "Completed";
  }
  return "Available";
}

// Collects quests board by board, so the quests pane lists every main quest before the first side
// quest.
std::vector<const QuestBalanceEntry*> questsForPane(BoardPane pane, const std::string& giverId, const QuestLog& log) {
  std::vector<const QuestBalanceEntry*> out;
  const auto addBoard = [&](QuestBoard board, bool ownOnly) {
    for (const QuestBalanceEntry* q : QuestCatalog::entriesForBoard(board)) {
      // A giver's own quests count on both panes. With `ownOnly` false, a quest given by another
      // NPC also appears if it reports to this giver, so the player finds it where it is handed
      // in.
      const bool mine = q->giver == giverId || (!ownOnly && quest_rules::questReportsTo(*q, giverId, log));
      if (mine && quest_rules::zezavuBoardVisible(*q, log)) out.push_back(q);
    }
  };
  switch (pane) {
    case BoardPane::activities: break;
    case BoardPane::quests:
      addBoard(QuestBoard::quest, false);
      addBoard(QuestBoard::side, false);
      break;
    case BoardPane::tasks: addBoard(QuestBoard::task, true); break;
  }
  return out;
}

QuestBoardStory questBoardStory(const std::string& giverId, const QuestLog& log) {
  QuestBoardStory s;
  s.next = Chronicle::nextStoryQuest(giverId, log);
  // When the story lies with another NPC, the player gets a hint and `needsBoard` stays false; the
  // two are never set together. The hint also needs a next quest, because its text is built from
  // one.
  const std::optional<std::string> elsewhere = Chronicle::storyGiverOf(s.next, giverId, log);
  if (elsewhere && s.next) s.elsewhereHint = Chronicle::storyElsewhereText(*s.next);
  s.needsBoard = !elsewhere && Chronicle::storyNeedsBoard(s.next, log);
  return s;
}

std::string loreWhereLabel(const LoreEntry& entry) {
  std::string place;
  // Land and ground names are translated on their own and then placed into a translated pattern,
  // which lets a language order the parts its own way.
  if (const std::optional<LocatedFloor> at = Lands::locate(entry.floor))
    place = L10n::trf("{land} {offset}", {{"land", L10n::render(std::string(at->land->name))},
                                          {"offset", Lands::offsetLabel(at->offset)}});
  if (const std::optional<HuntingGround> g = HuntingGroundCatalog::instance().nearest(entry.floor, entry.x, entry.y))
    return L10n::trf("{place}, near {ground}", {{"place", L10n::render(place)}, {"ground", L10n::render(g->name)}});
  return place;
}

// Gives an empty list for any quest that is not an investigation.
std::vector<std::string> unreadLoreLines(const QuestBalanceEntry& q, const StoryFlagTest& flag) {
  std::vector<std::string> out;
  if (q.objective != QuestObjective::investigate) return out;
  for (const std::string& id : q.targetLoreIds) {
    const LoreEntry* e = LoreCatalog::entry(id);
    // A page counts as read when the flag "lore." plus its id is set, so page `p1` is looked up as
    // "lore.p1". Ids the catalogue lacks are skipped, and without a flag test every known page
    // counts as unread.
    if (!e || (flag && flag("lore." + id))) continue;
    out.push_back(L10n::trf("{title}: {where}", {{"title", L10n::render(e->title)}, {"where", loreWhereLabel(*e)}}));
  }
  return out;
}

// Names what pressing the control does, not the state: a card labelled "Hunting" offers "Cancel",
// and a "Ready" one offers "Complete".
std::string QuestBoardContract::actionLabel() const {
  switch (status) {
    case ZezavuContractStatus::completed: return "Completed";
    case ZezavuContractStatus::ready: return "Complete";
    case ZezavuContractStatus::hunting: return "Cancel";
    case ZezavuContractStatus::available: return "Accept";
  }
  return "Accept";
}

QuestBoardContract questBoardContract(const QuestBalanceEntry& q, const QuestBoardPlayer* player,
                                      const QuestBalanceEntry* nextStory, const QuestBoardNames& names) {
  // A static empty log gives the reference something lasting to bind to when there is no player.
  static const QuestLog kNoLog;
  const QuestLog& log = player ? player->questLog : kNoLog;
  const StoryFlagTest flag = player ? player->flagTest() : StoryFlagTest([](const std::string&) { return false; });
  // Calling an empty lookup would throw, so a missing one is replaced by a function that reports
  // nothing held.
  const HeldCountLookup held = player && player->held ? player->held : HeldCountLookup([](int64_t) { return 0; });
  const std::optional<int64_t> level = player ? std::optional<int64_t>(player->level) : std::nullopt;
  const std::optional<QuestProgress> entry = quest_rules::entryIn(log, q.id);

  QuestBoardContract c;
  // The card keeps a pointer, so the quest entry must outlive it.
  c.quest = &q;
  c.isStory = q.board == QuestBoard::quest && nextStory && nextStory->id == q.id;
  const int64_t done = quest_rules::questObjectiveProgress(q, entry, held);
  // An accepted entry is judged by its count before its completed mark is considered: 3 of 5 is
  // hunting, 5 of 5 is ready. Only an entry not currently accepted can show as completed.
  if (!entry || !entry->accepted)
    c.status = entry && entry->completed ? ZezavuContractStatus::completed : ZezavuContractStatus::available;
  else
    c.status = done < q.count ? ZezavuContractStatus::hunting : ZezavuContractStatus::ready;
  c.objectiveLabel = questObjectiveLabel(q, entry, held, names);
  // A count of zero would divide by zero and gives 0 instead. 3 of 5 gives 0.6, and 7 of 5 is held
  // at 1.
  c.progress = q.count > 0 ? std::clamp(double(done) / double(q.count), 0.0, 1.0) : 0.0;
  if (c.status == ZezavuContractStatus::hunting) c.loreLines = unreadLoreLines(q, flag);
  c.rewardLabel = zezavuQuestRewardLabel(q);
  c.canAccept = quest_rules::canAcceptQuest(q.id, log, level, flag);
  c.lockMessage = questLockMessage(q, level, flag);
  // At most one of the first two tags applies: optional quests are never tagged "Story", and a
  // kill quest that is not optional gets neither. This tag is separate from `isStory`, which marks
  // the giver's next story quest.
  if (QuestCatalog::isOptional(q))
    c.tags.push_back("Optional");
  else if (q.objective != QuestObjective::kill)
    c.tags.push_back("Story");
  if (q.repeatable) c.tags.push_back("Repeatable");
  return c;
}

// An activity without an entry item always passes; one with an item fails when there is no player
// or no way to count what is held.
bool activityHasEntryItem(const ZezavuStoryActivity& a, const QuestBoardPlayer* player) {
  if (!a.entryItemId) return true;
  return player && player->held && player->held(*a.entryItemId) > 0;
}

std::optional<std::string> activityEntryLabel(const ZezavuStoryActivity& a, const QuestBoardPlayer* player,
                                              const QuestBoardNames& names) {
  if (!a.entryItemId) return std::nullopt;
  std::optional<std::string> name = names.item(*a.entryItemId);
  // An item without a known name is still identified, for example as "Item #12".
  const std::string item = name ? *name : "Item #" + std::to_string(*a.entryItemId);
  return activityHasEntryItem(a, player) ? "Consumes 1 " + item + " on start." : "Requires 1 " + item + " in your bag.";
}

// ---------------------------------------------------------------- session

QuestBoardSession::QuestBoardSession(QuestOverlayStateManager& board, std::function<void()> close)
    : _board(&board), _close(std::move(close)) {
  // Only a request for "quests" changes the pane; any other value, or none, leaves the default
  // tasks pane.
  if (board.takePane() == std::optional<std::string>("quests")) _pane = BoardPane::quests;
}

std::optional<QuestBoardPlayer> QuestBoardSession::player() const { return _board->localPlayer(); }

void QuestBoardSession::select(BoardPane pane) {
  _pane = pane;
  _message.reset();
}

void QuestBoardSession::accept(const std::string& questId) {
  const QuestBalanceEntry* q = QuestCatalog::questById(questId);
  const std::optional<QuestBoardPlayer> p = player();
  static const QuestLog kNoLog;
  const QuestLog& log = p ? p->questLog : kNoLog;
  std::optional<std::string> lock;
  if (q) {
    const StoryFlagTest flag = p ? p->flagTest() : StoryFlagTest([](const std::string&) { return false; });
    // Level and story flags are checked first because their messages say what is missing. The rule
    // check further down is then called without them and answers from the log.
    lock = questLockMessage(*q, p ? std::optional<int64_t>(p->level) : std::nullopt, flag);
  }
  if (lock) {
    _message = *lock;
  } else if (q && quest_rules::canAcceptQuest(questId, log)) {
    if (_board->world) _board->world->acceptQuest(questId);
    _message = "Quest accepted";
  } else {
    // Also the answer for a quest the catalogue lacks: nothing is sent.
    _message = "Cancel the current task first";
  }
}

// Prefers the panel machine's close and falls back to the board state's own when no callback was
// given.
void QuestBoardSession::closeBoard() {
  if (_close)
    _close();
  else
    _board->closeBoard();
}

// The board closes before the world is asked, so a refusal appears as a banner, not on the status
// line. The session must survive the close callback, since `_board` is read afterwards.
void QuestBoardSession::turnIn(const std::string& questId) {
  closeBoard();
  std::optional<std::string> refusal = _board->world ? _board->world->turnInQuest(questId) : std::nullopt;
  if (refusal && !refusal->empty()) gameBannerState().show(*refusal);
}

void QuestBoardSession::cancel(const std::string& questId) {
  if (_board->world) _board->world->cancelQuest(questId);
  _message = "Quest cancelled";
}

// Compares the cooldown reported to the board with the one derived from the player's own activity
// starts and takes the longer: 30 and 45 seconds give 45. Without a player only the reported one
// counts.
double QuestBoardSession::activityCooldownRemaining() const {
  const double reported = _board->cooldownRemainingSeconds(_board->giverId());
  const std::optional<QuestBoardPlayer> p = _board->localPlayer();
  if (!p) return reported;
  // Uses the board's clock, the same one its deadlines are measured against, so both figures share
  // one time source.
  const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(_board->clock().time_since_epoch()).count();
  const double own = ZezavuActivityCooldown::remainingSecondsForGiver(
      _board->giverId(), codec::WireTime::fromEpochMs(int64_t(nowMs)), p->activityStarts);
  return std::max(reported, own);
}

void QuestBoardSession::openActivity(const ZezavuStoryActivity& a) {
  if (activityCooldownRemaining() > 0) return;
  // The hook is copied before closing, so the call below does not depend on what the close
  // callback does to the board state.
  auto open = _board->openActivity;
  closeBoard();
  if (!open) {
    gameBannerState().show("Activity unavailable.");
    return;
  }
  // An empty answer means there is nothing to tell the player.
  open(a.dungeonClassId, a.levelCount(), true, 0).then([](const std::string& text) {
    if (!text.empty()) gameBannerState().show(text);
  });
}

void QuestBoardSession::openChronicle() {
  // The arc is looked up while the board is still open, before the close callback runs.
  const std::string arc = Chronicle::arcForGiver(_board->giverId());
  closeBoard();
  chronicleOverlayStateManager().openOnArc(arc);
}

}  // namespace vorthune
