#pragma once
// A story the Story tab reads as plain fields: the graph, and the unread lore
// lines listed under a node's id (none for the others).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/ui/character/character_story_tab.h"

namespace vorthune {

struct StoryRecorder : StoryTabHero {
  StoryGraph story;
  std::map<std::string, std::vector<std::string>> lore;
  StoryGraph graph() const override { return story; }
  std::vector<std::string> whereLines(const StoryNode& node) const override {
    auto it = lore.find(node.id);
    return it == lore.end() ? std::vector<std::string>{} : it->second;
  }
};

inline std::shared_ptr<const StoryTabHero> storyOf(StoryGraph g,
                                                   std::map<std::string, std::vector<std::string>> lore = {}) {
  auto r = std::make_shared<StoryRecorder>();
  r->story = std::move(g);
  r->lore = std::move(lore);
  return r;
}

}  // namespace vorthune
