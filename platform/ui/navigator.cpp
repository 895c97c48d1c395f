/*
 * Keeps an ordered list of routes and shows their overlay entries as one stack, with loose entries
 * such as snack bars and tooltips on top. push() adds a route and returns a future; the calls that
 * close a route go through finish(), which takes it out, restores the focus, tells the observers
 * and completes that future. Dialogs, bottom sheets and menus are modal routes, a barrier under
 * their content, so their results arrive the same way. Routes and entries point back to the
 * navigator with raw pointers, which it clears when it lets them go.
 */
#include "platform/ui/navigator.h"

#include <algorithm>

#include "platform/ui/animation.h"
#include "platform/ui/gestures.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/scroll.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_root.h"

namespace engine::ui {

namespace {

// Gives an overlay entry its own state in the tree, so a change to the entry rebuilds that entry
// and not the navigator's whole stack.
class EntryView : public StatefulView {
 public:
  explicit EntryView(std::shared_ptr<OverlayEntry> e) : entry(std::move(e)) {}
  std::shared_ptr<OverlayEntry> entry;
  std::unique_ptr<ViewStateBase> createState() const override;
};

class EntryState : public ViewState<EntryView> {
 public:
  void initState() override { listen(); }
  void didUpdateView(const EntryView& old) override {
    // A rebuild of the navigator makes a new view around the same entry; the subscription is
    // renewed only when the entry itself is another one.
    if (old.entry != view().entry) listen();
  }
  // The callback captures this state, so it must be cancelled before the state goes.
  void dispose() override { _sub.cancel(); }
  V build(BuildContext& c) override {
    auto& e = view().entry;
    // An entry without a builder shows nothing.
    return e && e->builder ? e->builder(c) : nullptr;
  }

