#pragma once
// The navigator and its overlay. The overlay is a stack of entries (pages,
// dialog barriers and contents, sheets, menus, tooltips, snack bars); entries
// below the topmost opaque one keep their state but are not laid out, painted
// or hit. Routes own entries: `push` returns a future that completes with what
// `pop` was given (empty when a barrier or a back step closed it).
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "platform/ui/focus.h"
#include "platform/ui/painting.h"

namespace engine::ui {

class NavigatorState;
class ScrollController;

class OverlayEntry : public ChangeNotifier {
 public:
  explicit OverlayEntry(std::function<V(BuildContext&)> b, bool opaque = false)
      : builder(std::move(b)), opaque(opaque) {}
  std::function<V(BuildContext&)> builder;
  bool opaque;
  // Taken away when a route is pushed (a tooltip must not stand over a menu).
  bool transient = false;
  void remove();
  void markNeedsBuild() { notifyListeners(); }
  bool mounted() const { return _host != nullptr; }

 private:
  friend class NavigatorState;
  NavigatorState* _host = nullptr;
  uint64_t _id = 0;
};

class Route {
 public:
  virtual ~Route() = default;
  std::string name;
  // Asked by maybePop; false keeps the route (a pop guard).
  std::function<bool()> willPop;
  Future<std::any> popped() const { return _completer.future(); }
  NavigatorState* navigator() const { return _navigator; }
  bool isCurrent() const;
  bool isActive() const { return _navigator != nullptr; }

 protected:
  friend class NavigatorState;
  virtual std::vector<std::shared_ptr<OverlayEntry>> createEntries() = 0;
  // The route's own content, built under the navigator.
  std::function<V(BuildContext&)> _builder;

 private:
  friend class NavigatorState;
  Completer<std::any> _completer;
  std::vector<std::shared_ptr<OverlayEntry>> _entries;
  NavigatorState* _navigator = nullptr;
  // The control that had the focus below this route; it gets it back.
  FocusNode* _focusBelow = nullptr;
};

// A full-screen page; pages below it are offstage.
class PageRoute : public Route {
 public:
  explicit PageRoute(std::function<V(BuildContext&)> builder, std::string name = {});

 protected:
  std::vector<std::shared_ptr<OverlayEntry>> createEntries() override;
};

struct ModalOptions {
  bool barrierDismissible = true;
  Color barrierColor = Color(0x8A000000);
  std::string barrierKey = "modal-barrier";
};

// A barrier over everything below (it swallows taps) and content above it.
class ModalRoute : public Route {
 public:
  enum class Placement { center, bottom, none };
  ModalRoute(std::function<V(BuildContext&)> builder, ModalOptions o, Placement p);
  ModalOptions options;
  Placement placement;

 protected:
  std::vector<std::shared_ptr<OverlayEntry>> createEntries() override;
};

class RouteObserver {
 public:
  virtual ~RouteObserver() = default;
  virtual void didPush(Route& /*route*/, Route* /*previous*/) {}
  virtual void didPop(Route& /*route*/, Route* /*previous*/) {}
};

class Navigator : public StatefulView {
 public:
  explicit Navigator(std::function<V(BuildContext&)> home) : home(std::move(home)) {}
  std::function<V(BuildContext&)> home;
  std::vector<RouteObserver*> observers;
  std::unique_ptr<ViewStateBase> createState() const override;
  static NavigatorState& of(BuildContext& c);
  static NavigatorState* maybeOf(BuildContext& c);
};

class NavigatorState : public ViewState<Navigator> {
 public:
  void initState() override;
  void dispose() override;
  V build(BuildContext& c) override;

  Future<std::any> push(std::shared_ptr<Route> route);
  // Pops the top route with `result`; the first route never leaves.
  bool pop(std::any result = {});
  // Asks the top route's guard first.
  bool maybePop(std::any result = {});
  bool canPop() const { return _routes.size() > 1; }
  Future<std::any> pushReplacement(std::shared_ptr<Route> route, std::any result = {});
  void popUntil(const std::function<bool(const Route&)>& keep);
  void popToFirst() {
    popUntil([this](const Route& r) { return &r == _routes.front().get(); });
  }
  // Removes a route wherever it is (its future completes empty).
  void removeRoute(Route& r);
  const std::vector<std::shared_ptr<Route>>& routes() const { return _routes; }

  // ---- overlay
  void insert(std::shared_ptr<OverlayEntry> e);
  void removeEntry(OverlayEntry& e);

  // ---- snack bars
  void showSnackBar(V content, Duration d = milliseconds(4000));
  void hideSnackBar();

