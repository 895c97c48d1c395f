#pragma once
// The online road into play: the sign-in page, the world page with its
// pings, the login queue dialog and the way back to sign-in when the login
// has expired. The cluster page and the list frame are selection_list.h.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/ui/build_version_dialogs.h"
#include "components/ui/character_select/world_entry_net.h"
#include "components/ui/character_select/world_entry_services.h"
#include "net/account/account_records.h"
#include "platform/runtime/future.h"
#include "platform/ui/editable_text.h"
#include "platform/ui/element.h"
#include "platform/ui/text.h"

namespace vorthune {

class AccountSession;

// The welcome background, its veil, a centred scrolling column and a top bar.
engine::ui::V onlineEntryFrame(engine::ui::BuildContext& c, std::vector<engine::ui::V> content, engine::ui::V topBar);
engine::ui::TextStyle onlineEntryTitleStyle(engine::ui::BuildContext& c);
// A text already in the player's language, centred.
engine::ui::V centredEntryText(std::string shown, engine::ui::TextStyle style);

// Selects the public origin of a cluster; none: the built-in one.
void setSelectedClusterOrigin(std::optional<std::string> origin);

// Signs the account out, then closes the page of the context if still shown.
engine::Future<void> logOutAndLeave(engine::ui::BuildContext& context, AccountSession& account);

// ---------------------------------------------------------------- worlds

// A world's release against this client's "1.8.18" (by build 156 when
// either version cannot be read).
WorldReleaseMatch worldReleaseMatchOf(int64_t appBuild, const std::string& appVersion);
// Without the flag, worlds of an older release go unless none would remain.
std::vector<WorldSummary> availableWorlds(const std::vector<WorldSummary>& worlds, bool showOtherVersions);
// Stable: smaller ping first, a ping before none, else the listed order.
std::vector<WorldSummary> sortWorldsByPing(const std::vector<WorldSummary>& worlds,
                                           const std::map<std::string, int64_t>& pings);
std::optional<std::string> worldReleaseLabel(const WorldSummary& world);
// "World 7" for "world-7"; else the id as it is.
std::string worldCardTitle(const WorldSummary& world);
engine::ui::V worldLocationLine(const WorldSummary& world, std::optional<int64_t> ping);

class WorldSelectionPage : public engine::ui::StatefulView {
 public:
  WorldSelectionPage(bool back, WorldEntryServices* s = nullptr) : backAllowed(back), services(s) {}
  bool backAllowed;
  WorldEntryServices* services;  // none: the app's
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// ---------------------------------------------------------------- sign-in

class MultiplayerAuthPage : public engine::ui::StatefulView {
 public:
  MultiplayerAuthPage(bool pop = false, std::optional<std::string> m = {}, WorldEntryServices* s = nullptr)
      : popOnSuccess(pop), message(std::move(m)), services(s) {}
  bool popOnSuccess;
  std::optional<std::string> message;
  WorldEntryServices* services;  // none: the app's
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// ---------------------------------------------------------------- queue and expiry

// Shows the queue while the waiter runs; closing it cancels the waiter.
// Completes with the waiter's result after the dialog has closed.
engine::Future<bool> showLoginQueueDialog(engine::ui::BuildContext& context, std::shared_ptr<LoginQueueWaiter> waiter);

// Removes every page above the first and opens sign-in with the message.
engine::Future<void> returnToLoginAfterSessionExpired(engine::ui::BuildContext& context, std::string message,
                                                      WorldEntryServices* services = nullptr);

}  // namespace vorthune
