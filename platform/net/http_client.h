#pragma once
// The game's one HTTP client: requests with a method, headers and a body,
// over TLS with the system's trust store (and, when given, one more CA file)
// and the certificate checked against the host or IP literal asked for.
// Plain http is refused unless the client was made for development hosts, and
// then only to loopback or private IP literals: a name could resolve anywhere.
// Its sockets run on the main loop: the executor polls them while a request
// is open. A request is abandoned at its time limit.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/host_text.h"
#include "platform/runtime/future.h"

namespace engine {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Connecting, the handshake and the whole exchange each end here at the latest.
inline constexpr Duration kHttpRequestLimit = milliseconds(15000);

struct HttpRequest {
  std::string method = "GET";
  std::string scheme = "https";
  std::string host;
  int port = -1;  // -1: the scheme's default
  std::string target = "/";
  HttpHeaders headers;
  std::optional<std::string> body;
  Duration timeout = kHttpRequestLimit;
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;
  std::string body;
  // The first header of that name (compared without case), if any.
  std::optional<std::string> header(std::string_view name) const;
};

// Refused, unreachable, TLS or name failure, time limit, a reply too large.
// Its text never carries the request's headers or body.
struct HttpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual Future<HttpResponse> send(HttpRequest request) = 0;
  // Cancels open requests; later requests fail.
  virtual void close() = 0;
};

struct HttpClientOptions {
  // Also trust this CA file (a test server's own certificate).
  std::string extraCaFile;
  // Largest body read; a bigger answer fails.
  size_t maxBodyBytes = 1 << 20;
  // Plain http to loopback and private IP literals (development hosts).
  bool plainHttpToPrivateLiterals = false;
};

std::shared_ptr<HttpClient> createHttpClient(HttpClientOptions options = {});

}  // namespace engine
