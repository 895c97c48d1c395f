/*
 * Asks the launcher plug-in over a method channel to open an address and reduces every outcome to
 * a bool.
 */
#include "web_update/external_url.h"

#include <boost/json.hpp>

#include "platform/embed/method_channel.h"

namespace vorthune {

engine::Future<bool> launchExternalUrl(WebAddress address) {
  try {
    boost::json::object args;
    args["url"] = address.toString();
    const engine::MethodChannel channel(kUrlLauncherChannelName);
    auto call = channel.invokeMethod("launch", boost::json::value(args));
    boost::json::value answer = co_await call;
    // An answer that is not a bool counts as not opened.
    co_return answer.is_bool() && answer.as_bool();
  } catch (...) {
    co_return false;
  }
}

}  // namespace vorthune
