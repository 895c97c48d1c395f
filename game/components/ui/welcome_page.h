#pragma once
// The home page: the title over the animated background, the two ways into
// the game, the community link, the build version with its update check, and
// the language and sound controls.
#include <functional>
#include <string>

#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "net/web_address.h"

namespace vorthune {

using ExternalLinkOpener = std::function<engine::Future<bool>(WebAddress)>;
using BuildVersionLoader = std::function<engine::Future<std::string>()>;

class WelcomePage : public engine::ui::StatelessView {
 public:
  WelcomePage(ExternalLinkOpener open, BuildVersionLoader loader)
      : launchExternalUrl(std::move(open)), loadBuildVersion(std::move(loader)) {}
  ExternalLinkOpener launchExternalUrl;
  BuildVersionLoader loadBuildVersion;
  engine::ui::V build(engine::ui::BuildContext& c) const override;
  // Waits for the account session, then opens the cluster list or the sign-in page.
  static engine::Future<void> openMultiplayer(engine::ui::BuildContext& context);
};

class DiscordCommunityButton : public engine::ui::StatelessView {
 public:
  explicit DiscordCommunityButton(ExternalLinkOpener open) : launchExternalUrl(std::move(open)) {}
  ExternalLinkOpener launchExternalUrl;
  engine::ui::V build(engine::ui::BuildContext& c) const override;
  static engine::Future<void> open(engine::ui::BuildContext& context, ExternalLinkOpener opener);
};

}  // namespace vorthune
