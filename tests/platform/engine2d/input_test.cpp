/*
 * Feeds pointer and key events straight into a game and checks which components hear them, in what
 * order and at which local point. Handlers append to a shared log, so comparing the whole log also
 * proves that nobody else was called. Pointer tests go through a scene whose camera maps world to
 * screen by a factor of two, while the keyboard test uses a plain harness. Components must be
 * settled into the tree before input is sent, and long taps fire only when the virtual clock is
 * advanced.
 */
#include <gtest/gtest.h>

#include "e2d_support.h"

using namespace e2dtest;
using engine::PointerEvent;
using engine::PointerPhase;

namespace {

// A positioned box that logs the taps and drags it gets.
class Pad : public PositionComponent, public TapCallbacks, public DragCallbacks {
 public:
  Pad(std::shared_ptr<Log> log, std::string name, Rect box, bool stops, int priority = 0)
      : PositionComponent(topLeftOf(box), sizeOf(box), Anchor::topLeft(), priority),
        _log(std::move(log)), _name(std::move(name)), _stops(stops) {}
  void onTapDown(TapDownEvent& e) override {
    lastLocal = e.localPosition;
    _log->push_back("down:" + _name);
    // Stopping applies to the down and to the drag start; the other handlers only log.
    if (_stops) e.stopPropagation();
  }
  void onTapUp(TapUpEvent& e) override {
    lastLocal = e.localPosition;
    _log->push_back("up:" + _name);
  }
  void onTapCancel(TapCancelEvent&) override { _log->push_back("cancel:" + _name); }
  void onLongTapDown(TapDownEvent&) override { _log->push_back("long:" + _name); }
  void onDragStart(DragStartEvent& e) override {
    // Sampled inside the handler, so a test can tell that the drag flag is already set when the
    // start is delivered.
    dragged = isDragged();
    lastLocal = e.localPosition;
    _log->push_back("dragstart:" + _name);
    if (_stops) e.stopPropagation();
  }
  void onDragUpdate(DragUpdateEvent& e) override {
    localDelta += e.localDelta;
    _log->push_back("drag:" + _name);
  }
  void onDragEnd(DragEndEvent&) override { _log->push_back("dragend:" + _name); }
  void onDragCancel(DragCancelEvent&) override { _log->push_back("dragcancel:" + _name); }

  Vector2 lastLocal;
  Vector2 localDelta;
  bool dragged = false;

 private:
  std::shared_ptr<Log> _log;
  std::string _name;
  bool _stops;
};

class TapWorld : public World, public TapCallbacks {
 public:
  explicit TapWorld(std::shared_ptr<Log> log) : _log(std::move(log)) {}
  // The world never stops a tap and has no up handler, which is why the logs show "down:world"
  // without a matching up.
  void onTapDown(TapDownEvent& e) override {
    worldPoint = e.localPosition;
    _log->push_back("down:world");
  }
  Vector2 worldPoint;

 private:
  std::shared_ptr<Log> _log;
};

PointerEvent ptr(PointerPhase phase, double x, double y, int64_t ms = 0) {
  PointerEvent e;
  e.phase = phase;
  e.x = x;
  e.y = y;
  // Every phase but Up carries button 1, Hover included; a test that needs another button
  // overwrites the field.
  e.buttons = phase == PointerPhase::Up ? 0 : 1;
  e.timestamp = engine::milliseconds(ms);
  return e;
}

struct InputScene {
  // Declaration order matters: the world is built from the log, and the harness from the world.
  std::shared_ptr<Log> log = std::make_shared<Log>();
  std::shared_ptr<TapWorld> world = std::make_shared<TapWorld>(log);
  Harness h{std::make_shared<Game>(world), {400, 300}};
  InputScene() {
    // Zoom 2 around world (100, 75): world = screen / 2.
    h.game->camera().setZoom(2);
    // The 400x300 view has its centre at (200, 150), so screen = (world - (100, 75)) * 2 + (200,
    // 150), which reduces to world * 2.
    h.game->camera().moveTo({100, 75});
  }
  std::shared_ptr<Pad> pad(const std::string& name, Rect box, bool stops, int priority = 0) {
    auto p = std::make_shared<Pad>(log, name, box, stops, priority);
    world->add(p);
    // The pad must be mounted before a test sends input, so the add is applied here.
    h.settle();
    return p;
  }
  // No virtual time passes between down and up, so a long tap cannot fire in between.
  void tap(double x, double y) {
    h.game->handlePointer(ptr(PointerPhase::Down, x, y));
    h.game->handlePointer(ptr(PointerPhase::Up, x, y));
  }
};

}  // namespace

