#pragma once
// A server's TLS certificate and private key, in PEM.
#include <string>
#include <string_view>

namespace engine {

struct TlsIdentity {
  std::string certificatePem;
  std::string privateKeyPem;

  // A fresh P-256 key and a certificate signed by itself for `host` (an IP
  // literal or a name), valid for a year and usable as its own CA.
  static TlsIdentity selfSigned(std::string_view host = "127.0.0.1");
  // SHA-256 of the certificate's DER as 64 lower-case hex digits; fails
  // with SocketError when the PEM does not hold a certificate.
  std::string certificateSha256() const;
};

}  // namespace engine
