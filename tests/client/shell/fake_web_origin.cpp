/*
 * Serves one canned answer to every request and records what was asked, with a single mutex over
 * both.
 */
#include "fake_web_origin.h"

namespace shelltest {

FakeWebOrigin::FakeWebOrigin() {
  _server = std::make_unique<fakes::LoopbackServer>([this](const fakes::ServedRequest& r) {
    // Holding the lock for the whole reply keeps status and body from the same answer() call.
    std::lock_guard<std::mutex> lock(_m);
    _seen.push_back({r.target, r.header("Cache-Control")});
    return fakes::ServedResponse{_status, {}, _body};
  });
}

void FakeWebOrigin::answer(int status, std::string body) {
  std::lock_guard<std::mutex> lock(_m);
  _status = status;
  _body = std::move(body);
}

std::vector<SeenRequest> FakeWebOrigin::seen() {
  std::lock_guard<std::mutex> lock(_m);
  return _seen;
}

}  // namespace shelltest
