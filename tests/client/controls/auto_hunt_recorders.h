#pragma once
// The toggle's hunt and the settings dialog's world as a test gives them.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/auto_hunt/auto_hunt_settings_model.h"
#include "components/ui/controls/controls_views.h"

namespace vorthune {

// The hunt: each answer a field (not running, no prompt, the dialog closed
// unsaved when empty), each door a field that does nothing when empty.
struct ToggleAnswers {
  std::function<bool()> running;
  std::function<void()> start, stop;
  std::function<engine::Future<bool>()> takeFirstSetupPrompt;
  std::function<engine::Future<std::optional<AutoHuntSettings>>()> openSettings;
};

class AutoHuntToggleRecorder final : public AutoHuntToggleWorld {
 public:
  explicit AutoHuntToggleRecorder(ToggleAnswers answers) : a(std::move(answers)) {}
  ToggleAnswers a;
  bool running() const override { return a.running && a.running(); }
  void start() override {
    if (a.start) a.start();
  }
  void stop() override {
    if (a.stop) a.stop();
  }
  engine::Future<bool> takeFirstSetupPrompt() override {
    return a.takeFirstSetupPrompt ? a.takeFirstSetupPrompt() : engine::Future<bool>::value(false);
  }
  engine::Future<std::optional<AutoHuntSettings>> openSettings() override {
    return a.openSettings ? a.openSettings() : engine::Future<std::optional<AutoHuntSettings>>::value(std::nullopt);
  }
};

// The dialog's world as plain fields: the settings live in `stored`, each
// save is counted, the spells are the given ones (named by `names`, none a
// self-heal).
struct DialogWorldRecorder : AutoHuntDialogWorld {
  std::optional<AutoHuntSettings> stored;
  bool exp = false;
  int saves = 0;
  std::vector<int64_t> spells;
  std::map<int64_t, std::string> names;
  std::optional<AutoHuntSettings> settings() override { return stored; }
  bool showExpPerHour() override { return exp; }
  void setShowExpPerHour(bool on) override { exp = on; }
  engine::Future<void> saveSettings(const AutoHuntSettings& s) override {
    ++saves;
    stored = s;
    return engine::Future<void>::value();
  }
  std::vector<int64_t> visibleSpells() override { return spells; }
  std::string spellName(int64_t id) override {
    auto it = names.find(id);
    return it == names.end() ? std::string() : it->second;
  }
  bool isSelfHeal(int64_t) override { return false; }
};

}  // namespace vorthune