TEST(Input, TapGoesFrontToBackUntilAHandlerStopsIt) {
  InputScene s;
  // Three overlapping boxes: "top" draws last. Only "middle" stops taps.
  auto bottom = s.pad("bottom", Rect::fromLTWH(10, 10, 40, 40), false, 0);
  auto middle = s.pad("middle", Rect::fromLTWH(20, 20, 40, 40), true, 5);
  auto top = s.pad("top", Rect::fromLTWH(30, 30, 40, 40), false, 10);

  s.tap(70, 70);  // world (35, 35): inside all three
  // The up goes to those that got the down, not to whatever lies under the pointer: "bottom"
  // contains the point too, but "middle" stopped the tap before it.
  EXPECT_EQ(*s.log, Log({"down:top", "down:middle", "up:top", "up:middle"}));
  EXPECT_EQ(top->lastLocal, Vector2(5, 5));
  EXPECT_EQ(middle->lastLocal, Vector2(15, 15));

  s.log->clear();
  s.tap(30, 30);  // world (15, 15): only bottom, which passes the tap on to the world
  EXPECT_EQ(*s.log, Log({"down:bottom", "down:world", "up:bottom"}));

  s.log->clear();
  s.tap(300, 250);  // empty space
  EXPECT_EQ(*s.log, Log({"down:world"}));
  EXPECT_EQ(s.world->worldPoint, Vector2(150, 125));
}

TEST(Input, NestedAndScaledComponentsGetTheirOwnLocalPoint) {
  InputScene s;
  auto parent = s.pad("parent", Rect::fromLTWH(50, 50, 40, 40), false);
  parent->scale = {2, 2};
  auto child = std::make_shared<Pad>(s.log, "child", Rect::fromLTWH(10, 10, 5, 5), true);
  parent->add(child);
  // The child was added directly rather than through `pad`, so it needs its own settle.
  s.h.settle();
  // World point (50 + 2*12, 50 + 2*11) = (74, 72); screen = world * 2.
  s.tap(148, 144);
  // The child stops the tap, so the parent, which also contains the point, hears neither down nor
  // up.
  EXPECT_EQ(*s.log, Log({"down:child", "up:child"}));
  EXPECT_EQ(child->lastLocal, Vector2(2, 1));
}

TEST(Input, GameChildrenAboveTheWorldAreHitFirst) {
  InputScene s;
  auto under = s.pad("under", Rect::fromLTWH(0, 0, 200, 150), false);
  auto hud = std::make_shared<Pad>(s.log, "hud", Rect::fromLTWH(0, 0, 100, 40), true);
  s.h.game->add(hud);  // screen coordinates
  s.h.settle();
  // Screen (50, 20) is world (25, 10), which "under" covers as well, so only the order of the hit
  // test keeps it out of the log.
  s.tap(50, 20);
  EXPECT_EQ(*s.log, Log({"down:hud", "up:hud"}));
  EXPECT_EQ(hud->lastLocal, Vector2(50, 20));
  s.log->clear();
  // Below the 40 px high "hud", so the tap reaches world (25, 30).
  s.tap(50, 60);
  EXPECT_EQ(*s.log, Log({"down:under", "down:world", "up:under"}));
}

TEST(Input, LongTapFiresAfterTheDelayAndTheUpStillFollows) {
  InputScene s;
  auto p = s.pad("p", Rect::fromLTWH(0, 0, 50, 50), true);
  s.h.game->handlePointer(ptr(PointerPhase::Down, 10, 10));
  s.h.executor.advanceMs(250);
  EXPECT_EQ(*s.log, Log({"down:p"}));
  // 310 ms in total: the delay lies above 250 ms and at or below this.
  s.h.executor.advanceMs(60);
  EXPECT_EQ(*s.log, Log({"down:p", "long:p"}));
  s.h.game->handlePointer(ptr(PointerPhase::Up, 10, 10));
  EXPECT_EQ(*s.log, Log({"down:p", "long:p", "up:p"}));
  // A quick tap gets no long tap.
  s.log->clear();
  s.tap(10, 10);
  // The up has ended the press, so no long tap is left waiting however far the clock runs.
  s.h.executor.advanceMs(1000);
  EXPECT_EQ(*s.log, Log({"down:p", "up:p"}));
}

TEST(Input, MovingPastTheSlopCancelsTheTapAndStartsADrag) {
  InputScene s;
  auto p = s.pad("p", Rect::fromLTWH(0, 0, 100, 100), true);
  auto& g = *s.h.game;
  g.handlePointer(ptr(PointerPhase::Down, 20, 20, 0));
  g.handlePointer(ptr(PointerPhase::Move, 30, 20, 10));  // 10 px: still a tap
  EXPECT_EQ(*s.log, Log({"down:p"}));
  g.handlePointer(ptr(PointerPhase::Move, 60, 20, 20));  // 40 px: a drag
  EXPECT_TRUE(p->isDragged());
  EXPECT_TRUE(p->dragged);
  EXPECT_EQ(p->lastLocal, Vector2(10, 10));  // started where the press was
  g.handlePointer(ptr(PointerPhase::Move, 60, 60, 30));
  g.handlePointer(ptr(PointerPhase::Up, 60, 60, 40));
  // The move that crosses the slop yields the cancel, the drag start and the first update
  // together; the second move yields only an update.
  EXPECT_EQ(*s.log, Log({"down:p", "cancel:p", "dragstart:p", "drag:p", "drag:p", "dragend:p"}));
  // Screen (20,20) -> (60,60) is world (10,10) -> (30,30).
  EXPECT_EQ(p->localDelta, Vector2(20, 20));
  EXPECT_FALSE(p->isDragged());
  s.h.executor.advanceMs(1000);  // the cancelled tap never long-taps
  EXPECT_EQ(s.log->back(), "dragend:p");

  // A cancelled pointer cancels the drag.
  s.log->clear();
  g.handlePointer(ptr(PointerPhase::Down, 20, 20, 100));
  g.handlePointer(ptr(PointerPhase::Move, 80, 20, 110));
  g.handlePointer(ptr(PointerPhase::Cancel, 80, 20, 120));
  EXPECT_EQ(*s.log, Log({"down:p", "cancel:p", "dragstart:p", "drag:p", "dragcancel:p"}));
  EXPECT_FALSE(p->isDragged());
}

