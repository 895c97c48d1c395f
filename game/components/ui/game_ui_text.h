#pragma once
// The rules of the text kit that do not depend on drawing: letter spacing is
// dropped for scripts whose combining marks break under it, the first-fit
// choice among label candidates, and the outline width of numbers.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorthune {

// True when the text holds a Thai (U+0E00..U+0E7F) or Devanagari (U+0900..U+097F) character.
bool containsMarkedScript(std::string_view utf8);

// The letter spacing to draw `text` with: 0 for marked scripts, else unchanged.
inline double scriptSafeLetterSpacing(double letterSpacing, std::string_view text) {
  return letterSpacing != 0 && containsMarkedScript(text) ? 0.0 : letterSpacing;
}

// The index of the first candidate whose single-line width is not greater
// than `maxWidth`; the last one is never measured. An infinite or NaN width
// takes the first candidate.
size_t pickFirstFit(const std::vector<std::string>& candidates, double maxWidth,
                    const std::function<double(const std::string&)>& measureWidth);

// Outline width of an outlined number for a font size.
inline double outlinedNumberStrokeWidth(double fontSize) { return std::clamp(fontSize * 0.18, 1.5, 3.5); }

}  // namespace vorthune
