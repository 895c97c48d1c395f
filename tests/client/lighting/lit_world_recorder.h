/*
 * Turns a struct of optional callbacks into the world interface the lighting layer queries.
 * litWorld moves the struct into a recorder and returns it as that interface. Each query calls its
 * callback anew, so answers may differ from frame to frame, and whatever a callback captures must
 * outlive its last call.
 */
#pragma once
// A lit world whose answers a test sets one by one; an answer left unset
// is the empty world's (as the lighting's own defaults).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "components/game/lighting/enhanced_lighting_layer.h"

namespace vorthune {

struct LitWorldAnswers {
  std::function<engine::gfx::Rect()> view;
  std::function<bool()> enabled;
  std::function<const LayerMatrix*()> obstacles;
  std::function<std::vector<const LayerMatrix*>()> tileLayers;
  std::function<void(const std::string&)> notify;
  std::function<bool()> rainShownHere;
  std::function<void(double)> drift;
};

class LitWorldRecorder final : public EnhancedLightingWorld {
 public:
  explicit LitWorldRecorder(LitWorldAnswers answers) : _a(std::move(answers)) {}
  engine::gfx::Rect view() const override { return _a.view ? _a.view() : engine::gfx::Rect{}; }
  // Unset means on here, while an unset rainShownHere means no rain, so the two tests of the
  // callback are written the opposite way round.
  bool enabled() const override { return !_a.enabled || _a.enabled(); }
  const LayerMatrix* obstacles() const override { return _a.obstacles ? _a.obstacles() : nullptr; }
  std::vector<const LayerMatrix*> tileLayers() const override {
    return _a.tileLayers ? _a.tileLayers() : std::vector<const LayerMatrix*>{};
  }
  void notify(const std::string& text) override {
    if (_a.notify) _a.notify(text);
  }
  bool rainShownHere() const override { return _a.rainShownHere && _a.rainShownHere(); }
  void drift(double seconds) override {
    if (_a.drift) _a.drift(seconds);
  }

 private:
  LitWorldAnswers _a;
};

inline std::shared_ptr<EnhancedLightingWorld> litWorld(LitWorldAnswers answers) {
  return std::make_shared<LitWorldRecorder>(std::move(answers));
}

}  // namespace vorthune
