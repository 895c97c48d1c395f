/*
 * Builds the online side of the entry tests: an account session that talks to a fake service on
 * loopback, and a world connection that follows a script. OnlineHost wraps an EntryHost and adds
 * the session and the scripted connection to its `services`, so the pages find both there. The
 * scripted calls record what they were asked and answer at once, except connect, which takes its
 * next outcome from the queue.
 */
#include "online_entry_support.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "components/ui/character_select/online_entry_pages.h"
#include "components/ui/welcome_page.h"
#include "platform/ui/kit.h"
#include "platform/ui/layout.h"
#include "platform/ui/navigator.h"
#include "platform/ui/text.h"

namespace entrytest {

using namespace engine::ui;

int closedPort() {
  // Bound for a moment to learn a free port, then let go.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  // The port stays zero from the initialiser, which makes bind pick a free one; getsockname then
  // tells which. If either call fails, the result is 0.
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) == 0)
    port = ntohs(at.sin_port);
  ::close(fd);
  return port;
}

engine::Future<void> ScriptedWorldNet::connect(const vorthune::WorldLoginRequest& r) {
  // Recorded before the outcome is chosen, so refused connects are counted too.
  connects.push_back(r);
  if (outcomes.empty()) return engine::Future<void>::value();
  auto next = outcomes.front();
  // Taken off the queue before it runs, so an outcome may itself queue another or connect again.
  outcomes.pop_front();
  return next();
}

engine::Future<void> ScriptedWorldNet::leaveLoginQueue(const vorthune::WorldLoginRequest& r) {
  leaves.push_back(r);
  return engine::Future<void>::value();
}

engine::Future<void> ScriptedWorldNet::setSimHost(std::string host) {
  hosts.push_back(host);
  return engine::Future<void>::value();
}

engine::Future<void> ScriptedWorldNet::disconnect() {
  ++disconnects;
  return engine::Future<void>::value();
}

engine::Future<vorthune::CoopLogin> ScriptedWorldNet::startCoop(std::shared_ptr<vorthune::CharacterSave> save,
                                                                vorthune::CoopRole role) {
  ++coopStarts;
  coopRoles.push_back(role);
  vorthune::CoopLogin login;
  login.name = save->name;
  login.characterId = save->id;
  login.shardId = "coop";
  login.token = "coop-token";
  return engine::Future<vorthune::CoopLogin>::value(login);
}

engine::Future<void> ScriptedWorldNet::leaveCoop() {
  ++coopLeaves;
  return engine::Future<void>::value();
}

OnlineHost::OnlineHost(std::optional<std::string> rememberedName, engine::ui::Size size) : h(size) {
  // A folder of its own, because the saves' preferences file in the parent has the same name.
  accountDir = h.dir / "account";
  std::filesystem::create_directories(accountDir);
  accountPrefs = std::make_unique<engine::Preferences>(accountDir / "prefs.json");
  // Written before the session is made, so the session starts on a device that already holds the
  // name.
  if (rememberedName) {
    (void)accountPrefs->setBool(vorthune::AccountSession::kRememberLoginKey, true);
    (void)accountPrefs->setString(vorthune::AccountSession::kRememberedUsernameKey, *rememberedName);
  }
  client = vorthune::HttpsAccountTransport::makeClient(service.caFile().string());
  transport = std::make_unique<vorthune::HttpsAccountTransport>(client);
  accountHost.origin = accountHost.builtIn = service.origin();
  session = std::make_unique<vorthune::AccountSession>(*accountPrefs, store, *transport, accountHost);
  accountId = service.addAccount("annabel", kOnlinePassword, "ann@example.test");
  h.services.account = session.get();
  h.services.net = &net;
}

OnlineHost::~OnlineHost() {
  // The pages go first and two rounds let their last work run. The session refers to the transport
  // and the preferences, so it goes before both.
  h.t.mount(engine::ui::sizedBox(0, 0));
  h.settle(2);
  session.reset();
  client->close();
  transport.reset();
  accountPrefs.reset();
}

void OnlineHost::signIn() {
  auto in = session->login("annabel", kOnlinePassword);
  // A failed assertion leaves only this helper, and the calling test runs on. A refused login
  // throws from get() instead.
  ASSERT_TRUE(pumpUntil([&] { return in.isReady(); }));
  in.get();
}

void OnlineHost::open(std::function<V()> page) {
  h.t.mount(shelltest::hostPage([] { return keyed("online-host", text("Welcome")); }));
  h.t.pump();
  std::function<V(BuildContext&)> build = [page](BuildContext&) { return page(); };
  // The page is pushed on a host page so that it has something to return to when it closes.
  pushPage(h.t.find(engine::testing::find::byKey("online-host")), build);
  h.t.pump();
}

}  // namespace entrytest
