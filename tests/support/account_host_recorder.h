#pragma once
// The program around an account session in a test: the origins it is set to
// answer, and what the session told it.
#include <optional>
#include <string>
#include <vector>

#include "net/account/account_session.h"

namespace vorthune::testsupport {

struct AccountHostRecorder : AccountSessionHost {
  std::optional<std::string> origin, builtIn;
  int cleanups = 0, signOuts = 0;
  std::vector<std::optional<std::string>> clustersSelected;
  std::optional<std::vector<std::string>> blocked;
  std::vector<std::string> localServices;

  std::optional<std::string> publicOrigin() override { return origin; }
  std::optional<std::string> defaultClusterOrigin() override { return builtIn; }
  engine::Future<void> clearAccountBoundClientState() override {
    ++cleanups;
    return engine::Future<void>::value();
  }
  void signedOut() override { ++signOuts; }
  void clusterSelected(std::optional<std::string> o) override { clustersSelected.push_back(std::move(o)); }
  void blockedNamesChanged(const std::vector<std::string>& names) override { blocked = names; }
  // As the game's host does: the built-in origin is not used from now on.
  void localServiceChosen(const AccountBase& local) override {
    localServices.push_back(local.toString());
    if (origin == builtIn) origin.reset();
  }
};

}  // namespace vorthune::testsupport
