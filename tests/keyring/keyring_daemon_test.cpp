// The desktop keyring through the Secret Service backend, against real
// keyring daemons on a session bus of the test's own (a binary of its own:
// the bus may go only with the process).
#include <gio/gio.h>
#include <gtest/gtest.h>

#include "support/private_session_bus.h"

namespace {

using private_bus::Clock;
using private_bus::errorCode;
using private_bus::FrameLoop;
using private_bus::PrivateBus;

// A real keyring daemon on the test's bus, unlocked with `password` read
// from its input: a password makes (or opens) the login collection in the
// run's own data folder; an empty one leaves only the session collection,
// so nothing can be stored in a default collection.
class KeyringDaemon {
 public:
  KeyringDaemon(const std::string& busAddress, const std::string& password) {
    const gchar* argv[] = {"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets", nullptr};
    GError* error = nullptr;
    int in = -1;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                           G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                                  nullptr, nullptr, &_pid, &in, nullptr, nullptr, &error)) {
      _error = error->message;
      g_error_free(error);
      return;
    }
    if (!password.empty()) (void)!::write(in, password.data(), password.size());
    ::close(in);
    // Ready once it owns the keyring's name on the bus.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
      _error = error->message;
      g_error_free(error);
      return;
    }
    const auto until = Clock::now() + std::chrono::seconds(20);
    bool owned = false;
    while (!owned && Clock::now() < until) {
      GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "NameHasOwner",
                                                    g_variant_new("(s)", "org.freedesktop.secrets"),
                                                    G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
      if (reply) {
        gboolean has = FALSE;
        g_variant_get(reply, "(b)", &has);
        g_variant_unref(reply);
        owned = has;
      }
      if (!owned) g_usleep(20000);
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    if (!owned) _error = "the keyring daemon never took its name on the bus";
  }
  ~KeyringDaemon() { stop(); }
  // Asked to end, then ended: a daemon still starting may not hear the ask.
  void stop() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGTERM);
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (::waitpid(_pid, nullptr, WNOHANG) == 0) {
      if (Clock::now() > until) {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, nullptr, 0);
        break;
      }
      g_usleep(20000);
    }
    g_spawn_close_pid(_pid);
    _pid = 0;
  }
  const std::string& error() const { return _error; }

 private:
  GPid _pid = 0;
  std::string _error;
};

}  // namespace

// A keyring with nowhere to store (only its session collection) refuses the
// write; once a keyring with a login collection takes its place, the same
// backend stores and reads back without a restart of the program.
TEST(SecretService, AKeyringStartedAfterARefusalIsUsedWithoutARestart) {
  gchar* daemon = g_find_program_in_path("gnome-keyring-daemon");
  const bool haveDaemon = daemon != nullptr;
  g_free(daemon);
  if (!haveDaemon) GTEST_SKIP() << "no gnome-keyring-daemon";
  PrivateBus bus;
  ASSERT_EQ(bus.error(), "");
  FrameLoop loop;
  auto store = engine::makeSecretServiceStorage(engine::milliseconds(5000));
  {
    KeyringDaemon bare(bus.address(), "");
    ASSERT_EQ(bare.error(), "");
    auto refused = store->write("local_save_encryption_key_v2", "k3y");
    loop.runUntil(refused, 20);
    ASSERT_TRUE(refused.isReady());
    EXPECT_EQ(errorCode(refused).rfind(engine::kSecureStorageUnavailable, 0), 0u) << errorCode(refused);
  }
  KeyringDaemon login(bus.address(), "vorthune\n");
  ASSERT_EQ(login.error(), "");
  auto stored = store->write("local_save_encryption_key_v2", "k3y");
  loop.runUntil(stored, 20);
  ASSERT_TRUE(stored.isReady());
  EXPECT_EQ(errorCode(stored), "no error");
  auto read = store->read("local_save_encryption_key_v2");
  loop.runUntil(read, 20);
  ASSERT_TRUE(read.isReady());
  EXPECT_EQ(errorCode(read), "no error");
  if (!read.hasError()) {
    EXPECT_EQ(read.get(), std::optional<std::string>("k3y"));
  }
}
