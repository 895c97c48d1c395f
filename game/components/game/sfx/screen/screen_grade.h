#pragma once
// The colour grade of the whole game picture: a small immutable value that
// the screen post-process turns into a colour matrix, a bloom bright pass
// and a vignette strength. Each floor's light mood picks one.
#include <array>
#include <string_view>

namespace vorthune {

struct ScreenGrade {
  double saturation = 1;
  double contrast = 1;
  double exposure = 1;
  double redGain = 1, greenGain = 1, blueGain = 1;
  double redLift = 0, greenLift = 0, blueLift = 0;
  double vignette = 0;
  double bloom = 0;
  double bloomThreshold = 0.62;

  bool operator==(const ScreenGrade&) const = default;

  // The grade of a mood id (exact, case-sensitive); an unknown id gives the
  // underground default below ground, else the surface default.
  static const ScreenGrade& forMood(std::string_view moodId, bool underground);
  static const ScreenGrade& surface();
  static const ScreenGrade& underground();
  // Identity colours, no vignette, no bloom: the picture with grading off.
  static const ScreenGrade& neutral();

  // Every field a + (b - a) t; t is not clamped.
  static ScreenGrade lerp(const ScreenGrade& a, const ScreenGrade& b, double t);
  // Every field within `epsilon` of the other grade's.
  static bool closeTo(const ScreenGrade& a, const ScreenGrade& b, double epsilon);
  ScreenGrade copyWith(double bloom, double bloomThreshold, double exposure) const;
  // Saturation times (1 - clamp(amount, 0, 1)).
  ScreenGrade desaturated(double amount) const;

  // Whether the colour part (saturation, contrast, exposure, gains, lifts)
  // leaves every pixel as it is, so the matrix can be skipped.
  bool colourIsIdentity() const;
  // Row-major 4 x 5 over straight RGBA, offsets in 0..255 units: gains and
  // exposure scale the input, the Rec. 709 saturation mix follows, then
  // contrast about mid-grey, then the lift.
  std::array<float, 20> colorMatrix() const;
  // Channels above the threshold (used clamped to 0..0.95) scaled by
  // bloom / (1 - threshold); channels below it give nothing.
  std::array<float, 20> brightPassMatrix() const;
};

}  // namespace vorthune