 private:
  void listen() {
    _sub = Subscription(view().entry.get(), [this] { setState(); });
  }
  Subscription _sub;
};

std::unique_ptr<ViewStateBase> EntryView::createState() const { return std::make_unique<EntryState>(); }

V snackContent(const std::string& message) {
  BoxDecoration d;
  d.color = Color(0xF0302620);
  d.borderRadius = 8;
  d.border = {Color(0xFF9A7A3A), 1};
  TextOptions o;
  o.style.color = Color(0xFFEDE3D0);
  o.style.fontSize = 15;
  return decoratedBox(d, padding(EdgeInsets::symmetric(16, 12), text(message, o)));
}

}  // namespace

// ---------------------------------------------------------------- entries and routes

void OverlayEntry::remove() {
  // Does nothing once the navigator has let the entry go, so an owner may call it late or twice.
  if (_host) _host->removeEntry(*this);
}

bool Route::isCurrent() const {
  // Current means last in the navigator's list. A route that is not pushed yet or already finished
  // has no navigator and is not current.
  return _navigator && !_navigator->routes().empty() && _navigator->routes().back().get() == this;
}

PageRoute::PageRoute(std::function<V(BuildContext&)> builder, std::string n) {
  _builder = std::move(builder);
  name = std::move(n);
}

std::vector<std::shared_ptr<OverlayEntry>> PageRoute::createEntries() {
  // The closure holds its own copy of the builder and not the route, so building the page does not
  // depend on the route object.
  auto b = _builder;
  return {std::make_shared<OverlayEntry>([b](BuildContext& c) { return b ? b(c) : nullptr; }, true)};
}

ModalRoute::ModalRoute(std::function<V(BuildContext&)> builder, ModalOptions o, Placement p)
    : options(std::move(o)), placement(p) {
  _builder = std::move(builder);
}

std::vector<std::shared_ptr<OverlayEntry>> ModalRoute::createEntries() {
  auto opts = options;
  // Captures the route as a plain pointer: the route owns its entries, so a shared pointer here
  // would form a cycle that keeps both alive.
  auto barrier = std::make_shared<OverlayEntry>([this, opts](BuildContext&) {
    GestureCallbacks cb;
    // Every tap on the barrier is swallowed; only a dismissible one closes.
    cb.onTap = [this, opts] {
      // maybePop() closes whatever is on top, so the isCurrent() test keeps a tap on this barrier
      // from closing another route above it. Going through maybePop() also lets the route's
      // willPop guard refuse.
      if (opts.barrierDismissible && isCurrent()) navigator()->maybePop();
    };
    return keyed(opts.barrierKey, gestureDetector(coloredBox(opts.barrierColor, expandBox()), cb, HitBehavior::opaque));
  });
  auto b = _builder;
  auto where = placement;
  auto content = std::make_shared<OverlayEntry>([b, where](BuildContext& c) -> V {
    V v = b ? b(c) : nullptr;
    if (!v) return nullptr;
    switch (where) {
      case Placement::center: return center(v);
      case Placement::bottom: return align(Alignment::bottomCenter(), v);
      // The content places itself; the menu does so with a positioned panel.
      case Placement::none: return v;
    }
    return v;
  });
  // The order counts: build() stacks the entries as listed, so the barrier lies under the content
  // and over the routes below.
  return {barrier, content};
}

// ---------------------------------------------------------------- navigator

std::unique_ptr<ViewStateBase> Navigator::createState() const { return std::make_unique<NavigatorState>(); }

NavigatorState* Navigator::maybeOf(BuildContext& c) {
  // Looks at the element itself before its ancestors, so the navigator's own context finds the
  // navigator too.
  if (auto* se = dynamic_cast<StatefulElement*>(&c))
    if (auto* n = dynamic_cast<NavigatorState*>(se->state())) return n;
  return c.findAncestorState<NavigatorState>();
}

NavigatorState& Navigator::of(BuildContext& c) {
  auto* n = maybeOf(c);
  // For callers that cannot go on without a navigator. Those that can use maybeOf() and test for
  // null, as popRoute() and showSnackBar() do.
  if (!n) throw std::logic_error("no navigator above this element");
  return *n;
}

void NavigatorState::initState() {
  // The home page is put in place directly and not through push(): there is no focus to save, no
  // route below, and the observers are not told.
  std::shared_ptr<Route> home = std::make_shared<PageRoute>(view().home, "/");
  home->_navigator = this;
  home->_entries = home->createEntries();
  // The id becomes part of the entry's key in build(). It is drawn from one counter for all
  // entries and not reused, so a new entry cannot inherit the state of an old one.
  for (auto& e : home->_entries) e->_host = this, e->_id = _nextId++;
  _routes.push_back(home);
  // Without a root the focus manager stays null, and the steps in push() and finish() that deal
  // with focus are skipped.
  if (auto* root = context().rootOrNull()) {
    _focusManager = &root->focus();
    _escapeHandler = _focusManager->addFallbackHandler([this](const KeyEvent& e) { return onEscape(e); });
  }
}

bool NavigatorState::onEscape(const KeyEvent& e) {
  // Returning false leaves the key unhandled, so with nothing to close Escape can still serve
  // others.
  if (e.phase != KeyPhase::Down || LogicalKey::of(e.keyval) != keys::escape || !canPop()) return false;
  // A dialog that a tap outside does not close stays for Escape too.
  if (auto* modal = dynamic_cast<ModalRoute*>(_routes.back().get()); modal && !modal->options.barrierDismissible)
    return true;
  // The key counts as handled even if the route's guard keeps it open.
  maybePop();
  return true;
}

void NavigatorState::dispose() {
  _snackTimer.cancel();
  // 0 stands for no handler. The handler captures this navigator, so it has to be taken off before
  // the state goes.
  if (_focusManager && _escapeHandler) _focusManager->removeFallbackHandler(_escapeHandler);
  _escapeHandler = 0;
  // The list is emptied before any future completes, so code that runs on completion finds no
  // routes here to act on.
  auto routes = std::move(_routes);
  _routes.clear();
  for (auto& e : _entries) e->_host = nullptr;
  _entries.clear();
  for (auto& r : routes) {
    for (auto& e : r->_entries) e->_host = nullptr;
    r->_navigator = nullptr;
    // Closes each open future with an empty result, so code waiting for a dialog is not left
    // hanging when the whole navigator goes.
    if (!r->_completer.isCompleted()) r->_completer.complete(std::any{});
  }
}

V NavigatorState::build(BuildContext& c) {
  const bool ticking = TickerMode::of(c);
  std::vector<std::shared_ptr<OverlayEntry>> all;
  for (auto& r : _routes) all.insert(all.end(), r->_entries.begin(), r->_entries.end());
  // Loose entries follow the entries of all routes, so a snack bar lies over a dialog as well.
  all.insert(all.end(), _entries.begin(), _entries.end());
  // Ends as the index of the last opaque entry; what lies before it is covered. With a home page
  // and a second page opaque, then a barrier and a dialog that are not, it is 1: entry 0 is hidden
  // and 1 to 3 show. With no opaque entry it stays 0 and everything shows.
  size_t firstShown = 0;
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i]->opaque) firstShown = i;
  std::vector<V> kids;
  kids.reserve(all.size());
  for (size_t i = 0; i < all.size(); ++i) {
    // The same shape whether shown or not, so hidden pages keep their state.
    // Hidden pages keep still: their tickers are muted.
    kids.push_back(keyed("\x02overlay-" + std::to_string(all[i]->_id),
                         tickerMode(ticking && i >= firstShown, offstage(i < firstShown, make<EntryView>(all[i])))));
  }
  // The entries are expanded to the size of the navigator, so pages and barriers cover it whole.
  return stack(std::move(kids), {.fit = StackFit::expand});
}

