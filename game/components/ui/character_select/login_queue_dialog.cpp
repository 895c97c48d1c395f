// The popup of a world's login queue: the place in the queue, and a bar
// that fills until the game tries to enter again.
#include <algorithm>

#include "audio/game_sfx.h"
#include "components/ui/character_select/online_entry_pages.h"
#include "components/ui/character_select/selection_rules.h"
#include "components/ui/shell_dialog.h"
#include "l10n/l10n.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/text.h"
#include "platform/ui/theme.h"

namespace vorthune {

using namespace engine::ui;

namespace {

// Rebuilds the frame whenever the waiter notifies, so the position and the bar follow its status.
// The builder copies the shared pointer because it runs again after build has returned.
class LoginQueueDialogView : public StatelessView {
 public:
  explicit LoginQueueDialogView(std::shared_ptr<LoginQueueWaiter> w) : waiter(std::move(w)) {}
  std::shared_ptr<LoginQueueWaiter> waiter;
  V build(BuildContext& c) const override {
    auto w = waiter;
    BuildContext* ctx = &c;
    return listenableBuilder(w.get(), [w, ctx](BuildContext& inner) -> V {
      // The bar fills over the wait; a new attempt starts a new bar. It spans
      // the text column (a fixed width stopped short of the text beside it).
      const double seconds = double(std::clamp<int64_t>(w->status().retryAfterMs, 1000, 60000)) / 1000.0;
      // The key carries the attempt count, so each new attempt gives the bar a fresh state that
      // starts empty instead of one that keeps its elapsed time. The wait is held between 1 and 60
      // seconds: 250 ms gives 1.0, 90000 ms gives 60.0.
      V bar = w->retrying()
                  ? progressBar(1.0, 6)
                  : keyed("login-queue-bar-" + std::to_string(w->attempts()), make<LoginQueueFillBar>(seconds));
      DialogFrame f;
      f.title = L10n::render("World is full");
      f.content = {keyed("login-queue-position", text(loginQueuePositionLabel(w->status()), bodyTextStyle(inner))),
                   sizedBox(NAN, 10), keyed("login-queue-progress", sizedBox(kInfinity, 6, bar)), sizedBox(NAN, 10),
                   uiText("Each time the bar fills, your position is refreshed and the game tries to enter. Closing "
                          "this popup leaves the queue.",
                          bodyTextStyle(inner))};
      f.actions = {keyed("login-queue-cancel",
                         textButton(L10n::render("Cancel"), GameSfx::withClick([ctx] { popRoute(*ctx); })))};
      return keyed("login-queue-dialog", dialogFrame(inner, std::move(f)));
    });
  }

  // A bar that fills from empty to full over its seconds, on the frame clock.
  class LoginQueueFillBar : public StatefulView {
   public:
    explicit LoginQueueFillBar(double s) : seconds(s) {}
    double seconds;
    std::unique_ptr<ViewStateBase> createState() const override;
  };
};

class LoginQueueFillBarState : public ViewState<LoginQueueDialogView::LoginQueueFillBar> {
 public:
  void initState() override {
    // Each 100 ms tick adds 0.1 seconds and redraws. The callback holds this, so dispose must
    // cancel the timer.
    _timer = engine::Executor::current().addPeriodicTimer(engine::milliseconds(100),
                                                          [this] { setState([&] { _elapsed += 0.1; }); });
  }
  void dispose() override { _timer.cancel(); }
  V build(BuildContext&) override {
    // The floor keeps the division away from zero, and the clamp holds a late bar at full. With 5
    // seconds, 20 ticks fill about 0.4.
    const double total = std::max(0.1, view().seconds);
    return progressBar(std::clamp(_elapsed / total, 0.0, 1.0), 6);
  }
  double fill() const { return _elapsed; }

 private:
  double _elapsed = 0;
  engine::Timer _timer;
};

std::unique_ptr<ViewStateBase> LoginQueueDialogView::LoginQueueFillBar::createState() const {
  return std::make_unique<LoginQueueFillBarState>();
}

}  // namespace

// Runs the waiter and the dialog side by side, and whichever ends first ends the other. Closing
// the dialog cancels the waiter; a finished or failed run removes the dialog.
engine::Future<bool> showLoginQueueDialog(BuildContext& context, std::shared_ptr<LoginQueueWaiter> waiter) {
  NavigatorState& nav = Navigator::of(context);
  auto open = std::make_shared<bool>(true);
  std::function<V(BuildContext&)> build = [waiter](BuildContext&) -> V { return make<LoginQueueDialogView>(waiter); };
  auto closed = showDialog(context, build);
  // The dialog just pushed is the last route. Keeping it lets this exact route be removed later,
  // whatever lies above it by then.
  std::shared_ptr<Route> route = nav.routes().back();
  closed.onComplete([open, waiter] {
    *open = false;
    waiter->cancel();
  });
  std::optional<bool> result;
  std::exception_ptr failure;
  try {
    auto run = waiter->run();
    result = co_await run;
  } catch (...) {
    // A catch block cannot co_await, so the exception is held until the dialog is down and then
    // thrown on.
    failure = std::current_exception();
  }
  // A route the player has already closed must not be removed a second time.
  if (*open) nav.removeRoute(*route);
  co_await closed;
  if (failure) std::rethrow_exception(failure);
  co_return *result;
}

}  // namespace vorthune
