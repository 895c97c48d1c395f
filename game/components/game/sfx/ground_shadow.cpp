#include "components/game/sfx/ground_shadow.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/paint.h"

namespace vorthune {

namespace {
using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

// A width that is NaN or beyond any sprite draws no rows rather than
// an integer cast's undefined value or millions of rows.
constexpr double kMaxWidth = 4096;

int roundedWidth(double width) {
  if (!(width > 0)) return 0;
  return int(std::lround(std::min(width, kMaxWidth)));
}

int rowsForRounded(int w) { return std::max(int(std::lround(w / 5.0)), 2); }

// Row i of n (0 = top) for a rounded width w; computed in place so that
// painting a shadow allocates nothing.
int rowWidth(int w, int n, int i) {
  if (n == 2) return i == 0 ? std::max(w - 2, 1) : w;
  const double c = (i + 0.5) / n * 2 - 1;
  const int half = int(std::lround(std::sqrt(1 - c * c) * w / 2));
  int row = 2 * half + (w % 2);
  if (row > w) row -= 2;
  return std::max(row, 1);
}
}  // namespace

int GroundShadow::rowsFor(double width) { return rowsForRounded(roundedWidth(width)); }

std::vector<int> GroundShadow::rowWidths(double width) {
  const int w = roundedWidth(width), n = rowsForRounded(w);
  std::vector<int> rows(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) rows[size_t(i)] = rowWidth(w, n, i);
  return rows;
}

void GroundShadow::paint(engine::gfx::Canvas& canvas, double alpha, double baseline, double centre, double width) {
  if (!(alpha > 0) || !(width > 0) || !std::isfinite(baseline) || !std::isfinite(centre)) return;
  const Paint ink = Paint::fill(Color(0xFF000000).withOpacity(std::min(alpha, 1.0)));
  const int w = roundedWidth(width), n = rowsForRounded(w);
  const double bottom = std::floor(baseline);
  for (int i = 0; i < n; ++i) {
    const int row = rowWidth(w, n, i);
    canvas.drawRect(Rect::fromLTWH(std::floor(centre - row / 2.0), bottom - (n - 1 - i), row, 1), ink);
  }
}

void GroundShadow::paintUnderBody(engine::gfx::Canvas& canvas, double bodySize, double drawnWidth, double opacity) {
  const double o = std::clamp(drawnWidth - bodySize, 0.0, 4 * bodySize);
  const double strength = std::isnan(opacity) ? 0 : std::clamp(opacity, 0.0, 1.0);
  paint(canvas, 0.4 * strength, bodySize, drawnWidth / 2 - o, 0.75 * drawnWidth);
}

}  // namespace vorthune