// Puts the route on top and returns the future that finish() completes with the route's result.
// willPop guards of the routes below are not asked.
Future<std::any> NavigatorState::push(std::shared_ptr<Route> route) {
  // Taken before the new route is added. It stays valid for the observers because the route below
  // remains in the list.
  Route* previous = _routes.empty() ? nullptr : _routes.back().get();
  route->_navigator = this;
  route->_entries = route->createEntries();
  for (auto& e : route->_entries) e->_host = this, e->_id = _nextId++;
  // The control below loses the focus (Enter must not press it through the
  // new route) and gets it back when the route closes.
  if (_focusManager) {
    // Saved before unfocus(), which would otherwise leave nothing to remember.
    route->_focusBelow = _focusManager->primaryFocus();
    if (route->_focusBelow) route->_focusBelow->unfocus();
  }
  _routes.push_back(route);
  // Tooltips and the like go: they belonged to what is now below.
  for (auto& e : _entries)
    if (e->transient) e->_host = nullptr;
  // Owners may still hold these entries, which is why their host was cleared first: a later
  // remove() then finds no host and does nothing.
  _entries.erase(std::remove_if(_entries.begin(), _entries.end(), [](auto& e) { return e->transient; }),
                 _entries.end());
  setState();
  for (auto* o : view().observers) o->didPush(*route, previous);
  return route->popped();
}

// The common end of a route, wherever it stands in the list. The caller must pass a pointer that
// lives outside _routes, because the erase would otherwise change or destroy what r refers to.
void NavigatorState::finish(const std::shared_ptr<Route>& r, std::any result) {
  auto it = std::find(_routes.begin(), _routes.end(), r);
  // A route that is no longer listed was finished before, so neither the observers nor the future
  // hear of it twice.
  if (it == _routes.end()) return;
  _routes.erase(it);
  for (auto& e : r->_entries) e->_host = nullptr;
  r->_navigator = nullptr;
  setState();
  // The control may have left the tree while the route was open, so the focus returns only to one
  // that is still attached.
  if (_focusManager && r->_focusBelow && _focusManager->isAttached(r->_focusBelow)) r->_focusBelow->requestFocus();
  r->_focusBelow = nullptr;
  // Read after the erase, so this is the route now on top, or null if none is left.
  Route* previous = _routes.empty() ? nullptr : _routes.back().get();
  for (auto* o : view().observers) o->didPop(*r, previous);
  // Comes last, so code waiting on the future finds the route gone, the focus back and the
  // observers told.
  if (!r->_completer.isCompleted()) r->_completer.complete(std::move(result));
}

// Closes the top route without asking its willPop guard. The last route stays, and the result
// false tells the caller that nothing was closed.
bool NavigatorState::pop(std::any result) {
  if (_routes.size() <= 1) return false;
  // A copy and not a reference, since finish() erases the list element.
  auto top = _routes.back();
  finish(top, std::move(result));
  return true;
}

bool NavigatorState::maybePop(std::any result) {
  if (_routes.size() <= 1) return false;
  auto& top = _routes.back();
  // true means the request was dealt with, not that the route closed. false is left for the case
  // where just one route remains.
  if (top->willPop && !top->willPop()) return true;  // the guard kept it
  return pop(std::move(result));
}

