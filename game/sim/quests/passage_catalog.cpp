/*
 * Keeps a table of sealed ways and searches it by story flag or by quest. One rule turns a refused
 * move into words, and another raises the flags a player has already earned. Lookups scan in table
 * order and give null when nothing matches; the pointers lead into a static vector, so callers may
 * keep them.
 */
#include "sim/quests/passage_catalog.h"

#include <algorithm>

#include "sim/npcs/npc_catalog.h"
#include "sim/quests/quest_rules.h"
#include "imports/stairs.h"

namespace vorthune {

const std::vector<PassageEntry>& PassageCatalog::all() {
  // The last four numbers are x0, y0, x1, y1: the Warp Rift's box covers x 154 to 199 and y 124 to
  // 199 on floor -4.
  static const std::vector<PassageEntry> kAll{
      {"warp_rift", "the Warp Rift", "moss_sporewarden", -4, "qm_moss_the_blight_below", {"vyre_volvas_account"},
       {-5}, 154, 124, 199, 199},
      {"door_of_judgment", "the Door of Judgment", "ipuwer", -102, "qm_ipuwer_the_count_of_the_judged", {}, {-103},
       140, 173, 160, 199},
      {"gjallar_bridge", "the Gjallar Bridge", "modgud", -202, "qm_modgud_name_and_lineage", {}, {-203}, 90, 173,
       110, 199},
      {"hunters_crown", "the Hunter's Crown", "corvin", 404, "qm_corvin_the_hounds_names", {}, {405}, 166, 120, 186,
       150},
  };
  return kAll;
}

const PassageEntry* PassageCatalog::byFlag(std::string_view flag) {
  for (const PassageEntry& p : all())
    if (flagFor(p.id) == flag) return &p;
  return nullptr;
}

const PassageEntry* PassageCatalog::byChapter(std::string_view questId) {
  for (const PassageEntry& p : all())
    if (p.chapterQuestId == questId ||
        std::find(p.extraChapterQuestIds.begin(), p.extraChapterQuestIds.end(), questId) !=
            p.extraChapterQuestIds.end())
      return &p;
  return nullptr;
}

std::optional<std::string> PassageCatalog::sealedMessage(std::string_view rejectionReason) {
  const std::optional<std::string> flag = LevelGateRules::passageFlagFromRejection(rejectionReason);
  if (!flag) return std::nullopt;
  const PassageEntry* p = byFlag(*flag);
  // A flag without a table entry still gets a general line; only a reason that carries no flag
  // gives nullopt.
  if (!p) return "This way is sealed.";
  const NpcCatalogEntry* keeper = NpcCatalog::byId(p->keeperNpcId);
  return (keeper ? keeper->name : std::string("Its keeper")) + " has not opened " + p->displayName + " for you yet.";
}

std::vector<std::string> PassageFlags::backfill(StoryFlags& flags, int64_t floorId, const QuestLog& log, int64_t x,
                                                int64_t y) {
  std::vector<std::string> set;
  for (const PassageEntry& p : PassageCatalog::all()) {
    const std::string flag = PassageCatalog::flagFor(p.id);
    // Skipping raised flags makes a repeated call harmless, and the returned list names just the
    // new ones.
    if (flags.isTrue(flag)) continue;
    const bool chapterDone =
        quest_rules::completedIn(log, p.chapterQuestId) ||
        std::any_of(p.extraChapterQuestIds.begin(), p.extraChapterQuestIds.end(),
                    [&](const std::string& id) { return quest_rules::completedIn(log, id); });
    const bool behind = std::find(p.innerFloorIds.begin(), p.innerFloorIds.end(), floorId) != p.innerFloorIds.end();
    const bool inside = floorId == p.floorId && x >= p.x0 && x <= p.x1 && y >= p.y0 && y <= p.y1;
    // One ground is enough. At x 170, y 130 on floor 404 `inside` holds for the Hunter's Crown,
    // even with no chapter done.
    if (!chapterDone && !behind && !inside && !LateChapters::questLinePastChapter(p.chapterQuestId, log)) continue;
    flags.setTrue(flag);
    set.push_back(flag);
  }
  return set;
}

}  // namespace vorthune
