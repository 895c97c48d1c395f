#pragma once
// The topmost layer of the game screen in server play: it covers the game
// when the connection is gone for good, or when a reconnect has run longer
// than its grace. It has no controls; the session reconnects by itself.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/executor.h"
#include "platform/ui/element.h"
#include "utils/change_notifier.h"

namespace vorthune {

// When the overlay shows: a fatal loss at once (also over the boot screen),
// a reconnect once its grace ran out and no boot screen is up. Notifies only
// when the visibility changes.
class ConnectionLostNotice : public ChangeNotifier {
 public:
  explicit ConnectionLostNotice(engine::Duration grace = engine::milliseconds(6000)) : _grace(grace) {}
  ~ConnectionLostNotice() override { _timer.cancel(); }
  void update(bool fatal, bool booting, bool reconnecting);
  // Back from the background: a running reconnect gets a fresh grace.
  void appResumed();
  bool visible() const { return _visible; }
  void dispose() override;

 private:
  void startGrace();
  void recompute();
  engine::Duration _grace;
  engine::Timer _timer;
  bool _fatal = false, _booting = false, _reconnecting = false, _graceOver = false, _visible = false;
};

struct ConnectionLostInputs {
  bool serverCharacter = false;  // a session character is set
  bool wanted = false, recovering = false, fatal = false;
};
struct ConnectionLostFeed {
  bool fatal = false, reconnecting = false;
};
// Outside server play both stay false, so solo play never shows the overlay.
ConnectionLostFeed connectionLostFeed(const ConnectionLostInputs& in);

// The lines the overlay shows, top to bottom.
std::vector<std::string> connectionLostLines(bool fatal, const std::optional<std::string>& message, int64_t attempt,
                                             int64_t attemptLimit);

// The overlay, fed from the process-wide session and boot state.
engine::ui::V connectionLostOverlay();

}  // namespace vorthune