Future<std::any> NavigatorState::pushReplacement(std::shared_ptr<Route> route, std::any result) {
  std::shared_ptr<Route> old = _routes.empty() ? nullptr : _routes.back();
  auto f = push(std::move(route));
  // The new route goes in before the old one leaves, so the list does not become empty, and even
  // the first route can be replaced, which pop() and removeRoute() refuse.
  if (old && _routes.size() > 1) finish(old, std::move(result));
  return f;
}

// Asks keep from the top down and stops at the first route it accepts. The bottom route stays even
// if keep would refuse it, and willPop guards are not consulted.
void NavigatorState::popUntil(const std::function<bool(const Route&)>& keep) {
  while (_routes.size() > 1 && !keep(*_routes.back())) pop();
}

void NavigatorState::removeRoute(Route& r) {
  for (auto& x : _routes)
    if (x.get() == &r && x != _routes.front()) {
      // x refers into the list that finish() changes, so a copy is passed. The return is needed as
      // well: after the erase the loop's iterators are no longer valid.
      auto keep = x;
      finish(keep, {});
      return;
    }
}

void NavigatorState::insert(std::shared_ptr<OverlayEntry> e) {
  e->_host = this;
  e->_id = _nextId++;
  _entries.push_back(std::move(e));
  setState();
}

void NavigatorState::removeEntry(OverlayEntry& e) {
  // Searches the loose entries alone, so remove() on an entry that belongs to a route changes
  // nothing; such entries go with their route.
  auto it = std::find_if(_entries.begin(), _entries.end(), [&](auto& x) { return x.get() == &e; });
  if (it == _entries.end()) return;
  (*it)->_host = nullptr;
  _entries.erase(it);
  setState();
}

void NavigatorState::showSnackBar(V content, Duration d) {
  // One bar at a time: a new message replaces the one on show and its timer.
  hideSnackBar();
  _snack = std::make_shared<OverlayEntry>([content](BuildContext&) {
    return align(Alignment::bottomCenter(), padding(EdgeInsets::all(16), keyed("snack-bar", content)));
  });
  insert(_snack);
  _snackTimer = Executor::current().addTimer(d, [this] { hideSnackBar(); });
}

void NavigatorState::hideSnackBar() {
  // Cancelled first, so the timer of an earlier bar cannot close a later one before its time.
  _snackTimer.cancel();
  if (_snack) _snack->remove();
  _snack.reset();
}

Future<std::any> pushPage(BuildContext& c, std::function<V(BuildContext&)> builder, std::string name) {
  return Navigator::of(c).push(std::make_shared<PageRoute>(std::move(builder), std::move(name)));
}

bool popRoute(BuildContext& c, std::any result) {
  // Without a navigator this returns false, just as when the last route cannot be popped.
  auto* n = Navigator::maybeOf(c);
  return n && n->pop(std::move(result));
}

Future<std::any> showDialog(BuildContext& c, std::function<V(BuildContext&)> builder, ModalOptions o) {
  return Navigator::of(c).push(
      std::make_shared<ModalRoute>(std::move(builder), std::move(o), ModalRoute::Placement::center));
}

Future<std::any> showBottomSheet(BuildContext& c, std::function<V(BuildContext&)> builder, ModalOptions o) {
  return Navigator::of(c).push(
      std::make_shared<ModalRoute>(std::move(builder), std::move(o), ModalRoute::Placement::bottom));
}

bool showSnackBar(BuildContext& c, const std::string& message, Duration d) {
  auto* n = Navigator::maybeOf(c);
  if (!n) return false;
  n->showSnackBar(snackContent(message), d);
  return true;
}

// ---------------------------------------------------------------- menus

