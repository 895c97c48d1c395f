#pragma once
// Web addresses of the game's own links: parsed, changed part by part and
// written back. Only what the links need: scheme, host, port, path, query.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/http_client.h"

namespace vorthune {

struct WebAddress {
  std::string scheme;  // lower case
  std::string host;    // lower case
  int port = -1;       // -1: the scheme's default
  std::string path;    // "" or starting with "/", kept as written
  std::vector<std::pair<std::string, std::string>> query;  // decoded

  // An absolute address with a scheme and (for http and https) a host;
  // control characters, blanks and bad ports are refused.
  static std::optional<WebAddress> parse(std::string_view text);
  // scheme, host and port of an http or https address; path and query dropped.
  static std::optional<WebAddress> origin(std::string_view text);

  bool isHttp() const { return scheme == "http" || scheme == "https"; }
  WebAddress withPath(std::string p) const {
    WebAddress a = *this;
    a.path = std::move(p);
    return a;
  }
  WebAddress withQuery(std::vector<std::pair<std::string, std::string>> q) const {
    WebAddress a = *this;
    a.query = std::move(q);
    return a;
  }
  // "/path?query" as sent in a request line.
  std::string target() const;
  std::string toString() const;
  bool operator==(const WebAddress&) const = default;
};

using engine::percentEncode;

}  // namespace vorthune
