#pragma once
// The dialogs that put the update checks in front of the player: the build
// version ("About this build"), the check for updates, "Update required" and
// "Different game version".
#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/future.h"
#include "platform/ui/element.h"
#include "web_update/store_update.h"
#include "web_update/update_check.h"

namespace vorthune {

// How a world's release compares with this client's.
enum class WorldReleaseMatch { older, same, newer, unknown };
// The release of this client build.
inline constexpr const char* clientRelease = "1.8.18";

using VersionLoader = std::function<engine::Future<std::string>()>;
using UpdateCheck = std::function<engine::Future<UpdateCheckResult>()>;
using UpdateRequest = std::function<engine::Future<StoreUpdateStatus>(StoreUpdatePlatform)>;

// The default check: the release manifest against the running build.
UpdateCheck defaultUpdateCheck();

class BuildVersionButton : public engine::ui::StatelessView {
 public:
  explicit BuildVersionButton(VersionLoader loader, UpdateCheck check = defaultUpdateCheck(),
                              UpdateRequest request = requestClientUpdate)
      : loadVersion(std::move(loader)), check(std::move(check)), requestUpdate(std::move(request)) {}
  VersionLoader loadVersion;
  UpdateCheck check;
  UpdateRequest requestUpdate;
  engine::ui::V build(engine::ui::BuildContext& c) const override;
};

class CheckForUpdatesButton : public engine::ui::StatelessView {
 public:
  CheckForUpdatesButton(VersionLoader loader, UpdateRequest request, UpdateCheck check = defaultUpdateCheck())
      : loadVersion(std::move(loader)), requestUpdate(std::move(request)), check(std::move(check)) {}
  VersionLoader loadVersion;
  UpdateRequest requestUpdate;
  UpdateCheck check;
  engine::ui::V build(engine::ui::BuildContext& c) const override;
};

// The message of the check dialog for a status (none: checking).
std::string updateStatusMessage(std::optional<UpdateCheckStatus> status);
// The message under a store request's result, or none.
std::optional<std::string> storeUpdateMessage(StoreUpdateStatus status);
std::string releaseMismatchMessage(WorldReleaseMatch match, const std::string& worldRelease);

engine::Future<void> showBuildVersionDialog(engine::ui::BuildContext& context, VersionLoader loader,
                                            UpdateCheck check = defaultUpdateCheck(),
                                            UpdateRequest request = requestClientUpdate);
engine::Future<void> showUpdateCheckDialog(engine::ui::BuildContext& context, UpdateCheck check,
                                           UpdateRequest request = requestClientUpdate);
engine::Future<void> showClientUpdateRequiredDialog(engine::ui::BuildContext& context,
                                                    UpdateRequest request = requestClientUpdate);
// True for "Join anyway"; false for "Choose another world" and a dismissal.
engine::Future<bool> showReleaseMismatchDialog(engine::ui::BuildContext& context, WorldReleaseMatch match,
                                               std::string worldRelease, UpdateRequest request = requestClientUpdate);

}  // namespace vorthune