Rect placeMenu(Size screen, Rect anchor, double width, int rows, double rowHeight) {
  // Kept free between the menu and the screen's edges, and already taken off the space measured
  // next.
  const double m = kPopupMargin;
  const double below = screen.height - m - anchor.bottom, above = anchor.top - m;
  // An empty list still gets the height of one row.
  const double full = rowHeight * std::max(rows, 1);
  // Opens downward if everything fits there or if there is at least as much room below as above. A
  // menu of 200 with 150 below and 300 above opens upward; with 150 below and 100 above it opens
  // downward and scrolls.
  const bool down = full <= below || below >= above;
  // Never less than one row, even when the anchor leaves no space. With 130 of room and rows of
  // 40, three rows fit and the menu is 120 high.
  const double room = std::max(rowHeight, down ? below : above);
  // Whole rows only: a cut row reads as the end of the list.
  const double height = std::min(full, std::max(1.0, std::floor(room / rowHeight)) * rowHeight);
  double top = down ? anchor.bottom : anchor.top - height;
  // std::clamp needs its lower bound not above the upper one. The min and max around the margin
  // keep that true even for a menu larger than the screen, where the plain bounds would cross; the
  // same goes for left.
  top = std::clamp(top, std::min(m, screen.height - height), std::max(m, screen.height - m - height));
  const double left = std::clamp(anchor.left, std::min(m, screen.width - width), std::max(m, screen.width - m - width));
  return Rect::fromLTWH(left, top, width, height);
}

V menuRow(V content, std::function<void()> onPick, bool selected) {
  auto t = make<TapTarget>(std::move(content), std::move(onPick));
  t->radius = 0;
  // The selected row takes the focus when the menu opens, so the arrow keys start from the present
  // choice.
  t->autofocus = selected;
  t->onKey = [](const KeyEvent& e) {
    // Only the release is ignored, so any other phase, such as a repeat while the key is held,
    // moves on by a row.
    if (e.phase == KeyPhase::Up) return KeyEventResult::ignored;
    LogicalKey k = LogicalKey::of(e.keyval);
    if (k != keys::arrowDown && k != keys::arrowUp) return KeyEventResult::ignored;
    if (auto* root = UiRoot::current()) root->focus().moveFocus(k == keys::arrowDown);
    return KeyEventResult::handled;
  };
  return t;
}

V menuPanel(BuildContext& c, std::vector<V> rows, Rect place, double rowHeight, int selected,
            ScrollController* controller, const std::string& key) {
  const auto& th = ThemeData::of(c);
  // Must be worked out before rows is moved into the column, which leaves the vector without its
  // content.
  const double full = rowHeight * double(rows.size());
  V list = column(std::move(rows), {.size = MainAxisSize::min});
  // The half pixel absorbs rounding, so a list that just fits gets no scroll bar.
  if (full > place.height() + 0.5 && controller) {
    // Jumps only while the controller has no extents yet; a later rebuild then leaves the position
    // where the user scrolled to. A selected of -1 means no row is chosen.
    if (!controller->hasExtents() && selected >= 0) {
      // The chosen row starts in view, in the middle where it can be.
      double want = (selected + 0.5) * rowHeight - place.height() / 2;
      controller->jumpTo(std::clamp(want, 0.0, full - place.height()));
    }
    auto bar = make<Scrollbar>(controller, scrollView(list, controller));
    bar->thickness = 6;
    list = bar;
  }
  BoxDecoration frame;
  frame.color = th.surface;
  frame.borderRadius = 6;
  frame.border = {Color(0xFF5A4630), 1};
  frame.shadows = {BoxShadow{Color(0x80000000), {0, 4}, 12, 0}};
  return stack({positioned({.left = place.left, .top = place.top, .width = place.width(), .height = place.height()},
                           keyed(key, decoratedBox(frame, clipRRect(6, list))))});
}

