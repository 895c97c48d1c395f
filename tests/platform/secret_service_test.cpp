// The Secret Service backend against a session bus of the test's own: with no
// keyring at all, and with a keyring that owns the bus name but never answers.
// Either way a call fails with "secure_storage_unavailable" in bounded time,
// while the frame loop keeps running.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/embed/method_channel.h"
#include "platform/embed/plugins/secure_storage.h"
#include "platform/runtime/executor.h"
#include "support/private_session_bus.h"

namespace {

using private_bus::Clock;
using private_bus::errorCode;
using private_bus::FrameLoop;
using private_bus::PrivateBus;

// Drops every method call it receives: it holds the name and never answers.
GDBusMessage* dropCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
  if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    g_object_unref(message);
    return nullptr;
  }
  return message;
}

class SilentKeyring {
 public:
  explicit SilentKeyring(const std::string& address) {
    GError* error = nullptr;
    _bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!_bus) {
      _error = error->message;
      g_error_free(error);
      return;
    }
    g_dbus_connection_add_filter(_bus, dropCalls, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        _bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.secrets", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!reply) {
      _error = error->message;
      g_error_free(error);
      return;
    }
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    if (result != 1) _error = "could not own org.freedesktop.secrets";
  }
  ~SilentKeyring() {
    if (_bus) {
      g_dbus_connection_close_sync(_bus, nullptr, nullptr);
      g_object_unref(_bus);
    }
  }
  const std::string& error() const { return _error; }

 private:
  GDBusConnection* _bus = nullptr;
  std::string _error;
};

}  // namespace

TEST(SecretService, NoKeyringAndASilentOneAreBothUnavailableInBoundedTime) {
  PrivateBus bus;
  ASSERT_EQ(bus.error(), "");
  FrameLoop loop;
  const double limit = 1.5;
  auto store = engine::makeSecretServiceStorage(engine::milliseconds(1500));

  // No keyring on the bus at all: refused at once.
  auto none = store->read("account_token_v2");
  double took = loop.runUntil(none, 20);
  ASSERT_TRUE(none.isReady());
  EXPECT_EQ(errorCode(none).rfind(engine::kSecureStorageUnavailable, 0), 0u) << errorCode(none);
  EXPECT_LT(took, limit);

  // A keyring that holds the name and never answers: every kind of call gives
  // up at the time limit, through the channel as the account client calls it.
  SilentKeyring silent(bus.address());
  ASSERT_EQ(silent.error(), "");
  engine::setSecureStorageBackend(std::move(store));
  engine::installSecureStorageChannel();
  engine::MethodChannel ch(engine::kSecureStorageChannel);
  struct Call {
    const char* method;
    boost::json::value args;
  } calls[] = {
      {"read", boost::json::object{{"key", "account_token_v2"}}},
      {"write", boost::json::object{{"key", "account_token_v2"}, {"value", "t0k"}}},
      {"readAll", boost::json::object{}},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.method);
    const int64_t framesBefore = loop.frames();
    auto f = ch.invokeMethod(c.method, c.args);
    took = loop.runUntil(f, 20);
    ASSERT_TRUE(f.isReady()) << "no answer after " << took << " s";
    EXPECT_EQ(errorCode(f).rfind(engine::kSecureStorageUnavailable, 0), 0u) << errorCode(f);
    EXPECT_GE(took, limit - 0.05);
    EXPECT_LT(took, limit + 1.0);
    // The loop went on meanwhile: about one frame per 16 ms, far from none.
    const int64_t frames = loop.frames() - framesBefore;
    EXPECT_GT(frames, int64_t(took / 0.016 / 2)) << frames << " frames in " << took << " s";
    std::printf("%s: unavailable after %.2f s, %lld frames ran meanwhile\n", c.method, took,
                static_cast<long long>(frames));
  }
  engine::setSecureStorageBackend(nullptr);
  engine::resetMethodChannels();
}

