/*
 * Opens a client stream in stages driven by one polled io loop: startConnect checks the address,
 * sets up TLS if asked and starts a PendingConnect, which resolves, connects and shakes hands in
 * nested callbacks. Error, timeout, cancel and success all meet in its fail and succeed, and the
 * first to arrive settles the future. On success the loop, the stream and any TLS context move
 * into a StreamSocket, whose methods forward to the pipe holding them. Read handlers must be
 * installed before reading starts and are cleared before the destructor closes the pipe.
 */
#include "platform/net/stream_socket.h"

#include <openssl/sha.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <cctype>

#include "platform/net/detail/socket_pipes.h"

namespace engine {

namespace netdetail {

// The loop owns the timer, so the timer's callback holds the loop weakly; a strong pointer there
// would be a cycle that keeps the polling going for good.
std::shared_ptr<SocketLoop> SocketLoop::start() {
  std::shared_ptr<SocketLoop> loop(new SocketLoop());
  std::weak_ptr<SocketLoop> weak = loop;
  loop->_poll = Executor::current().addPeriodicTimer(kSocketPoll, [weak] {
    // Held for the poll: a handler may drop the last other holder.
    auto self = weak.lock();
    if (!self || self->_paused) return;
    self->_io.poll();
    // An io context that runs out of work marks itself stopped, and later polls would return at
    // once without running handlers; restart clears that mark for the next tick.
    self->_io.restart();
  });
  return loop;
}

SocketLoop::~SocketLoop() { _poll.cancel(); }

void requireServerName(SSL* ssl, const std::string& host) {
  X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
  beast::error_code notLiteral;
  (void)asio::ip::make_address(host, notLiteral);
  if (!notLiteral) {
    X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
  } else {
    // With this flag a wildcard has to be a whole label: "*.example.org" can match,
    // "w*.example.org" cannot.
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
    SSL_set_tlsext_host_name(ssl, host.c_str());
  }
}

namespace {

// Turns "[::1]" into "::1", the form the resolver and the address parser take. "[]" is left as it
// is, since nothing would remain.
std::string bareHost(std::string host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return host;
}

std::string lowerHex(std::string text) {
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF,
  // which a plain char may hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// One connect on its way: resolve, connect, then the TLS handshake if asked.
struct PendingConnect : std::enable_shared_from_this<PendingConnect> {
  explicit PendingConnect(std::shared_ptr<SocketLoop> l)
      : loop(std::move(l)), resolver(loop->io()), plain(loop->io()) {}
  // Declared ahead of the resolver and the plain stream because members are initialised in this
  // order and both are built from its io context.
  std::shared_ptr<SocketLoop> loop;
  tcp::resolver resolver;
  PlainStream plain;
  // When set, it has taken over the contents of plain, so the connect goes through its lowest
  // layer.
  std::optional<TlsStream> secure;
  std::shared_ptr<asio::ssl::context> ssl;
  Completer<std::shared_ptr<StreamSocket>> done;
  Timer deadline;
  // Set by whichever of fail and succeed comes first; later calls and late handlers see it and
  // return, so the completer is used once.
  bool finished = false;
  // Set when the pin check refused the server's certificate.
  std::shared_ptr<bool> pinRefused = std::make_shared<bool>(false);

  // Marks the end before it cancels anything, so the handlers woken by the cancelled work find
  // finished set and do nothing.
  void fail(const std::string& why) {
    if (finished) return;
    finished = true;
    deadline.cancel();
    resolver.cancel();
    shutSocket(plain);
    if (secure) shutSocket(*secure);
    // The loop stays until the aborted handlers have run and let this go.
    done.completeError(std::make_exception_ptr(SocketError(why)));
  }

  void succeed() {
    if (finished) return;
    finished = true;
    deadline.cancel();
    auto impl = std::make_shared<StreamSocket::Impl>();
    // The socket holds the loop from here on, which keeps the polling alive after this connect is
    // gone.
    impl->loop = std::move(loop);
    if (secure) {
      auto pipe = std::make_shared<BytePipe<TlsStream>>(std::move(*secure));
      // The context travels with the stream that was made from it.
      pipe->ssl = std::move(ssl);
      impl->pipe = std::move(pipe);
    } else {
      impl->pipe = std::make_shared<BytePipe<PlainStream>>(std::move(plain));
    }
    done.complete(std::make_shared<StreamSocket>(std::move(impl)));
  }

  // Each handler captures self, so the pending step keeps the whole operation alive; the timer and
  // the cancel function hold it weakly.
  void run(const std::string& host, int port) {
    auto self = shared_from_this();
    resolver.async_resolve(host, std::to_string(port), [self](beast::error_code e, tcp::resolver::results_type found) {
      if (self->finished) return;
      if (e) return self->fail("resolve: " + e.message());
      auto& lowest = self->secure ? beast::get_lowest_layer(*self->secure) : self->plain;
      lowest.async_connect(found, [self](beast::error_code e2, const tcp::endpoint&) {
        if (self->finished) return;
        if (e2) return self->fail("connect: " + e2.message());
        if (!self->secure) return self->succeed();
        self->secure->async_handshake(asio::ssl::stream_base::client, [self](beast::error_code e3) {
          if (self->finished) return;
          // Tested before the general case, as the library's message would report a failed
          // verification without telling that the pin was the reason.
          if (e3 && *self->pinRefused) return self->fail("tls: " + std::string(kPinMismatch));
          if (e3) return self->fail("tls: " + e3.message());
          self->succeed();
        });
      });
    });
  }
};

ConnectionTask startConnect(std::string host, int port, std::optional<TlsOptions> tls, Duration timeout) {
  host = bareHost(std::move(host));
  // Ports 1 and 65535 pass, 0 and 65536 do not. The error comes through the future and cancel is
  // an empty function, so callers need no special case.
  if (host.empty() || port < 1 || port > 65535) {
    return {Future<std::shared_ptr<StreamSocket>>::error(
                std::make_exception_ptr(SocketError("no address to connect to: " + host + ":" + std::to_string(port)))),
            [] {}};
  }
  auto op = std::make_shared<PendingConnect>(SocketLoop::start());
  if (tls) {
    op->ssl = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    op->ssl->set_verify_mode(asio::ssl::verify_peer);
    if (tls->pinnedSha256.empty()) {
      op->ssl->set_default_verify_paths();
      if (!tls->extraCaFile.empty()) {
        beast::error_code ignored;
        op->ssl->load_verify_file(tls->extraCaFile, ignored);
      }
      // The stream copies verify mode and callback from the context when it is made, so they have
      // to be set before this point.
      op->secure.emplace(std::move(op->plain), *op->ssl);
      requireServerName(op->secure->native_handle(), host);
    } else {
      // No roots: every certificate fails ordinary checks and lands here,
      // where only the pinned digest of the server's own certificate passes.
      const std::string pin = lowerHex(tls->pinnedSha256);
      // The callback shares the flag and does not capture op: op owns the context, the context
      // owns the callback, and a strong pointer back would be a cycle.
      op->ssl->set_verify_callback([pin, refused = op->pinRefused](bool, asio::ssl::verify_context& vc) {
        // Gives the server's own certificate whichever chain entry is being judged, so repeated
        // calls for one chain agree.
        X509* leaf = X509_STORE_CTX_get0_cert(vc.native_handle());
        if (!leaf) return false;
        unsigned char* der = nullptr;
        // With a null output pointer OpenSSL allocates the buffer itself, hence the OPENSSL_free
        // below.
        const int n = i2d_X509(leaf, &der);
        if (n <= 0) return false;
        const std::string digest = certificateSha256(std::string_view(reinterpret_cast<char*>(der), size_t(n)));
        OPENSSL_free(der);
        if (digest != pin) *refused = true;
        return digest == pin;
      });
      op->secure.emplace(std::move(op->plain), *op->ssl);
      SSL_set_tlsext_host_name(op->secure->native_handle(), host.c_str());
    }
  }
  // After the operation has ended, timeout and cancel find either an expired pointer or the
  // finished flag, so calling cancel late or twice is harmless.
  std::weak_ptr<PendingConnect> weak = op;
  op->deadline = Executor::current().addTimer(timeout, [weak] {
    if (auto self = weak.lock()) self->fail("connect timed out");
  });
  auto future = op->done.future();
  op->run(host, port);
  return {future, [weak] {
            if (auto self = weak.lock()) self->fail("connect cancelled");
          }};
}

}  // namespace
}  // namespace netdetail

StreamSocket::StreamSocket(std::shared_ptr<Impl> impl) : _impl(std::move(impl)) {}

StreamSocket::~StreamSocket() {
  if (_impl && _impl->pipe) {
    // Cleared before close, so that closing cannot call into an owner that is being destroyed.
    _impl->pipe->onData = nullptr;
    _impl->pipe->onEnd = nullptr;
    (void)_impl->pipe->close();
  }
}

void StreamSocket::read(DataHandler onData, EndHandler onEnd) {
  auto& pipe = *_impl->pipe;
  // Both handlers are in place before reading starts, so the first bytes or an early end find
  // them.
  pipe.onData = std::move(onData);
  pipe.onEnd = std::move(onEnd);
  pipe.startReading();
}

void StreamSocket::write(std::string bytes) {
  if (!_impl->pipe) throw SocketError("socket closed");
  _impl->pipe->write(std::move(bytes));
}

Future<void> StreamSocket::close() {
  if (!_impl->pipe) return Future<void>::value();
  return _impl->pipe->close();
}

bool StreamSocket::isOpen() const { return _impl->pipe && !_impl->pipe->ended && !_impl->pipe->closing; }

bool StreamSocket::setNoDelay() { return _impl->pipe && _impl->pipe->setNoDelay(); }

ConnectionTask connectTcp(std::string host, int port, Duration timeout) {
  return netdetail::startConnect(std::move(host), port, std::nullopt, timeout);
}

ConnectionTask connectTls(std::string host, int port, TlsOptions tls, Duration timeout) {
  return netdetail::startConnect(std::move(host), port, std::move(tls), timeout);
}

bool enableTcpNoDelay(StreamSocket& socket) {
  try {
    return socket.setNoDelay();
  } catch (...) {
    return false;
  }
}

std::string certificateSha256(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : digest) {
    // High half first: 0xa7 gives 'a' then '7', and the 32 digest bytes give 64 digits. The pin is
    // lower-cased to compare equal to this form.
    out.push_back(hex[c >> 4]);
    out.push_back(hex[c & 15]);
  }
  return out;
}

}  // namespace engine
