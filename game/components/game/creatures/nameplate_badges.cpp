#include "components/game/creatures/nameplate_badges.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "components/game/creatures/combat_hud_name_label.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/paint.h"
#include "sim/combat/heal_math.h"
#include "platform/runtime/frame_pacing.h"

namespace vorthune {

using engine::gfx::Color;
using engine::gfx::Paint;
using engine::gfx::Rect;

namespace {
const Paint& overhealBackPaint() {
  static const Paint p = Paint::fill(Color(0xFF2A2208));
  return p;
}
const Paint& overhealFillPaint() {
  static const Paint p = Paint::fill(Color(0xFFFFD21F));
  return p;
}
const Paint& overhealBorderPaint() {
  static const Paint p = Paint::stroke(Color(0xAA000000), 0.6);
  return p;
}
// Emblem colours by tier: bronze, silver, gold, then the animated ones.
constexpr uint32_t kEmblemColors[] = {0xFFB87333, 0xFFC0C0C8, 0xFFFFD21F, 0xFF7FE0FF, 0xFFE07FFF};
}  // namespace

std::optional<int64_t> rebirthEmblemTier(int64_t rebirths) {
  if (rebirths < 1) return std::nullopt;
  if (rebirths < 5) return 0;
  if (rebirths < 10) return 1;
  if (rebirths < 25) return 2;
  if (rebirths < 50) return 3;
  return 4;
}

double rebirthEmblemSize(int64_t /*tier*/, double pixel) { return 9 * pixel; }

int64_t rebirthEmblemFrameAt(int64_t epochMs) { return (epochMs * 6 / 1000) % 4; }

void paintNameplateBadges(engine::gfx::Canvas& canvas, CombatHudNameLabel& label,
                          const std::optional<std::string>& guildTag, int64_t rebirths, double centreX,
                          double nameTop) {
  const std::optional<int64_t> tier = rebirthEmblemTier(rebirths);
  const bool hasTag = guildTag && !guildTag->empty();
  if (!tier && !hasTag) return;
  double tagW = 0, tagH = 0;
  if (hasTag) {
    label.layout("[" + *guildTag + "]", Color(0xFF8EDB7A));
    tagW = label.width();
    tagH = label.height();
  }
  const double emblem = tier ? rebirthEmblemSize(*tier) : 0;
  const double gap = hasTag && tier ? 0.8 : 0;
  const double rowH = std::max(tagH, emblem);
  const double left = centreX - (tagW + gap + emblem) / 2;
  const double base = nameTop - 0.3;
  if (hasTag) label.paint(canvas, {left, base - (tagH + rowH) / 2});
  if (tier) {
    const int64_t now =
        engine::FramePacing::epochMillis();
    const int64_t frame = *tier > 2 ? rebirthEmblemFrameAt(now) : 0;
    const double ex = left + tagW + gap, ey = base - (rowH + emblem) / 2;
    Color c(kEmblemColors[std::clamp<int64_t>(*tier, 0, 4)]);
    if (frame == 3) c = Color(0xFFFFFFFF);
    canvas.drawRect(Rect::fromLTWH(ex, ey, emblem, emblem), Paint::fill(c));
  }
}

void OverheadOverhealShieldBar::paint(engine::gfx::Canvas& canvas, int64_t maxHp, int64_t shield, double left,
                                      double width) {
  const double fraction = heal_math::overhealShieldFraction(maxHp, shield);
  if (fraction <= 0) return;
  canvas.drawRect(Rect::fromLTRB(left, -5, left + width, -4), overhealBackPaint());
  canvas.drawRect(Rect::fromLTRB(left, -5, left + width * fraction, -4), overhealFillPaint());
  canvas.drawRect(Rect::fromLTRB(left, -5, left + width, -4), overhealBorderPaint());
}

std::string ReputationNameplate::formatRemaining(double seconds) {
  if (!(seconds > 0)) return "";
  const double whole = std::floor(std::min(seconds, 1e15));
  if (whole < 1) return "1s";
  const int64_t s = int64_t(whole);
  const int64_t d = s / 86400, h = (s / 3600) % 24, m = (s / 60) % 60, sec = s % 60;
  if (d > 0) return h == 0 ? std::to_string(d) + "d" : std::to_string(d) + "d " + std::to_string(h) + "h";
  if (h == 0) return m == 0 ? std::to_string(sec) + "s" : std::to_string(m) + "m";
  return m == 0 ? std::to_string(h) + "h" : std::to_string(h) + "h " + std::to_string(m) + "m";
}

std::string ReputationNameplate::untilHigherRankText(double remaining, PlayerReputation current) {
  if (current == PlayerReputation::peaceful) return "Highest standing";
  const std::string name = current == PlayerReputation::hostile ? "Neutral" : "Peaceful";
  const std::string r = formatRemaining(remaining);
  return r.empty() ? "Until " + name : r + " until " + name;
}

}  // namespace vorthune
