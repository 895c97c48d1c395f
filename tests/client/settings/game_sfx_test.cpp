/*
 * Records the cues GameSfx sends to its sink and checks when the click, toggle and slider helpers
 * play one. The sink is shared by the whole process, so the recorder goes in first and is taken
 * out at the end.
 */
#include "audio/game_sfx.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/runtime/executor.h"

using namespace vorthune;

namespace {
struct RecordingSink : UiSoundSink {
  std::vector<std::string> cues;
  void play(std::string_view cue) override { cues.emplace_back(cue); }
};
}  // namespace

TEST(GameSfx, ClickFollowsActionsUnlessTheyPlayedASoundThemselves) {
  engine::VirtualExecutor ex;
  auto sink = std::make_shared<RecordingSink>();
  GameSfx::setSink(sink);
  EXPECT_EQ(GameSfx::withClick(nullptr), nullptr);
  std::vector<std::string> order;
  GameSfx::withClick([&] { order.push_back("action"); })();
  EXPECT_EQ(sink->cues, (std::vector<std::string>{"ui/click"}));
  GameSfx::withClick([] { GameSfx::ui("ui/open"); })();
  EXPECT_EQ(sink->cues.back(), "ui/open");  // no click after an own sound
  EXPECT_EQ(sink->cues.size(), 2u);
  EXPECT_THROW(GameSfx::withClick([] { throw std::runtime_error("boom"); })(), std::runtime_error);
  // The click is played even though the action threw, and the exception still reaches the caller.
  EXPECT_EQ(sink->cues.back(), "ui/click");
  std::string picked;
  GameSfx::withClickOn<std::string>([&](std::string v) { picked = v; })("ja");
  EXPECT_EQ(picked, "ja");
  EXPECT_EQ(sink->cues.size(), 4u);
  bool value = false;
  GameSfx::withToggle([&](bool v) {
    value = v;
    EXPECT_EQ(sink->cues.back(), "ui/toggle_on");  // the sound comes first
  })(true);
  EXPECT_TRUE(value);
  // A toggle without a callback still gives a callable that plays its sound, whereas withClick
  // passes null through.
  GameSfx::withToggle(nullptr)(false);
  EXPECT_EQ(sink->cues.back(), "ui/toggle_off");
  sink->cues.clear();
  GameSfx::sliderTick();
  ex.advanceMs(69);
  GameSfx::sliderTick();
  ex.advanceMs(1);
  GameSfx::sliderTick();
  // Ticks at 0 and 70 ms sound and the one at 69 ms is dropped. A dropped tick does not restart
  // the wait, or the third would be silent too.
  EXPECT_EQ(sink->cues.size(), 2u);
  GameSfx::setSink(nullptr);
}
