#pragma once

#include <string>
#include <string_view>

// Host and URL text that needs no socket: the HTTP client, the world routes and
// the client session all read it.
namespace engine {

// 127.0.0.0/8, ::1, 10/8, 172.16/12, 192.168/16, 169.254/16, fc00::/7, fe80::/10;
// brackets around an IPv6 literal are allowed. Names are never literals.
bool isPrivateOrLoopbackIpLiteral(std::string_view host);
// Everything but unreserved characters %-encoded (path segments, query parts).
std::string percentEncode(std::string_view text);

}  // namespace engine
