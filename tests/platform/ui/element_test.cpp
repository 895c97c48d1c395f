#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "platform/testing/tester.h"
#include "platform/ui/layout.h"
#include "platform/ui/text.h"

using namespace engine::ui;
using engine::testing::Tester;
namespace find = engine::testing::find;

namespace {

std::vector<std::string> gLog;

// A stateful counter that records its life.
class Counter : public StatefulView {
 public:
  explicit Counter(std::string n) : name(std::move(n)) {}
  std::string name;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class CounterState : public ViewState<Counter> {
 public:
  int count = 0;
  void initState() override { gLog.push_back("init " + view().name); }
  void dispose() override { gLog.push_back("dispose " + view().name); }
  V build(BuildContext&) override { return sizedBox(10, 10); }
};
std::unique_ptr<ViewStateBase> Counter::createState() const { return std::make_unique<CounterState>(); }

class Other : public StatelessView {
 public:
  V build(BuildContext&) const override { return sizedBox(5, 5); }
};

V counter(const std::string& name, bool withKey = true) {
  auto c = make<Counter>(name);
  if (withKey) c->key = name;
  return c;
}

class LabelView : public StatefulView {
 public:
  std::unique_ptr<ViewStateBase> createState() const override;
};
struct LabelState : ViewState<LabelView> {
  std::string shown = "one";
  int builds = 0;
  V build(BuildContext&) override {
    ++builds;
    return text(shown);
  }
};
std::unique_ptr<ViewStateBase> LabelView::createState() const { return std::make_unique<LabelState>(); }

// Boxes of two kinds that always take the same single slot of memory, so
// the box that replaces a freed one sits at its very address.
alignas(std::max_align_t) unsigned char gSlot[256];
bool gSlotTaken = false;
template <int Kind>
class RenderSlotBox : public RenderBox {
 public:
  static void* operator new(size_t n) {
    if (n > sizeof(gSlot) || gSlotTaken) throw std::bad_alloc();
    gSlotTaken = true;
    return gSlot;
  }
  static void operator delete(void*) { gSlotTaken = false; }

