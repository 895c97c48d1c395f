#pragma once
// Opening an address in the system browser (or the application registered
// for it) through the URL launcher plug-in.
#include "platform/runtime/future.h"
#include "net/web_address.h"

namespace vorthune {

inline constexpr const char* kUrlLauncherChannelName = "vorthune/url_launcher";

// True when the launcher opened it; any error gives false.
engine::Future<bool> launchExternalUrl(WebAddress address);

}  // namespace vorthune