TEST(Input, SecondaryButtonsAndHoverAreNotTaps) {
  InputScene s;
  // The pad covers world (5, 5), where the presses and the hover with valid coordinates land, so
  // an empty log means they were refused and did not merely miss.
  s.pad("p", Rect::fromLTWH(0, 0, 100, 100), true);
  auto right = ptr(PointerPhase::Down, 10, 10);
  right.buttons = 2;
  EXPECT_FALSE(s.h.game->handlePointer(right));
  EXPECT_FALSE(s.h.game->handlePointer(ptr(PointerPhase::Hover, 10, 10)));
  EXPECT_FALSE(s.h.game->handlePointer(ptr(PointerPhase::Down, NAN, 10)));
  EXPECT_TRUE(s.log->empty());
}

TEST(Keyboard, HandlersRunFrontToBackUntilOneStopsAndSeeTheHeldKeys) {
  struct Keys : PositionComponent, KeyboardHandler {
    Keys(std::shared_ptr<Log> log, std::string name, bool pass, int priority)
        : PositionComponent({}, {}, Anchor::topLeft(), priority), log(std::move(log)), name(std::move(name)), pass(pass) {}
    bool onKeyEvent(const KeyboardEvent& e, const KeySet& held) override {
      const char* kind = e.isDown() ? "down" : e.isRepeat() ? "repeat" : "up";
      // Logging the size of the held set shows whether the game updated it before calling the
      // handlers.
      log->push_back(name + ":" + kind + ":" + std::to_string(held.size()));
      return pass;
    }
    std::shared_ptr<Log> log;
    std::string name;
    bool pass;
  };
  auto log = std::make_shared<Log>();
  Harness h;
  auto back = std::make_shared<Keys>(log, "back", true, 0);
  auto front = std::make_shared<Keys>(log, "front", true, 10);
  h.game->world().add(back);
  h.game->world().add(front);
  h.settle();
  // Builds only the type and key. Repeats are never sent as such; the game works them out from the
  // keys already held.
  auto key = [](KeyEventType t, LogicalKey k) {
    KeyboardEvent e;
    e.type = t;
    e.key = k;
    return e;
  };
  // Both pass: unhandled, left to the UI.
  EXPECT_FALSE(h.game->handleKey(key(KeyEventType::down, LogicalKey::character('w'))));
  EXPECT_EQ(*log, Log({"front:down:1", "back:down:1"}));
  // A second down of a held key is a repeat; a second held key adds to the set.
  log->clear();
  h.game->handleKey(key(KeyEventType::down, LogicalKey::character('w')));
  h.game->handleKey(key(KeyEventType::down, keys::arrowLeft));
  EXPECT_EQ(*log, Log({"front:repeat:1", "back:repeat:1", "front:down:2", "back:down:2"}));
  EXPECT_TRUE(h.game->keysPressed().count(keys::arrowLeft));
  // The set given with an up no longer holds that key.
  log->clear();
  // Releasing 'W' lets go of the held 'w', so the set shrinks from two keys to one, the left
  // arrow.
  h.game->handleKey(key(KeyEventType::up, LogicalKey::of('W')));  // Shift+W is W
  EXPECT_EQ(*log, Log({"front:up:1", "back:up:1"}));
  // A handler that returns false stops the key and marks it handled.
  front->pass = false;
  log->clear();
  EXPECT_TRUE(h.game->handleKey(key(KeyEventType::down, keys::space)));
  // The count is 2 because the left arrow is still held along with space, and "back" is never
  // asked.
  EXPECT_EQ(*log, Log({"front:down:2"}));
  // Focus loss releases everything; an up that follows is not ours.
  h.game->clearHeldKeys();
  EXPECT_TRUE(h.game->keysPressed().empty());
  log->clear();
  // Space is no longer in the held set, so its up reaches no handler and is reported as unhandled.
  EXPECT_FALSE(h.game->handleKey(key(KeyEventType::up, keys::space)));
  EXPECT_TRUE(log->empty());
}
