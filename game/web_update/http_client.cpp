#include "web_update/http_client.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <set>

namespace vorthune {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr engine::Duration kPollInterval = engine::milliseconds(2);

class BeastHttpClient;

struct Request : std::enable_shared_from_this<Request> {
  Request(asio::io_context& ioc, asio::ssl::context& ssl) : resolver(ioc), stream(ioc, ssl) {}
  tcp::resolver resolver;
  beast::ssl_stream<beast::tcp_stream> stream;
  beast::flat_buffer buffer;
  http::request<http::empty_body> req;
  std::optional<http::response_parser<http::string_body>> parser;
  engine::Completer<HttpResponse> done;
  engine::Timer deadline;
  bool finished = false;

  void fail(const std::string& why) {
    if (finished) return;
    finished = true;
    deadline.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(stream).socket().close(ignored);
    done.completeError(std::make_exception_ptr(HttpError(why)));
  }
  void succeed(HttpResponse r) {
    if (finished) return;
    finished = true;
    deadline.cancel();
    beast::error_code ignored;
    beast::get_lowest_layer(stream).socket().close(ignored);
    done.complete(std::move(r));
  }
};

class BeastHttpClient final : public HttpClient, public std::enable_shared_from_this<BeastHttpClient> {
 public:
  explicit BeastHttpClient(HttpClientOptions o) : _options(std::move(o)), _ssl(asio::ssl::context::tls_client) {
    _ssl.set_default_verify_paths();
    if (!_options.extraCaFile.empty()) {
      beast::error_code ec;
      _ssl.load_verify_file(_options.extraCaFile, ec);
    }
    _ssl.set_verify_mode(asio::ssl::verify_peer);
  }
  ~BeastHttpClient() override { close(); }

  engine::Future<HttpResponse> get(const WebAddress& address, const HttpHeaders& headers,
                                   engine::Duration timeout) override {
    if (_closed) return engine::Future<HttpResponse>::error(std::make_exception_ptr(HttpError("client closed")));
    if (address.scheme != "https" || address.host.empty())
      return engine::Future<HttpResponse>::error(
          std::make_exception_ptr(HttpError("only https addresses are fetched: " + address.toString())));
    auto r = std::make_shared<Request>(_ioc, _ssl);
    auto future = r->done.future();
    SSL* ssl = r->stream.native_handle();
    // The certificate must name the host (or the address) we asked for.
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    beast::error_code ec;
    (void)asio::ip::make_address(address.host, ec);
    if (!ec) {
      X509_VERIFY_PARAM_set1_ip_asc(param, address.host.c_str());
    } else {
      X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      X509_VERIFY_PARAM_set1_host(param, address.host.c_str(), 0);
      SSL_set_tlsext_host_name(ssl, address.host.c_str());
    }
    r->req.method(http::verb::get);
    r->req.target(address.target());
    r->req.version(11);
    std::string hostHeader = address.host;
    if (address.port > 0 && address.port != 443) hostHeader += ":" + std::to_string(address.port);
    r->req.set(http::field::host, hostHeader);
    r->req.set(http::field::user_agent, "Vorthune");
    r->req.set(http::field::connection, "close");
    for (auto& [k, v] : headers) r->req.set(k, v);
    r->parser.emplace();
    r->parser->body_limit(_options.maxBodyBytes);

    _open.insert(r);
    std::weak_ptr<Request> weak = r;
    r->deadline = engine::Executor::current().addTimer(timeout, [weak] {
      if (auto s = weak.lock()) s->fail("request timed out");
    });
    auto self = shared_from_this();
    r->resolver.async_resolve(address.host, std::to_string(address.effectivePort()),
                              [self, r](beast::error_code e, tcp::resolver::results_type results) {
                                if (e) return r->fail("resolve: " + e.message());
                                beast::get_lowest_layer(r->stream).async_connect(
                                    results, [self, r](beast::error_code e2, const tcp::endpoint&) {
                                      if (e2) return r->fail("connect: " + e2.message());
                                      self->handshake(r);
                                    });
                              });
    future.onComplete([self, r] { self->_open.erase(r); });
    ensurePolling();
    return future;
  }

  void close() override {
    _closed = true;
    auto open = _open;
    for (auto& r : open) r->fail("client closed");
    _open.clear();
    _poll.cancel();
    _ioc.poll();
  }

 private:
  void handshake(const std::shared_ptr<Request>& r) {
    auto self = shared_from_this();
    r->stream.async_handshake(asio::ssl::stream_base::client, [self, r](beast::error_code e) {
      if (e) return r->fail("tls: " + e.message());
      http::async_write(r->stream, r->req, [self, r](beast::error_code e2, size_t) {
        if (e2) return r->fail("write: " + e2.message());
        http::async_read(r->stream, r->buffer, *r->parser, [r](beast::error_code e3, size_t) {
          if (e3) return r->fail("read: " + e3.message());
          auto msg = r->parser->release();
          r->succeed(HttpResponse{int(msg.result_int()), std::move(msg.body())});
        });
      });
    });
  }

  void ensurePolling() {
    if (_poll.isActive()) return;
    std::weak_ptr<BeastHttpClient> weak = weak_from_this();
    _poll = engine::Executor::current().addPeriodicTimer(kPollInterval, [weak] {
      auto self = weak.lock();
      if (!self) return;
      self->_ioc.poll();
      self->_ioc.restart();
      if (self->_open.empty()) self->_poll.cancel();
    });
  }

  HttpClientOptions _options;
  asio::io_context _ioc;
  asio::ssl::context _ssl;
  std::set<std::shared_ptr<Request>> _open;
  engine::Timer _poll;
  bool _closed = false;
};

std::shared_ptr<HttpClient>& zoneSlot() {
  static std::shared_ptr<HttpClient> client;
  return client;
}

}  // namespace

std::shared_ptr<HttpClient> createHttpClient(HttpClientOptions options) {
  return std::make_shared<BeastHttpClient>(std::move(options));
}

std::shared_ptr<HttpClient> zoneHttpClient() { return zoneSlot(); }
void setZoneHttpClient(std::shared_ptr<HttpClient> client) { zoneSlot() = std::move(client); }

}  // namespace vorthune
