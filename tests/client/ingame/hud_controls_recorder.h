#pragma once
// The game screen's controls as a test gives them: one lambda a call, filled
// only where the test listens or answers. An unset call answers as no
// control plugged in does (no view, no focus, no walk, no action).
#include <functional>
#include <optional>

#include "components/ui/hud_control_ports.h"
#include "components/ui/minimap/hud_minimap.h"

namespace vorthune {

struct HudControlsRecorder final : HudControls {
  std::function<engine::ui::V(double left, double right)> bar;
  std::function<engine::ui::V(int columns, double slot, double gap)> grid;
  std::function<std::optional<MinimapFocus>()> focus;
  std::function<bool(int64_t x, int64_t y)> walk;
  std::function<bool()> space;

  engine::ui::V actionBar(double left, double right) override { return bar ? bar(left, right) : nullptr; }
  engine::ui::V spellsGrid(int columns, double slot, double gap) override {
    return grid ? grid(columns, slot, gap) : nullptr;
  }
  engine::ui::V touchControls() override { return nullptr; }
  engine::ui::V dockedBag() override { return nullptr; }
  engine::ui::V dockedGear(double) override { return nullptr; }
  engine::ui::V dockedOffense() override { return nullptr; }
  engine::ui::V automationToggles() override { return nullptr; }
  std::optional<MinimapFocus> minimapFocus() const override { return focus ? focus() : std::nullopt; }
  bool walkToTile(int64_t x, int64_t y) override { return walk && walk(x, y); }
  void hotkeysSuspendedChanged(bool) override {}
  void clearLaunchMode() override {}
  bool handleSpaceAction() override { return space && space(); }
};

}  // namespace vorthune