 private:
  void finish(const std::shared_ptr<Route>& r, std::any result);
  // Escape closes the top route.
  bool onEscape(const KeyEvent& e);
  std::vector<std::shared_ptr<Route>> _routes;
  int _escapeHandler = 0;
  FocusManager* _focusManager = nullptr;
  std::vector<std::shared_ptr<OverlayEntry>> _entries;  // route entries and free ones, bottom first
  uint64_t _nextId = 1;
  std::shared_ptr<OverlayEntry> _snack;
  Timer _snackTimer;
};

template <class T>
std::optional<T> resultAs(const std::any& a) {
  if (auto* p = std::any_cast<T>(&a)) return *p;
  return std::nullopt;
}

template <class T>
Future<std::optional<T>> pushRoute(BuildContext& c, std::shared_ptr<Route> r) {
  return Navigator::of(c).push(std::move(r)).then([](const std::any& a) { return resultAs<T>(a); });
}
Future<std::any> pushPage(BuildContext& c, std::function<V(BuildContext&)> builder, std::string name = {});
// Pops the route holding this context's navigator's top route.
bool popRoute(BuildContext& c, std::any result = {});

Future<std::any> showDialog(BuildContext& c, std::function<V(BuildContext&)> builder, ModalOptions o = {});
template <class T>
Future<std::optional<T>> showDialogFor(BuildContext& c, std::function<V(BuildContext&)> builder, ModalOptions o = {}) {
  return showDialog(c, std::move(builder), o).then([](const std::any& a) { return resultAs<T>(a); });
}
Future<std::any> showBottomSheet(BuildContext& c, std::function<V(BuildContext&)> builder, ModalOptions o = {});
// False when no navigator hosts snack bars here.
bool showSnackBar(BuildContext& c, const std::string& message, Duration d = milliseconds(4000));

// ---------------------------------------------------------------- menus

struct MenuItem {
  std::string value;
  std::string label;
  std::string key;  // control key of the row
  bool enabled = true;
};
inline constexpr double kMenuRowHeight = 48;
// Keeps menus and popups this far from the window's edges.
inline constexpr double kPopupMargin = 8;
// Where a menu of `rows` rows of `rowHeight` stands: below the anchor, or
// above it when there is more room there, inside the margin, and a whole
// number of rows high.
Rect placeMenu(Size screen, Rect anchor, double width, int rows, double rowHeight = kMenuRowHeight);
// One row of a menu: a control the keyboard reaches (the arrow keys move
// between rows, Enter picks); the selected row takes the focus.
V menuRow(V content, std::function<void()> onPick, bool selected);
// The rows in the menu's frame at `place`. When they do not all fit they
// scroll, with a scrollbar showing that they do, and the row `selected`
// starts in view. `controller` lives as long as the menu.
V menuPanel(BuildContext& c, std::vector<V> rows, Rect place, double rowHeight, int selected,
            ScrollController* controller, const std::string& key);
// A menu below (or above, when there is no room) `anchor`, in screen
// coordinates; the preselected entry is highlighted. Completes with the
// chosen value, or empty when dismissed.
Future<std::optional<std::string>> showMenu(BuildContext& c, Rect anchor, std::vector<MenuItem> items,
                                            std::optional<std::string> selected = {}, double width = 200);

// A button that shows the label of the selected value and opens a menu.
class DropdownButton : public StatelessView {
 public:
  DropdownButton(std::vector<MenuItem> i, std::string v, std::function<void(const std::string&)> f)
      : items(std::move(i)), value(std::move(v)), onChanged(std::move(f)) {}
  std::vector<MenuItem> items;
  std::string value;
  std::function<void(const std::string&)> onChanged;
  V build(BuildContext& c) const override;
};

// ---------------------------------------------------------------- anchored popups

// Places its child next to `anchor` (screen coordinates) and inside the
// screen: below it, or above when there is no room, and never closer than
// `margin` to an edge. It fills the screen and is never hit.
class AnchoredPopup : public SingleChildBoxView {
 public:
  AnchoredPopup(Rect a, V c) : anchor(a) { child = std::move(c); }
  Rect anchor;
  double gap = 4;
  double margin = 8;
  bool centred = true;  // centred on the anchor, else from its left edge
  std::unique_ptr<RenderBox> createRenderBox() const override;
  void updateRenderBox(RenderBox& b) const override;
};

// ---------------------------------------------------------------- tooltip

inline constexpr Duration kTooltipHoverDelay = milliseconds(350);
inline constexpr Duration kTooltipPressShown = milliseconds(1500);

struct TooltipOptions {
  Duration wait = kTooltipHoverDelay;
  // A press held still opens it too (where a long press means nothing else);
  // the press then does not count as a tap.
  bool openOnLongPress = false;
};

class Tooltip : public StatefulView {
 public:
  Tooltip(std::string m, V c, TooltipOptions o = {}) : message(std::move(m)), child(std::move(c)), options(o) {}
  std::string message;
  V child;
  TooltipOptions options;
  std::unique_ptr<ViewStateBase> createState() const override;
};
inline V tooltip(std::string message, V child, TooltipOptions o = {}) {
  return make<Tooltip>(std::move(message), std::move(child), o);
}

}  // namespace engine::ui
