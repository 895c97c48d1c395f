#pragma once
// A web origin on 127.0.0.1 for the tests: TLS with the fixture certificate,
// one canned answer per request, and a record of what was asked.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/executor.h"
#include "platform/runtime/future.h"

namespace shelltest {

struct SeenRequest {
  std::string target;
  std::string cacheControl;
};

class FakeWebOrigin {
 public:
  FakeWebOrigin();
  ~FakeWebOrigin();
  int port() const { return _port; }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(_port); }
  void answer(int status, std::string body);
  // Accepts but never answers (a hung server).
  void stall(bool on) { _stall = on; }
  std::vector<SeenRequest> seen();

 private:
  struct Impl;
  Impl* _impl;
  int _port = 0;
  std::atomic<bool> _stall{false};
  std::thread _thread;
};

std::string fixtureCa();

// Pumps the virtual clock (the client's sockets are polled on it) until the
// future is ready or real time runs out.
template <class T>
bool pumpUntilReady(engine::VirtualExecutor& ex, const engine::Future<T>& f, int stepMs = 2, int realMs = 8000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
  while (!f.isReady() && std::chrono::steady_clock::now() < until) {
    ex.advanceMs(stepMs);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return f.isReady();
}

}  // namespace shelltest
