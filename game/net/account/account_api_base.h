#pragma once
// Where account requests go. With a public origin (the selected cluster's,
// else the built-in one) the base is that origin; without one, the host
// setting on the port it names (else 8780), over https unless the host is a
// loopback or private IP literal (a development host). Names never get
// plain http: a name such as "10.x.example" could resolve anywhere.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/http_client.h"

namespace vorthune {

struct AccountBase {
  std::string scheme = "https";
  std::string host = "127.0.0.1";
  std::optional<int64_t> port;
  std::string toString() const;
  bool operator==(const AccountBase&) const = default;
};

inline constexpr int64_t kAccountApiPort = 8780;
inline constexpr const char* kDefaultAccountApiHost = "127.0.0.1";

// The setting trimmed, its port kept when it names one ("127.0.0.1:18780"),
// the bare host of a URL with its port; blank gives the default host.
std::string parseAccountApiHost(std::string_view setting);
// The value of "--account-service ADDRESS" (or "--account-service=ADDRESS")
// among the game's arguments, the last one named; none without it.
std::optional<std::string> accountServiceArgument(const std::vector<std::string>& arguments);
using engine::isPrivateOrLoopbackIpLiteral;
// None when the origin text is not an http or https origin with a host.
std::optional<AccountBase> parseOrigin(std::string_view origin);
AccountBase accountApiBase(std::string_view hostSetting, const std::optional<std::string>& origin);
// One path segment with everything but unreserved characters %-encoded.
inline std::string encodePathSegment(std::string_view segment) { return engine::percentEncode(segment); }

}  // namespace vorthune
