#pragma once
// A small HTTPS client for the game's web requests (the release manifest, the
// store lookup). Requests go over TLS with the system's trust store and the
// host name checked against the certificate; plain http is never sent. Its
// sockets run on the main loop: the executor polls them while a request is
// open. The whole request is abandoned at its time limit.
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/future.h"
#include "web_update/web_address.h"

namespace vorthune {

struct HttpResponse {
  int status = 0;
  std::string body;
};

struct HttpError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Fails with HttpError on refusal, network errors and time-out.
  virtual engine::Future<HttpResponse> get(const WebAddress& address, const HttpHeaders& headers,
                                           engine::Duration timeout) = 0;
  // Cancels open requests; later requests fail.
  virtual void close() = 0;
};

struct HttpClientOptions {
  // Also trust this CA file (a test server's own certificate).
  std::string extraCaFile;
  // Largest body read; a bigger answer fails.
  size_t maxBodyBytes = 1 << 20;
};

std::shared_ptr<HttpClient> createHttpClient(HttpClientOptions options = {});

// The client installed for the current run, if any (tests install fakes).
std::shared_ptr<HttpClient> zoneHttpClient();
void setZoneHttpClient(std::shared_ptr<HttpClient> client);

}  // namespace vorthune
