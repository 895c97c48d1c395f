#pragma once
// An account for the chat's safety: signed in or not, the rules accepted or
// not, and every request it was asked. `BoundChatSafety` makes a fake the
// chat's account while it lives and puts the one before it back.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "components/ui/chat/chat_safety.h"
#include "platform/runtime/future.h"

namespace vorthune::chattest {

struct ChatSafetyFake final : ChatSafetyAccount {
  bool online = true, accepted = false, agree = false, failAccept = false, failRequests = false;
  int dialogs = 0, accepts = 0;
  std::vector<std::string> reports, blocks;
  // The rules dialog; unset: answered `agree` at once.
  std::function<engine::Future<bool>()> dialog;
  // When set, the admin role loads and the refusal is explained when the
  // test completes them (a new role load each time it is asked).
  bool roleLater = false;
  std::optional<engine::Completer<void>> role;
  engine::Completer<std::string>* why = nullptr;

  bool signedIn() const override { return online; }
  bool termsAccepted() const override { return accepted; }
  engine::Future<bool> askTerms() override {
    ++dialogs;
    return dialog ? dialog() : engine::Future<bool>::value(agree);
  }
  engine::Future<void> acceptTerms() override {
    ++accepts;
    if (failAccept) return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("503")));
    accepted = true;
    return engine::Future<void>::value();
  }
  engine::Future<void> report(std::string channel, std::string name, std::string text) override {
    if (failRequests) return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("500")));
    reports.push_back(channel + "|" + name + "|" + text);
    return engine::Future<void>::value();
  }
  engine::Future<void> block(std::string name) override {
    if (failRequests) return engine::Future<void>::error(std::make_exception_ptr(std::runtime_error("500")));
    blocks.push_back(name);
    return engine::Future<void>::value();
  }
  engine::Future<std::string> explainAdminRefusal() override {
    return why ? why->future() : engine::Future<std::string>::value(std::string());
  }
  engine::Future<void> ensureAdminRoleLoaded() override {
    if (!roleLater) return engine::Future<void>::value();
    role.emplace();
    return role->future();
  }
};

class BoundChatSafety {
 public:
  BoundChatSafety() : _before(chatSafetyPorts().account) { chatSafetyPorts().account = &account; }
  ~BoundChatSafety() { chatSafetyPorts().account = _before; }
  BoundChatSafety(const BoundChatSafety&) = delete;
  BoundChatSafety& operator=(const BoundChatSafety&) = delete;
  ChatSafetyFake account;
  // The account bound before this one (the game screen's, under a screen).
  ChatSafetyAccount* before() const { return _before; }

 private:
  ChatSafetyAccount* _before;
};

}  // namespace vorthune::chattest
