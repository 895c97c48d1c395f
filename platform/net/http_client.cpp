/*
 * Sends HTTP requests through Beast without a thread of its own: a periodic executor timer polls
 * one io_context to move them along. send checks the request, builds an OpenRequest and starts a
 * chain of resolve, connect, TLS handshake for https, write and read. The first success, failure,
 * timeout or close settles the request's future and closes its socket; the future's callback then
 * takes it out of the open set. Once that set is empty the timer stops until the next send.
 */
#include "platform/net/http_client.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cctype>
#include <set>

namespace engine {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

constexpr Duration kHttpPollInterval = milliseconds(2);

// Sizes are compared first because std::equal walks b for as long as a lasts.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// State of one request. Pending handlers hold it by shared_ptr, so its streams, buffer and parser
// outlive the operations that use them.
struct OpenRequest : std::enable_shared_from_this<OpenRequest> {
  OpenRequest(asio::io_context& ioc, asio::ssl::context& ssl, bool tls)
      : resolver(ioc), plain(ioc) {
    if (tls) secure.emplace(ioc, ssl);
  }
  tcp::resolver resolver;
  beast::tcp_stream plain;
  std::optional<beast::ssl_stream<beast::tcp_stream>> secure;
  beast::flat_buffer buffer;
  http::request<http::string_body> req;
  std::optional<http::response_parser<http::string_body>> parser;
  Completer<HttpResponse> done;
  Timer deadline;
  bool finished = false;

  beast::tcp_stream& lowest() { return secure ? beast::get_lowest_layer(*secure) : plain; }

  // finished is set before the socket closes: closing makes pending socket operations complete
  // with an error, and their calls to fail() must find the request already settled.
  void end() {
    finished = true;
    deadline.cancel();
    beast::error_code ignored;
    lowest().socket().close(ignored);
  }
  void fail(const std::string& why) {
    if (finished) return;
    end();
    done.completeError(std::make_exception_ptr(HttpError(why)));
  }
  void succeed(HttpResponse r) {
    if (finished) return;
    end();
    done.complete(std::move(r));
  }
};

// Works on the plain or the TLS stream alike. The stream is a member of r, so the reference stays
// valid while the write handler holds r.
template <class Stream>
void exchange(Stream& stream, const std::shared_ptr<OpenRequest>& r) {
  http::async_write(stream, r->req, [&stream, r](beast::error_code e, size_t) {
    if (e) return r->fail("write: " + e.message());
    http::async_read(stream, r->buffer, *r->parser, [r](beast::error_code e2, size_t) {
      if (e2) return r->fail("read: " + e2.message());
      auto msg = r->parser->release();
      HttpResponse out;
      out.status = int(msg.result_int());
      for (const auto& field : msg)
        out.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      out.body = std::move(msg.body());
      r->succeed(std::move(out));
    });
  });
}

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

