/*
 * Serves HTTP or HTTPS from one accepting thread, which takes a connection, reads one request,
 * calls the handler and closes. On plain http the forward option can claim a request instead; its
 * socket then passes to a tunnel thread that copies bytes both ways, and the accepting thread is
 * free again. The handler runs on the accepting thread, so a slow one holds up later connections.
 * _stop ends all the loops, and the destructor joins the accepting thread before the tunnels
 * because only that thread starts new ones.
 */
#include "loopback_server.h"

#include <netdb.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fakes {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

struct PemPair {
  std::string cert, key;
};

// Copies the text out, because the pointer leads into memory that goes away with the BIO.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return std::string(data, size_t(n));
}

// A P-256 key and a certificate for 127.0.0.1 signed by itself, valid a day.
PemPair makeSelfSignedCertificate() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  if (!key || !cert) throw std::runtime_error("cannot make a test key");
  // X.509 versions count from zero, so 2 means v3, which extensions need.
  X509_set_version(cert, 2);
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) throw std::runtime_error("no random serial");
  // Clears the top bit so the serial stays positive as a DER integer: a first byte of ff becomes
  // 7f.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert));
  BN_free(bn);
  // Starts a minute in the past, so a clock slightly behind still accepts it.
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name, as a self-signed certificate needs.
  X509_set_issuer_name(cert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  // Clients that check an IP address look for it in the subject alternative name, and CA:TRUE lets
  // the certificate act as its own trust root. Both must be added before signing, since the
  // signature covers them.
  for (auto [nid, value] :
       {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  if (X509_sign(cert, key, EVP_sha256()) == 0) throw std::runtime_error("cannot sign the test certificate");
  BIO* c = BIO_new(BIO_s_mem());
  BIO* k = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(c, cert);
  PEM_write_bio_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
  PemPair out{bioText(c), bioText(k)};
  BIO_free(c);
  BIO_free(k);
  X509_free(cert);
  EVP_PKEY_free(key);
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes a query part: "%41+b" becomes "A b". A '%' without two hex digits after it is kept as it
// stands, so "100%" comes back unchanged.
std::string percentDecode(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      out += char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      i += 2;
    } else if (s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

// Names compare without regard to case, and the first match wins when a header is repeated.
std::string ServedRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers) {
    if (k.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < k.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(k[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return v;
  }
  return "";
}

// With no '?' find() gives npos, and substr then returns the whole target.
std::string ServedRequest::path() const { return target.substr(0, target.find('?')); }

// Splits on '&' and '=' before decoding, so an encoded "%26" inside a value does not cut it. For
// "/x?a=1&b=2%20c", key b skips "a=1" and returns "2 c". The first match wins, and a key without
// '=' gives the same "" as an absent one.
std::string ServedRequest::query(const std::string& key) const {
  const size_t q = target.find('?');
  if (q == std::string::npos) return "";
  std::string_view rest = std::string_view(target).substr(q + 1);
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    std::string_view part = rest.substr(0, amp);
    const size_t eq = part.find('=');
    if (percentDecode(part.substr(0, eq)) == key)
      return eq == std::string_view::npos ? "" : percentDecode(part.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return "";
}

struct LoopbackServer::Impl {
  asio::io_context ioc;
  asio::ssl::context ssl{asio::ssl::context::tls_server};
  tcp::acceptor acceptor{ioc};
};

LoopbackServer::LoopbackServer(Handler handler, LoopbackServerOptions options)
    : _impl(std::make_unique<Impl>()), _handler(std::move(handler)), _options(std::move(options)) {
  if (_options.tls) {
    const PemPair pem = makeSelfSignedCertificate();
    _certFile = _options.certFile;
    if (_certFile.empty()) {
      char pattern[] = "/tmp/vorthune-loopback-cert-XXXXXX";
      const int fd = mkstemp(pattern);
      if (fd < 0) throw std::runtime_error("cannot write the test certificate");
      ::close(fd);
      // mkstemp has replaced the X's in pattern with the name it created.
      _certFile = pattern;
      _ownsCertFile = true;
    }
    // Only the certificate goes to disk; the private key stays in memory.
    std::ofstream(_certFile, std::ios::binary | std::ios::trunc) << pem.cert;
    _impl->ssl.use_certificate_chain(asio::buffer(pem.cert));
    _impl->ssl.use_private_key(asio::buffer(pem.key), asio::ssl::context::pem);
  }
  tcp::endpoint ep(asio::ip::make_address(_options.address), static_cast<unsigned short>(_options.port));
  _impl->acceptor.open(ep.protocol());
  _impl->acceptor.set_option(tcp::acceptor::reuse_address(true));
  _impl->acceptor.bind(ep);
  _impl->acceptor.listen();
  // accept() must return when nobody is waiting, or serve() would not get back to its check of
  // _stop.
  _impl->acceptor.non_blocking(true);
  _port = _impl->acceptor.local_endpoint().port();
  // Started last, since serve() uses the acceptor, the TLS context and the options set up above.
  _thread = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  _stop = true;
  _stall = false;
  _thread.join();
  // The accepting thread is gone: no tunnel starts after this.
  for (auto& t : _tunnels) t.join();
  if (_ownsCertFile) {
    std::error_code ignored;
    std::filesystem::remove(_certFile, ignored);
  }
}

std::string LoopbackServer::origin() const {
  return std::string(_options.tls ? "https" : "http") + "://" + _options.address + ":" + std::to_string(_port);
}

namespace {

using Forwarder = std::function<void(ForwardTarget, std::string head)>;

// Answers one request; or, when `forward` picks a target for it, hands the
// request's bytes (and any that followed) to `onForward` unanswered.
template <class Stream>
void answerOne(Stream& stream, const LoopbackServer::Handler& handler, const std::atomic<bool>& stall,
               const std::atomic<bool>& stop, const LoopbackServerOptions* forward = nullptr,
               const Forwarder& onForward = nullptr) {
  beast::error_code ec;
  beast::flat_buffer buf;
  http::request_parser<http::string_body> parser;
  // 1 MiB; a larger body makes the read fail, and the connection ends without an answer.
  parser.body_limit(1 << 20);
  http::read(stream, buf, parser, ec);
  if (ec) return;
  auto req = parser.release();
  ServedRequest seen;
  seen.method = std::string(req.method_string());
  seen.target = std::string(req.target());
  for (const auto& f : req) seen.headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
  seen.body = std::move(req.body());
  if (forward && forward->forward && onForward) {
    if (auto target = forward->forward(seen)) {
      std::ostringstream head;
      // The header is written out again from the parsed request; what is left in buf are bytes the
      // client sent after it, which the target would otherwise lose.
      head << req.base() << seen.body << beast::buffers_to_string(buf.data());
      onForward(std::move(*target), head.str());
      return;
    }
  }
  ServedResponse answer;
  try {
    answer = handler(seen);
  } catch (const std::exception&) {
    // An exception from the handler becomes a 500, as one leaving this thread would end the
    // process.
    answer = {500, {}, std::string("{\"error\":\"internal\"}")};
  }
  while (stall && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // A stalled request is dropped without an answer when the server is being destroyed.
  if (stop) return;
  http::response<http::string_body> res{http::status(answer.status), 11};
  bool typed = false;
  for (auto& [k, v] : answer.headers) {
    res.set(k, v);
    typed = typed || k == "Content-Type";
  }
  if (!typed) res.set(http::field::content_type, "application/json");
  // Set after the handler's own headers so that it overrides theirs.
  res.set(http::field::connection, "close");
  res.body() = std::move(answer.body);
  // Must follow the body, as it works out Content-Length from it.
  res.prepare_payload();
  http::write(stream, res, ec);
}

}  // namespace

void LoopbackServer::serve() {
  while (!_stop) {
    beast::error_code ec;
    tcp::socket sock(_impl->ioc);
    _impl->acceptor.accept(sock, ec);
    // Mostly just no client waiting; the short sleep keeps the loop from spinning.
    if (ec) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    sock.non_blocking(false);
    struct timeval tv{2, 0};
    setsockopt(sock.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (_options.tls) {
      beast::ssl_stream<tcp::socket> stream(std::move(sock), _impl->ssl);
      stream.handshake(asio::ssl::stream_base::server, ec);
      if (ec) continue;
      answerOne(stream, _handler, _stall, _stop);
      stream.shutdown(ec);
    } else {
      bool forwarded = false;
      answerOne(sock, _handler, _stall, _stop, &_options, [&](ForwardTarget target, std::string head) {
        forwarded = true;
        // release() gives the descriptor up, so sock's destructor does not close it under the
        // tunnel; the flag then skips the shutdown below.
        startTunnel(sock.release(), std::move(target), std::move(head));
      });
      if (!forwarded) sock.shutdown(tcp::socket::shutdown_both, ec);
    }
  }
}

namespace {

// send() may take only part: of 10 bytes with 6 taken, the next round sends the last 4.
// MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
bool sendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Tries each address the name resolves to, IPv4 or IPv6, until one connects. Returns a descriptor
// the caller must close, or -1.
int connectTo(const ForwardTarget& target) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(target.host.c_str(), std::to_string(target.port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

}  // namespace

// Takes ownership of clientFd, and the thread closes it on every way out. A finished thread stays
// in _tunnels until the destructor joins it.
void LoopbackServer::startTunnel(int clientFd, ForwardTarget target, std::string head) {
  std::lock_guard lock(_tunnelsMutex);
  _tunnels.emplace_back([this, clientFd, target = std::move(target), head = std::move(head)] {
    const int upstream = connectTo(target);
    if (upstream < 0) {
      // The size sent leaves out the literal's closing NUL.
      const char refusal[] = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      (void)sendAll(clientFd, refusal, sizeof refusal - 1);
      ::close(clientFd);
      return;
    }
    struct timeval none{0, 0};
    setsockopt(clientFd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    bool open = sendAll(upstream, head.data(), head.size());
    char chunk[16384];
    while (open && !_stop) {
      pollfd fds[2] = {{clientFd, POLLIN, 0}, {upstream, POLLIN, 0}};
      // Wakes every 100 ms so a quiet tunnel still notices _stop.
      if (::poll(fds, 2, 100) < 0) break;
      for (int i = 0; i < 2 && open; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::recv(fds[i].fd, chunk, sizeof chunk, 0);
        // 1 - i is the other end: bytes from the client (0) go upstream (1) and back. End of
        // stream or an error on either side ends both.
        open = n > 0 && sendAll(fds[1 - i].fd, chunk, size_t(n));
      }
    }
    ::close(upstream);
    ::close(clientFd);
  });
}

}  // namespace fakes
