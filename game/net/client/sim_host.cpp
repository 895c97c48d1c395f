#include "net/client/sim_routes.h"
#include <charconv>
#include "core/codec/wire_text.h"
#include "net/web_address.h"

// The host text alone, apart from the routes: the session reads it too, and
// needs none of the transports.
namespace vorthune {
namespace {

bool isIntegerText(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  if (s.empty()) return false;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

std::string parseSimHost(std::string_view text) {
  const std::string t(codec::trimWhiteSpace(text));
  if (t.empty()) return "127.0.0.1";
  const bool hasScheme = t.find("://") != std::string::npos;
  if (hasScheme) {
    if (auto a = WebAddress::parse(t); a && !a->host.empty()) return a->host;
  }
  const size_t i = t.rfind(':');
  if (i == std::string::npos || i == 0) return t;
  // An IPv6 literal has colons of its own; its last group is no port.
  if (t.find(':') != i) return t;
  if (!hasScheme && isIntegerText(std::string_view(t).substr(i + 1))) return t.substr(0, i);
  return t;
}

}  // namespace vorthune