Future<std::optional<std::string>> showMenu(BuildContext& c, Rect anchor, std::vector<MenuItem> items,
                                            std::optional<std::string> selected, double width) {
  Size screen = ScreenMetrics::of(c).size;
  // Fixed when the menu opens; rebuilds use the same place.
  Rect place = placeMenu(screen, anchor, width, int(items.size()));
  // Shared by the builder and the completion below, so the controller that menuPanel() gets as a
  // plain pointer lives until the menu's future is done.
  auto scroll = std::make_shared<ScrollController>();
  auto builder = [items, selected, width, place, scroll](BuildContext& ctx) -> V {
    const auto& th = ThemeData::of(ctx);
    std::vector<V> rows;
    int chosen = -1;
    for (const auto& it : items) {
      bool on = selected && *selected == it.value;
      // The row's index, taken before the row is added.
      if (on) chosen = int(rows.size());
      BoxDecoration d;
      d.color = on ? th.primary.withOpacity(0.25) : th.surface;
      TextOptions o;
      o.style.color = it.enabled ? th.onSurface : th.disabled;
      o.maxLines = 1;
      o.overflow = TextOverflow::ellipsis;
      V row = sizedBox(
          width, kMenuRowHeight,
          decoratedBox(d, padding(EdgeInsets::symmetric(16, 0), align(Alignment::centerLeft(), text(it.label, o)))));
      // Stays empty for a disabled item, so picking it closes nothing.
      std::function<void()> pick;
      if (it.enabled) {
        std::string value = it.value;
        auto* nav = Navigator::maybeOf(ctx);
        pick = [nav, value] {
          // The result is wrapped as exactly std::optional<std::string>, because the completion
          // below asks for that type. The menu is the top route while its rows can be picked, so
          // pop() closes the menu.
          if (nav) nav->pop(std::optional<std::string>(value));
        };
      }
      row = menuRow(row, pick, on);
      rows.push_back(it.key.empty() ? row : keyed(it.key, row));
    }
    return menuPanel(ctx, std::move(rows), place, kMenuRowHeight, chosen, scroll.get(), "menu");
  };
  ModalOptions o;
  o.barrierColor = Color::transparent();
  o.barrierKey = "menu-barrier";
  return Navigator::of(c)
      .push(std::make_shared<ModalRoute>(builder, o, ModalRoute::Placement::none))
      .then([scroll](const std::any& a) -> std::optional<std::string> {
        // A menu closed without a choice carries no such value and yields nullopt.
        if (auto v = resultAs<std::optional<std::string>>(a)) return *v;
        return std::nullopt;
      });
}

V DropdownButton::build(BuildContext& c) const {
  const auto& th = ThemeData::of(c);
  // The raw value is shown if no item matches it; if several do, the last one gives the label.
  std::string label = value;
  for (auto& it : items)
    if (it.value == value) label = it.label;
  BoxDecoration d;
  d.color = th.surface;
  d.border = {th.secondary, 1};
  d.borderRadius = 8;
  // Copies for the closures below, which can run after this view has been replaced by a newer one.
  auto items = this->items;
  auto selected = value;
  auto changed = onChanged;
  return builder([=](BuildContext& ctx) {
    V body = decoratedBox(d, padding(EdgeInsets::symmetric(12, 8),
                                     row({flexible(text(label)), icon("expand-more", 20, th.onSurface)},
                                         {.size = MainAxisSize::min, .gap = 6})));
    Element* self = &ctx;
    // The tap handler holds the element as a plain pointer, and this shared flag tells it whether
    // the element is still mounted.
    auto alive = ctx.mountedFlag();
    return onTap(body, [self, alive, items, selected, changed] {
      if (!*alive) return;
      // Measured at the tap and not at build time, so the menu opens where the button is now, even
      // after scrolling.
      Rect r = self->globalRect();
      showMenu(*self, r, items, selected, std::max(160.0, r.width()))
          .then([changed](const std::optional<std::string>& v) {
            // Called for a pick, even of the value already selected, but not when the menu is
            // dismissed.
            if (v && changed) changed(*v);
          });
    });
  });
}

// ---------------------------------------------------------------- tooltip

namespace {

// Fills the overlay and puts its child next to the anchor, below it where possible, within a
// margin from the edges.
class RenderAnchoredPopup : public RenderBox {
 public:
  Rect anchor;
  double gap = 4, margin = 8;
  bool centred = true;
  // Lets pointers through, so the popup cannot take the hover from the control beneath and so
  // close itself.
  bool hitTest(HitTestResult&, Offset) override { return false; }

