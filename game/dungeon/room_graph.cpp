/*
 * Turns room centres into a connected corridor graph, then derives a visiting order from it. One
 * local graph passes through the stages in turn: a spanning tree joins everything, a second pass
 * and a few extra loops add links, and hop counts over the finished graph choose the two end
 * rooms. The later stages rely on the tree having made each room reachable. The stages share one
 * random source, so the sequence of draws is part of the result: adding, dropping or reordering a
 * draw changes the layout for a given random state.
 */
#include "dungeon/room_graph.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>

namespace vorthune {

namespace {

// Starting value for hop counts. It must exceed any real count, so that the first visit to a room
// lowers it.
constexpr int64_t kUnreached = 1048576;

struct Graph {
  std::vector<std::vector<int64_t>> adjacent;  // insertion order
  std::vector<std::pair<int64_t, int64_t>> edges;

  bool linked(int64_t a, int64_t b) const {
    const auto& s = adjacent[static_cast<size_t>(a)];
    return std::find(s.begin(), s.end(), b) != s.end();
  }
  // Ignores self links and repeats, which keeps the edge list free of duplicates. Later stages may
  // therefore propose a pair without risk of listing it twice.
  void link(int64_t a, int64_t b) {
    if (a == b || linked(a, b)) return;
    adjacent[static_cast<size_t>(a)].push_back(b);
    adjacent[static_cast<size_t>(b)].push_back(a);
    edges.emplace_back(std::min(a, b), std::max(a, b));
  }
  size_t links(int64_t a) const { return adjacent[static_cast<size_t>(a)].size(); }
};

}  // namespace

RoomGraph RoomGraph::build(const std::vector<TileXY>& centres, DungeonRandom& random) {
  RoomGraph out;
  const auto n = static_cast<int64_t>(centres.size());
  if (n == 0) return out;
  // A lone room is both start and end, has no edges and uses no random draw.
  if (n == 1) {
    out.order = {0};
    return out;
  }
  auto dist = [&](int64_t i, int64_t j) {
    const double dx = static_cast<double>(centres[static_cast<size_t>(i)].x - centres[static_cast<size_t>(j)].x);
    const double dy = static_cast<double>(centres[static_cast<size_t>(i)].y - centres[static_cast<size_t>(j)].y);
    return std::sqrt(dx * dx + dy * dy);
  };
  Graph g;
  g.adjacent.resize(static_cast<size_t>(n));

  // Spanning tree over randomly weighted pair distances.
  struct Candidate {
    int64_t i, j;
    double weight;
  };
  std::vector<Candidate> candidates;
  candidates.reserve(static_cast<size_t>(n * (n - 1) / 2));
  // One draw is taken per pair, in pair order. A draw of 0 scales the distance by 0.75 and a draw
  // of 0.5 leaves it unchanged, so rooms 10 apart weigh 7.5 or 10, and a longer corridor can beat
  // a shorter one.
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = i + 1; j < n; ++j) candidates.push_back({i, j, dist(i, j) * (0.75 + 0.5 * random.real())});
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.weight < b.weight; });
  std::vector<int64_t> parent(static_cast<size_t>(n));
  std::iota(parent.begin(), parent.end(), 0);
  // Finds the representative of a room's joined group. Pointing each visited entry at its
  // grandparent shortens the path for later lookups.
  auto find = [&](int64_t v) {
    while (parent[static_cast<size_t>(v)] != v) {
      parent[static_cast<size_t>(v)] = parent[static_cast<size_t>(parent[static_cast<size_t>(v)])];
      v = parent[static_cast<size_t>(v)];
    }
    return v;
  };
  // Taking the cheapest pairs first and skipping those already in one group leaves n - 1 links
  // that connect all rooms without a loop.
  for (const Candidate& c : candidates) {
    const int64_t ri = find(c.i), rj = find(c.j);
    if (ri != rj) {
      parent[static_cast<size_t>(ri)] = rj;
      g.link(c.i, c.j);
    }
  }

  // Every room gets a second link, poorly linked partners preferred.
  if (n >= 3) {
    std::vector<int64_t> rooms(static_cast<size_t>(n));
    std::iota(rooms.begin(), rooms.end(), 0);
    shuffleDraws(rooms, random);
    for (int64_t k : rooms) {
      // Counts are read live, so a room that gained its second link as an earlier room's partner
      // is skipped here.
      if (g.links(k) >= 2) continue;
      // A partner with a single link has its distance scaled by 0.7: at 10 away it scores 7 and
      // ranks ahead of a better linked room at 8.
      std::vector<std::pair<int64_t, double>> partners;
      for (int64_t l = 0; l < n; ++l)
        if (l != k && !g.linked(k, l)) partners.emplace_back(l, dist(k, l) * (g.links(l) > 1 ? 1.0 : 0.7));
      std::stable_sort(partners.begin(), partners.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
      if (partners.empty()) continue;
      // The draw chooses between the two best partners, or takes the sole one.
      const int64_t pick = random.intBelow(std::min<int64_t>(2, static_cast<int64_t>(partners.size())));
      g.link(k, partners[static_cast<size_t>(pick)].first);
    }
  }

  // A few extra loops between near neighbours.
  if (n >= 4) {
    // The bound is one above the largest count: 9 rooms give 9 / 4 = 2, so the bound is 3.
    const int64_t extra = random.intBelow(std::max<int64_t>(1, n / 4) + 1);
    std::vector<std::pair<int64_t, int64_t>> proposals;
    for (int64_t k = 0; k < n; ++k) {
      std::vector<int64_t> others;
      for (int64_t l = 0; l < n; ++l)
        if (l != k) others.push_back(l);
      std::stable_sort(others.begin(), others.end(), [&](int64_t a, int64_t b) { return dist(k, a) < dist(k, b); });
      for (size_t m = 0; m < others.size() && m < 3; ++m) {
        const int64_t l = others[m];
        // Requiring k < l lists a pair once. Rooms 2 and 5 are thus proposed when 5 is among the
        // three nearest to 2, not the other way round.
        if (k < l && !g.linked(k, l)) proposals.emplace_back(k, l);
      }
    }
    shuffleDraws(proposals, random);
    for (int64_t m = 0; m < extra && m < static_cast<int64_t>(proposals.size()); ++m)
      g.link(proposals[static_cast<size_t>(m)].first, proposals[static_cast<size_t>(m)].second);
  }

  // Hop counts from every room.
  std::vector<std::vector<int64_t>> hops(static_cast<size_t>(n), std::vector<int64_t>(static_cast<size_t>(n), kUnreached));
  // Breadth-first search from each room; a room is queued again only if its count drops.
  for (int64_t k = 0; k < n; ++k) {
    auto& h = hops[static_cast<size_t>(k)];
    h[static_cast<size_t>(k)] = 0;
    std::deque<int64_t> queue{k};
    while (!queue.empty()) {
      const int64_t u = queue.front();
      queue.pop_front();
      for (int64_t v : g.adjacent[static_cast<size_t>(u)]) {
        if (h[static_cast<size_t>(u)] + 1 < h[static_cast<size_t>(v)]) {
          h[static_cast<size_t>(v)] = h[static_cast<size_t>(u)] + 1;
          queue.push_back(v);
        }
      }
    }
  }

  // The pair furthest apart in hops, then in distance, is start and end.
  int64_t start = 0, end = 1, bestHops = -1;
  double bestDistance = -1.0;
  for (int64_t k = 0; k < n; ++k)
    for (int64_t l = 0; l < n; ++l) {
      if (l == k) continue;
      const int64_t h = hops[static_cast<size_t>(k)][static_cast<size_t>(l)];
      const double d = dist(k, l);
      // Hops and distance are the same in both directions, so the mirrored pair met later cannot
      // replace the first, and start has the lower index. The small margin stops rounding noise
      // from deciding between equal distances.
      if (h > bestHops || (h == bestHops && d > bestDistance + 1e-9)) {
        start = k;
        end = l;
        bestHops = h;
        bestDistance = d;
      }
    }
  // The end room is held out of the sort and appended afterwards, because other rooms may be just
  // as many hops away. The start room has 0 hops and so sorts first.
  const auto& fromStart = hops[static_cast<size_t>(start)];
  for (int64_t k = 0; k < n; ++k)
    if (k != end) out.order.push_back(k);
  std::stable_sort(out.order.begin(), out.order.end(), [&](int64_t a, int64_t b) {
    const int64_t ha = fromStart[static_cast<size_t>(a)], hb = fromStart[static_cast<size_t>(b)];
    return ha != hb ? ha < hb : a < b;
  });
  out.order.push_back(end);
  out.edges = std::move(g.edges);
  return out;
}

}  // namespace vorthune
