#include <gtest/gtest.h>

#include <algorithm>

#include "e2d_support.h"
#include "platform/engine2d/hitbox.h"

using namespace e2dtest;

namespace {
using Type = CollisionType;

struct Box {
  const char* name;
  Rect rect;
  Type type;
};

// Runs the broad phase over boxes placed straight in the world and returns
// the pairs as sorted "a+b" names.
std::vector<std::string> pairsOf(const std::vector<Box>& boxes) {
  Harness h;
  std::map<RectangleHitbox*, std::string> names;
  for (const auto& b : boxes) {
    auto hb = std::make_shared<RectangleHitbox>(topLeftOf(b.rect), sizeOf(b.rect), Anchor::topLeft(), b.type);
    names[hb.get()] = b.name;
    h.game->world().add(hb);
  }
  h.settle();
  std::vector<std::string> out;
  for (auto [a, b] : h.game->world().collisionDetection().run()) {
    std::string x = names[a], y = names[b];
    out.push_back(std::min(x, y) + "+" + std::max(x, y));
  }
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

TEST(Hitboxes, BroadPhasePairsFollowTheCollisionTypes) {
  struct Case {
    const char* what;
    std::vector<Box> boxes;
    std::vector<std::string> pairs;
  };
  const Rect a = Rect::fromLTWH(0, 0, 16, 16), b = Rect::fromLTWH(8, 8, 16, 16);
  const std::vector<Case> cases = {
      {"active meets active", {{"a", a, Type::active}, {"b", b, Type::active}}, {"a+b"}},
      {"active meets passive", {{"a", a, Type::active}, {"b", b, Type::passive}}, {"a+b"}},
      {"passive never meets passive", {{"a", a, Type::passive}, {"b", b, Type::passive}}, {}},
      {"inactive meets nothing", {{"a", a, Type::inactive}, {"b", b, Type::active}}, {}},
      {"touching edges do not overlap",
       {{"a", a, Type::active}, {"b", Rect::fromLTWH(16, 0, 16, 16), Type::active}},
       {}},
      {"overlap in x only is no pair",
       {{"a", a, Type::active}, {"b", Rect::fromLTWH(4, 40, 16, 16), Type::active}},
       {}},
      {"a long box meets every box it spans",
       {{"long", Rect::fromLTWH(0, 0, 200, 4), Type::active},
        {"p", Rect::fromLTWH(20, 0, 4, 4), Type::passive},
        {"q", Rect::fromLTWH(120, 2, 4, 4), Type::passive},
        {"r", Rect::fromLTWH(210, 0, 4, 4), Type::passive}},
       {"long+p", "long+q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pairsOf(c.boxes), c.pairs);
  }
}

TEST(Hitboxes, BoxesFollowTheirPositionedParentsAndLeaveWithThem) {
  Harness h;
  // A 16x16 actor at tile (3, 2) with a hitbox of its own size, as actors have.
  auto actor = std::make_shared<PositionComponent>(Vector2{48, 32}, Vector2{16, 16});
  auto box = std::make_shared<RectangleHitbox>(Vector2{}, Vector2{16, 16});
  actor->add(box);
  auto wall = std::make_shared<RectangleHitbox>(Vector2{60, 40}, Vector2{16, 16}, Anchor::topLeft(),
                                                CollisionType::passive);
  h.game->world().add(actor);
  h.game->world().add(wall);
  h.settle();
  auto& cd = h.game->world().collisionDetection();
  EXPECT_EQ(box->aabb(), Rect::fromLTWH(48, 32, 16, 16));
  ASSERT_EQ(cd.run().size(), 1u);

  actor->position = {0, 0};
  EXPECT_TRUE(cd.run().empty());
  actor->position = {50, 30};
  EXPECT_EQ(cd.run().size(), 1u);

  // Switching off on death notifies once; switching back on at revival again.
  std::vector<CollisionType> heard;
  box->addCollisionTypeListener([&](CollisionType t) { heard.push_back(t); });
  box->setCollisionType(CollisionType::inactive);
  box->setCollisionType(CollisionType::inactive);
  EXPECT_TRUE(cd.run().empty());
  box->setCollisionType(CollisionType::active);
  EXPECT_EQ(heard, std::vector<CollisionType>({CollisionType::inactive, CollisionType::active}));
  EXPECT_EQ(cd.run().size(), 1u);

  // Removing the actor takes its box out of the broad phase (and its pairs).
  actor->removeFromParent();
  h.frame();
  EXPECT_EQ(cd.size(), 1u);
  EXPECT_TRUE(cd.pairs().empty());
  EXPECT_TRUE(cd.run().empty());
  // Dropping the last reference to a registered box is safe too.
  wall->removeFromParent();
  h.frame();
  wall.reset();
  EXPECT_EQ(cd.size(), 0u);
}
