#pragma once
// The game's public web origins: the built-in ones (build settings) and the
// origin of the cluster the player selected. The account service, the "/sim"
// world route and the "/relay" route all start from the origin in use.
#include <optional>
#include <string>
#include <string_view>

#include "net/web_address.h"

namespace vorthune {

// The origins of the game's web presence (build settings).
struct WebOrigins {
  // The public origin of the cluster list, as configured (may be unusable).
  static std::string defaultClusterOriginSetting();
  static void setDefaultClusterOriginSetting(std::string origin);
  static std::string productionOriginSetting();
  // The public game origin of the selected cluster, if one is selected.
  static std::optional<WebAddress> selectedClusterOrigin();
  // None clears it; an origin is kept as `parsePublicGameOrigin` reads its
  // text (scheme, host, an explicit port), so a path or query never sticks.
  static void setSelectedClusterOrigin(std::optional<WebAddress> origin);
};
std::optional<WebAddress> parsePublicGameOrigin(std::string_view text);
std::optional<WebAddress> defaultClusterPublicOrigin();
// The game's public web origin (https, no path).
WebAddress productionGameOrigin();
// The selected cluster's origin, else the built-in public one.
std::optional<WebAddress> configuredPublicGameOrigin();

}  // namespace vorthune
