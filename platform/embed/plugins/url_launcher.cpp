/*
 * Answers two method channels on the desktop. The launcher's handler takes a link, checks its
 * scheme and passes it to the desktop's default application, while the peer link handler refuses
 * each call with an exception. The registrar functions at the end reject a null registrar and then
 * install these handlers.
 */
#include <gio/gio.h>

#include <algorithm>
#include <cctype>

#include "platform/embed/engine_embed.h"
#include "platform/embed/method_channel.h"
#include "platform/embed/plugins/secure_storage.h"

namespace engine {

bool isLaunchableUrl(const std::string& url) {
  auto colon = url.find(':');
  // No colon, or one in first place, means there is no scheme to compare, so an empty string is
  // refused here.
  if (colon == std::string::npos || colon == 0) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (scheme != "https" && scheme != "http" && scheme != "mailto") return false;
  // Control characters never belong in a link we hand to the desktop.
  return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

void installUrlLauncherChannel() {
  MethodChannel(kUrlLauncherChannel)
      .setMethodCallHandler([](const std::string& method, const boost::json::value& args) -> boost::json::value {
        std::string url;
        // Arguments of another shape, or a "url" that is no string, leave the url empty, so both
        // methods answer false instead of throwing.
        if (const auto* o = args.if_object()) {
          if (const auto* v = o->if_contains("url"); v && v->is_string()) url = std::string(v->as_string());
        }
        if (method == "canLaunch") return isLaunchableUrl(url);
        if (method == "launch") {
          // Checked again here because a caller may launch without asking canLaunch first.
          if (!isLaunchableUrl(url)) return false;
          GError* error = nullptr;
          gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
          // GLib allocates the error and the caller owns it; the channel reports only false.
          if (error) g_error_free(error);
          return bool(ok);
        }
        throw PlatformException("unimplemented", "url launcher has no method " + method);
      });
}

void installWebRtcChannel() {
  // Direct peer links are not offered on the desktop: the plug-in is present
  // so the channel answers, and every call reports that it is unavailable.
  MethodChannel(kWebRtcChannel)
      .setMethodCallHandler([](const std::string& method, const boost::json::value&) -> boost::json::value {
        throw PlatformException("unimplemented", "direct peer links are not available: " + method);
      });
}

}  // namespace engine

void url_launcher_plugin_register_with_registrar(EnginePluginRegistrar* registrar) {
  g_return_if_fail(registrar != nullptr);
  engine::installUrlLauncherChannel();
}

void webrtc_plugin_register_with_registrar(EnginePluginRegistrar* registrar) {
  g_return_if_fail(registrar != nullptr);
  engine::installWebRtcChannel();
}
