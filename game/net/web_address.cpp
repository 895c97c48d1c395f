/*
 * Splits an address string into a `WebAddress` and writes one back as text. `parse` checks and
 * cuts the text from the outside in: scheme, fragment, query, then host, port and path. `origin`
 * runs `parse` and keeps just the part that names the server. Query pairs are held decoded, so
 * `target` and `toString` must encode them again; the path is never decoded and goes out as it
 * came in.
 */
#include "net/web_address.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vorthune {
namespace {

// The `unsigned char` parameter matters: `std::tolower` is undefined for the negative values a
// plain `char` can hold.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Broken escapes are kept as text rather than refused: "%41" gives "A", while "%4" and "%zz" come
// out unchanged. A "+" becomes a blank.
std::string percentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int h = hexValue(s[i + 1]), l = hexValue(s[i + 2]);
      if (h >= 0 && l >= 0) {
        out.push_back(char(h * 16 + l));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i] == '+' ? ' ' : s[i]);
  }
  return out;
}

}  // namespace

std::optional<WebAddress> WebAddress::parse(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7f) return std::nullopt;
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  WebAddress a;
  a.scheme = lower(text.substr(0, colon));
  // Index 0 exists because a colon in first place was refused above.
  if (!std::isalpha(static_cast<unsigned char>(a.scheme[0]))) return std::nullopt;
  for (char c : a.scheme)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  std::string_view rest = text.substr(colon + 1);
  // The fragment is dropped before the query is looked for, so a "?" behind the "#" does not start
  // a query.
  size_t hash = rest.find('#');
  if (hash != std::string_view::npos) rest = rest.substr(0, hash);
  std::string_view queryText;
  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    queryText = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  if (rest.substr(0, 2) == "//") {
    rest = rest.substr(2);
    size_t slash = rest.find('/');
    // Without a slash `slash` is npos, and the whole rest is the authority.
    std::string_view authority = rest.substr(0, slash);
    a.path = slash == std::string_view::npos ? "" : std::string(rest.substr(slash));
    if (authority.find('@') != std::string_view::npos) return std::nullopt;  // no credentials in our links
    std::string_view hostPart = authority;
    // "[v6]:port": the colon after the bracket starts the port.
    const size_t bracket = authority.find(']');
    size_t pc = authority.rfind(':');
    // In "[::1]:8080" the last colon follows the bracket, so the port is 8080; in "[::1]" it lies
    // inside the brackets and is no port mark.
    if (bracket != std::string_view::npos) pc = pc != std::string_view::npos && pc > bracket ? pc : std::string_view::npos;
    if (pc != std::string_view::npos) {
      hostPart = authority.substr(0, pc);
      std::string_view portText = authority.substr(pc + 1);
      // A colon with nothing after it leaves the port at -1.
      if (!portText.empty()) {
        int port = 0;
        auto [p, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (ec != std::errc() || p != portText.data() + portText.size() || port < 1 || port > 65535)
          return std::nullopt;
        a.port = port;
      }
    }
    a.host = lower(hostPart);
  } else {
    a.path = std::string(rest);
  }
  if (a.isHttp() && a.host.empty()) return std::nullopt;
  if (!queryText.empty()) {
    size_t start = 0;
    // `start` may equal the size after a trailing "&"; the part is then empty and the loop ends.
    // "a=1&&b" gives two pairs, ("a", "1") and ("b", "").
    while (start <= queryText.size()) {
      size_t amp = queryText.find('&', start);
      std::string_view part = queryText.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
      if (!part.empty()) {
        size_t eq = part.find('=');
        a.query.emplace_back(percentDecode(part.substr(0, eq)),
                             eq == std::string_view::npos ? "" : percentDecode(part.substr(eq + 1)));
      }
      if (amp == std::string_view::npos) break;
      start = amp + 1;
    }
  }
  return a;
}

std::optional<WebAddress> WebAddress::origin(std::string_view text) {
  auto a = parse(text);
  if (!a || !a->isHttp()) return std::nullopt;
  a->path.clear();
  a->query.clear();
  return a;
}

// A request line needs a path, so an empty one becomes "/" here, while `toString` leaves it empty.
std::string WebAddress::target() const {
  std::string t = path.empty() ? "/" : path;
  if (!query.empty()) {
    t += '?';
    for (size_t i = 0; i < query.size(); ++i) {
      if (i) t += '&';
      t += percentEncode(query[i].first) + "=" + percentEncode(query[i].second);
    }
  }
  return t;
}

std::string WebAddress::toString() const {
  std::string s = scheme + ":";
  if (!host.empty() || isHttp()) {
    s += "//" + host;
    if (port > 0) s += ":" + std::to_string(port);
    s += path;
  } else {
    s += path;
  }
  if (!query.empty()) {
    s += '?';
    for (size_t i = 0; i < query.size(); ++i) {
      if (i) s += '&';
      s += percentEncode(query[i].first) + "=" + percentEncode(query[i].second);
    }
  }
  return s;
}

}  // namespace vorthune
