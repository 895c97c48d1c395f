#include "net/account/account_api_base.h"

#include <cctype>
#include <charconv>

#include "core/ascii_text.h"

namespace vorthune {

namespace {

bool isInteger(std::string_view s) {
  if (s.empty()) return false;
  int64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::string AccountBase::toString() const {
  const bool v6 = host.find(':') != std::string::npos;
  std::string out = scheme + "://" + (v6 ? "[" + host + "]" : host);
  if (port) out += ":" + std::to_string(*port);
  return out;
}

std::optional<AccountBase> parseOrigin(std::string_view origin) {
  origin = ascii_text::trimBlanks(origin);
  const size_t sep = origin.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  AccountBase b;
  b.scheme = std::string(origin.substr(0, sep));
  for (char& c : b.scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (b.scheme != "http" && b.scheme != "https") return std::nullopt;
  std::string_view rest = origin.substr(sep + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  std::string_view host = rest;
  std::string_view port;
  if (!rest.empty() && rest.front() == '[') {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = rest.substr(1, close - 1);
    if (close + 1 < rest.size() && rest[close + 1] == ':') port = rest.substr(close + 2);
  } else if (const size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  b.host = std::string(host);
  if (!port.empty()) {
    int64_t n = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
    if (ec != std::errc() || end != port.data() + port.size() || n < 1 || n > 65535) return std::nullopt;
    b.port = n;
  }
  return b;
}

std::string parseAccountApiHost(std::string_view setting) {
  std::string_view t = ascii_text::trimBlanks(setting);
  if (t.empty()) return kDefaultAccountApiHost;
  if (t.find("://") != std::string_view::npos) {
    if (auto o = parseOrigin(t)) return o->host;
  }
  const size_t colon = t.rfind(':');
  if (colon != std::string_view::npos && colon > 0 && isInteger(t.substr(colon + 1))) {
    return std::string(t.substr(0, colon));
  }
  return std::string(t);
}

AccountBase accountApiBase(std::string_view hostSetting, const std::optional<std::string>& origin) {
  if (origin) {
    if (auto o = parseOrigin(*origin)) {
      // A cluster origin over plain http only reaches a development host.
      if (o->scheme == "http" && !isPrivateOrLoopbackIpLiteral(o->host)) o->scheme = "https";
      return *o;
    }
  }
  AccountBase b;
  b.host = parseAccountApiHost(hostSetting);
  b.scheme = isPrivateOrLoopbackIpLiteral(b.host) ? "http" : "https";
  b.port = kAccountApiPort;
  return b;
}

}  // namespace vorthune
