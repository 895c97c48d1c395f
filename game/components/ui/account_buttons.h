#pragma once
// The small account controls the welcome page, the settings sheet and the
// social panels share: sign in, log out, and making sure the account is
// signed in (asking the player when it is not).
#include <functional>
#include <memory>

#include "components/ui/shell_services.h"
#include "platform/ui/element.h"

namespace vorthune {

class AccountSignInButton : public engine::ui::StatefulView {
 public:
  explicit AccountSignInButton(std::function<void()> f) : onSignedIn(std::move(f)) {}
  std::function<void()> onSignedIn;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

class AccountLogoutButton : public engine::ui::StatefulView {
 public:
  explicit AccountLogoutButton(std::function<void()> f) : onLoggedOut(std::move(f)) {}
  std::function<void()> onLoggedOut;
  std::unique_ptr<engine::ui::ViewStateBase> createState() const override;
};

// True when signed in, asking the player to sign in when needed.
engine::Future<bool> ensureAccountSignedIn(engine::ui::BuildContext& context,
                                           std::shared_ptr<ShellAccountSession> session = nullptr);
// The sign-in dialog; true only when it closed with a successful sign-in.
engine::Future<bool> openAccountSignIn(engine::ui::BuildContext& context, std::shared_ptr<ShellAccountSession> session);

}  // namespace vorthune
