#pragma once
// The occultist's panel: tempering gear (to +9 at once, or +9 to +20 a
// step at a time), unbinding a rite and infusing one. The views foresee the
// refusals they can and send the intent; the world checks again and
// answers.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/ui/top_overlay_state.h"
#include "sim/character_build/temper_desk.h"
#include "sim/forge/forge_crafting.h"
#include "platform/ui/element.h"

namespace vorthune {

class Item;

// The desk's prices, odds and refusals are the world's own (`TemperDesk`):
// the views foresee with the same rules the world applies.
std::string temperBlockText(TemperBlock block);
// "+19 → +20: 60% to succeed; on failure it falls to +18."
std::string temperOddsLine(const TemperRise& rise);

class ForgeTemperView : public engine::ui::StatefulView {
 public:
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

struct ForgeCraftResultEvent;

// What the forge last told of the local character: its codex and its last
// answer. The bridge reports both; the occultist's views read them.
struct OccultistForgeNews {
  // A character enters: its codex as saved, no answer yet.
  static void startCharacter(const std::vector<int64_t>& savedCodex);
  static void reportCodex(const std::vector<int64_t>& recipeIds);
  static void reportResult(const ForgeCraftResultEvent& e);
  static const Codex& codex();
  static const ForgeCraftResultEvent* lastResult();
  static void clear();
};

// The land tabs of the infuse view, in order: id and shown name.
struct ForgeRiteLand {
  const char* id;
  const char* name;
};
const std::vector<ForgeRiteLand>& forgeRiteLands();
// The offered rites whose recipe names the land ("mainland" when none).
std::vector<int64_t> forgeRitesOfLand(const std::vector<int64_t>& rites, std::string_view land);
// The current tab when it lists a rite, else the first land that does,
// else the current tab.
std::string forgeLandTabFor(const std::vector<int64_t>& rites, const std::string& current);

// A crafted item's line in the infuse list: its rites against its capacity,
// after the material of its forged tier for gear that has tiers.
std::string forgeInfuseItemSubtitle(const Item& item);

// Binding a learned rite into a crafted item of the bag or the gear.
class ForgeInfuseView : public engine::ui::StatefulView {
 public:
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// Burning a rite out of a crafted weapon or armour piece in the bag.
class ForgeUnbindView : public engine::ui::StatefulView {
 public:
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// The occultist panel while its overlay is open, else none.
engine::ui::V occultistOverlayPanel(TopOverlayStateManager& manager);

}  // namespace vorthune
