#pragma once
// The occultist's panel: tempering gear (to +9 at once, or +9 to +20 a
// step at a time), unbinding a rite and infusing one. The views foresee the
// refusals they can and send the intent; the world checks again and
// answers. The temper desk's prices and odds come through a port that the
// world side of the forged rites fills.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/ui/ingame/top_overlay_state.h"
#include "platform/ui/element.h"

namespace vorthune {

inline constexpr int64_t kTemperBlessedGem = 8504, kTemperSoulGem = 8505, kTemperSoulShard = 8536;
inline constexpr int64_t kTemperNineBlessed = 13, kTemperNineSoul = 11;

enum class TemperBlock { notHere, notGear, notOwner, alreadyTempered, missingGems, notEnoughGold, tooLow, maxLevel };

// The next step of a raise from +9.
struct TemperRise {
  int64_t level = 9;
  bool unique = false;
  int64_t gems = 0, gold = 0;
  double chance = 1;  // 0..1
  int64_t fallLevel = 8;
};

struct TemperDeskPort {
  std::function<bool(int64_t classId)> supportsEnhance;  // unset: gear kinds
  std::function<int64_t(int64_t classId)> goldFor;      // unset: the price is not known yet
  std::function<std::optional<TemperRise>(int64_t classId, int64_t level)> riseFor;
};
TemperDeskPort& temperDeskPort();

bool temperSupportsEnhance(int64_t classId);
std::optional<TemperBlock> temperNineBlock(int64_t heldSoul, int64_t level, int64_t gold, int64_t classId,
                                           bool owner, int64_t heldBlessed);
std::optional<TemperBlock> temperRiseBlock(int64_t heldSoul, int64_t level, int64_t gold, int64_t classId, bool owner,
                                           int64_t heldBlessed, const std::optional<TemperRise>& rise);
std::string temperBlockText(TemperBlock block);
std::string temperRiseNeedMessage(const TemperRise& rise);
// "+19 → +20: 60% to succeed; on failure it falls to +18."
std::string temperOddsLine(const TemperRise& rise);

class ForgeTemperView : public engine::ui::StatefulView {
 public:
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// The occultist panel while its overlay is open, else none.
engine::ui::V occultistOverlayPanel(TopOverlayStateManager& manager);

}  // namespace vorthune
