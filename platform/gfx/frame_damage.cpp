#include "platform/gfx/frame_damage.h"

#include <algorithm>

namespace engine::gfx {

namespace {

// Rectangles closer than this merge: one larger area costs less to paint
// than two clips of Cairo's and the HUD walked twice.
constexpr int kMergeGap = 16;
// How far ahead the match looks for a call that was added or left out (a
// critter entering the view, a spark dying) before it gives both up.
constexpr size_t kResyncWindow = 24;

struct Areas {
  std::vector<IRect>& out;
  size_t maxAreas;

  static bool near(const IRect& a, const IRect& b) {
    return a.left <= b.left + b.width + kMergeGap && b.left <= a.left + a.width + kMergeGap &&
           a.top <= b.top + b.height + kMergeGap && b.top <= a.top + a.height + kMergeGap;
  }
  static IRect join(const IRect& a, const IRect& b) {
    const int l = std::min(a.left, b.left), t = std::min(a.top, b.top);
    const int r = std::max(a.left + a.width, b.left + b.width), bo = std::max(a.top + a.height, b.top + b.height);
    return {l, t, r - l, bo - t};
  }
  static int64_t area(const IRect& a) { return int64_t(a.width) * a.height; }
  // The pixels the join of two areas paints that neither holds.
  static int64_t waste(const IRect& a, const IRect& b) {
    const int64_t ow = std::max(0, std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left));
    const int64_t oh = std::max(0, std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top));
    return area(join(a, b)) - (area(a) + area(b) - ow * oh);
  }
  // Close areas merge unless their join would paint much that neither
  // holds: cells along a curved edge, each touching the next on a slant,
  // would otherwise merge into the bounds of the whole shape.
  static bool merges(const IRect& a, const IRect& b) {
    if (!near(a, b)) return false;
    const int64_t w = waste(a, b);
    return w <= kMergeGap * kMergeGap || w * 4 <= area(join(a, b));
  }
  void add(const DigestCall& c) {
    IRect r{c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0};
    if (r.width <= 0 || r.height <= 0) return;
    for (;;) {
      // Grown areas may reach others they did not before: merge until none does.
      for (size_t i = 0; i < out.size();) {
        if (merges(out[i], r)) {
          r = join(out[i], r);
          out[i] = out.back();
          out.pop_back();
          i = 0;
          continue;
        }
        ++i;
      }
      if (out.size() < maxAreas) break;
      // Past the limit: the new area joins the one it wastes least with.
      size_t best = 0;
      for (size_t i = 1; i < out.size(); ++i)
        if (waste(out[i], r) < waste(out[best], r)) best = i;
      r = join(out[best], r);
      out[best] = out.back();
      out.pop_back();
    }
    out.push_back(r);
  }
};

// Greedy in order: any order-keeping match is a sound one, a missed match
// only paints more.
void matchCalls(std::span<const DigestCall> before, std::span<const DigestCall> after, Areas& areas) {
  size_t lo = 0, oe = before.size(), ne = after.size();
  while (lo < oe && lo < ne && before[lo] == after[lo]) ++lo;
  while (oe > lo && ne > lo && before[oe - 1] == after[ne - 1]) --oe, --ne;
  size_t i = lo, j = lo;
  while (i < oe && j < ne) {
    if (before[i] == after[j]) {
      ++i, ++j;
      continue;
    }
    bool resynced = false;
    for (size_t k = 1; k <= kResyncWindow && !resynced; ++k) {
      if (i + k < oe && before[i + k] == after[j]) {
        for (size_t q = i; q < i + k; ++q) areas.add(before[q]);
        i += k;
        resynced = true;
      } else if (j + k < ne && after[j + k] == before[i]) {
        for (size_t q = j; q < j + k; ++q) areas.add(after[q]);
        j += k;
        resynced = true;
      }
    }
    if (resynced) continue;
    areas.add(before[i++]);
    areas.add(after[j++]);
  }
  for (; i < oe; ++i) areas.add(before[i]);
  for (; j < ne; ++j) areas.add(after[j]);
}

}  // namespace

void frameDamage(std::span<const DigestCall> before, std::span<const DigestCall> after, std::vector<IRect>& out,
                 size_t maxAreas) {
  out.clear();
  Areas areas{out, std::max<size_t>(maxAreas, 1)};
  const auto fresh = [](const DigestCall& c) { return c.fresh; };
  if (std::none_of(before.begin(), before.end(), fresh) && std::none_of(after.begin(), after.end(), fresh)) {
    matchCalls(before, after, areas);
    return;
  }
  // Fresh calls are the new frame's changes as their drawer counts them:
  // damage now, and neither matched nor damage once they are the frame
  // before.
  static thread_local std::vector<DigestCall> drawnBefore, drawnAfter;
  drawnBefore.clear();
  drawnAfter.clear();
  for (const DigestCall& c : before)
    if (!c.fresh) drawnBefore.push_back(c);
  for (const DigestCall& c : after) {
    if (c.fresh)
      areas.add(c);
    else
      drawnAfter.push_back(c);
  }
  matchCalls(drawnBefore, drawnAfter, areas);
}

}  // namespace engine::gfx
