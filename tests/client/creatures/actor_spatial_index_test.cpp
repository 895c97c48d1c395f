// The actor grid: bucket keys at the 128-pixel edges, re-bucketing on a
// move, strict box tests and the order a query visits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "components/game/creatures/actor_spatial_index.h"

using namespace vorthune;

namespace {

struct Box {
  double x = 0, y = 0, w = 16, h = 16;
};

using BoxIndex = ActorSpatialIndex<Box*>;

BoxIndex boxIndex() {
  return BoxIndex([](Box* const& b) { return engine::e2d::Vector2(b->x, b->y); },
                  [](Box* const& b) { return engine::e2d::Vector2(b->w, b->h); });
}

std::vector<Box*> found(const BoxIndex& index, double l, double t, double r, double b) {
  std::vector<Box*> out;
  index.queryInto(engine::gfx::Rect::fromLTRB(l, t, r, b), out);
  return out;
}

TEST(ActorSpatialIndex, BucketKeysSplitAtEachHundredTwentyEighthPixel) {
  struct Case {
    double x, y;
    int64_t col, row;
  } cases[] = {{127.9, 0, 0, 0},       {128, 0, 1, 0},      {-0.5, -0.5, -1, -1}, {0, 255.99, 0, 1},
               {-128, -128.01, -1, -2}, {1e300, -1e300, int64_t(1e15), -int64_t(1e15)}, {std::nan(""), 5, 0, 0}};
  for (const auto& c : cases) {
    const SpatialBucketKey k = BoxIndex::keyOf({c.x, c.y});
    EXPECT_EQ(k.col, c.col) << c.x << "," << c.y;
    EXPECT_EQ(k.row, c.row) << c.x << "," << c.y;
  }
}

TEST(ActorSpatialIndex, MovesReBucketOnlyAcrossAnEdgeAndDropEmptyBuckets) {
  BoxIndex index = boxIndex();
  Box a{10, 10}, b{20, 20};
  index.add(&a);
  index.add(&b);
  EXPECT_EQ(index.bucketCount(), 1u);
  a.x = 120;  // same bucket: nothing changes
  index.update(&a);
  EXPECT_EQ(index.bucketCount(), 1u);
  a.x = 130;  // across the edge: a new bucket, the old one still holds b
  index.update(&a);
  EXPECT_EQ(index.bucketCount(), 2u);
  EXPECT_EQ(index.bucketOf(&a)->col, 1);
  b.x = 140;
  index.update(&b);  // the bucket b left is empty now and goes
  EXPECT_EQ(index.bucketCount(), 1u);
  // Emptied buckets are reused for other cells: each filing lands where its
  // actor is, and a query finds only what stands there.
  for (double y : {300.0, 10.0, -200.0, 10.0}) {
    a.y = y;
    index.update(&a);
    EXPECT_EQ(index.bucketOf(&a)->row, int64_t(std::floor(y / 128))) << y;
    EXPECT_EQ(found(index, 129, y - 1, 131, y + 1), std::vector<Box*>{&a}) << y;
    EXPECT_EQ(found(index, 150, 29, 152, 31), std::vector<Box*>{&b}) << y;
    EXPECT_EQ(index.bucketCount(), y == 10.0 ? 1u : 2u) << y;
  }
  Box stranger{0, 0};
  index.remove(&stranger);  // never added: ignored
  EXPECT_EQ(index.size(), 2u);
  index.remove(&a);
  index.remove(&b);
  EXPECT_EQ(index.bucketCount(), 0u);
  EXPECT_TRUE(found(index, -1000, -1000, 1000, 1000).empty());
}

TEST(ActorSpatialIndex, QueriesTestBoxesStrictlyAndOnlyInTheirBuckets) {
  Box a{100, 100};
  struct Case {
    double l, t, r, b;
    bool produced;
    const char* why;
  } cases[] = {
      {116, 116, 200, 200, false, "the box ends on the left and top edges"},
      {115.9, 115.9, 200, 200, true, "a sliver overlaps"},
      {0, 0, 100, 100, false, "the box starts on the right and bottom edges"},
      {0, 0, 100.1, 100.1, true, "a sliver overlaps"},
      {104, 104, 108, 108, true, "the rectangle lies inside the box"},
  };
  for (const auto& c : cases) {
    BoxIndex index = boxIndex();
    index.add(&a);
    EXPECT_EQ(found(index, c.l, c.t, c.r, c.b).size(), c.produced ? 1u : 0u) << c.why;
  }
  // Filed by its position alone: a box of bucket column 0 that reaches into
  // column 1 is not produced for a rectangle that starts in column 1.
  BoxIndex index = boxIndex();
  Box reach{120, 10};
  index.add(&reach);
  EXPECT_TRUE(found(index, 130, 0, 300, 100).empty());
  EXPECT_EQ(found(index, 127, 0, 300, 100).size(), 1u);
}

TEST(ActorSpatialIndex, QueriesVisitRowsThenColumnsThenFilingOrderAndStopEarly) {
  BoxIndex index = boxIndex();
  Box lowRight{300, 300}, lowLeft{10, 300}, topRight{300, 10}, topLeftFirst{10, 10}, topLeftSecond{20, 20};
  for (Box* b : {&lowRight, &lowLeft, &topRight, &topLeftFirst, &topLeftSecond}) index.add(b);
  const std::vector<Box*> order{&topLeftFirst, &topLeftSecond, &topRight, &lowLeft, &lowRight};
  EXPECT_EQ(found(index, 0, 0, 400, 400), order);
  // A rectangle far larger than the filed buckets walks the buckets, in the same order.
  EXPECT_EQ(found(index, -1e7, -1e7, 1e7, 1e7), order);
  int64_t visited = 0;
  index.query(engine::gfx::Rect::fromLTRB(0, 0, 400, 400), [&](Box* const&) { return ++visited < 2; });
  EXPECT_EQ(visited, 2);
  EXPECT_TRUE(found(index, std::nan(""), 0, 400, 400).empty());
}

}  // namespace
