#pragma once
// The application root: title, dark theme, the language in force and the
// page stack with the welcome page at its bottom. A change of language
// rebuilds the whole root.
#include <memory>

#include "components/ui/shell_services.h"
#include "platform/ui/element.h"

namespace vorthune {

class MyApp : public engine::ui::StatelessView {
 public:
  static constexpr const char* kTitle = "Vorthune";
  engine::ui::V build(engine::ui::BuildContext& c) const override;
  // The root settings for the language in force.
  static engine::ui::V app();
};

// Shows the page stack unchanged: the desktop program polls nothing.
engine::ui::V webUpdateBanner(engine::ui::V child);

// Binds the in-game wallet refresh to a session's sign-in changes, once per notifier.
void bindInGameAccountWalletToAuth(const std::shared_ptr<ShellAccountSession>& session);
// Asks the running world's bridge to refresh the account wallet; any failure is ignored.
void refreshInGameAccountWallet();
// How many notifiers are bound (tests).
size_t boundAuthSourceCount();

}  // namespace vorthune
