// Admin commands that move a character along the story: a whole Chronicle
// line to a step, the current chapter of a line, or one quest. Each turns
// quests in through the quest rules with the objectives waived, so rewards,
// flags and bag checks are the ones a player meets; a stop part-way keeps
// what was completed before it and says why.
#include "sim/admin/admin_command_detail.h"

#include "sim/protocol/event_social.h"
#include "sim/quests/chronicle.h"
#include "sim/quests/quest_authority.h"
#include "sim/quests/quest_catalog.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune::admin_command_detail {

namespace {

using Line = std::vector<const QuestBalanceEntry*>;

// Built anew for each command over the world's own ports and random source, so it keeps no state
// from one command to the next.
QuestAuthority questRules(HeadlessDungeonState& world) {
  return QuestAuthority(world.questAuthorityPorts(), &world, world.random);
}

// A missing entry and one that cannot be read both count as not completed, so questAdvance stops
// its search at such a quest.
bool completed(HeadlessDungeonState& world, const std::string& actorId, const std::string& questId) {
  const std::optional<QuestProgressEntry> e = world.questAuthorityPorts().questProgress(actorId, questId);
  if (!e) return false;
  try {
    return QuestProgress::fromJson(e->object()).completed;
  } catch (const QuestTypeError&) {
    return false;
  }
}

std::string chaptersText(int64_t n) {
  return std::to_string(n) + (n == 1 ? " chapter completed" : " chapters completed");
}

std::string titleOf(const std::string& questId) {
  const QuestBalanceEntry* q = QuestCatalog::questById(questId);
  return q ? q->title : questId;
}

// Counts from 1, as the steps shown to the admin do; 0 means the quest is not in the line.
int64_t positionIn(const Line& line, const std::string& questId) {
  for (size_t i = 0; i < line.size(); ++i)
    if (line[i]->id == questId) return int64_t(i) + 1;
  return 0;
}

std::string rejectionText(const QuestAuthority::FastTrack& t) {
  return QuestTurnInRejection::message(t.reason.value_or(std::string()));
}

std::string ownerText(const HeadlessActor& admin, const HeadlessActor& target) {
  // Compares the actors themselves, not their names, so an admin who types their own name is still
  // answered with "your" when the lookup returns the same actor.
  return &admin == &target ? std::string("your") : target.name + "'s";
}

// The player named by every argument before the last, or the admin when the
// last is the only one.
HeadlessActor* targetBeforeLast(Context& c, HeadlessActor& admin) {
  // Callers must refuse an empty argument list first: with none, size() - 1 below would wrap
  // around to a huge count.
  if (c.args.size() == 1) return &admin;
  return resolveActorByName(c.world, joined(c.args, 0, c.args.size() - 1));
}

}  // namespace

SimEvents questLine(Context& c, HeadlessActor& admin) {
  // Takes no player name, so the line moved is the admin's own.
  if (c.args.size() != 2) return reject(admin.id, "admin_questline_usage");
  const std::optional<int64_t> step = parseInt(c.args[1]);
  if (!step) return reject(admin.id, "admin_questline_usage");
  const std::string name = lower(c.args[0]);
  const Line line = Chronicle::chain(name);
  if (line.empty()) return reject(admin.id, "admin_questline_unknown");
  // The step is the one to stand on afterwards, so one past the end is allowed and means the line
  // is finished. A line of 5 quests takes 1 to 6.
  if (*step < 1 || *step > int64_t(line.size()) + 1) return reject(admin.id, "admin_questline_step");
  QuestAuthority::FastTrack t = questRules(c.world).fastTrackQuestLine(admin.id, line, *step, true);
  std::string message;
  // A stop is reported by the quest that refused, along with the number of chapters turned in
  // before it.
  if (t.blockedAt) {
    message = "Stopped at step " + std::to_string(positionIn(line, *t.blockedAt)) + " (" + titleOf(*t.blockedAt) +
              "), " + chaptersText(t.turnedIn) + ": " + rejectionText(t);
  } else if (*step > int64_t(line.size())) {
    message = "Quest line " + name + " finished, " + chaptersText(t.turnedIn) + ".";
  } else {
    // The step lies between 1 and the line's length here, so step - 1 is a valid index.
    message = "Quest line " + name + ": now on step " + std::to_string(*step) + " (" + line[size_t(*step - 1)]->title +
              "), " + chaptersText(t.turnedIn) + ".";
  }
  // The events go out in the blocked case too, since quests turned in before the stop remain
  // completed.
  return thenAnswer(std::move(t.events), applied(admin, c.command, std::move(message)));
}

