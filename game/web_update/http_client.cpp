#include "web_update/http_client.h"

namespace vorthune {

namespace {

std::shared_ptr<HttpClient>& zoneSlot() {
  static std::shared_ptr<HttpClient> client;
  return client;
}

}  // namespace

engine::Future<HttpResponse> httpGet(HttpClient& client, const WebAddress& address, const HttpHeaders& headers,
                                     engine::Duration timeout) {
  engine::HttpRequest request;
  request.scheme = address.scheme;
  request.host = address.host;
  request.port = address.port;
  request.target = address.target();
  request.headers = headers;
  request.timeout = timeout;
  return client.send(std::move(request));
}

std::shared_ptr<HttpClient> zoneHttpClient() { return zoneSlot(); }
void setZoneHttpClient(std::shared_ptr<HttpClient> client) { zoneSlot() = std::move(client); }

}  // namespace vorthune