 protected:
  Size performLayout(const Constraints& c) override { return c.constrain({double(20 * Kind), double(10 * Kind)}); }
};
template <int Kind>
class SlotBox : public SingleChildBoxView {
 public:
  std::unique_ptr<RenderBox> createRenderBox() const override { return std::make_unique<RenderSlotBox<Kind>>(); }
};
class SwapView : public StatefulView {
 public:
  std::unique_ptr<ViewStateBase> createState() const override;
};
struct SwapState : ViewState<SwapView> {
  bool second = false;
  V build(BuildContext&) override {
    return second ? V(make<SlotBox<2>>()) : V(make<SlotBox<1>>());
  }
};
std::unique_ptr<ViewStateBase> SwapView::createState() const { return std::make_unique<SwapState>(); }

}  // namespace

TEST(Elements, KeyedStatefulChildrenKeepTheirStateAcrossAReorder) {
  gLog.clear();
  Tester t;
  t.mount(column({counter("a"), counter("b"), counter("c")}));
  t.stateOf<CounterState>(find::byKey("a")).count = 1;
  t.stateOf<CounterState>(find::byKey("c")).count = 3;
  auto* boxOfC = t.find(find::byKey("c")).renderBox();

  t.mount(column({counter("c"), counter("a"), counter("b")}));
  EXPECT_EQ(t.stateOf<CounterState>(find::byKey("a")).count, 1);
  EXPECT_EQ(t.stateOf<CounterState>(find::byKey("c")).count, 3);
  EXPECT_EQ(t.find(find::byKey("c")).renderBox(), boxOfC);
  // The boxes follow the new order: c is now on top.
  EXPECT_LT(t.rectOf(find::byKey("c")).top, t.rectOf(find::byKey("a")).top);
  EXPECT_EQ(gLog, (std::vector<std::string>{"init a", "init b", "init c"}));

  // Dropping one disposes only that one.
  t.mount(column({counter("c"), counter("b")}));
  EXPECT_EQ(gLog.back(), "dispose a");
  EXPECT_EQ(t.stateOf<CounterState>(find::byKey("c")).count, 3);
}

TEST(Elements, AnUnkeyedChildReplacedByAnotherTypeIsDisposed) {
  gLog.clear();
  Tester t;
  t.mount(column({counter("x", false), counter("y", false)}));
  // Same type in the same slot: updated in place, state kept.
  t.mount(column({counter("x2", false), counter("y2", false)}));
  EXPECT_EQ(gLog, (std::vector<std::string>{"init x", "init y"}));
  // Another type in the first slot: the old state goes.
  t.mount(column({make<Other>(), counter("y3", false)}));
  EXPECT_EQ(gLog, (std::vector<std::string>{"init x", "init y", "dispose x2"}));
  // Without keys, a reorder of the same type keeps states by position only.
  t.mount(column({}));
  EXPECT_EQ(gLog.back(), "dispose y3");
}

TEST(Elements, AnEmptyChildTakesNoPosition) {
  gLog.clear();
  Tester t;
  // The empty view makes no child: "y" is the second child, and stays so
  // when the empty view goes.
  t.mount(column({counter("x", false), nullptr, counter("y", false)}));
  t.mount(column({counter("x2", false), counter("y2", false)}));
  EXPECT_EQ(gLog, (std::vector<std::string>{"init x", "init y"}));
  t.mount(column({nullptr, counter("x3", false), nullptr, counter("y3", false), nullptr}));
  EXPECT_EQ(gLog, (std::vector<std::string>{"init x", "init y"}));
}

TEST(Elements, SetStateRebuildsOnTheNextFrameAndIsIgnoredAfterDispose) {
  Tester t;
  auto v = keyed("label", make<LabelView>());
  t.mount(v);
  auto& s = t.stateOf<LabelState>(find::byKey("label"));
  s.setState([&] { s.shown = "two"; });
  s.setState([&] { s.shown = "three"; });
  EXPECT_TRUE(t.exists(find::text("one")));  // nothing rebuilds before the frame
  t.pump();
  EXPECT_TRUE(t.exists(find::text("three")));
  EXPECT_EQ(s.builds, 2);  // two calls, one rebuild

  auto flag = s.mountedFlag();
  t.mount(sizedBox(1, 1));
  EXPECT_FALSE(*flag);
}

TEST(Elements, WatchRebuildsDependantsWhenTheScopedNotifierFires) {
  Tester t;
  ValueNotifier<int> level(1);
  int builds = 0;
  auto leaf = builder([&](BuildContext& c) {
    ++builds;
    auto* n = c.watch<ValueNotifier<int>>();
    return text("level " + std::to_string(n ? n->value() : -1));
  });
  t.mount(make<NotifierScope<ValueNotifier<int>>>(&level, column({leaf})));
  EXPECT_TRUE(t.exists(find::text("level 1")));
  level.setValue(4);
  t.pump();
  EXPECT_TRUE(t.exists(find::text("level 4")));
  EXPECT_EQ(builds, 2);
  // Outside any scope the lookup finds nothing.
  t.mount(builder([](BuildContext& c) { return text(c.watch<ValueNotifier<int>>() ? "found" : "none"); }));
  EXPECT_TRUE(t.exists(find::text("none")));
  EXPECT_EQ(level.listenerCount(), 0u);  // the scope let go of it
}

TEST(Elements, ValueScopeNotifiesOnlyWhenTheValueDiffers) {
  Tester t;
  int builds = 0;
  auto leaf = builder([&](BuildContext& c) {
    ++builds;
    return text(std::to_string(*ValueScope<int>::maybeOf(c)));
  });
  t.mount(make<ValueScope<int>>(7, leaf));
  t.mount(make<ValueScope<int>>(7, leaf));
  EXPECT_EQ(builds, 1);
  t.mount(make<ValueScope<int>>(8, leaf));
  EXPECT_EQ(builds, 2);
  EXPECT_TRUE(t.exists(find::text("8")));
}

TEST(Elements, ListenableBuilderFollowsItsNotifierAndLetsGoOnDispose) {
  Tester t;
  ValueNotifier<std::string> name("Ada");
  t.mount(valueListenableBuilder<std::string>(&name, [](BuildContext&, const std::string& v) { return text(v); }));
  name.setValue("Grace");
  t.pump();
  EXPECT_TRUE(t.exists(find::text("Grace")));
  t.mount(sizedBox(1, 1));
  EXPECT_EQ(name.listenerCount(), 0u);
}

// A notifier shared by many parts: the builder rebuilds only when what it
// selects changed, builds again whenever its parent does, and lets go of
// the notifier once gone.
TEST(Elements, SelectBuilderRebuildsOnlyWhenItsSelectionChanges) {
  Tester t;
  ChangeNotifier shared;
  int hp = 10, builds = 0;
  auto view = [&](const char* tag) {
    return column({text(tag), selectBuilder<int>(&shared, [&] { return hp; }, [&](BuildContext&, const int& v) {
                     ++builds;
                     return text("hp " + std::to_string(v));
                   })});
  };
  t.mount(view("a"));
  ASSERT_EQ(builds, 1);
  shared.notifyListeners();
  t.pump();
  EXPECT_EQ(builds, 1) << "a change of something it does not read";
  hp = 9;
  shared.notifyListeners();
  t.pump();
  EXPECT_EQ(builds, 2);
  EXPECT_TRUE(t.exists(find::text("hp 9")));
  t.mount(view("b"));
  EXPECT_EQ(builds, 3) << "a rebuild from above";
  t.mount(sizedBox(1, 1));
  EXPECT_EQ(shared.listenerCount(), 0u);
}

TEST(Elements, AGlobalKeyReachesItsState) {
  Tester t;
  GlobalKey<CounterState> key("leave-scope");
  auto c = make<Counter>("g");
  c->key = key;
  t.mount(padding(EdgeInsets::all(4), c));
  ASSERT_NE(key.currentState(), nullptr);
  key.currentState()->count = 9;
  t.mount(padding(EdgeInsets::all(8), c));
  EXPECT_EQ(key.currentState()->count, 9);
  t.mount(sizedBox(1, 1));
  EXPECT_EQ(key.currentState(), nullptr);
}

TEST(Notifiers, ListenersAddedOrRemovedDuringANotification) {
  ChangeNotifier n;
  std::vector<int> calls;
  ListenerId second = 0;
  n.addListener([&] {
    calls.push_back(1);
    n.removeListener(second);
    n.addListener([&] { calls.push_back(3); });
  });
  second = n.addListener([&] { calls.push_back(2); });
  n.notifyListeners();
  EXPECT_EQ(calls, (std::vector<int>{1}));
  calls.clear();
  n.notifyListeners();
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
}

TEST(Notifiers, ANotifierDestroyedByItsListenerStopsSafely) {
  auto n = std::make_unique<ChangeNotifier>();
  int after = 0;
  n->addListener([&] { n.reset(); });
  n->addListener([&] { ++after; });
  n->notifyListeners();
  EXPECT_EQ(n, nullptr);
  EXPECT_EQ(after, 0);
}

// A rebuilt child whose new box took the freed box's address is still a new
// box: the parent adopts it and lays it out (release builds reuse memory at
// once, so without this the new box stayed unattached and never showed).
TEST(Elements, AReplacementBoxAtTheFreedBoxsAddressIsAdoptedAndLaidOut) {
  Tester t;
  t.mount(align(Alignment::topLeft(), keyed("swap", make<SwapView>())));
  auto& s = t.stateOf<SwapState>(find::byKey("swap"));
  RenderBox* first = s.context().renderBox();
  ASSERT_TRUE(first);
  RenderBox* parent = first->parent();
  ASSERT_TRUE(parent);
  const uint64_t firstSerial = first->serial();
  EXPECT_EQ(first->size(), (Size{20, 10}));

  s.setState([&] { s.second = true; });
  t.pump();
  RenderBox* second = s.context().renderBox();
  ASSERT_EQ(second, first) << "the fixture's boxes share one slot";
  EXPECT_NE(second->serial(), firstSerial);
  EXPECT_EQ(second->parent(), parent) << "the parent adopted the new box";
  EXPECT_FALSE(second->needsLayout());
  EXPECT_EQ(second->size(), (Size{40, 20}));
}
