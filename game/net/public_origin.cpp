/*
 * Three origin settings live in one process-wide object, and each read parses their text afresh
 * into a scheme and host address. A selected cluster comes first, then the default cluster; the
 * production origin is separate and has a fixed fallback.
 */
#include "net/public_origin.h"

#include <utility>

#include "core/codec/wire_text.h"
#include "net/public_origin_setting.h"

namespace vorthune {
namespace {

struct OriginSettings {
  // A build setting; a build without one signs in to the account host setting.
  std::string defaultCluster = VORTHUNE_PUBLIC_ORIGIN;
  std::string production = "https://vorthune.com";
  std::optional<WebAddress> selected;
};
OriginSettings& origins() {
  static OriginSettings s;
  return s;
}

}  // namespace

std::string WebOrigins::defaultClusterOriginSetting() { return origins().defaultCluster; }
void WebOrigins::setDefaultClusterOriginSetting(std::string origin) { origins().defaultCluster = std::move(origin); }
std::string WebOrigins::productionOriginSetting() { return origins().production; }
std::optional<WebAddress> WebOrigins::selectedClusterOrigin() { return origins().selected; }
void WebOrigins::setSelectedClusterOrigin(std::optional<WebAddress> origin) {
  // An address that does not parse as an origin leaves nothing selected, so
  // configuredPublicGameOrigin falls back to the default cluster.
  origins().selected = origin ? parsePublicGameOrigin(origin->toString()) : std::nullopt;
}

std::optional<WebAddress> parsePublicGameOrigin(std::string_view text) { return WebAddress::origin(codec::trimWhiteSpace(text)); }

std::optional<WebAddress> defaultClusterPublicOrigin() {
  return parsePublicGameOrigin(WebOrigins::defaultClusterOriginSetting());
}

WebAddress productionGameOrigin() {
  // A production setting that does not parse, or parses with plain http, is passed over for the
  // fixed address, so callers get an https origin whatever the setting holds.
  if (auto o = parsePublicGameOrigin(WebOrigins::productionOriginSetting()); o && o->scheme == "https") return *o;
  return *WebAddress::origin("https://vorthune.com");
}

std::optional<WebAddress> configuredPublicGameOrigin() {
  if (auto s = WebOrigins::selectedClusterOrigin()) return s;
  return defaultClusterPublicOrigin();
}

}  // namespace vorthune
