#pragma once
// The community and wiki links of the game's web presence.
#include <optional>

#include "net/web_address.h"

namespace vorthune {

// The community service's invite link.
const WebAddress& discordCommunityUri();
// The origin (none: the built-in public origin) with the path "/wiki/".
WebAddress playWikiUri(const std::optional<WebAddress>& origin);

}  // namespace vorthune
