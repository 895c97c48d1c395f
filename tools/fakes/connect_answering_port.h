#pragma once
// A TCP port on 127.0.0.1 that takes every connection and closes it at once:
// what a world's own endpoint looks like to the world list's ping, which only
// times the connect. It runs on a thread of its own until destroyed.
#include <atomic>
#include <cstdint>
#include <thread>

namespace fakes {

class ConnectAnsweringPort {
 public:
  explicit ConnectAnsweringPort(int port = 0);  // 0: any free port
  ~ConnectAnsweringPort();
  ConnectAnsweringPort(const ConnectAnsweringPort&) = delete;
  ConnectAnsweringPort& operator=(const ConnectAnsweringPort&) = delete;

  int port() const { return _port; }
  int64_t accepted() const { return _accepted.load(); }

 private:
  void serve();
  int _fd = -1;
  int _port = 0;
  std::atomic<int64_t> _accepted{0};
  std::atomic<bool> _stop{false};
  std::thread _thread;
};

}  // namespace fakes
