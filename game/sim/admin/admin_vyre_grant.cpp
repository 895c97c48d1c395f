/*
 * Turns a "/grantvyre" line into one request to the account service and the answer into events for
 * the admin. Inside the world step tryApplyOffline can only refuse; run does the work, from
 * precheck and parse to the GrantOperation and its callback. fromResponse reads a service reply
 * into a receipt or throws an exception with a reason, and run's callback passes such a reason on
 * as the refusal. No state is kept between calls, so what the callback needs is copied into it.
 */
#include "sim/admin/admin_vyre_grant.h"

#include <boost/json.hpp>
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/crypto/crypto.h"
#include "sim/admin/admin_command_authority.h"
#include "sim/protocol/event_economy.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"
#include "sim/world/headless_dungeon_state.h"

namespace vorthune {

namespace admin_vyre_detail {

SimEvents refusal(const std::string& actorId, std::string reason) {
  ChatRejectedEvent e;
  e.actorId = actorId;
  e.reason = std::move(reason);
  return {makeEvent(std::move(e))};
}

}  // namespace admin_vyre_detail

using namespace admin_vyre_detail;

size_t AdminVyreGrant::codePoints(std::string_view text) {
  size_t n = 0;
  for (char c : text) {
    // UTF-8 continuation bytes have 10 as their top two bits and are skipped. An "é" is the bytes
    // C3 A9: C3 counts, A9 does not, so the length is 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

bool AdminVyreGrant::isCommand(std::string_view text) {
  return AdminCommandAuthority::commandName(text) == "/grantvyre";
}

std::optional<AdminVyreGrant::Command> AdminVyreGrant::parse(std::string_view text) {
  if (!isCommand(text)) return std::nullopt;
  auto all = AdminCommandAuthority::arguments(text);
  // At least one word of name and the amount are needed; the last argument is the amount.
  if (all.size() < 2) return std::nullopt;
  const std::string& amountText = all.back();
  // Nine digits stay far below the int64_t limit, so the sum below cannot overflow before the
  // range is checked. Leading zeros count as digits here, and a sign fails the digit test.
  if (amountText.empty() || amountText.size() > 9) return std::nullopt;
  int64_t amount = 0;
  for (char c : amountText) {
    if (c < '0' || c > '9') return std::nullopt;
    amount = amount * 10 + (c - '0');
  }
  if (amount < 1 || amount > kMaxAmount) return std::nullopt;
  std::string name;
  // Rejoins all words but the amount, so a name with spaces needs no quotes.
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    if (!name.empty()) name += ' ';
    name += all[i];
  }
  // Removes one matching pair of quotes and then the white space inside it. The size test keeps a
  // single quote character from passing as both ends of a pair.
  if (name.size() >= 2 &&
      ((name.front() == '"' && name.back() == '"') || (name.front() == '\'' && name.back() == '\''))) {
    name = name.substr(1, name.size() - 2);
    const size_t b = name.find_first_not_of(" \t\r\n\f\v");
    name = b == std::string::npos ? std::string() : name.substr(b, name.find_last_not_of(" \t\r\n\f\v") - b + 1);
  }
  if (name.empty() || codePoints(name) > kMaxNameCodePoints) return std::nullopt;
  return Command{amount, name};
}

std::optional<SimEvents> AdminVyreGrant::precheck(const ChatIntent& intent, const HeadlessActor* actor) {
  if (!actor) return refusal(intent.actorId, "admin_no_actor");
  // The right comes from the world's own record of the actor, never the line.
  if (!actor->admin) return refusal(actor->id, "admin_only");
  if (!parse(intent.text)) return refusal(actor->id, "admin_grantvyre_usage");
  return std::nullopt;
}

std::optional<SimEvents> AdminVyreGrant::tryApplyOffline(const ChatIntent& intent, HeadlessDungeonState& world) {
  if (!isCommand(intent.text)) return std::nullopt;
  const HeadlessActor* actor = world.actorState(intent.actorId);
  // Also guards the next line: a missing actor is refused here, so `actor` is set below.
  if (auto refused = precheck(intent, actor)) return refused;
  return refusal(actor->id, "admin_grantvyre_unavailable");
}

void AdminVyreGrant::run(const HeadlessActor* actor, const GrantOperation& grant, const ChatIntent& intent,
                         std::function<void(Result)> done) {
  if (auto refused = precheck(intent, actor)) {
    done(Result{std::move(*refused), std::nullopt});
    return;
  }
  // The id is copied because the operation may complete later, when the actor pointer need not be
  // valid any more.
  const std::string actorId = actor->id;
  if (!grant) {
    done(Result{refusal(actorId, "admin_grantvyre_unavailable"), std::nullopt});
    return;
  }
  // precheck has already parsed this same text, so the result is there.
  const Command command = *parse(intent.text);
  Request request{command.amount, command.characterName, newRequestId()};
  auto finish = [actorId, command, done](std::optional<AdminVyreGrantReceipt> receipt, std::exception_ptr error) {
    // An error wins over a receipt when both arrive.
    if (receipt && !error) {
      const std::string shown = receipt->characterName.empty() ? command.characterName : receipt->characterName;
      AdminCommandAppliedEvent e;
      e.actorId = actorId;
      e.command = "/grantvyre";
      e.message = "Granted " + std::to_string(receipt->amount) + " Vyre Coins to " + shown +
                  ". Their balance is now " + std::to_string(receipt->vyreCoins) + ".";
      done(Result{{makeEvent(std::move(e))}, std::move(receipt)});
      return;
    }
    // Stands unless the error carries its own reason. It also answers a completion with neither
    // receipt nor error, where nothing is rethrown.
    std::string reason = "admin_grantvyre_failed";
    try {
      if (error) std::rethrow_exception(error);
    } catch (const AdminVyreGrantException& e) {
      reason = e.reason();
    } catch (...) {
    }
    done(Result{refusal(actorId, reason), std::nullopt});
  };
  try {
    // An operation that throws rather than calling back goes through the same callback, so the
    // caller still gets a refusal.
    grant(request, finish);
  } catch (...) {
    finish(std::nullopt, std::current_exception());
  }
}

std::string AdminVyreGrant::newRequestId() {
  // Eight bytes encode to 12 characters, the last of them padding, which leaves 11 once it is
  // stripped.
  std::string b64 = engine::crypto::base64Encode(engine::crypto::secureRandomBytes(8));
  for (char& c : b64) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  return "grantvyre-" + b64;
}

SimEventPtr AdminVyreGrant::grantedEvent(const std::string& actorId, const AdminVyreGrantReceipt& receipt) {
  VyreCoinsGrantedEvent e;
  e.actorId = actorId;
  e.amount = receipt.amount;
  e.vyreCoinsAfter = receipt.vyreCoins;
  return makeEvent(std::move(e));
}

AdminVyreGrantReceipt AdminVyreGrantReceipt::fromResponse(int status, std::string_view body) {
  boost::json::object reply;
  // With an error code the parser reports bad JSON instead of throwing. An unreadable body or one
  // that is no object leaves `reply` empty, and the status alone then decides the reason.
  boost::system::error_code ec;
  boost::json::value parsed = boost::json::parse(body, ec);
  if (!ec && parsed.is_object()) reply = parsed.as_object();
  auto number = [&](const char* key) -> std::optional<int64_t> {
    const boost::json::value* v = reply.if_contains(key);
    if (!v) return std::nullopt;
    if (v->is_int64()) return v->as_int64();
    // Larger unsigned values are held at INT64_MAX, as a plain cast would turn them negative.
    if (v->is_uint64()) return static_cast<int64_t>(std::min<uint64_t>(v->as_uint64(), INT64_MAX));
    // The bound lies just under the int64_t limit of about 9.22e18, so the cast is defined. A
    // fraction is cut off: 12.7 becomes 12.
    if (v->is_double() && std::isfinite(v->as_double()) && std::abs(v->as_double()) < 9e18) {
      return static_cast<int64_t>(v->as_double());
    }
    return std::nullopt;
  };
  auto text = [&](const char* key) -> std::optional<std::string> {
    const boost::json::value* v = reply.if_contains(key);
    if (!v || !v->is_string()) return std::nullopt;
    return std::string(v->as_string());
  };
  if (status == 200) {
    auto target = text("targetAccountId");
    auto amount = number("amount");
    // A success must name the account and the amount. The character name and balance may be
    // missing and become "" and 0; run then shows the name as the admin typed it.
    if (!target || target->empty() || !amount) throw AdminVyreGrantException("admin_grantvyre_failed");
    return AdminVyreGrantReceipt{*target, text("characterName").value_or(""), *amount, number("vyreCoins").value_or(0)};
  }
  if (status == 400) throw AdminVyreGrantException("admin_grantvyre_usage");
  if (status == 401 || status == 403) throw AdminVyreGrantException("admin_only");
  if (status == 404) throw AdminVyreGrantException("admin_grantvyre_unknown_player");
  throw AdminVyreGrantException("admin_grantvyre_failed");
}

}  // namespace vorthune
