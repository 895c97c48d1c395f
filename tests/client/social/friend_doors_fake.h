#pragma once
// The friends service's doors for tests: every answer a field a test sets,
// every request kept. `BoundFriendDoors` puts a fake behind the process-wide
// service and gives it its own doors back.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "components/ui/social/friend_social_service.h"
#include "platform/runtime/future.h"

namespace vorthune::socialtest {

struct FakeFriendDoors final : FriendSocialDoors {
  struct Sent {
    std::string action, clientRequestId;
    SimSession::SocialTarget target;
  };
  bool online = true;
  // The server's and the relay's error; none: done.
  std::optional<std::string> serverAnswer, relayAnswer;
  FriendAddResult addAnswer;
  // When set, a friend by code is answered when the test completes it.
  engine::Completer<FriendAddResult>* addLater = nullptr;
  std::vector<Sent> sent;
  std::vector<std::pair<bool, std::string>> relayAnswers;
  // "<code> from <own code> as <own name>", a friend by code each.
  std::vector<std::string> added;
  int ids = 0;

  bool connected() const override { return online; }
  engine::Future<std::optional<std::string>> sendSocial(std::string action, std::string clientRequestId,
                                                        SimSession::SocialTarget target) override {
    sent.push_back({std::move(action), std::move(clientRequestId), std::move(target)});
    return engine::Future<std::optional<std::string>>::value(serverAnswer);
  }
  engine::Future<std::optional<std::string>> respondRelay(bool accept, std::string requestId) override {
    relayAnswers.emplace_back(accept, std::move(requestId));
    return engine::Future<std::optional<std::string>>::value(relayAnswer);
  }
  engine::Future<FriendAddResult> addByCode(std::string code, std::string ownCode, std::string ownName) override {
    added.push_back(code + " from " + ownCode + " as " + ownName);
    if (addLater) return addLater->future();
    return engine::Future<FriendAddResult>::value(addAnswer);
  }
  std::string newClientRequestId() override { return "c" + std::to_string(ids++); }
};

class BoundFriendDoors {
 public:
  BoundFriendDoors() : _saved(friendSocialService().doors) { friendSocialService().doors = &doors; }
  ~BoundFriendDoors() { friendSocialService().doors = _saved; }
  BoundFriendDoors(const BoundFriendDoors&) = delete;
  BoundFriendDoors& operator=(const BoundFriendDoors&) = delete;
  FakeFriendDoors doors;

 private:
  FriendSocialDoors* _saved;
};

}  // namespace vorthune::socialtest
