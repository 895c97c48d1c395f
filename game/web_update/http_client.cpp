/*
 * Copies the parts of a parsed address, the headers and the time limit into one request and
 * returns the future of the client's send.
 */
#include "web_update/http_client.h"

namespace vorthune {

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

}  // namespace vorthune
