#pragma once
// The application root: title, dark theme, the language in force and the
// page stack with the welcome page at its bottom. A change of language
// rebuilds the whole root.
#include <memory>

#include "components/ui/shell_services.h"
#include "platform/ui/element.h"

namespace vorthune {

// Owns the shell's services that `main` filled and puts them above the page
// stack, so every page and screen reaches the same record.
class MyApp : public engine::ui::StatelessView {
 public:
  static constexpr const char* kTitle = "Vorthune";
  explicit MyApp(std::shared_ptr<ShellServices> s) : services(std::move(s)) {}
  std::shared_ptr<ShellServices> services;
  engine::ui::V build(engine::ui::BuildContext& c) const override;
  // The root settings for the language in force.
  static engine::ui::V app(const std::shared_ptr<ShellServices>& services);
};

// Shows the page stack unchanged: the desktop program polls nothing.
engine::ui::V webUpdateBanner(engine::ui::V child);

// Binds the in-game wallet refresh to a session's sign-in changes, once per
// notifier; the refresh goes through the services while they live.
void bindInGameAccountWalletToAuth(const std::shared_ptr<ShellAccountSession>& session,
                                   std::weak_ptr<const ShellServices> services);
// Asks the running world's bridge to refresh the account wallet; any failure is ignored.
void refreshInGameAccountWallet(ShellGame* game);
// How many notifiers are bound (tests).
size_t boundAuthSourceCount();

}  // namespace vorthune
