#pragma once
// Co-op over loopback as the program meets it: the account fake in front of
// the relay fake ("/relay" on the account service's own origin), the relay
// admitting what the account service issued. Two accounts: hana and gil,
// each with the password "pw-<name>-12345".
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "../tools/fakes/account_service_fake.h"
#include "../tools/fakes/relay_fake_server.h"

namespace wiring {

struct CoopLoopback {
  std::unique_ptr<fakes::RelayFakeServer> relay;
  std::unique_ptr<fakes::AccountServiceFake> accounts;
  // The account id of each name.
  std::map<std::string, std::string> accountOf;
  CoopLoopback() {
    fakes::RelayFakeOptions relayOptions;
    relayOptions.tcpPort = relayOptions.wsPort = 0;
    // The relay admits what the account service issued.
    relay = std::make_unique<fakes::RelayFakeServer>(relayOptions, [this](const std::string& token) {
      return accounts && accounts->accountForToken(token).has_value();
    });
    fakes::LoopbackServerOptions front;
    front.tls = false;
    const int relayWs = relay->wsPort();
    front.forward = [relayWs](const fakes::ServedRequest& r) -> std::optional<fakes::ForwardTarget> {
      if (r.path() == "/relay") return fakes::ForwardTarget{"127.0.0.1", relayWs};
      return std::nullopt;
    };
    accounts = std::make_unique<fakes::AccountServiceFake>(front);
    for (const char* name : {"hana", "gil"})
      accountOf[name] = accounts->addAccount(name, std::string("pw-") + name + "-12345");
  }
};

}  // namespace wiring
