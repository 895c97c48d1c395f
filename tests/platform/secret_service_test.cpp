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

namespace {

using Clock = std::chrono::steady_clock;

// A private dbus-daemon for this test; the session bus address points at it.
// Its configuration names no service directories: with the standard session
// configuration a keyring installed on the machine would be started on demand
// and the "no keyring" case would find one.
class PrivateBus {
 public:
  PrivateBus() {
    gchar* dir = g_dir_make_tmp("vorthune-bus-XXXXXX", nullptr);
    if (!dir) {
      _error = "no temporary directory for the bus";
      return;
    }
    _dir = dir;
    g_free(dir);
    _config = _dir + "/bus.conf";
    const std::string conf =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:dir=" + _dir + "</listen>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    if (!g_file_set_contents(_config.c_str(), conf.c_str(), gssize(conf.size()), nullptr)) {
      _error = "could not write the bus configuration";
      return;
    }
    const std::string configArg = "--config-file=" + _config;
    const gchar* argv[] = {"dbus-daemon", configArg.c_str(), "--nofork", "--print-address", nullptr};
    GError* error = nullptr;
    int out = -1;
    if (!g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                                  static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                  nullptr, &_pid, nullptr, &out, nullptr, &error)) {
      _error = error->message;
      g_error_free(error);
      return;
    }
    char c;
    while (::read(out, &c, 1) == 1 && c != '\n') _address += c;
    ::close(out);
    if (_address.empty()) _error = "dbus-daemon printed no address";
    else setenv("DBUS_SESSION_BUS_ADDRESS", _address.c_str(), 1);
  }
  ~PrivateBus() {
    engine::disconnectSecretService();
    if (_pid > 0) {
      ::kill(_pid, SIGTERM);
      ::waitpid(_pid, nullptr, 0);
      g_spawn_close_pid(_pid);
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!_config.empty()) ::unlink(_config.c_str());
    if (!_dir.empty()) {
      // The daemon's socket, then the directory.
      if (GDir* d = g_dir_open(_dir.c_str(), 0, nullptr)) {
        while (const gchar* name = g_dir_read_name(d)) ::unlink((_dir + "/" + name).c_str());
        g_dir_close(d);
      }
      ::rmdir(_dir.c_str());
    }
  }
  const std::string& address() const { return _address; }
  const std::string& error() const { return _error; }

 private:
  std::string _dir, _config;
  GPid _pid = 0;
  std::string _address;
  std::string _error;
};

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

// The game's loop: the GLib main loop driving the executor, with a frame
// every 16 ms.
class FrameLoop {
 public:
  FrameLoop() : _previous(engine::Executor::currentOrNull()) {
    engine::Executor::setCurrent(&_ex);
    _frames = _ex.addPeriodicTimer(engine::milliseconds(16), [] {});
  }
  ~FrameLoop() {
    _frames.cancel();
    engine::Executor::setCurrent(_previous);
  }
  // Runs the loop until `f` completes; returns the seconds it took.
  template <class T>
  double runUntil(const engine::Future<T>& f, double maxSeconds) {
    const auto start = Clock::now();
    while (!f.isReady() && std::chrono::duration<double>(Clock::now() - start).count() < maxSeconds) {
      g_main_context_iteration(nullptr, TRUE);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
  }
  int64_t frames() const { return _frames.tick(); }

 private:
  engine::Executor* _previous;
  engine::GLibExecutor _ex;
  engine::Timer _frames;
};

template <class T>
std::string errorCode(const engine::Future<T>& f) {
  try {
    f.get();
  } catch (const engine::PlatformException& e) {
    return e.code + ": " + e.what();
  } catch (const std::exception& e) {
    return std::string("other: ") + e.what();
  }
  return "no error";
}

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
