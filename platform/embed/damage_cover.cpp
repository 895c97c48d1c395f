#include "platform/embed/damage_cover.h"

#include <cmath>

namespace engine {

std::vector<DamageRect> damageLeftUnshown(const std::vector<DamageRect>& painted,
                                          const std::vector<DamageRect>& shown, bool shownAll) {
  std::vector<DamageRect> out;
  if (shownAll) return out;
  for (const DamageRect& p : painted) {
    const DamageRect whole{std::floor(p.left), std::floor(p.top), std::ceil(p.right), std::ceil(p.bottom)};
    if (!(whole.right > whole.left && whole.bottom > whole.top)) continue;
    bool covered = false;
    for (const DamageRect& s : shown)
      if (s.left <= whole.left && s.top <= whole.top && s.right >= whole.right && s.bottom >= whole.bottom) {
        covered = true;
        break;
      }
    if (!covered) out.push_back(whole);
  }
  return out;
}

}  // namespace engine