  Future<HttpResponse> send(HttpRequest request) override {
    auto refuse = [](std::string why) {
      return Future<HttpResponse>::error(std::make_exception_ptr(HttpError(std::move(why))));
    };
    if (_closed) return refuse("client closed");
    if (request.host.empty()) return refuse("no host to send to");
    const bool tls = request.scheme == "https";
    if (!tls) {
      if (request.scheme != "http" || !_options.plainHttpToPrivateLiterals ||
          !isPrivateOrLoopbackIpLiteral(request.host))
        return refuse("only https is sent to " + request.host);
    }
    std::string host = request.host;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    const int port = request.port > 0 ? request.port : (tls ? 443 : 80);

    auto r = std::make_shared<OpenRequest>(_ioc, _ssl, tls);
    auto future = r->done.future();
    // Stays clear when host parses as an address, so !literal below means an IP literal.
    beast::error_code literal;
    (void)asio::ip::make_address(host, literal);
    if (tls) {
      SSL* ssl = r->secure->native_handle();
      // The certificate must name the host (or the address) we asked for.
      X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
      // A literal is matched against the certificate's IP entries; a name is matched as a host and
      // also sent as SNI, which does not allow addresses.
      if (!literal) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
      } else {
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
        SSL_set_tlsext_host_name(ssl, host.c_str());
      }
    }
    const auto verb = http::string_to_verb(request.method);
    // Nothing needs undoing on this return: r is not yet in _open and no timer or operation has
    // started. Methods are case-sensitive, so "get" is unknown.
    if (verb == http::verb::unknown) return refuse("unknown method " + request.method);
    r->req.method(verb);
    r->req.target(request.target.empty() ? "/" : request.target);
    r->req.version(11);
    // Puts back the brackets removed above: "::1" with port 8443 gives "[::1]:8443", while port
    // 443 over https adds no suffix.
    std::string hostHeader = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (request.port > 0 && request.port != (tls ? 443 : 80)) hostHeader += ":" + std::to_string(request.port);
    r->req.set(http::field::host, hostHeader);
    r->req.set(http::field::user_agent, "Vorthune");
    r->req.set(http::field::connection, "close");
    // set replaces a field of the same name, so these override the three above, and of a repeated
    // name the last value stays.
    for (auto& [k, v] : request.headers) r->req.set(k, v);
    if (request.body) {
      r->req.body() = std::move(*request.body);
      // Runs after the caller's headers so that Content-Length comes from the actual body.
      r->req.prepare_payload();
    }
    r->parser.emplace();
    r->parser->body_limit(_options.maxBodyBytes);

    _open.insert(r);
    // Weak because r owns the timer: a callback holding r strongly could keep both alive.
    std::weak_ptr<OpenRequest> weak = r;
    r->deadline = Executor::current().addTimer(request.timeout, [weak] {
      if (auto s = weak.lock()) s->fail("request timed out");
    });
    auto self = shared_from_this();
    r->resolver.async_resolve(host, std::to_string(port),
                              [self, r](beast::error_code e, tcp::resolver::results_type results) {
                                if (e) return r->fail("resolve: " + e.message());
                                r->lowest().async_connect(results, [self, r](beast::error_code e2,
                                                                             const tcp::endpoint&) {
                                  if (e2) return r->fail("connect: " + e2.message());
                                  if (!r->secure) return exchange(r->plain, r);
                                  r->secure->async_handshake(asio::ssl::stream_base::client, [r](beast::error_code e3) {
                                    if (e3) return r->fail("tls: " + e3.message());
                                    exchange(*r->secure, r);
                                  });
                                });
                              });
    future.onComplete([self, r] { self->_open.erase(r); });
    // Must follow the insert, since a tick that finds _open empty stops the timer.
    ensurePolling();
    return future;
  }

  void close() override {
    _closed = true;
    // Failing a request completes its future, whose callback erases it from _open; walking a copy
    // keeps the loop's iterators valid.
    auto open = _open;
    for (auto& r : open) r->fail("client closed");
    _open.clear();
    _poll.cancel();
    // Runs the handlers that the closed sockets left ready, so they let go of their requests; the
    // timer no longer does it.
    _ioc.poll();
  }

 private:
  void ensurePolling() {
    if (_poll.isActive()) return;
    std::weak_ptr<BeastHttpClient> weak = weak_from_this();
    _poll = Executor::current().addPeriodicTimer(kHttpPollInterval, [weak] {
      auto self = weak.lock();
      if (!self) return;
      self->_ioc.poll();
      // A poll that runs out of work leaves the context stopped, and later polls would then run
      // nothing until it is restarted.
      self->_ioc.restart();
      if (self->_open.empty()) self->_poll.cancel();
    });
  }

  HttpClientOptions _options;
  // Declared before _open so that it is destroyed after it: the requests' sockets and resolvers
  // refer to this context.
  asio::io_context _ioc;
  asio::ssl::context _ssl;
  std::set<std::shared_ptr<OpenRequest>> _open;
  Timer _poll;
  bool _closed = false;
};

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (equalsIgnoringCase(k, name)) return v;
  return std::nullopt;
}

std::shared_ptr<HttpClient> createHttpClient(HttpClientOptions options) {
  return std::make_shared<BeastHttpClient>(std::move(options));
}

}  // namespace engine
