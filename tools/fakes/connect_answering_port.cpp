/*
 * Listens on loopback and, on its own thread, accepts, counts and closes connections until the
 * destructor sets _stop.
 */
#include "connect_answering_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace fakes {

ConnectAnsweringPort::ConnectAnsweringPort(int port) {
  _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (_fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  const int on = 1;
  ::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(_fd, 16) != 0) {
    // Kept before close(), which may change errno.
    const std::string why = std::strerror(errno);
    ::close(_fd);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + why);
  }
  socklen_t len = sizeof a;
  ::getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &len);
  // For port 0 this is the one the system picked.
  _port = ntohs(a.sin_port);
  _thread = std::thread([this] { serve(); });
}

ConnectAnsweringPort::~ConnectAnsweringPort() {
  _stop = true;
  // Joined before the descriptor is closed, since serve() still polls it; the wait is about 50 ms
  // at most.
  if (_thread.joinable()) _thread.join();
  ::close(_fd);
}

void ConnectAnsweringPort::serve() {
  while (!_stop) {
    pollfd p{_fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;  // wakes now and then to see the stop
    const int c = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    // Counted before the close, so a client that sees the close is already in accepted().
    ++_accepted;
    ::close(c);
  }
}

}  // namespace fakes
