/*
 * Checks text helpers on plain values, with no screen: when letter spacing drops to zero, which
 * label is chosen for a width, and how an outline's stroke width is bounded.
 */
#include <gtest/gtest.h>

#include <limits>

#include "components/ui/game_ui_text.h"

using namespace vorthune;

TEST(TextKitRules, MarkedScriptsDropLetterSpacing) {
  EXPECT_EQ(scriptSafeLetterSpacing(1.4, "การตั้งค่า"), 0.0);  // Thai
  EXPECT_EQ(scriptSafeLetterSpacing(1.4, "Settings सेटिंग्स"), 0.0);  // Devanagari inside Latin
  EXPECT_EQ(scriptSafeLetterSpacing(1.4, "Settings"), 1.4);
  EXPECT_EQ(scriptSafeLetterSpacing(1.4, "設定 Ünï"), 1.4);  // other three-byte scripts keep it
  EXPECT_EQ(scriptSafeLetterSpacing(0, "การตั้งค่า"), 0.0);
  EXPECT_FALSE(containsMarkedScript("\xE0"));  // a cut sequence is no match
  // These four checks pin the range edges: U+0E7F and U+0900 still match, U+0E80 and U+0980 no
  // longer do.
  EXPECT_TRUE(containsMarkedScript("\u0E7F"));
  EXPECT_FALSE(containsMarkedScript("\u0E80"));  // Lao is outside
  EXPECT_TRUE(containsMarkedScript("\u0900"));
  EXPECT_FALSE(containsMarkedScript("\u0980"));  // Bengali is outside
}

TEST(TextKitRules, FirstFitPicksTheFirstCandidateThatFits) {
  std::vector<std::string> labels = {"12345 / 20000", "12.3k / 20k", "12k/20k"};
  std::vector<std::string> measured;
  auto width = [&](const std::string& s) {
    measured.push_back(s);
    // Seven units per byte make the labels 91, 77 and 49 wide, so a limit of 80 rejects the first
    // and takes the second.
    return double(s.size()) * 7;
  };
  EXPECT_EQ(pickFirstFit(labels, 80, width), 1u);  // only the second and third fit
  EXPECT_EQ(measured, (std::vector<std::string>{"12345 / 20000", "12.3k / 20k"}));
  measured.clear();
  EXPECT_EQ(pickFirstFit(labels, 10, width), 2u);  // the last is taken unmeasured
  EXPECT_EQ(measured.size(), 2u);
  // The limit equals the first label's width, so an exact fit counts as fitting.
  EXPECT_EQ(pickFirstFit(labels, 91, width), 0u);
  EXPECT_EQ(pickFirstFit(labels, std::numeric_limits<double>::infinity(), width), 0u);
  // Ordered comparisons with NaN are false, yet an unusable limit must give the first label, not
  // the last.
  EXPECT_EQ(pickFirstFit(labels, std::numeric_limits<double>::quiet_NaN(), width), 0u);
  EXPECT_EQ(pickFirstFit({"only"}, 1, width), 0u);
  EXPECT_DOUBLE_EQ(outlinedNumberStrokeWidth(10), 1.8);
  EXPECT_DOUBLE_EQ(outlinedNumberStrokeWidth(8), 1.5);
  EXPECT_DOUBLE_EQ(outlinedNumberStrokeWidth(24), 3.5);
  // Both 0 and 8 give the floor of 1.5, and both 24 and 100 the ceiling of 3.5.
  EXPECT_DOUBLE_EQ(outlinedNumberStrokeWidth(0), 1.5);
  EXPECT_DOUBLE_EQ(outlinedNumberStrokeWidth(100), 3.5);
}
