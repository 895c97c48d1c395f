#pragma once
// The timed-state chips of the HUD: buffs without an action bar timer,
// ammunition and ring wear, combat and fight status, crowd control and the
// other effects, and the unique passives' cooldowns. The rules below turn
// one reading of the local character into the chips to show; the elements
// read it again on their own timers, so nothing is cached between builds.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "components/game/player/hud_status_readout.h"
#include "platform/gfx/image.h"
#include "platform/ui/element.h"
#include "sim/progression/unique_proc_state.h"
#include "sim/quests/quest_rules.h"

namespace vorthune {

// ---------------------------------------------------------------- the rules

enum class ActiveBuffHudKind { magicShield, denyDeath };
struct ActiveBuffHudEntry {
  ActiveBuffHudKind kind;
  std::optional<double> seconds;
  bool operator==(const ActiveBuffHudEntry&) const = default;
};
std::vector<ActiveBuffHudEntry> activeBuffHudEntries(bool denyDeathActive, bool magicShieldActive,
                                                     double denyDeathImmunitySeconds);
// The seconds rounded up and "s" ("2s").
std::string hudSecondsLabel(double seconds);
// The buff's tooltip: its name, with " (2s)" when it counts down.
std::string activeBuffTooltip(const std::string& spellName, std::optional<double> seconds);

// Below a minute "45s", else whole minutes "1m".
std::string formatRingWear(int64_t seconds);
struct AmmoHudRow {
  bool ammoChip = false;
  int64_t ammoCount = 0;
  std::vector<std::string> ringLabels;
  std::vector<size_t> ringIndex;  // which ring of the reading each label is
  bool empty() const { return !ammoChip && ringLabels.empty(); }
};
AmmoHudRow ammoHudRow(const HudStatusReadout& r);

// The sweep fraction of the combat chip: full while targeted.
double combatStatusChipProgress(double seconds, bool targeted);
std::string combatStatusTooltip(double seconds, bool targeted);
// "45s" below a minute, else "12:34".
std::string fightStatusClock(double seconds);
std::string fightStatusTooltip(double seconds);

// "+60%", with " 4s" while the bonus lingers after stalking.
std::string stalkFocusHudLabel(double bonus, bool stalking, double lingerSeconds);

// One chip of the crowd-control group.
struct HudEffectChip {
  std::string glyph;  // an icon name of the kit
  uint32_t rgb = 0xFFFFFF;
  std::string label;
  std::optional<std::string> tooltip;
  std::string id;  // "stun", "stalk", "rite:kindle", "passive:lastStand" ...
};
std::vector<HudEffectChip> crowdControlChips(const HudStatusReadout& r);

// ---------------------------------------------------------------- the elements

// Each reads the character on its own timer (100 ms; the ammunition row 1 s).
engine::ui::V activeBuffHud(bool trailingGap);
engine::ui::V ammoHud();
// The picture of an ammunition chip whose item has no icon of its own.
inline constexpr const char* kAmmoFallbackIconPath = "assets/images/weapons/icons/arrow_projectile.png";
std::optional<engine::gfx::Image> ammoFallbackIcon();
engine::ui::V combatStatusHud(bool topGap);
engine::ui::V fightStatusHud();
engine::ui::V crowdControlHud(bool trailingGap);
// The small status item of the HUD: an icon (a 10 by 10 picture, or an
// empty box of that size) and a short value, drawn on the world itself
// with a shadow.
engine::ui::V hudStatusChip(engine::ui::V icon, const std::string& label);
engine::ui::V hudStatusChip(const std::optional<engine::gfx::Image>& picture, const std::string& label);
// A chip's coloured glyph, 16 by 16, shadowed.
engine::ui::V hudStatusIcon(const std::string& glyph, engine::gfx::Color colour);
// Chips wrapped from the right edge, `spacing` apart and 4 between lines,
// with 8 pixels on the right when `trailingGap`; no chips take no room.
engine::ui::V hudStatusGroup(std::vector<engine::ui::V> chips, double spacing, bool trailingGap);
// The top-right row: the children wrapped from the right and scaled as a
// whole (shrinking when the row is short of room), then `trailing` (the
// minimap) at its own size.
engine::ui::V hudStatusRow(std::vector<engine::ui::V> children, engine::ui::V trailing, double scale);
// The row's children: the buff, crowd-control and task groups, each with its
// trailing gap.
std::vector<engine::ui::V> hudStatusRowChildren();
// The fight and combat status chips that hang under the warp points'
// button, the combat chip 3 pixels lower.
engine::ui::V warpStatusChips();
// One chip per accepted kill quest: the hunt's mark and "progress/count"
// (finished counts stay until the quest is handed in); none takes no room.
engine::ui::V taskProgressHud(bool trailingGap);

// A buff icon's spell name and picture; the spells layer fills it.
struct ActiveBuffPresentation {
  std::string name;
  std::optional<engine::gfx::Image> sprite;
};
std::function<ActiveBuffPresentation(int64_t spellId)>& activeBuffPresenter();

}  // namespace vorthune
