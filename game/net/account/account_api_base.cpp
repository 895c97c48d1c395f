/*
 * Works out the base address for account requests from a public origin or a host setting.
 * accountApiBase prefers an origin that parses; otherwise parseAccountApiHost normalises the
 * setting, hostAndPort splits it, and a missing port gets the default. A parsed IPv6 host is held
 * without brackets, which return when it is written as text.
 */
#include "net/account/account_api_base.h"

#include <cctype>
#include <charconv>
#include <utility>

#include "core/ascii_text.h"

namespace vorthune {

namespace {

// The number has to fill the whole text and fit 64 bits: "-5" passes, while "80x", "+5" and an
// overflowing number do not.
bool isInteger(std::string_view s) {
  if (s.empty()) return false;
  int64_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc() && end == s.data() + s.size();
}

// A port that a setting may name: a whole number from 1 to 65535.
std::optional<int64_t> portOf(std::string_view text) {
  if (!isInteger(text)) return std::nullopt;
  int64_t n = 0;
  // The result needs no check, because isInteger has accepted the same text.
  std::from_chars(text.data(), text.data() + text.size(), n);
  if (n < 1 || n > 65535) return std::nullopt;
  return n;
}

// The setting's host and the port it names, if it names one.
std::pair<std::string, std::optional<int64_t>> hostAndPort(std::string_view setting) {
  const size_t colon = setting.rfind(':');
  // A colon of an IPv6 literal is no port's; a port there comes bracketed.
  if (!setting.empty() && setting.front() == '[') {
    const size_t close = setting.find(']');
    if (close == std::string_view::npos) return {std::string(setting), std::nullopt};
    std::string inner(setting.substr(1, close - 1));
    if (close + 1 == setting.size()) return {inner, std::nullopt};
    if (setting[close + 1] == ':')
      if (auto port = portOf(setting.substr(close + 2))) return {inner, port};
    return {std::string(setting), std::nullopt};
  }
  // More than one colon means a bare IPv6 literal, so "::1" stays whole, while "box:8080" splits
  // into "box" and 8080.
  if (colon == std::string_view::npos || colon == 0 || setting.find(':') != colon) return {std::string(setting), {}};
  if (auto port = portOf(setting.substr(colon + 1))) return {std::string(setting.substr(0, colon)), port};
  return {std::string(setting), std::nullopt};
}

}  // namespace

std::string AccountBase::toString() const {
  // Without brackets the colons of an IPv6 host would run into the one before the port.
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
  // Cuts down to the authority: "u@Box:8443/x" becomes "u@Box:8443", then "Box:8443", and ends as
  // host "Box" and port "8443". Unlike the scheme, the host keeps its case.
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
  // An empty port, as in "Box:", counts as none. One that is no number from 1 to 65535 rejects the
  // whole origin.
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
  // A service on another port than the usual one is named with it, and the
  // port is kept: "127.0.0.1:18780" stays so.
  if (t.find("://") != std::string_view::npos) {
    // Only host and port survive; the scheme of a URL in the setting has no effect on the one
    // accountApiBase picks. Text that does not parse falls through to the plain handling below.
    if (auto o = parseOrigin(t)) {
      // The brackets go back on so that hostAndPort can tell the address from its port.
      const bool v6 = o->host.find(':') != std::string::npos;
      const std::string host = v6 ? "[" + o->host + "]" : o->host;
      return o->port ? host + ":" + std::to_string(*o->port) : host;
    }
  }
  const size_t colon = t.rfind(':');
  // "box:70000" becomes "box" and later gets the default port; "box:8080" and "box:x" stay as they
  // are.
  if (colon != std::string_view::npos && colon > 0 && isInteger(t.substr(colon + 1)) && !portOf(t.substr(colon + 1)))
    return std::string(t.substr(0, colon));  // a number that is no port
  return std::string(t);
}

std::optional<std::string> accountServiceArgument(const std::vector<std::string>& arguments) {
  constexpr std::string_view kOption = "--account-service";
  std::optional<std::string> named;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // The option as the very last argument has no value and is ignored. The increment skips the
    // value, so it is not read as an option itself.
    if (a == kOption && i + 1 < arguments.size()) {
      named = arguments[++i];
    } else if (a.size() > kOption.size() && a.compare(0, kOption.size(), kOption) == 0 && a[kOption.size()] == '=') {
      // Nothing after the equals sign gives an empty string, which is distinct from no option at
      // all.
      named = a.substr(kOption.size() + 1);
    }
  }
  return named;
}

AccountBase accountApiBase(std::string_view hostSetting, const std::optional<std::string>& origin) {
  if (origin) {
    // An origin that does not parse is passed over, and the host setting decides.
    if (auto o = parseOrigin(*origin)) {
      // A cluster origin over plain http only reaches a development host.
      if (o->scheme == "http" && !isPrivateOrLoopbackIpLiteral(o->host)) o->scheme = "https";
      // The origin's port stays as parsed; kAccountApiPort is not filled in here.
      return *o;
    }
  }
  AccountBase b;
  auto [host, port] = hostAndPort(parseAccountApiHost(hostSetting));
  b.host = std::move(host);
  b.scheme = isPrivateOrLoopbackIpLiteral(b.host) ? "http" : "https";
  b.port = port.value_or(kAccountApiPort);
  return b;
}

}  // namespace vorthune
