#pragma once
// The web update requests (the release manifest, the store lookup) go through
// the game's one HTTP client (platform/net); this adds the GET of a parsed
// web address and the client installed for the current run.
#include <memory>

#include "platform/net/http_client.h"
#include "net/web_address.h"

namespace vorthune {

using engine::createHttpClient;
using engine::HttpClient;
using engine::HttpClientOptions;
using engine::HttpError;
using engine::HttpHeaders;
using engine::HttpResponse;

// Fails with HttpError on refusal, network errors and time-out.
engine::Future<HttpResponse> httpGet(HttpClient& client, const WebAddress& address, const HttpHeaders& headers,
                                     engine::Duration timeout);

}  // namespace vorthune
