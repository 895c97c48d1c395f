#include "platform/runtime/frame_pacing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using engine::FramePacing;

namespace frame_pacing_test {

TEST(FramePacing, ReadsOnlyAPlainFrameRate) {
  struct Case {
    const char* text;
    std::optional<int> fps;
  };
  const Case cases[] = {{"60", 60},      {"1", 1},         {"1000", 1000},   {"0", std::nullopt},
                        {"1001", std::nullopt}, {"-60", std::nullopt}, {"+60", std::nullopt}, {"60fps", std::nullopt},
                        {"", std::nullopt},     {" 60", std::nullopt}, {"99999999999999999999", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(FramePacing::parseFps(c.text), c.fps) << "'" << c.text << "'";
  EXPECT_EQ(FramePacing::parseFps(nullptr), std::nullopt);
}

TEST(FramePacing, TheGateHoldsAtItsNumberRunsOnRunAndHoldsWhereItIsOnAnythingElse) {
  struct Case {
    std::string text;
    std::optional<int64_t> target;
    bool picture = false;
  };
  const int64_t current = 40;
  const Case cases[] = {{"120\n", 120},
                        {" 7 ", 7},
                        {"run", std::nullopt},
                        {"run\n", std::nullopt},
                        {"", current},
                        {"12x", current},
                        {"-5", current},
                        {"1e3", current},
                        {"9999999999999999999999", current},
                        // A hold whose picture is asked for.
                        {"120 picture\n", 120, true},
                        {"picture", current},
                        {"run picture", std::nullopt, true},
                        {"12 pictures", current},
                        {"12picture", current}};
  for (const Case& c : cases) {
    EXPECT_EQ(FramePacing::parseGate(c.text, current), c.target) << "'" << c.text << "'";
    EXPECT_EQ(FramePacing::gateAsksPicture(c.text), c.picture) << "'" << c.text << "'";
  }
}

TEST(FramePacing, FrameTimesAreExactOverLongRunsAndTheClocksFollowTheFrames) {
  FramePacing::start(60);
  EXPECT_EQ(FramePacing::frameMicros(60), 1000000);
  EXPECT_EQ(FramePacing::frameMicros(216000), 3600LL * 1000000);  // an hour of frames, to the microsecond
  EXPECT_EQ(FramePacing::frameMicros(1), 16666);
  for (int i = 0; i < 90; ++i) FramePacing::advance();
  EXPECT_EQ(FramePacing::monotonicMicros(), 1500000);
  EXPECT_EQ(FramePacing::epochMillis(), FramePacing::kFixedEpochMicros / 1000 + 1500);
  EXPECT_EQ(FramePacing::logPrefix(), "[frame 90] ");
  FramePacing::start(0);  // back to the wall clocks for the other tests
  EXPECT_FALSE(FramePacing::fixed());
  EXPECT_EQ(FramePacing::logPrefix(), "");
}

TEST(FramePacing, ThisTestBuildHonoursTheSeam) {
  // The build without seams is checked by the frame_pacing.release_ignores_seam probe.
  ASSERT_TRUE(FramePacing::seamsBuilt());
  ::setenv("VORTHUNE_FIXED_FPS", "60", 1);
  ::setenv("VORTHUNE_FRAME_GATE", "/nonexistent/gate", 1);
  EXPECT_EQ(FramePacing::fixedFpsFromEnvironment(), 60);
  EXPECT_EQ(FramePacing::gateFileFromEnvironment(), "/nonexistent/gate");
  ::unsetenv("VORTHUNE_FIXED_FPS");
  EXPECT_EQ(FramePacing::gateFileFromEnvironment(), std::nullopt);  // a gate needs the fixed step
  ::unsetenv("VORTHUNE_FRAME_GATE");
}

// The gate file is read again after each way the driver or anyone changes
// it (replaced by a rename, written in place, removed), and not while its
// folder stays as it was.
TEST(FramePacing, TheGateFileIsReadAgainOnlyAfterItsFolderChanged) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(testing::TempDir()) / "frame_gate_test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path gate = folder / "frame_gate";
  const auto replace = [&](const std::string& text) {
    const fs::path tmp = gate.string() + ".new";
    std::ofstream(tmp) << text;
    fs::rename(tmp, gate);
  };
  replace("5");
  engine::FrameGateFile file(gate.string());
  EXPECT_EQ(file.text(), "5");
  EXPECT_EQ(file.text(), "5");
  EXPECT_EQ(file.reads(), 1) << "nothing changed: not read again";
  replace("run");
  EXPECT_EQ(file.text(), "run");
  for (const char* t : {"7", "8", "9"}) replace(t);  // between two frames
  EXPECT_EQ(file.text(), "9");
  std::ofstream(gate, std::ios::trunc) << "12";
  EXPECT_EQ(file.text(), "12");
  const int64_t reads = file.reads();
  std::ofstream(folder / "shot.png") << "x";  // another file: read again, harmless
  EXPECT_EQ(file.text(), "12");
  EXPECT_EQ(file.reads(), reads + 1);
  fs::remove(gate);
  EXPECT_EQ(file.text(), "") << "gone: unreadable, so the program holds";
  // A folder that cannot be watched: every call reads.
  engine::FrameGateFile lost((folder / "missing" / "gate").string());
  EXPECT_EQ(lost.text(), "");
  EXPECT_EQ(lost.text(), "");
  EXPECT_EQ(lost.reads(), 2);
  fs::remove_all(folder);
}

}  // namespace frame_pacing_test
