#pragma once
// The drawn story graph of the Story tab: where every quest's disc sits for
// a width (one column per land path, the crossings across the middle, the
// central path below), and the drawing of links and discs. The view lays its
// labels and tap targets over the same layout, so what is drawn and what is
// tapped coincide.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/ui/painting.h"
#include "sim/quests/story_graph.h"

namespace vorthune {

struct StoryGraphColumn {
  double left = 0, width = 0;
};

class StoryGraphLayout {
 public:
  // Pure: the same graph and width give the same layout.
  static std::shared_ptr<const StoryGraphLayout> compute(const StoryGraph& graph, double width);
  // 24 for the ending, 15 for a crossing, 12 for any other quest.
  static double radiusOf(const StoryNode& node);
  // Where a label starts, measured from the disc's centre.
  static double labelOffset(const StoryNode& node) { return radiusOf(node) + 8; }

  engine::gfx::Size size;
  std::map<std::string, engine::gfx::Offset> positions;
  std::vector<StoryGraphColumn> columns;
  bool wide = false;
  // The wiggle of the land paths' discs around their column line.
  double amplitude = 0;

  const engine::gfx::Offset* positionOf(const std::string& id) const {
    const auto it = positions.find(id);
    return it == positions.end() ? nullptr : &it->second;
  }
};

// Links first, then every disc over them, then the ring of the selection.
void paintStoryGraph(engine::gfx::Canvas& canvas, const StoryGraph& graph, const StoryGraphLayout& layout,
                     const std::optional<std::string>& selectedId);

// Repaints unless the graph object, the layout object and the selection are
// the very same as before.
class StoryGraphPainter : public engine::ui::CustomPainter {
 public:
  StoryGraphPainter(std::shared_ptr<const StoryGraph> graph, std::shared_ptr<const StoryGraphLayout> layout,
                    std::optional<std::string> selectedId)
      : graph(std::move(graph)), layout(std::move(layout)), selectedId(std::move(selectedId)) {}
  std::shared_ptr<const StoryGraph> graph;
  std::shared_ptr<const StoryGraphLayout> layout;
  std::optional<std::string> selectedId;
  void paint(engine::gfx::Canvas& canvas, engine::gfx::Size) override;
  bool shouldRepaint(const engine::ui::CustomPainter& old) const override;
};

}  // namespace vorthune
