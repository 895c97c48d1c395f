#include "platform/net/tcp_connect_timer.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>

namespace engine {

namespace {

// A coarser poll would add its interval to every measured ping.
constexpr Duration kConnectTimerPoll = milliseconds(1);

struct ConnectTimer {
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::resolver resolver{ioc};
  boost::asio::ip::tcp::socket socket{ioc};
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  Completer<std::optional<Duration>> done;
  Timer poll, deadline;
  bool finished = false;

  void finish(std::optional<Duration> elapsed) {
    if (finished) return;
    finished = true;
    boost::system::error_code ignored;
    socket.close(ignored);
    resolver.cancel();
    deadline.cancel();
    // The poll keeps this alive; its running copy outlives this call.
    poll.cancel();
    done.complete(elapsed);
  }
};

}  // namespace

Future<std::optional<Duration>> timeTcpConnect(std::string host, int port, Duration timeout) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.empty() || port < 1 || port > 65535) return Future<std::optional<Duration>>::value(std::nullopt);
  auto t = std::make_shared<ConnectTimer>();
  auto future = t->done.future();
  std::weak_ptr<ConnectTimer> weak = t;
  t->resolver.async_resolve(
      host, std::to_string(port),
      [weak](const boost::system::error_code& e, boost::asio::ip::tcp::resolver::results_type results) {
        auto self = weak.lock();
        if (!self || self->finished) return;
        if (e) return self->finish(std::nullopt);
        boost::asio::async_connect(self->socket, results,
                                   [weak](const boost::system::error_code& e2, const boost::asio::ip::tcp::endpoint&) {
                                     auto me = weak.lock();
                                     if (!me || me->finished) return;
                                     if (e2) return me->finish(std::nullopt);
                                     me->finish(std::chrono::duration_cast<Duration>(
                                         std::chrono::steady_clock::now() - me->start));
                                   });
      });
  t->deadline = Executor::current().addTimer(timeout, [weak] {
    if (auto self = weak.lock()) self->finish(std::nullopt);
  });
  t->poll = Executor::current().addPeriodicTimer(kConnectTimerPoll, [t] {
    t->ioc.poll();
    t->ioc.restart();
  });
  return future;
}

}  // namespace engine
