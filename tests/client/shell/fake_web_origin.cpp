#include "fake_web_origin.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

namespace shelltest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::string fixtureCa() { return std::string(VORTHUNE_TEST_FIXTURES) + "/shell/tls/cert.pem"; }

struct FakeWebOrigin::Impl {
  asio::io_context ioc;
  asio::ssl::context ssl{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{ioc};
  std::mutex m;
  int status = 200;
  std::string body = "{}";
  std::vector<SeenRequest> seen;
  std::atomic<bool> stop{false};
};

FakeWebOrigin::FakeWebOrigin() : _impl(new Impl) {
  std::string dir = std::string(VORTHUNE_TEST_FIXTURES) + "/shell/tls/";
  _impl->ssl.use_certificate_chain_file(dir + "cert.pem");
  _impl->ssl.use_private_key_file(dir + "key.pem", asio::ssl::context::pem);
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
  _impl->acceptor.open(ep.protocol());
  _impl->acceptor.bind(ep);
  _impl->acceptor.listen();
  _impl->acceptor.non_blocking(true);
  _port = _impl->acceptor.local_endpoint().port();
  _thread = std::thread([this] {
    while (!_impl->stop) {
      beast::error_code ec;
      tcp::socket sock(_impl->ioc);
      _impl->acceptor.accept(sock, ec);
      if (ec) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      sock.non_blocking(false);
      struct timeval tv{2, 0};
      setsockopt(sock.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      beast::ssl_stream<tcp::socket> stream(std::move(sock), _impl->ssl);
      stream.handshake(asio::ssl::stream_base::server, ec);
      if (ec) continue;
      beast::flat_buffer buf;
      http::request<http::string_body> req;
      http::read(stream, buf, req, ec);
      if (ec) continue;
      int status;
      std::string body;
      {
        std::lock_guard<std::mutex> lock(_impl->m);
        _impl->seen.push_back({std::string(req.target()), std::string(req[http::field::cache_control])});
        status = _impl->status;
        body = _impl->body;
      }
      if (_stall) {
        while (_stall && !_impl->stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      http::response<http::string_body> res{http::status(status), 11};
      res.set(http::field::content_type, "application/json");
      res.body() = body;
      res.prepare_payload();
      http::write(stream, res, ec);
      stream.shutdown(ec);
    }
  });
}

FakeWebOrigin::~FakeWebOrigin() {
  _impl->stop = true;
  _stall = false;
  _thread.join();
  delete _impl;
}

void FakeWebOrigin::answer(int status, std::string body) {
  std::lock_guard<std::mutex> lock(_impl->m);
  _impl->status = status;
  _impl->body = std::move(body);
}

std::vector<SeenRequest> FakeWebOrigin::seen() {
  std::lock_guard<std::mutex> lock(_impl->m);
  return _impl->seen;
}

}  // namespace shelltest
