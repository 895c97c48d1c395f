#pragma once
// The game around the bar-like views as a test gives it: each answer a
// field (no picture, 32 source pixels and a 100 % HUD when empty), and each
// door a field that does nothing when empty.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "components/ui/action_bar/action_bar_views.h"

namespace vorthune {

struct HostAnswers {
  std::function<std::optional<engine::gfx::Image>(int64_t id)> iconImage;
  std::function<int64_t(int64_t id)> iconSourcePixels;
  std::function<double()> hudScalePercent;
  std::function<void()> lootPull, presentLootFilter;
  std::function<void(const std::string& cue)> uiSound;
};

class ControlsHostRecorder final : public ControlsHost {
 public:
  explicit ControlsHostRecorder(HostAnswers answers) : a(std::move(answers)) {}
  HostAnswers a;
  std::optional<engine::gfx::Image> iconImage(int64_t id) const override {
    return a.iconImage ? a.iconImage(id) : std::nullopt;
  }
  int64_t iconSourcePixels(int64_t id) const override { return a.iconSourcePixels ? a.iconSourcePixels(id) : 32; }
  double hudScalePercent() const override { return a.hudScalePercent ? a.hudScalePercent() : 100; }
  void lootPull() override {
    if (a.lootPull) a.lootPull();
  }
  void presentLootFilter() override {
    if (a.presentLootFilter) a.presentLootFilter();
  }
  void uiSound(const std::string& cue) override {
    if (a.uiSound) a.uiSound(cue);
  }
};

// The answers behind a port's host, for a test to change.
inline HostAnswers& hostOf(const ControlsPort& c) { return std::dynamic_pointer_cast<ControlsHostRecorder>(c.host)->a; }

}  // namespace vorthune
