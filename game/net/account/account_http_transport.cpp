/*
 * Turns an account base and request into one HTTP request, sends it through the shared client and
 * hands back status, headers and body. An HttpError raised while the reply is awaited becomes
 * AccountUnreachable; whatever status the reply carries is passed on unjudged.
 */
#include "net/account/account_http_transport.h"

namespace vorthune {

std::shared_ptr<engine::HttpClient> HttpsAccountTransport::makeClient(std::string extraCaFile) {
  engine::HttpClientOptions options;
  options.extraCaFile = std::move(extraCaFile);
  options.plainHttpToPrivateLiterals = true;
  return engine::createHttpClient(std::move(options));
}

std::string accountRequestTarget(const AccountRequest& request) {
  std::string target = request.path.empty() ? "/" : request.path;
  for (size_t i = 0; i < request.query.size(); ++i) {
    // The first pair gets '?', later ones '&': "/a" with (k, v) and (n, 2) becomes "/a?k=v&n=2".
    target += i == 0 ? '?' : '&';
    target += engine::percentEncode(request.query[i].first) + "=" + engine::percentEncode(request.query[i].second);
  }
  return target;
}

engine::Future<AccountResponse> HttpsAccountTransport::send(const AccountBase& base, const AccountRequest& request) {
  engine::HttpRequest http;
  http.method = request.method;
  http.scheme = base.scheme;
  http.host = base.host;
  // -1 tells the client that the base names no port.
  http.port = base.port ? int(*base.port) : -1;
  http.target = accountRequestTarget(request);
  http.headers = request.headers;
  http.body = request.body;
  if (request.timeout) http.timeout = *request.timeout;
  auto pending = _client->send(std::move(http));
  engine::HttpResponse reply;
  try {
    reply = co_await pending;
  } catch (const engine::HttpError& e) {
    throw AccountUnreachable(e.what());
  }
  co_return AccountResponse{reply.status, std::move(reply.headers), std::move(reply.body)};
}

}  // namespace vorthune
