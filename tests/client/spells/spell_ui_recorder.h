#pragma once
// The screen a test's spells touch: every banner, action bar redraw, sound
// cue and log line, in order, and the settings' unlock-all switch it sets.
#include <cstdint>
#include <string>
#include <vector>

#include "components/game/spells/spell_caster.h"

namespace vorthune {

struct SpellUiRecorder : SpellUi {
  mutable std::vector<std::string> banners, sounds, debugLines;
  mutable int64_t actionBarRefreshes = 0;
  bool enableAll = false;
  void banner(const std::string& text) const override { banners.push_back(text); }
  void actionBar() const override { ++actionBarRefreshes; }
  void sound(const std::string& cue) const override { sounds.push_back(cue); }
  void debug(const std::string& line) const override { debugLines.push_back(line); }
  bool enableAllSpells() const override { return enableAll; }
};

}  // namespace vorthune
