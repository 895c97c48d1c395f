#pragma once
// A session bus of a test's own for the Secret Service tests, the game's
// frame loop over GLib, and the error code of a settled call. The bus's
// configuration names no service directories: with the standard session
// configuration a keyring installed on the machine would be started on
// demand, and a "no keyring" case would find one.
//
// libsecret holds the process's shared session connection, which ends the
// process when its bus goes away once the loop runs again: one private bus
// to a process (a test binary of its own for each such test).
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

namespace private_bus {

using Clock = std::chrono::steady_clock;

// A private dbus-daemon; the session bus address points at it.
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


}  // namespace private_bus
