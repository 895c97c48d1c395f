#pragma once
// Account requests over the game's HTTP client: https to the base, plain http
// only where the base rule allows it (loopback and private IP literals), each
// request within the client's 15 s limit. A request that cannot be sent or
// answered is AccountUnreachable, whose text names neither token nor body.
#include <memory>

#include "net/account/account_session.h"
#include "platform/net/http_client.h"

namespace vorthune {

class HttpsAccountTransport final : public AccountHttpTransport {
 public:
  // The client of a running game: the system's trust store, plus extraCaFile
  // when given (a local service with its own certificate).
  static std::shared_ptr<engine::HttpClient> makeClient(std::string extraCaFile = {});

  explicit HttpsAccountTransport(std::shared_ptr<engine::HttpClient> client) : _client(std::move(client)) {}
  engine::Future<AccountResponse> send(const AccountBase& base, const AccountRequest& request) override;

 private:
  std::shared_ptr<engine::HttpClient> _client;
};

// "/path?k=v&..." with keys and values %-encoded; the path is sent as given
// (its ids were encoded where it was built).
std::string accountRequestTarget(const AccountRequest& request);

}  // namespace vorthune
