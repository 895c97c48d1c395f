#pragma once
// "/grantvyre <NICKNAME> <AMOUNT>": Vyre coins granted to the account that
// owns a named character. The coins live with the account service, so the
// grant is one request made with the admin's own signed-in account; inside
// the world step the command is only prechecked and refused.
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/protocol/event.h"
#include "sim/protocol/intent_social.h"

namespace vorthune {

class HeadlessDungeonState;
class HeadlessActor;
using SimEvents = std::vector<SimEventPtr>;

struct AdminVyreGrantReceipt {
  std::string targetAccountId;
  std::string characterName;  // empty when the service named none
  int64_t amount = 0;
  int64_t vyreCoins = 0;  // the target's balance after the grant
  bool operator==(const AdminVyreGrantReceipt&) const = default;

  // A reply of the account service: the receipt, or AdminVyreGrantException.
  static AdminVyreGrantReceipt fromResponse(int status, std::string_view body);
};

class AdminVyreGrantException : public std::runtime_error {
 public:
  explicit AdminVyreGrantException(std::string reason)
      : std::runtime_error("AdminVyreGrantException(" + reason + ")"), _reason(std::move(reason)) {}
  const std::string& reason() const { return _reason; }

 private:
  std::string _reason;
};

struct AdminVyreGrant {
  static constexpr int64_t kMaxAmount = 100000;
  static constexpr size_t kMaxNameCodePoints = 24;

  struct Command {
    int64_t amount = 0;
    std::string characterName;
    bool operator==(const Command&) const = default;
  };
  struct Request {
    int64_t amount = 0;
    std::string characterName;
    std::string requestId;
    // The admin's own signed-in session the request goes with (a shard
    // fills its connection's; empty: the operation's own account).
    std::string sessionToken;
  };
  struct Result {
    SimEvents events;
    std::optional<AdminVyreGrantReceipt> receipt;
  };
  // The account service call: completes `done` once, with a receipt or the
  // error it failed with (an AdminVyreGrantException carries a reason).
  using Done = std::function<void(std::optional<AdminVyreGrantReceipt>, std::exception_ptr)>;
  using GrantOperation = std::function<void(const Request&, Done)>;

  static bool isCommand(std::string_view text);
  static std::optional<Command> parse(std::string_view text);
  // Refusals in order: no actor, no admin right, a malformed line.
  static std::optional<SimEvents> precheck(const ChatIntent& intent, const HeadlessActor* actor);
  // Inside the world step: the precheck's refusal, else "unavailable".
  static std::optional<SimEvents> tryApplyOffline(const ChatIntent& intent, HeadlessDungeonState& world);
  // Runs a grant; `done` always receives a result (never an error). Without
  // an operation the answer is "admin_grantvyre_unavailable".
  static void run(const HeadlessActor* actor, const GrantOperation& grant, const ChatIntent& intent,
                  std::function<void(Result)> done);
  // "grantvyre-" and 11 URL-safe Base64 characters of 8 secure random bytes.
  static std::string newRequestId();
  static SimEventPtr grantedEvent(const std::string& actorId, const AdminVyreGrantReceipt& receipt);
  // Unicode code points of UTF-8 text (continuation bytes not counted).
  static size_t codePoints(std::string_view text);
};

}  // namespace vorthune
