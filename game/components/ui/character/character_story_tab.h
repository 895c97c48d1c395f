#pragma once
// The Story tab of the character window: the quests of the story as paths
// (one per land, the crossings, the central path to the ending) with a card
// for the selected quest. It only reads. No story arcs ship yet, so the
// program's port hands an empty graph: the intro, no paths and the card that
// asks for a tap.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/color.h"
#include "platform/ui/element.h"
#include "sim/quests/story_graph.h"

namespace vorthune {

// By path id or node key: the three lands, the crossings, else the central gold.
engine::gfx::Color storyPathColor(const std::string& key);
std::string storyNodeStatusText(const StoryNode& node);
// "Hunt", "Talk", "Delivery", "Investigation", "Gathering", "Forging".
std::string storyObjectiveText(QuestObjective objective);
// "{land} · {n} of {total}" (" · the ending" for the final node), then the
// objective and "giver, place" where known, joined by " · ".
std::string storyNodeSubtitle(const StoryGraph& graph, const StoryNode& node);
std::string storyNodeSummary(const StoryNode& node);
std::string storyGateLabel(const StoryGraph& graph);
// Where the unread lore of an investigation under way lies, one line a
// text ("{title}: {where}"); none for any other node.
std::vector<std::string> storyNodeWhereLines(const StoryNode& node, const StoryFlagTest& flag);
// The card grows 14 px a lore line.
inline double storyNodeCardHeight(size_t loreLines) { return 112 + 14 * double(loreLines); }

// The hero's story as the tab reads it; the game's controls answer for the
// hero in play.
class StoryTabHero {
 public:
  virtual ~StoryTabHero() = default;
  virtual StoryGraph graph() const = 0;
  // The unread lore lines of an investigation under way ("{title}: {where}").
  virtual std::vector<std::string> whereLines(const StoryNode& node) const = 0;
};

// A tap on a quest selects it with the tab sound.
class CharacterStoryTab : public engine::ui::StatefulView {
 public:
  explicit CharacterStoryTab(std::shared_ptr<const StoryTabHero> h) : hero(std::move(h)) {}
  std::shared_ptr<const StoryTabHero> hero;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

}  // namespace vorthune