SimEvents questAdvance(Context& c, HeadlessActor& admin) {
  if (c.args.empty()) return reject(admin.id, "admin_questadvance_usage");
  const std::string name = lower(c.args.back());
  const Line line = Chronicle::chain(name);
  if (line.empty()) return reject(admin.id, "admin_questline_unknown");
  HeadlessActor* target = targetBeforeLast(c, admin);
  if (!target) return reject(admin.id, "unknown_player");
  // Becomes the index of the first quest not completed. Quests completed further along are not
  // looked at, so a gap in the middle is filled first.
  size_t b = 0;
  while (b < line.size() && completed(c.world, target->id, line[b]->id)) ++b;
  if (b == line.size()) return reject(admin.id, "admin_questadvance_finished");
  // Steps count from 1 and name the place to stand on afterwards, hence the 2. With b = 2 the open
  // quest is step 3, and reaching step 4 completes just that one.
  QuestAuthority::FastTrack t = questRules(c.world).fastTrackQuestLine(target->id, line, int64_t(b) + 2, false);
  const std::string owner = ownerText(admin, *target);
  std::string message;
  if (t.blockedAt) {
    message = "Could not complete " + owner + " step " + std::to_string(b + 1) + " (" + titleOf(*t.blockedAt) +
              ") of " + name + ": " + rejectionText(t);
  } else {
    message = "Completed " + owner + " step " + std::to_string(b + 1) + " of " + name + " (" + line[b]->title + ").";
    // A next step exists only while b + 1 is still an index of the line; the last quest reports
    // the line as finished instead.
    message += b + 1 < line.size()
                   ? " Next: step " + std::to_string(b + 2) + " (" + line[b + 1]->title + ")."
                   : " Quest line " + name + " finished.";
  }
  return thenAnswer(std::move(t.events), applied(admin, c.command, std::move(message)));
}

SimEvents questComplete(Context& c, HeadlessActor& admin) {
  if (c.args.empty()) return reject(admin.id, "admin_questcomplete_usage");
  // The quest is looked up before any player name, exactly as typed.
  const QuestBalanceEntry* quest = QuestCatalog::questById(c.args.back());
  if (!quest) return reject(admin.id, "admin_questcomplete_unknown");
  HeadlessActor* target = targetBeforeLast(c, admin);
  if (!target) return reject(admin.id, "unknown_player");
  // Only a quest that cannot be repeated is refused for being done; a repeatable one may be
  // completed again.
  if (!quest->repeatable && completed(c.world, target->id, quest->id))
    return reject(admin.id, "admin_questcomplete_done");
  // A line of one quest moved to step 2 is one past its end, which completes that quest by the
  // same rules as a whole line.
  QuestAuthority::FastTrack t = questRules(c.world).fastTrackQuestLine(target->id, Line{quest}, 2, false);
  const std::string owner = ownerText(admin, *target);
  std::string message = t.blockedAt
                            ? "Could not complete " + owner + " quest " + quest->title + ": " + rejectionText(t)
                            : "Completed " + owner + " quest " + quest->title + ".";
  return thenAnswer(std::move(t.events), applied(admin, c.command, std::move(message)));
}

}  // namespace vorthune::admin_command_detail
