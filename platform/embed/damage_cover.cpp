#include "platform/embed/damage_cover.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The shown areas come as a region's bands, so a painted area splits into a
// few pieces; past this many it is asked for whole.
constexpr size_t kMaxPieces = 256;

bool isEmpty(const DamageRect& r) { return !(r.right > r.left && r.bottom > r.top); }

// Appends what of `a` lies outside `s`: up to four pieces.
void subtract(const DamageRect& a, const DamageRect& s, std::vector<DamageRect>& out) {
  if (s.left >= a.right || s.right <= a.left || s.top >= a.bottom || s.bottom <= a.top) {
    out.push_back(a);
    return;
  }
  const double top = std::max(a.top, s.top), bottom = std::min(a.bottom, s.bottom);
  if (a.top < top) out.push_back({a.left, a.top, a.right, top});
  if (bottom < a.bottom) out.push_back({a.left, bottom, a.right, a.bottom});
  if (a.left < s.left) out.push_back({a.left, top, s.left, bottom});
  if (s.right < a.right) out.push_back({s.right, top, a.right, bottom});
}

DamageRect wholePixels(const DamageRect& r) {
  return {std::floor(r.left), std::floor(r.top), std::ceil(r.right), std::ceil(r.bottom)};
}

}  // namespace

std::vector<DamageRect> damageLeftUnshown(const std::vector<DamageRect>& painted,
                                          const std::vector<DamageRect>& shown, bool shownAll) {
  std::vector<DamageRect> out;
  if (shownAll) return out;
  std::vector<DamageRect> left, next;
  for (const DamageRect& p : painted) {
    const DamageRect whole = wholePixels(p);
    if (isEmpty(whole)) continue;
    left.assign(1, whole);
    for (const DamageRect& s : shown) {
      if (left.empty() || left.size() > kMaxPieces) break;
      if (isEmpty(s)) continue;
      next.clear();
      for (const DamageRect& a : left) subtract(a, s, next);
      left.swap(next);
    }
    if (left.size() > kMaxPieces) {
      out.push_back(whole);
      continue;
    }
    for (const DamageRect& a : left) out.push_back(wholePixels(a));
  }
  return out;
}

}  // namespace engine