 protected:
  Size performLayout(const Constraints& c) override {
    Size screen = c.biggest();
    auto* ch = child();
    if (!ch) return screen;
    double room = std::max(0.0, screen.width - 2 * margin);
    Size s = ch->layout(Constraints{0, room, 0, std::max(0.0, screen.height - 2 * margin)});
    double x = centred ? (anchor.left + anchor.right) / 2 - s.width / 2 : anchor.left;
    // The upper bound is raised to the margin if the child is too wide, because std::clamp needs
    // ordered bounds.
    x = std::clamp(x, margin, std::max(margin, screen.width - margin - s.width));
    double y = anchor.bottom + gap;
    // Goes above only if it overflows below and fits above. On a screen 600 high, an anchor from
    // 560 to 590 and a child of 24 give 594 + 24 = 618, past 592, so y becomes 560 - 4 - 24 = 532.
    // If neither side fits, the clamp below moves it over the anchor.
    if (y + s.height > screen.height - margin && anchor.top - gap - s.height >= margin) y = anchor.top - gap - s.height;
    y = std::clamp(y, margin, std::max(margin, screen.height - margin - s.height));
    ch->offset = {x, y};
    return screen;
  }
};

class TooltipState : public ViewState<Tooltip> {
 public:
  // Takes down the entry and the timer, whose callback captures this state.
  void dispose() override { hide(); }
  // A shown tooltip follows its text (a countdown in it keeps counting).
  void didUpdateView(const Tooltip&) override {
    if (*_message == view().message) return;
    *_message = view().message;
    if (_entry && _entry->mounted()) _entry->markNeedsBuild();
  }
  V build(BuildContext&) override {
    MouseCallbacks m;
    m.onEnter = [this](Offset) {
      // Entering again restarts the wait instead of leaving two timers running.
      _timer.cancel();
      if (_pressed) return;
      _timer = Executor::current().addTimer(view().options.wait, [this] { show(); });
    };
    m.onExit = [this](Offset) {
      _pressed = false;
      hide();
    };
    // A press hides it until the pointer leaves: what it opens must not be covered.
    PointerCallbacks p;
    p.onDown = [this](const PointerEvent&, Offset) {
      _pressed = true;
      hide();
    };
    V body = view().child;
    // Opened by a press, it goes by itself: no pointer may ever leave it.
    if (view().options.openOnLongPress)
      body = gestureDetector(std::move(body), {.onLongPress = [this] {
                               show();
                               _timer = Executor::current().addTimer(kTooltipPressShown, [this] { hide(); });
                             }});
    return mouseRegion(make<PointerListener>(std::move(body), p, HitBehavior::deferToChild), m);
  }

 private:
  void show() {
    // After push() has dropped a transient entry, _entry can still hold it, so the pointer alone
    // does not tell whether a tooltip is up.
    if (!mounted() || (_entry && _entry->mounted())) return;
    auto* nav = Navigator::maybeOf(context());
    RenderBox* box = context().renderBox();
    if (!nav || !box || !context().rootOrNull()) return;
    // Measured once, so the tooltip stays where the control was when it appeared.
    Rect r = context().globalRect();
    // Only over a control that can be reached (not under a dialog or menu).
    if (!context().root().hitTest(r.center()).contains(box)) return;
    *_message = view().message;
    // The builder shares the string with this state: didUpdateView() changes the text in place and
    // marks the entry, and the open tooltip shows the new text.
    _entry = std::make_shared<OverlayEntry>([r, msg = _message](BuildContext&) {
      BoxDecoration d;
      d.color = Color(0xE6101010);
      d.borderRadius = 4;
      TextOptions o;
      o.style.fontSize = 13;
      o.style.color = Color::white();
      return keyed("tooltip",
                   make<AnchoredPopup>(r, decoratedBox(d, padding(EdgeInsets::symmetric(8, 4), text(*msg, o)))));
    });
    // Makes push() remove it when another route opens over the control.
    _entry->transient = true;
    nav->insert(_entry);
  }
  void hide() {
    // Also stops a tooltip that is still waiting to appear, so leaving or pressing early shows
    // none.
    _timer.cancel();
    if (_entry) _entry->remove();
    _entry.reset();
  }
  Timer _timer;
  std::shared_ptr<OverlayEntry> _entry;
  std::shared_ptr<std::string> _message = std::make_shared<std::string>();
  // Set by a press and cleared when the pointer leaves; until then entering does not start the
  // wait again.
  bool _pressed = false;
};
}  // namespace

std::unique_ptr<RenderBox> AnchoredPopup::createRenderBox() const { return std::make_unique<RenderAnchoredPopup>(); }
void AnchoredPopup::updateRenderBox(RenderBox& b) const {
  auto& r = static_cast<RenderAnchoredPopup&>(b);
  r.anchor = anchor;
  r.gap = gap;
  r.margin = margin;
  r.centred = centred;
}

std::unique_ptr<ViewStateBase> Tooltip::createState() const { return std::make_unique<TooltipState>(); }

}  // namespace engine::ui
