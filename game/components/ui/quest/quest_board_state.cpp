/*
 * Keeps the quest board's open state and activity cooldowns, and words the objective and lock
 * lines its cards show. Cooldowns are stored per giver as absolute deadlines on the board's clock,
 * so the time left is computed on reading and nothing has to tick. Changes made by opening or by a
 * cooldown update notify listeners after all fields are set. The label functions keep no state:
 * they take names through `QuestBoardNames`, whose catalogue version is the one shared instance
 * here, so another set of names can be passed in instead.
 */
#include "components/ui/quest/quest_board_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "components/catalogs/item_import.h"
#include "components/game/scheduler/world_states.h"
#include "imports/creature_balance.h"
#include "platform/runtime/frame_pacing.h"
#include "sim/npcs/npc_catalog.h"
#include "sim/quests/lore_catalog.h"

namespace vorthune {

QuestOverlayStateManager& questOverlayStateManager() {
  static const WorldStateSlot<QuestOverlayStateManager> slot;
  return slot.get();
}

// Converts the frame pacing's epoch microseconds to a system clock time point, the type the
// deadlines are stored and subtracted in.
std::chrono::system_clock::time_point QuestOverlayStateManager::programNow() {
  return std::chrono::system_clock::time_point(std::chrono::microseconds(engine::FramePacing::epochMicros()));
}

void QuestOverlayStateManager::setDeadline(const std::string& giverId, double seconds) {
  // Not a number, zero or less: no cooldown.
  if (!(seconds > 0)) {
    // Erasing also ends a cooldown that was still running, so a later report of zero lifts it.
    _deadlines.erase(giverId);
    return;
  }
  // 2.5 seconds become 2,500,000 microseconds. The cap, about 31 years, keeps a huge or infinite
  // value within what the integer cast can represent.
  const double micros = std::min(std::round(seconds * 1e6), 1e15);
  _deadlines[giverId] = clock() + std::chrono::microseconds(int64_t(micros));
}

void QuestOverlayStateManager::openWithCooldown(const std::string& giverId, double seconds,
                                                std::optional<std::string> pane) {
  // Everything is set before the notification, so a listener that redraws at once sees the new
  // giver, pane and cooldown together.
  _open = true;
  _pane = std::move(pane);
  _giverId = giverId;
  setDeadline(giverId, seconds);
  notifier.notify();
}

// Updates the given giver's cooldown whether or not the board is open, and leaves the giver on
// show unchanged.
void QuestOverlayStateManager::setCooldownRemaining(const std::string& giverId, double seconds) {
  setDeadline(giverId, seconds);
  notifier.notify();
}

// A giver without a deadline and one whose deadline has passed both give 0. Passed deadlines stay
// in the map, since this const read does not remove them.
double QuestOverlayStateManager::cooldownRemainingSeconds(const std::string& giverId) const {
  auto it = _deadlines.find(giverId);
  if (it == _deadlines.end()) return 0;
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(it->second - clock()).count();
  return left > 0 ? double(left) / 1e6 : 0;
}

void QuestOverlayStateManager::clearCooldowns() {
  _deadlines.clear();
  notifier.notify();
}

// The giver and the deadlines are kept, so a cooldown goes on running while the board is closed.
void QuestOverlayStateManager::closeBoard() { _open = false; }

// Falls back to a fixed NPC when the giver's id is not in the catalogue; the result is null only
// if that one is absent as well.
const NpcCatalogEntry* QuestOverlayStateManager::giver() const {
  if (const NpcCatalogEntry* e = NpcCatalog::byId(_giverId)) return e;
  return NpcCatalog::byId("zezavu");
}

namespace {

// An unknown NPC or creature comes back as the key that was asked for, while an unknown item gives
// no name, leaving the caller to choose the wording.
class CatalogueNames final : public QuestBoardNames {
 public:
  std::string npc(const std::string& id) const override {
    const NpcCatalogEntry* e = NpcCatalog::byId(id);
    return e ? e->name : id;
  }
  std::optional<std::string> item(int64_t id) const override {
    const ItemData* d = ItemImport::byId(id);
    return d ? std::optional<std::string>(d->row.name) : std::nullopt;
  }
  std::string creature(const std::string& className) const override {
    // The table is keyed by id, so finding a class name means walking it; the first match wins.
    for (const auto& [id, row] : CreatureBalanceData::byId())
      if (row.className == className) return row.displayName;
    return className;
  }
};

}  // namespace

const QuestBoardNames& QuestBoardNames::fromCatalogues() {
  static const CatalogueNames names;
  return names;
}

namespace {

std::string boardItemName(const QuestBoardNames& names, int64_t id) {
  std::optional<std::string> n = names.item(id);
  return n ? *n : "Item #" + std::to_string(id);
}

// "A", "A and B", "A, B and C".
std::string joinNames(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    // The separator goes before each name but the first: with three names the second gets ", " and
    // the last " and ".
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

}  // namespace

std::string forgeCraftObjectiveLabel(const QuestBalanceEntry& q, int64_t done) {
  const std::string counts = std::to_string(done) + " / " + std::to_string(q.count);
  if (done >= q.count) return "Crafted at the Holy Forge: " + counts;
  // Any category other than these two is worded as a weapon.
  const std::string kind = q.craftCategory == "armor"     ? "body armor"
                           : q.craftCategory == "jewelry" ? "piece of jewelry"
                                                          : "weapon";
  const std::string article = kind.front() == 'a' ? "an" : "a";
  // A group below 1 is left out. With jewelry, group 2 and 1 of 3 done, the line reads "Craft a
  // group 2 piece of jewelry at the Holy Forge: 1 / 3".
  const std::string group = q.craftGroup >= 1 ? "group " + std::to_string(q.craftGroup) + " " : "";
  return "Craft " + article + " " + group + kind + " at the Holy Forge: " + counts;
}

std::string questObjectiveLabel(const QuestBalanceEntry& q, const std::optional<QuestProgress>& entry,
                                const HeldCountLookup& held, const QuestBoardNames& names) {
  const int64_t done = quest_rules::questObjectiveProgress(q, entry, held);
  const std::string counts = std::to_string(done) + " / " + std::to_string(q.count);
  const auto npcName = [&names](const std::string& id) { return names.npc(id); };
  switch (q.objective) {
    case QuestObjective::kill:
      if (q.targetClassNames.empty()) return counts;
      // Only the first target class is named, even when kills of several classes count.
      return counts + " " + names.creature(q.targetClassNames.front());
    case QuestObjective::talk: {
      std::vector<std::string> who;
      for (const std::string& id : q.talkTargetNpcIds()) who.push_back(npcName(id));
      // The count appears only with two or more targets; for a single one, "Speak with" or "Spoke
      // with" already tells the progress.
      const std::string suffix = q.targetNpcIds.size() >= 2 ? ": " + counts : "";
      return (done < q.count ? "Speak with " : "Spoke with ") + joinNames(who) + suffix;
    }
    case QuestObjective::deliver: {
      std::optional<std::string> item;
      if (q.questItemId) item = names.item(*q.questItemId);
      const std::string what = item ? *item : "the item";
      const std::string to = q.targetNpcId ? npcName(*q.targetNpcId) : "";
      return (done < q.count ? "Bring " : "Delivered ") + what + " to " + to;
    }
    case QuestObjective::investigate: return "Investigate: " + counts;
    case QuestObjective::collect: {
      if (!q.collectItems.empty()) {
        std::string out = "Collect: ";
        for (size_t i = 0; i < q.collectItems.size(); ++i) {
          const QuestRewardStack& line = q.collectItems[i];
          // Each line is capped at its own need, so 12 held of 10 shows "10 / 10". The inner `max`
          // keeps the upper bound from falling below zero, which `clamp` does not allow.
          const int64_t have = std::clamp<int64_t>(held ? held(line.itemClassId) : 0, 0, std::max<int64_t>(line.count, 0));
          if (i > 0) out += ", ";
          out += std::to_string(have) + " / " + std::to_string(line.count) + " " + boardItemName(names, line.itemClassId);
        }
        return out;
      }
      // Quests without an item list use the overall count with the single item's name, or plain
      // "items" if none is set.
      const std::string what = q.collectItemId ? boardItemName(names, *q.collectItemId) : "items";
      return "Collect: " + counts + " " + what;
    }
    case QuestObjective::craft: return forgeCraftObjectiveLabel(q, done);
  }
  return counts;
}

// An unknown level never locks, and a level equal to the minimum is enough.
std::optional<std::string> questLevelLockMessage(const QuestBalanceEntry& q, std::optional<int64_t> level) {
  if (level && *level < q.minimumLevel) return "Requires level " + std::to_string(q.minimumLevel);
  return std::nullopt;
}

std::optional<std::string> questFlagLockMessage(const QuestBalanceEntry& q, const StoryFlagTest& flag) {
  // Calling an empty function would throw, so a missing test is replaced by one that treats every
  // flag as unset.
  const StoryFlagTest test = flag ? flag : [](const std::string&) { return false; };
  if (quest_rules::flagsAllow(q, test)) return std::nullopt;
  // Reached only once the flags have refused the quest. If a required flag that is still unset is
  // one of the trace flags, the player is told what to read; otherwise the general line follows.
  for (const HeartbornEntry& e : HeartbornCatalog::entries()) {
    const std::string traceRead = "story.trace_read." + e.classId;
    if (std::find(q.requiresFlags.begin(), q.requiresFlags.end(), traceRead) != q.requiresFlags.end() &&
        !test(traceRead))
      return "Read the scorched chart first";
  }
  return "The story has not reached this yet";
}

std::optional<std::string> questLockMessage(const QuestBalanceEntry& q, std::optional<int64_t> level,
                                            const StoryFlagTest& flag) {
  // Level comes first, so a quest locked on both counts shows the level it needs.
  if (auto m = questLevelLockMessage(q, level)) return m;
  return questFlagLockMessage(q, flag);
}

}  // namespace vorthune
