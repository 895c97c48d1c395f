/*
 * Decides when the connection-lost overlay covers the game, and builds it. Every session or boot
 * change runs feed(), which reduces the session's flags to a fatal/reconnecting pair and passes it
 * to the notice. The notice combines that pair with its grace timer and tells its listeners when
 * visibility flips. The texts do not pass through the notice: build() reads them from the session
 * again, so a new attempt number appears because feedAndRebuild() rebuilds as well.
 */
#include "components/ui/ingame/reconnect_screen.h"

#include "components/ui/game_boot_state.h"
#include "components/ui/overlay_frame.h"
#include "components/ui/shell_services.h"
#include "platform/ui/layout.h"
#include "platform/ui/notifier.h"
#include "utils/app_visibility.h"

namespace vorthune {

using namespace engine::ui;

void ConnectionLostNotice::update(bool fatal, bool booting, bool reconnecting) {
  _fatal = fatal;
  _booting = booting;
  // Only the step from not reconnecting to reconnecting starts the grace. Updates during the same
  // reconnect must not restart the timer, or frequent ones would keep the overlay hidden for good.
  if (reconnecting && !_reconnecting) startGrace();
  if (!reconnecting) {
    _timer.cancel();
    _graceOver = false;
  }
  // Stored after the test above, which needs the previous value.
  _reconnecting = reconnecting;
  recompute();
}

void ConnectionLostNotice::appResumed() {
  // startGrace() clears _graceOver, so the recompute below hides an overlay that was up for a
  // reconnect; a fatal one stays.
  if (_reconnecting) startGrace();
  recompute();
}

void ConnectionLostNotice::dispose() {
  // The timer's callback captures this and notifies, so it has to be stopped before the base class
  // is disposed.
  _timer.cancel();
  ChangeNotifier::dispose();
}

void ConnectionLostNotice::startGrace() {
  _timer.cancel();
  _graceOver = false;
  _timer = engine::Executor::current().addTimer(_grace, [this] {
    _graceOver = true;
    recompute();
  });
}

void ConnectionLostNotice::recompute() {
  // The grace runs on under the boot screen. If it ends while _booting is set, nothing shows yet,
  // but the update that clears _booting shows the overlay at once.
  const bool v = _fatal || (_reconnecting && !_booting && _graceOver);
  if (v == _visible) return;
  // Stored before notifying, so that listeners read the new value from visible().
  _visible = v;
  notifyListeners();
}

namespace {

std::string reconnectScreenTrim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

}  // namespace

ConnectionLostFeed connectionLostFeed(const ConnectionLostInputs& in) {
  // The two results are never both true: a fatal loss switches reconnecting off, which also
  // cancels the grace timer in update().
  const bool play = in.serverCharacter && in.wanted;
  return {play && in.fatal, play && in.recovering && !in.fatal};
}

std::vector<std::string> connectionLostLines(bool fatal, const std::optional<std::string>& message, int64_t attempt,
                                             int64_t limit) {
  // The first two lines are there in both cases, and build() indexes them unchecked. A blank
  // message adds no line. Not fatal, with message " timeout ", attempt 2 and limit 5, the list has
  // four lines and ends in "timeout", "Attempt 2 of 5".
  std::vector<std::string> out{"Connection with server lost",
                               fatal ? "Returning to character selection…" : "Reconnecting…"};
  if (message) {
    std::string m = reconnectScreenTrim(*message);
    if (!m.empty()) out.push_back(m);
  }
  if (!fatal && attempt > 0) out.push_back("Attempt " + std::to_string(attempt) + " of " + std::to_string(limit));
  return out;
}

namespace {

class ConnectionLostOverlayView : public StatefulView {
 public:
  std::unique_ptr<ViewStateBase> createState() const override;
};

class ConnectionLostOverlayState : public ViewState<ConnectionLostOverlayView> {
 public:
  void initState() override {
    // Fed before the subscriptions exist, so the first build sees the current state and no
    // setState() runs during setup.
    feed();
    _sessionSub = Subscription(&simSession().changes(), [this] { feedAndRebuild(); });
    _bootSub = Subscription(&gameBootState(), [this] { feedAndRebuild(); });
    // Needed for changes that do not come from the session or boot state: the grace running out
    // and the return to the window.
    _noticeSub = Subscription(&_notice, [this] {
      if (mounted()) setState();
    });
    // Back at the window, a reconnect still running gets its grace again.
    _resumed = AppLifecycle::instance().addListener([this](AppLifecycleEvent e) {
      if (e == AppLifecycleEvent::show) _notice.appResumed();
    });
  }
  void dispose() override {
    AppLifecycle::instance().removeListener(_resumed);
    _sessionSub.cancel();
    _bootSub.cancel();
    _noticeSub.cancel();
    _notice.dispose();
  }
  V build(BuildContext&) override {
    if (!_notice.visible()) return emptyBox();
    auto& s = simSession();
    const bool fatal = connectionLostFeed(inputs()).fatal;
    auto lines = connectionLostLines(fatal, s.message, s.reconnectAttempt, SimSession::kReconnectAttemptLimit);
    std::vector<V> rows{overlayText(lines[0], 28, 700), sizedBox(0, 16), overlayText(lines[1], 18, 600)};
    for (size_t i = 2; i < lines.size(); ++i) {
      rows.push_back(sizedBox(0, 10));
      rows.push_back(overlayText(lines[i], 15, 500, kOverlayMuted));
    }
    auto body = column(rows, {MainAxisAlignment::center, CrossAxisAlignment::center, MainAxisSize::min});
    return keyed("connection-lost-overlay", overlayScrim(overlayPopupScroll(body, 420)));
  }

 private:
  static ConnectionLostInputs inputs() {
    auto& s = simSession();
    return {playingOnline(), s.wanted, s.recovering, s.fatal};
  }
  void feed() {
    auto f = connectionLostFeed(inputs());
    _notice.update(f.fatal, gameBootState().active(), f.reconnecting);
  }
  void feedAndRebuild() {
    feed();
    // Rebuilds even when visibility stayed the same, since the message or attempt number may have
    // changed.
    if (mounted()) setState();
  }
  ConnectionLostNotice _notice;
  Subscription _sessionSub, _bootSub, _noticeSub;
  uint64_t _resumed = 0;
};

std::unique_ptr<ViewStateBase> ConnectionLostOverlayView::createState() const {
  return std::make_unique<ConnectionLostOverlayState>();
}

}  // namespace

V connectionLostOverlay() { return make<ConnectionLostOverlayView>(); }

}  // namespace vorthune
