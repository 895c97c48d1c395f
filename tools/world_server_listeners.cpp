/*
 * Opens the TCP, WebSocket and TLS listeners in one constructor and sends what they accept down
 * one path: attach resolves the requested world, wraps the socket in Transport callbacks for the
 * server, then points the socket's own events at the connection the server returned. The server is
 * held by reference, so it has to outlive the listeners. Apart from the sockets, the code keeps a
 * TLS certificate and key on disk so that a restart can present the same pair.
 */
#include "world_server_listeners.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "core/world_sim_log.h"
#include "platform/net/socket_listener.h"

namespace vorthune::world_server {

namespace {

// The world a WebSocket request names: "/sim?world=<id>" gives the id, "/sim"
// or "/" lets the hello choose; none for any other path (refused).
std::optional<std::string> worldOfTarget(const std::string& target) {
  const size_t q = target.find('?');
  const std::string path = target.substr(0, q);
  if (path != "/sim" && path != "/") return std::nullopt;
  if (q == std::string::npos) return std::string();
  std::string query = target.substr(q + 1);
  size_t start = 0;
  // Each turn takes one "&"-separated pair, and the first "world=" wins. For "/sim?x=1&world=a"
  // the query is "x=1&world=a": "x=1" is passed over, start becomes 4 and the result is "a". The
  // value comes back as written, without percent-decoding. The "<=" lets a trailing "&" give one
  // last empty pair, since substr accepts a start equal to the size.
  while (start <= query.size()) {
    const size_t amp = query.find('&', start);
    const std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    if (pair.rfind("world=", 0) == 0) return pair.substr(6);
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return std::string();
}

void attach(WorldServer& server, const std::shared_ptr<engine::ServerConnection>& socket, const std::string& target) {
  std::string world;
  // An empty target skips the path check and leaves the world empty, the same value a bare "/sim"
  // gives.
  if (!target.empty()) {
    auto named = worldOfTarget(target);
    if (!named) {
      socket->close();
      return;
    }
    world = *named;
  }
  // The transport holds the socket: a connection nobody holds drops its
  // handlers. The server lets go of it when the connection ends.
  // The connection keeps the socket alive; admitting it needs no hold.
  std::weak_ptr<engine::ServerConnection> weak = socket;
  auto conn = server.accept(
      Transport{[socket](const std::string& message) { socket->sendText(message); }, [socket] { socket->close(); },
                [weak] {
                  if (auto s = weak.lock()) s->admit();
                },
                [socket](std::span<const engine::MessagePiece> pieces) { socket->sendPieces(pieces); }},
      world);
  socket->onMessage([conn](std::string_view text) { conn->receiveMessage(text); });
  socket->onClosed([conn] { conn->transportClosed(); });
}

// A listener on `address`:`port`, or an error that says which of the three failed.
std::unique_ptr<engine::SocketListener> bound(
    const char* what, const std::string& address, int port,
    const std::function<std::unique_ptr<engine::SocketListener>(engine::ListenOptions)>& listen) {
  try {
    return listen(engine::ListenOptions{address, port});
  } catch (const std::exception& e) {
    // The listener's text names the address and port already.
    throw std::runtime_error(std::string(what) + ": " + e.what());
  }
}

class SocketListeners final : public Listeners {
 public:
  SocketListeners(WorldServer& server, std::optional<TlsPem> tls) {
    const auto& o = server.options();
    engine::ConnectionLimits limits;
    // The casts expect values that are not negative. Where main could read the descriptor limit it
    // has already replaced a maxConnections of 0: with 1024 descriptors it reserves 64 and sets
    // 960.
    limits.maxConnections = size_t(o.maxConnections);
    limits.maxPerAddress = size_t(o.maxPerAddress);
    limits.strangerMessageBytes = Options::kHelloBytes;
    limits.strangerDeadline = engine::milliseconds(o.helloDeadlineMs);
    limits.strangerMessages = Options::kHelloMessages;
    limits.playerMessageBytes = Options::kPlayerMessageBytes;
    limits.unfinishedLineDeadline = engine::milliseconds(o.unfinishedDeadlineMs);
    limits.maxQueuedBytes = Options::kMaxQueuedBytes;
    limits.log = [](const std::string& line) { WorldSimLog::warn(line); };
    // The three listeners get the same budget object, so they draw on one allowance rather than on
    // three separate ones.
    auto budget = std::make_shared<engine::ConnectionBudget>(std::move(limits));
    auto acceptor = [&server](std::shared_ptr<engine::ServerConnection> c, const std::string& target) {
      attach(server, c, target);
    };
    // If a later listener cannot be bound, the constructor throws and this class's destructor does
    // not run; the unique_ptr members already set still release their listeners.
    _tcp = bound("TCP lines", o.address, o.tcpPort, [&](engine::ListenOptions at) {
      at.budget = budget;
      return engine::listenTcpLines(at, acceptor);
    });
    _ws = bound("WebSocket", o.address, o.wsPort, [&](engine::ListenOptions at) {
      at.budget = budget;
      return engine::listenWebSocket(at, acceptor);
    });
    std::optional<engine::TlsIdentity> identity;
    if (tls) identity = engine::TlsIdentity{tls->certificate, tls->privateKey};
    _tls = bound("TLS", o.address, o.tlsPort, [&](engine::ListenOptions at) {
      at.budget = budget;
      return engine::listenTlsWebSocket(at, identity, acceptor);
    });
  }
  ~SocketListeners() override {
    for (auto* l : {_tls.get(), _ws.get(), _tcp.get()}) {
      if (l) l->close();
    }
  }
  int tcpPort() const override { return _tcp->port(); }
  int wsPort() const override { return _ws->port(); }
  int tlsPort() const override { return _tls->port(); }
  std::string tlsSha256() const override { return _tls->certificateSha256(); }

 private:
  std::unique_ptr<engine::SocketListener> _tcp, _ws, _tls;
};

}  // namespace

TlsPem keptTlsIdentity(const std::filesystem::path& folder, const std::string& address) {
  namespace fs = std::filesystem;
  const fs::path certificate = folder / "tls-certificate.pem", key = folder / "tls-key.pem";
  auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };
  std::error_code ec;
  // Both files have to be present. With either one missing a new pair is made, and the pin changes
  // with it.
  if (fs::exists(certificate, ec) && fs::exists(key, ec)) return TlsPem{read(certificate), read(key)};
  const auto made = engine::TlsIdentity::selfSigned(address);
  // The result is not checked here: if the folder could not be made, opening the file below fails
  // and that error names the path.
  fs::create_directories(folder, ec);
  for (const auto& [path, text] : {std::pair{key, made.privateKeyPem}, std::pair{certificate, made.certificatePem}}) {
    // The text goes to a ".new" file first and is then renamed, so a write cut short does not
    // leave half a file under the name the next start looks for.
    const fs::path part = path.string() + ".new";
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      // Permissions are set while the file is still empty, before the key's text goes into it.
      fs::permissions(part, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
      out << text;
      // A failed open or write leaves the stream in a failed state, so this one check covers those
      // as well as the flush. The block then closes the file before the rename.
      if (!out.flush()) throw std::runtime_error("cannot write " + part.string());
    }
    fs::rename(part, path, ec);
    if (ec) throw std::runtime_error("cannot write " + path.string() + ": " + ec.message());
  }
  return TlsPem{made.certificatePem, made.privateKeyPem};
}

std::unique_ptr<Listeners> openListeners(WorldServer& server, std::optional<TlsPem> tls) {
  return std::make_unique<SocketListeners>(server, std::move(tls));
}

}  // namespace vorthune::world_server
