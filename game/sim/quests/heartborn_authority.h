#pragma once
// The Heartborn bosses' charts: reading one (it reveals a land and sets the
// heartborn's story flags) and handing them out when a heartborn falls, one
// reserved chart to every participant who has not read it or carries no
// copy of its own. No random draw is involved.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "sim/protocol/event.h"
#include "sim/quests/lore_catalog.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
struct ReadChartIntent;
using SimEvents = std::vector<SimEventPtr>;

struct HeartbornFlags {
  static std::string trace(const std::string& classId) { return "story.trace." + classId; }
  static std::string traceRead(const std::string& classId) { return "story.trace_read." + classId; }
};

struct HeartbornAuthority {
  static constexpr const char* kIslandMessage = "The ash settles into the shape of an island no chart has named.";
  using Deliver = std::function<void(HeadlessActor&, int64_t chartItemId)>;

  static const HeartbornEntry* byClass(const std::string& creatureClass);
  static SimEvents applyReadChart(const ReadChartIntent& intent, HeadlessDungeonState& world);
  static std::set<int64_t> excludedCharts(const HeadlessActor& actor);
  static SimEvents rollTraceDrops(const std::string& creatureClass, int64_t floorId, int64_t tileX, int64_t tileY,
                                  const std::vector<std::string>& participants, HeadlessDungeonState& world,
                                  const Deliver& deliver = {});
};

}  // namespace vorthune
