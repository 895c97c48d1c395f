#pragma once
// The action bar as UI elements: the bar row and grid with their slots,
// potion slots and pull-loot button, the slot icon and cooldown sweep, and
// the port every bar-like view shares (the controls' views take it too).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/image_assets.h"
#include "components/ui/action_bar/action_bar_state.h"
#include "components/ui/action_bar/action_bar_view_model.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/image.h"
#include "platform/ui/element.h"
#include "platform/ui/notifier.h"
#include "sim/items/bag_rules.h"

namespace vorthune {

namespace cui = engine::ui;

// ---------------------------------------------------------------- slot pictures

// The side an icon takes: the finite width, else the finite height, else 32.
double hotbarIconSide(const cui::Constraints& c);
// The slots draw their icons from pixels prepared once per picture, device
// size, sub-pixel position and opacity (slotPicture and the bar's slots);
// off, they sample the decoded picture on each paint, as a plain image view
// does. For tests that compare the two; switching empties the prepared ones.
void setPreparedHotbarIcons(bool on);
size_t preparedHotbarIconCount();
// Darkens the part of a slot whose cooldown still runs: a pie from 12 o'clock
// clockwise through `fraction` of a turn, clipped to the rounded slot.
void paintCooldownSweep(engine::gfx::Canvas& canvas, cui::Size size, double fraction, double cornerRadius);
cui::V cooldownSweep(double fraction, double cornerRadius);

// What the bar-like views ask of the game around them: the pictures, the
// HUD scale, the loot buttons and the click sounds. The game's controls
// answer for the hero in play.
class ControlsHost {
 public:
  virtual ~ControlsHost() = default;
  // The picture of an id (spell or item class), or none.
  virtual std::optional<engine::gfx::Image> iconImage(int64_t id) const = 0;
  virtual int64_t iconSourcePixels(int64_t id) const = 0;  // 16 or 32
  virtual double hudScalePercent() const = 0;
  virtual void lootPull() = 0;
  virtual void presentLootFilter() = 0;
  virtual void uiSound(const std::string& cue) = 0;  // "ui/click" and the like
};

// What every bar-like view shares: the bar, the facts of spells and items,
// and the game around them.
struct ControlsPort {
  ActionBarState* bar = nullptr;
  std::shared_ptr<const ActionBarFacts> facts;
  std::shared_ptr<ControlsHost> host;
  // Extra notifiers a view rebuilds on (equipment, settings, arena timer).
  std::vector<cui::Listenable*> alsoRebuildOn;
  double scale() const { return host->hudScalePercent() / 100; }
};
// The slot's picture for an id, or null.
cui::V slotPicture(const ControlsPort& p, std::optional<int64_t> id, double padding, double opacity);
// The bind popup's picture of the very thing it binds: its own icon bytes
// when given, else its icon asset, else the slot picture of its id.
cui::V bindPreviewPicture(const ControlsPort& p, int64_t id, const ImageBytes& iconBytes,
                          const std::optional<std::string>& iconAsset);

struct ActionBarOptions {
  double leftInset = 0, rightInset = 0;
  bool framed = true;
  bool showPullLoot = true;
};
cui::V actionBar(ControlsPort port, ActionBarOptions o = {});
cui::V actionBarGrid(ControlsPort port, int64_t columns, double slotSize, double gap = 4);
cui::V actionSlot(ControlsPort port, int64_t slot, cui::Size size, double scale, const std::string& keyPrefix);
cui::V potionHotkeySlot(ControlsPort port, bool square, PotionCarryKind kind, double size, const std::string& keyLabel);
// The press-and-hold pull button: a tap pulls, a 1 s hold opens the filter.
cui::V lootPullHoldButton(std::string tooltip, cui::V child, std::shared_ptr<ControlsHost> host);

}  // namespace vorthune
