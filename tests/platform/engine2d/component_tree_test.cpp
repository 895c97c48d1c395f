/*
 * Checks when components load, mount, update, render and leave the tree, and in which order. Nodes
 * write "step:name" entries to a log shared within a test, and the tests compare filtered parts of
 * it. Adds, removals and priority changes are requests that a later pass carries out, so the tests
 * run a frame between a request and its result. The last tests cover the clamping of long frames
 * and the spread of a resize.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "e2d_support.h"

using namespace e2dtest;
using engine::Completer;
using engine::Future;

namespace {
using Node = Logged<PositionComponent>;

std::shared_ptr<Node> node(const std::shared_ptr<Log>& log, const std::string& name, int priority = 0) {
  return std::make_shared<Node>(log, name, priority);
}

// A component whose load waits for the test to complete it.
class SlowLoad : public Node {
 public:
  using Node::Node;
  Completer<void> gate;
  // Writes "load:" before it waits and "loaded:" after the gate opens, so the log tells a load
  // that has begun from one that has finished.
  Future<void> onLoad() override {
    _log->push_back("load:" + _name);
    co_await gate.future();
    _log->push_back("loaded:" + _name);
  }
};
}  // namespace

TEST(ComponentTree, LifeCycleLoadsOnceMountsOnEveryParentAndStopsAfterRemoval) {
  auto log = std::make_shared<Log>();
  Harness h;
  auto a = node(log, "a"), b = node(log, "b"), c = node(log, "c");
  h.game->world().add(a);
  h.game->world().add(b);
  // c joins a before any frame has run, so a single frame has to load and mount the whole branch.
  a->add(c);
  h.frame();
  EXPECT_TRUE(c->isMounted());
  EXPECT_EQ(c->parent(), a.get());

  // Move c from a to b, then back: a removal and a mount each time, no new load.
  b->add(c);
  EXPECT_EQ(c->parent(), b.get());  // waiting in b
  EXPECT_TRUE(c->isMounted());       // still drawn in a until the pass
  h.frame();
  EXPECT_EQ(c->parent(), b.get());
  EXPECT_EQ(a->children().size(), 0u);
  a->add(c);
  h.frame();
  EXPECT_EQ(c->parent(), a.get());

  c->removeFromParent();
  EXPECT_TRUE(c->isRemoving());
  h.frame();
  EXPECT_FALSE(c->isMounted());
  EXPECT_EQ(c->parent(), nullptr);
  // A render and another frame after the removal give a stray call the chance to reach the log.
  h.render();
  h.frame();

  EXPECT_EQ(only(*log, "load:c"), Log({"load:c"}));
  // The three mounts are in a, in b and in a again. The three removals are the two moves and the
  // final removeFromParent().
  EXPECT_EQ(only(*log, "mount:c").size(), 3u);
  EXPECT_EQ(only(*log, "remove:c").size(), 3u);
  // Nothing reaches c after its last removal.
  auto last = std::find(log->rbegin(), log->rend(), "remove:c");
  // Walks back from the end of the log to the latest "remove:c", so the entries it visits are
  // those written after that removal.
  for (auto it = log->rbegin(); it != last; ++it) EXPECT_EQ(it->find(":c"), std::string::npos) << *it;

  // Re-adding after removal mounts again without loading.
  b->add(c);
  h.frame();
  EXPECT_TRUE(c->isMounted());
  EXPECT_EQ(only(*log, "load:c").size(), 1u);
  EXPECT_EQ(only(*log, "mount:c").size(), 4u);
}

TEST(ComponentTree, RemovingAParentUnmountsItsSubtreeChildrenFirst) {
  auto log = std::make_shared<Log>();
  Harness h;
  auto p = node(log, "p"), k1 = node(log, "k1"), k2 = node(log, "k2"), g = node(log, "g");
  h.game->world().add(p);
  p->add(k1);
  p->add(k2);
  k1->add(g);
  h.frame();
  log->clear();
  p->removeFromParent();
  h.frame();
  // Siblings go in reverse order, and a node goes after its own children: k2 first, then g before
  // its parent k1, and p last. Mounting runs the other way, parent first and siblings in the order
  // they were added.
  EXPECT_EQ(only(*log, "remove:"), Log({"remove:k2", "remove:g", "remove:k1", "remove:p"}));
  EXPECT_FALSE(g->isMounted());
  // The subtree stays together and mounts again as a whole, parents first.
  log->clear();
  h.game->world().add(p);
  h.frame();
  EXPECT_EQ(only(*log, "mount:"), Log({"mount:p", "mount:k1", "mount:g", "mount:k2"}));
}

TEST(ComponentTree, AsynchronousLoadIsAwaitedBeforeTheFirstUpdate) {
  auto log = std::make_shared<Log>();
  Harness h;
  auto slow = std::make_shared<SlowLoad>(log, "slow");
  auto child = node(log, "child");
  slow->add(child);  // added before its parent joined the game
  auto added = h.game->world().add(slow);
  // With the gate shut, frames alone must not move the node forward, nor settle the future that
  // add() returned.
  for (int i = 0; i < 3; ++i) h.frame();
  EXPECT_TRUE(slow->isLoading());
  EXPECT_FALSE(slow->isMounted());
  EXPECT_FALSE(added.isReady());
  EXPECT_TRUE(only(*log, "update:").empty());
  EXPECT_TRUE(child->isLoaded());  // children load alongside, mount after

  slow->gate.complete();
  h.frame();
  EXPECT_TRUE(added.isReady());
  EXPECT_TRUE(slow->isMounted());
  EXPECT_TRUE(child->isMounted());
  // The frame that mounts both nodes also gives them their first update, so one entry for each is
  // expected.
  EXPECT_EQ(only(*log, "update:"), Log({"update:slow", "update:child"}));
  EXPECT_EQ(only(*log, "load:slow").size(), 1u);
  auto loaded = std::find(log->begin(), log->end(), "loaded:slow");
  auto mounted = std::find(log->begin(), log->end(), "mount:slow");
  EXPECT_LT(loaded, mounted);
}

TEST(ComponentTree, AParentsLoadCanAwaitTheChildrenItAdds) {
  auto log = std::make_shared<Log>();
  struct Parent : Node {
    using Node::Node;
    std::shared_ptr<SlowLoad> kid;
    Future<void> onLoad() override {
      kid = std::make_shared<SlowLoad>(_log, "kid");
      // The parent is still loading while it waits here, so the child's load must not depend on
      // the parent's being done. Otherwise the two would wait for each other for good.
      co_await add(kid);
      _log->push_back("parent-load-done");
    }
  };
  Harness h;
  auto p = std::make_shared<Parent>(log, "p");
  h.game->world().add(p);
  h.frame();
  // Stops the test if onLoad never ran, since kid would be null and the lines below use it.
  ASSERT_TRUE(p->kid);
  EXPECT_FALSE(p->isLoaded());
  p->kid->gate.complete();
  h.frame();
  EXPECT_TRUE(p->isMounted());
  EXPECT_TRUE(p->kid->isMounted());
  EXPECT_EQ(only(*log, "parent-load-done").size(), 1u);
}

TEST(ComponentTree, AFailedLoadNeverMountsAndReachesWhoeverAwaitsIt) {
  struct Broken : Component {
    // This is no coroutine, so the exception leaves the call to onLoad itself instead of arriving
    // in a returned future. The tree has to catch it and pass it to whoever awaits add().
    Future<void> onLoad() override { throw std::runtime_error("no tiles"); }
  };
  struct Waiter : Component {
    std::shared_ptr<Broken> kid = std::make_shared<Broken>();
    std::string seen;
    Future<void> onLoad() override {
      try {
        // The waiter handles the child's failure, so its own load succeeds and it mounts, while
        // the failed child is dropped from its children.
        co_await add(kid);
      } catch (const std::exception& e) {
        seen = e.what();
      }
    }
  };
  Harness h;
  auto w = std::make_shared<Waiter>();
  h.game->world().add(w);
  h.frame();
  h.frame();
  EXPECT_EQ(w->seen, "no tiles");
  EXPECT_TRUE(w->isMounted());
  EXPECT_FALSE(w->kid->isMounted());
  EXPECT_TRUE(w->kid->loadError());
  EXPECT_TRUE(w->children().empty());
}

TEST(ComponentTree, UpdateAndRenderFollowPriorityThenInsertionAndResortOnChange) {
  auto log = std::make_shared<Log>();
  Harness h;
  auto& world = h.game->world();
  // Added in this order with these priorities.
  for (auto [name, prio] : std::vector<std::pair<std::string, int>>{
           {"fx", 100}, {"map", -10}, {"stageA", 0}, {"corpse", -5}, {"stageB", 0}, {"hud", 106}}) {
    world.add(node(log, name, prio));
  }
  h.frame();
  const Log order = {"map", "corpse", "stageA", "stageB", "fx", "hud"};
  // Keeps the entries of one step and cuts the prefix: "update:map" loses 7 characters and becomes
  // "map".
  auto names = [&](const std::string& step) {
    Log out;
    for (auto& l : only(*log, step + ":")) out.push_back(l.substr(step.size() + 1));
    return out;
  };
  EXPECT_EQ(names("update"), order);
  log->clear();
  h.render();
  EXPECT_EQ(names("render"), order);

  // stageA moves to the top; stageB takes fx's priority and, mounted later
  // than fx, comes right after it.
  auto find = [&](const std::string& n) {
    for (auto& c : world.children()) {
      // The cast holds because the test puts nothing but Node objects into the world. A name that
      // is not found gives a null pointer, which the callers below do not check.
      if (static_cast<Node&>(*c).name() == n) return c;
    }
    return Component::Ptr();
  };
  find("stageA")->setPriority(200);
  find("stageB")->setPriority(100);
  log->clear();
  h.frame();
  h.render();
  // By priority: -10, -5, 100, 100, 106, 200. The tie at 100 goes to fx, and update and render
  // must agree on the order.
  const Log resorted = {"map", "corpse", "fx", "stageB", "hud", "stageA"};
  EXPECT_EQ(names("update"), resorted);
  EXPECT_EQ(names("render"), resorted);
}

TEST(ComponentTree, ChangesMadeDuringAPassApplyBetweenPasses) {
  auto log = std::make_shared<Log>();
  struct Spawner : Node {
    using Node::Node;
    std::shared_ptr<Node> spawned;
    std::shared_ptr<Node> victim;
    int frames = 0;
    void update(double dt) override {
      Node::update(dt);
      // Asks for its changes in its first update only, while the parent is in the middle of
      // updating its children.
      if (frames++ == 0) {
        parent()->add(spawned);
        victim->removeFromParent();
        _log->push_back(std::string("victim-mounted-during-update:") + (victim->isMounted() ? "yes" : "no"));
      }
    }
  };
  Harness h;
  auto s = std::make_shared<Spawner>(log, "spawner", 0);
  // Placed in the list at once, this node would land ahead of the spawner and shift the children
  // still to be updated.
  s->spawned = node(log, "spawned", -1);  // would sort before the spawner
  s->victim = node(log, "victim", 5);
  h.game->world().add(s);
  h.game->world().add(s->victim);
  h.frame();
  // The victim was still updated in the frame that asked for its removal,
  // the new one was not; neither shows in that frame's render.
  EXPECT_EQ(only(*log, "update:"), Log({"update:spawner", "update:victim"}));
  EXPECT_EQ(only(*log, "victim-mounted-during-update:"), Log({"victim-mounted-during-update:yes"}));
  EXPECT_FALSE(s->victim->isMounted());
  EXPECT_TRUE(s->spawned->isMounted());
  log->clear();
  h.render();
  // By the next render both requests have been carried out: the victim is gone and the new node is
  // drawn first because of its lower priority.
  EXPECT_EQ(only(*log, "render:"), Log({"render:spawned", "render:spawner"}));
}

TEST(ComponentTree, RejectsCyclesAndIgnoresRepeatedAdds) {
  auto log = std::make_shared<Log>();
  Harness h;
  auto a = node(log, "a"), b = node(log, "b");
  h.game->world().add(a);
  a->add(b);
  // b is still waiting to join a at this point, so the cycle check must count pending parents too.
  // The refusal comes through the returned future, not as a thrown exception.
  EXPECT_TRUE(b->add(a).hasError());
  EXPECT_TRUE(a->add(a).hasError());
  a->add(b);  // already waiting there
  h.frame();
  a->add(b);  // already mounted there
  h.frame();
  EXPECT_EQ(a->children().size(), 1u);
  EXPECT_EQ(only(*log, "mount:b").size(), 1u);
  // A removal asked for and then undone by an add keeps the child mounted.
  b->removeFromParent();
  a->add(b);
  h.frame();
  EXPECT_TRUE(b->isMounted());
  // The add cancels the pending removal, so b is never unmounted and no "remove:b" is logged.
  EXPECT_EQ(only(*log, "remove:b").size(), 0u);
}

TEST(ComponentTree, DetachUnmountsEverythingAndAttachMountsItAgain) {
  auto log = std::make_shared<Log>();
  Harness h;
  auto a = node(log, "a");
  h.game->world().add(a);
  h.frame();
  h.game->detach();
  EXPECT_FALSE(a->isMounted());
  EXPECT_FALSE(h.game->isMounted());
  // A tick while detached must not reach the tree: the single update logged is the one from the
  // frame before detach().
  h.game->tick(0.1);
  EXPECT_TRUE(only(*log, "update:").size() == 1);
  h.game->attach({100, 100});
  h.frame();
  EXPECT_TRUE(a->isMounted());
  EXPECT_EQ(only(*log, "load:a").size(), 1u);
  // Attaching again mounts a second time but keeps the earlier load, as moving between parents
  // does.
  EXPECT_EQ(only(*log, "mount:a").size(), 2u);
  EXPECT_EQ(h.game->camera().viewport.size, Vector2(100, 100));
}

TEST(GameLoop, TheGameClampsLongFramesBeforeTheTree) {
  struct Probe : Component {
    std::vector<double> seen;
    void update(double dt) override { seen.push_back(dt); }
  };
  // Engine-side clamp and a game that clamps in its own update.
  struct ClampingGame : Game {
    std::vector<double> own;
    void update(double dt) override {
      // Clamps before calling the base update, so both the tree and the game's own record see 0.25
      // for a frame of 1.3.
      dt = clampFrameTime(dt, 0.25);
      Game::update(dt);
      own.push_back(dt);
    }
  };
  {
    Harness h;
    h.game->maxFrameTime = 0.25;
    auto p = std::make_shared<Probe>();
    h.game->world().add(p);
    h.settle();
    for (double dt : {1.3, 0.25, 0.1, double(NAN)}) h.game->tick(dt);
    // Four ticks must give exactly four updates, so settle() may not leave one of its own in the
    // list.
    ASSERT_EQ(p->seen.size(), 4u);
    EXPECT_EQ(p->seen[0], 0.25);
    EXPECT_EQ(p->seen[1], 0.25);
    EXPECT_EQ(p->seen[2], 0.1);
    // A NaN is unequal to itself, so it has to be tested with isnan rather than compared.
    EXPECT_TRUE(std::isnan(p->seen[3]));  // a non-number passes unchanged
  }
  {
    auto g = std::make_shared<ClampingGame>();
    Harness h(g);
    auto p = std::make_shared<Probe>();
    g->world().add(p);
    h.settle();
    g->tick(1.3);
    EXPECT_EQ(p->seen, std::vector<double>({0.25}));
    EXPECT_EQ(g->own, std::vector<double>({0.25}));
  }
}

TEST(GameLoop, OwnUpdateRunsBeforeChildrenAndResizeReachesEveryone) {
  auto log = std::make_shared<Log>();
  struct Sized : Node {
    using Node::Node;
    Vector2 seen;
    void onGameResize(Vector2 s) override { seen = s; }
  };
  Harness h;
  auto p = std::make_shared<Sized>(log, "parent"), k = std::make_shared<Sized>(log, "kid");
  h.game->world().add(p);
  p->add(k);
  h.frame();
  EXPECT_EQ(only(*log, "update:"), Log({"update:parent", "update:kid"}));
  EXPECT_EQ(k->seen, Vector2(320, 240));  // given before mount
  h.game->resize({640, 480});
  // No frame runs after resize(), so the new size must reach the parent, the kid and the camera's
  // viewport within the call.
  EXPECT_EQ(p->seen, Vector2(640, 480));
  EXPECT_EQ(k->seen, Vector2(640, 480));
  EXPECT_EQ(h.game->camera().viewport.size, Vector2(640, 480));
}
