#pragma once
// Dead players lie as a corpse sprite beneath the living until revived (the
// arena hides them instead), and remote players whose character plays on
// without them show three rising "Z" letters by their name.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/engine2d/component.h"
#include "platform/gfx/geometry.h"
#include "platform/gfx/image.h"

namespace engine::gfx {
class Canvas;
}

namespace vorthune {

inline constexpr int64_t kArenaFloorId = 103;

struct PlayerCorpse {
  static constexpr const char* kAsset = "world/player_corpse.png";
  // The shared sprite once loaded (none before or after a failed load).
  static std::shared_ptr<const engine::gfx::Image>& sprite();
  static void renderOn(engine::gfx::Canvas& canvas, engine::gfx::Size size);
  static bool shouldParentOnCorpseUnderlay(int64_t floorId, int64_t hp, bool inActiveMatch = false);
};

// Dead remote players hang here, beneath the living actors.
class PlayerCorpseLayer : public engine::e2d::Component {
 public:
  PlayerCorpseLayer() : Component(-5) {}
};

struct RemoteSleepers {
  static std::set<std::string, std::less<>>& ids();
  static bool isAsleep(std::string_view actorId) { return ids().find(actorId) != ids().end(); }
  // An empty id is ignored.
  static void setAsleep(const std::string& actorId, bool asleep);
};

// Remote players' rebirth counts, read by their name plates.
struct RemoteRebirths {
  static std::map<std::string, int64_t>& counts();
  // An empty id is ignored; a count below 1 removes the entry.
  static void set(const std::string& actorId, int64_t count);
  static int64_t of(const std::string& actorId);
};

struct SleepyZzzPainter {
  // The three letters' opacities at a phase of the 1.8 s cycle.
  static double letterOpacity(double phase, int64_t i);
  static void paint(engine::gfx::Canvas& canvas, engine::gfx::Offset origin, double labelHeight, double phase);
  static void paint(engine::gfx::Canvas& canvas, engine::gfx::Offset origin, double labelHeight);
};

}  // namespace vorthune
