/*
 * Drives the /grantvyre chat command from its text through a real HTTP request to a loopback
 * socket server and back to the event it produces. The grant helper runs the command for an admin
 * actor on a virtual executor, and reasonOf reduces the result to one string to compare. The
 * server thread records the request, so a test can also check what was sent.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/json.hpp>
#include <string>
#include <thread>

#include "net/admin_grant_http.h"
#include "platform/runtime/executor.h"
#include "sim/protocol/event_presence.h"
#include "sim/protocol/event_social.h"
#include "sim/world/headless_actor.h"

using namespace vorthune;

namespace admin_grant_http_test {

// A one-shot HTTP server on 127.0.0.1 with a canned reply.
class FakeAccountService {
 public:
  explicit FakeAccountService(std::string reply) : _reply(std::move(reply)) {
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back below. Listening
    // starts before the thread does, so a client can connect as soon as the constructor returns.
    addr.sin_port = 0;
    ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(_fd, 1);
    socklen_t len = sizeof addr;
    ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    _thread = std::thread([this] { serve(); });
  }
  ~FakeAccountService() {
    // The thread sits in accept until a client connects, so a test that creates this server must
    // also cause a request, or the join never returns. The socket is closed only after the thread
    // has stopped using it.
    _thread.join();
    ::close(_fd);
  }
  int port = 0;
  // Written by the server thread, with the last append before the reply is sent; tests read it
  // after grant has returned.
  std::string request;

 private:
  void serve() {
    const int c = ::accept(_fd, nullptr, nullptr);
    if (c < 0) return;
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
      // TCP may deliver the request in pieces, so reading goes on until the head and the whole
      // body are there. With the blank line at 100 and a Content-Length of 60, it stops at 100 + 4
      // + 60 = 164 bytes.
      const size_t head = request.find("\r\n\r\n");
      if (head == std::string::npos) continue;
      const size_t at = request.find("Content-Length: ");
      // 16 is the length of "Content-Length: "; without that header the body counts as empty.
      const size_t length = at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
      if (request.size() >= head + 4 + length) break;
    }
    ::send(c, _reply.data(), _reply.size(), MSG_NOSIGNAL);
    ::close(c);
  }
  int _fd = -1;
  std::string _reply;
  std::thread _thread;
};

std::string http(int status, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

AdminVyreGrant::Result grant(engine::VirtualExecutor& ex, int port, const std::string& text,
                             const std::string& token = "tok-1") {
  HeadlessActor admin("chr-1", 101, 0, 0);
  admin.admin = true;
  ChatIntent chat;
  chat.actorId = "chr-1";
  chat.text = text;
  std::optional<AdminVyreGrant::Result> out;
  // The callback writes to the local variable out, so it has to run before this function returns;
  // the check after runUntilIdle reports a result that did not come in time.
  AdminVyreGrant::run(&admin, adminVyreGrantOverHttp({"127.0.0.1", port, token, std::chrono::milliseconds(5000)}),
                      chat, [&](AdminVyreGrant::Result r) { out = std::move(r); });
  ex.runUntilIdle();
  EXPECT_TRUE(out);
  return out ? std::move(*out) : AdminVyreGrant::Result{};
}

std::string reasonOf(const AdminVyreGrant::Result& r) {
  // A count other than one becomes text such as "<2 events>", which equals no expected reason, so
  // the comparison fails showing the count and r.events[0] is not read from an empty list.
  if (r.events.size() != 1) return "<" + std::to_string(r.events.size()) + " events>";
  if (auto refused = eventAs<ChatRejectedEvent>(r.events[0])) return refused->reason;
  return eventAs<AdminCommandAppliedEvent>(r.events[0])->message;
}

TEST(AdminGrantHttpTest, AGrantPostsTheCommandWithTheAdminsSession) {
  engine::VirtualExecutor ex;
  FakeAccountService service(http(200, R"({"targetAccountId": "acc-9", "amount": 50, "vyreCoins": 1250})"));
  auto result = grant(ex, service.port, "/grantvyre \"Pat Two\" 50");
  EXPECT_EQ(reasonOf(result), "Granted 50 Vyre Coins to Pat Two. Their balance is now 1250.");
  ASSERT_TRUE(result.receipt);
  EXPECT_EQ(result.receipt->targetAccountId, "acc-9");
  // Searching backwards from position 0 can match only at the start, so this is a prefix check: 0
  // on a match, npos otherwise.
  EXPECT_EQ(service.request.rfind("POST /admin/vyre-grant HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(service.request.find("Authorization: Bearer tok-1\r\n"), std::string::npos);
  const auto body = boost::json::parse(service.request.substr(service.request.find("\r\n\r\n") + 4)).as_object();
  EXPECT_EQ(body.at("characterName").as_string(), "Pat Two");
  EXPECT_EQ(body.at("amount").as_int64(), 50);
  EXPECT_EQ(std::string(body.at("requestId").as_string()).rfind("grantvyre-", 0), 0u);
}

TEST(AdminGrantHttpTest, RefusalsOfTheServiceBecomeReasonCodes) {
  struct Case {
    int status;
    const char* body;
    const char* reason;
  };
  // A 200 alone is not success: the last body has an amount but no targetAccountId, and ends in
  // the same reason as the 500.
  for (const Case& c : {Case{404, "{}", "admin_grantvyre_unknown_player"}, Case{403, "{}", "admin_only"},
                        Case{400, "{}", "admin_grantvyre_usage"}, Case{500, "<html>", "admin_grantvyre_failed"},
                        Case{200, R"({"amount": 5})", "admin_grantvyre_failed"}}) {
    engine::VirtualExecutor ex;
    FakeAccountService service(http(c.status, c.body));
    EXPECT_EQ(reasonOf(grant(ex, service.port, "/grantvyre Pat 5")), c.reason) << c.status << " " << c.body;
  }
}

TEST(AdminGrantHttpTest, NothingIsSentForABadLineOrWithoutASession) {
  engine::VirtualExecutor ex;
  // No server listens: a request would fail with "failed", not these.
  EXPECT_EQ(reasonOf(grant(ex, 1, "/grantvyre Pat 0")), "admin_grantvyre_usage");
  EXPECT_EQ(reasonOf(grant(ex, 1, "/grantvyre " + std::string(25, 'n') + " 5")), "admin_grantvyre_usage");
  EXPECT_EQ(reasonOf(grant(ex, 1, "/grantvyre Pat 5", "")), "admin_only");
  // This line passes the local checks and gets as far as connecting, so its different reason shows
  // that the three refusals above came earlier.
  EXPECT_EQ(reasonOf(grant(ex, 1, "/grantvyre Pat 5")), "admin_grantvyre_failed");  // connection refused
}

TEST(AdminVyreGrantTest, ParsingAndReceipts) {
  EXPECT_EQ(AdminVyreGrant::parse("/grantvyre \"Pat Two\" 50"), (AdminVyreGrant::Command{50, "Pat Two"}));
  // An unquoted name may contain spaces, since the last word is taken as the amount; 100000 is the
  // highest amount accepted.
  EXPECT_EQ(AdminVyreGrant::parse("/GRANTVYRE Pat Two 100000"), (AdminVyreGrant::Command{100000, "Pat Two"}));
  EXPECT_TRUE(AdminVyreGrant::parse("/grantvyre " + std::string(24, 'n') + " 5"));
  for (const std::string bad : {"/grantvyre Pat 100001", "/grantvyre Pat 12a", "/grantvyre 50", "/grantvyre \"\" 5",
                                "/grantvyre Pat 0"}) {
    EXPECT_FALSE(AdminVyreGrant::parse(bad)) << bad;
  }
  // 24 code points of two-byte letters still fit.
  std::string wide;
  // Each letter is two bytes, so wide is 48 bytes but 24 code points; a limit counted in bytes
  // would refuse it. One more letter makes 25 and is refused.
  for (int i = 0; i < 24; ++i) wide += "\xC3\xA9";
  EXPECT_TRUE(AdminVyreGrant::parse("/grantvyre " + wide + " 5"));
  EXPECT_FALSE(AdminVyreGrant::parse("/grantvyre " + wide + "\xC3\xA9 5"));
  // A missing characterName or vyreCoins falls back to an empty name or 0, unlike a missing
  // targetAccountId.
  const auto receipt = AdminVyreGrantReceipt::fromResponse(200, R"({"targetAccountId": "a", "amount": 3})");
  EXPECT_EQ(receipt.characterName, "");
  EXPECT_EQ(receipt.vyreCoins, 0);
  EXPECT_NE(AdminVyreGrant::newRequestId(), AdminVyreGrant::newRequestId());
  // 10 is the length of the "grantvyre-" prefix, leaving 11 characters to tell ids apart.
  EXPECT_EQ(AdminVyreGrant::newRequestId().size(), 10u + 11u);
}

}  // namespace admin_grant_http_test
