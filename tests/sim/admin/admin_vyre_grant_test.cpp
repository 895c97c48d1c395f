#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "sim/admin/admin_vyre_grant.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"
#include "sim/world/headless_actor.h"

using namespace vorthune;

namespace admin_vyre_grant_test {

// The grant's answer to `text` when the account service call does `call`.
AdminVyreGrant::Result grant(const std::string& text, const AdminVyreGrant::GrantOperation& call) {
  HeadlessActor admin("chr-1", 101, 0, 0);
  admin.admin = true;
  ChatIntent chat;
  chat.actorId = "chr-1";
  chat.text = text;
  std::optional<AdminVyreGrant::Result> out;
  AdminVyreGrant::run(&admin, call, chat, [&](AdminVyreGrant::Result r) { out = std::move(r); });
  EXPECT_TRUE(out) << "run must always answer";
  return out ? std::move(*out) : AdminVyreGrant::Result{};
}

// Any count other than one becomes text such as "<2 events>", which matches no expected reason and
// shows the count in the failure output.
std::string reasonOf(const AdminVyreGrant::Result& r) {
  if (r.events.size() != 1) return "<" + std::to_string(r.events.size()) + " events>";
  if (auto refused = eventAs<ChatRejectedEvent>(r.events[0])) return refused->reason;
  return eventAs<AdminCommandAppliedEvent>(r.events[0])->message;
}

TEST(AdminVyreGrantTest, ParsingAndReceipts) {
  EXPECT_EQ(AdminVyreGrant::parse("/grantvyre \"Pat Two\" 50"), (AdminVyreGrant::Command{50, "Pat Two"}));
  // Without quotes the last word is the amount and the rest is the name, so names with spaces work
  // both ways; 100000 is the highest amount accepted.
  EXPECT_EQ(AdminVyreGrant::parse("/GRANTVYRE Pat Two 100000"), (AdminVyreGrant::Command{100000, "Pat Two"}));
  EXPECT_TRUE(AdminVyreGrant::parse("/grantvyre " + std::string(24, 'n') + " 5"));
  // Each line breaks one rule: amount above the limit, letters after the digits, no name, an empty
  // quoted name, a zero amount.
  for (const std::string bad :
       {"/grantvyre Pat 100001", "/grantvyre Pat 12a", "/grantvyre 50", "/grantvyre \"\" 5", "/grantvyre Pat 0"}) {
    EXPECT_FALSE(AdminVyreGrant::parse(bad)) << bad;
  }
  // 24 code points of two-byte letters still fit.
  std::string wide;
  // The two bytes are one UTF-8 code point, so the name ends up 48 bytes long but 24 characters; a
  // limit counted in bytes would refuse it.
  for (int i = 0; i < 24; ++i) wide += "\xC3\xA9";
  EXPECT_TRUE(AdminVyreGrant::parse("/grantvyre " + wide + " 5"));
  EXPECT_FALSE(AdminVyreGrant::parse("/grantvyre " + wide + "\xC3\xA9 5"));
  // Only the account id and amount are given here; a missing name or balance falls back to empty
  // and 0 instead of failing.
  const auto receipt = AdminVyreGrantReceipt::fromResponse(200, R"({"targetAccountId": "a", "amount": 3})");
  EXPECT_EQ(receipt.characterName, "");
  EXPECT_EQ(receipt.vyreCoins, 0);
  EXPECT_NE(AdminVyreGrant::newRequestId(), AdminVyreGrant::newRequestId());
  // 10 is the length of the "grantvyre-" prefix, followed by 11 characters that tell requests
  // apart.
  EXPECT_EQ(AdminVyreGrant::newRequestId().size(), 10u + 11u);
}

TEST(AdminVyreGrantTest, RefusalsOfTheServiceBecomeReasonCodes) {
  struct Case {
    int status;
    const char* body;
    const char* reason;
  };
  // A 200 is not enough for a receipt: without a non-empty targetAccountId it counts as a failure.
  for (const Case& c :
       {Case{404, "{}", "admin_grantvyre_unknown_player"}, Case{403, "{}", "admin_only"}, Case{401, "{}", "admin_only"},
        Case{400, "{}", "admin_grantvyre_usage"}, Case{500, "<html>", "admin_grantvyre_failed"},
        Case{200, R"({"amount": 5})", "admin_grantvyre_failed"},
        Case{200, R"({"targetAccountId": "", "amount": 5})", "admin_grantvyre_failed"}}) {
    try {
      (void)AdminVyreGrantReceipt::fromResponse(c.status, c.body);
      ADD_FAILURE() << c.status << " " << c.body << " gave a receipt";
    } catch (const AdminVyreGrantException& e) {
      EXPECT_EQ(e.reason(), c.reason) << c.status << " " << c.body;
    }
  }
}

TEST(AdminVyreGrantTest, TheCallSeesTheTypedLineAndItsFailuresBecomeRefusals) {
  AdminVyreGrant::Request seen;
  auto answer = [&](AdminVyreGrant::Request r, AdminVyreGrant::Done done) {
    seen = r;
    done(AdminVyreGrantReceipt{"acc-9", "", r.amount, 1250}, nullptr);
  };
  const auto granted = grant("/grantvyre \"Pat Two\" 50", answer);
  // A receipt without a name shows the typed one.
  EXPECT_EQ(reasonOf(granted), "Granted 50 Vyre Coins to Pat Two. Their balance is now 1250.");
  ASSERT_TRUE(granted.receipt);
  EXPECT_EQ(granted.receipt->targetAccountId, "acc-9");
  EXPECT_EQ(seen.characterName, "Pat Two");
  // rfind from position 0 can only match at the start, so a result of 0 proves the prefix.
  EXPECT_EQ(seen.requestId.rfind("grantvyre-", 0), 0u);

  int calls = 0;
  // Refuses with admin_only, a code the parser checks below do not expect, so the reason shows
  // whether the line reached the call.
  auto counted = [&](const AdminVyreGrant::Request&, AdminVyreGrant::Done done) {
    ++calls;
    done(std::nullopt, std::make_exception_ptr(AdminVyreGrantException("admin_only")));
  };
  EXPECT_EQ(reasonOf(grant("/grantvyre Pat 0", counted)), "admin_grantvyre_usage");
  EXPECT_EQ(reasonOf(grant("/grantvyre " + std::string(25, 'n') + " 5", counted)), "admin_grantvyre_usage");
  EXPECT_EQ(calls, 0) << "a bad line is refused before any call";
  EXPECT_EQ(reasonOf(grant("/grantvyre Pat 5", counted)), "admin_only");
  EXPECT_EQ(reasonOf(grant("/grantvyre Pat 5", nullptr)), "admin_grantvyre_unavailable");
  // A lost connection or any other failure: the outcome is unknown.
  auto lost = [](const AdminVyreGrant::Request&, AdminVyreGrant::Done done) {
    done(std::nullopt, std::make_exception_ptr(std::runtime_error("connection refused")));
  };
  EXPECT_EQ(reasonOf(grant("/grantvyre Pat 5", lost)), "admin_grantvyre_failed");
  // Throws without ever using done, so run itself has to turn the exception into an answer.
  auto throws = [](const AdminVyreGrant::Request&, AdminVyreGrant::Done) { throw std::runtime_error("no socket"); };
  EXPECT_EQ(reasonOf(grant("/grantvyre Pat 5", throws)), "admin_grantvyre_failed");
}

}  // namespace admin_vyre_grant_test
