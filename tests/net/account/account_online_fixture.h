#pragma once
// An account session talking HTTPS to the loopback account fake: a real TLS
// socket, a certificate made for this run and trusted explicitly. The
// client's sockets are polled on the virtual clock, so the fixture pumps it
// in small steps while the fake answers on its own thread.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../tools/fakes/account_service_fake.h"
#include "net/account/account_http_transport.h"
#include "platform/runtime/executor.h"
#include "support/account_host_recorder.h"

namespace account_online {

namespace fs = std::filesystem;

inline constexpr const char* kPassword = "pw-secret-8d2e";

class OnlineAccountTest : public ::testing::Test {
 protected:
  explicit OnlineAccountTest(fakes::LoopbackServerOptions options = {}) : service(options) {}
  void SetUp() override {
    char pattern[] = "/tmp/vorthune-online-XXXXXX";
    dir = fs::path(mkdtemp(pattern));
    prefs = std::make_unique<engine::Preferences>(dir / "prefs.json");
    client = vorthune::HttpsAccountTransport::makeClient(service.caFile().string());
    transport = std::make_unique<vorthune::HttpsAccountTransport>(client);
    host.origin = service.origin();
    session = std::make_unique<vorthune::AccountSession>(*prefs, store, *transport, host);
    accountId = service.addAccount("annabel", kPassword, "ann@example.test");
  }
  void TearDown() override {
    session.reset();
    client->close();
    prefs.reset();
    fs::remove_all(dir);
  }

  // Pumps the virtual clock until `f` is ready (or real time runs out). The
  // client's limits count virtual time, so it never runs ahead of the real
  // time the fake had to answer: on a loaded machine a slow answer is late,
  // not timed out.
  template <class T>
  engine::Future<T> settle(engine::Future<T> f, int stepMs = 2) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!f.isReady() && std::chrono::steady_clock::now() < until) {
      ex.advanceMs(stepMs);
      std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
    ex.runUntilIdle();
    EXPECT_TRUE(f.isReady());
    return f;
  }
  template <class T>
  T await(engine::Future<T> f) {
    return settle(std::move(f)).get();
  }
  // The text a failed operation ends with.
  template <class T>
  std::string failure(engine::Future<T> f) {
    settle(f);
    try {
      f.get();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(no failure)";
  }
  void signIn(const std::string& user = "annabel", const std::string& password = kPassword) {
    await(session->login(user, password));
    ASSERT_TRUE(session->isSignedIn());
  }
  std::string prefsFile() {
    prefs->flush();
    std::ifstream f(dir / "prefs.json");
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }

  fakes::AccountServiceFake service;
  engine::VirtualExecutor ex;
  fs::path dir;
  engine::MemorySecureStorage keyring;
  vorthune::SecureAuthCredentialStorage store{keyring};
  std::shared_ptr<engine::HttpClient> client;
  std::unique_ptr<vorthune::HttpsAccountTransport> transport;
  std::unique_ptr<engine::Preferences> prefs;
  std::unique_ptr<vorthune::AccountSession> session;
  std::string accountId;
  vorthune::testsupport::AccountHostRecorder host;
};

}  // namespace account_online
