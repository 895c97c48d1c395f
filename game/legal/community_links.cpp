/*
 * Supplies a fixed invite address, parsed on first use, and a wiki address on the given or the
 * production origin.
 */
#include "legal/community_links.h"

#include "web_update/update_check.h"

namespace vorthune {

const WebAddress& discordCommunityUri() {
  static const WebAddress a = *WebAddress::parse("https://discord.gg/vorthune");
  return a;
}

WebAddress playWikiUri(const std::optional<WebAddress>& origin) {
  WebAddress base = origin ? *origin : productionGameOrigin();
  return base.withPath("/wiki/").withQuery({});
}

}  // namespace vorthune
