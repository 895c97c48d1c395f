/*
 * Makes a self-signed certificate and its key with OpenSSL, returns both as PEM, and computes the
 * digest of such a certificate. The digest goes through the same function as the pinned connect,
 * so the two strings compare directly.
 */
#include "platform/net/tls_identity.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

#include <memory>

#include "platform/net/stream_socket.h"

namespace engine {
namespace {

// With these deleters the OpenSSL objects are also freed when a later step throws.
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};

std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  // The BIO owns this memory and does not end it with a zero byte, so the text is copied by
  // length.
  return std::string(data, size_t(n));
}

bool isIpLiteral(const std::string& host) {
  // Sixteen bytes hold an IPv6 address, the larger of the two.
  unsigned char buf[16];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace

TlsIdentity TlsIdentity::selfSigned(std::string_view hostView) {
  const std::string host(hostView.empty() ? "127.0.0.1" : hostView);
  std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
  std::unique_ptr<X509, CertFree> cert(X509_new());
  if (!key || !cert) throw SocketError("cannot make a TLS key");
  // The field counts from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(cert.get(), 2);
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) throw SocketError("no random serial for a certificate");
  // Clears the top bit, so 0xff becomes 0x7f and the serial stays within 16 bytes when encoded as
  // a positive integer.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Starting an hour in the past lets peers with a slightly slow clock accept the certificate.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(host.c_str()), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
  const std::string san = (isIpLiteral(host) ? "IP:" : "DNS:") + host;
  for (auto [nid, value] :
       {std::pair{NID_subject_alt_name, san.c_str()}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw SocketError("cannot name " + host + " in a certificate");
    X509_add_ext(cert.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
  // The signature covers all fields above, so anything set after this would invalidate it.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) throw SocketError("cannot sign the certificate");
  std::unique_ptr<BIO, BioFree> c(BIO_new(BIO_s_mem())), k(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(c.get(), cert.get());
  PEM_write_bio_PrivateKey(k.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  return TlsIdentity{bioText(c.get()), bioText(k.get())};
}

std::string TlsIdentity::certificateSha256() const {
  std::unique_ptr<BIO, BioFree> in(BIO_new_mem_buf(certificatePem.data(), int(certificatePem.size())));
  std::unique_ptr<X509, CertFree> cert(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
  if (!cert) throw SocketError("no certificate in the PEM text");
  unsigned char* der = nullptr;
  const int n = i2d_X509(cert.get(), &der);
  if (n <= 0) throw SocketError("cannot encode the certificate");
  // The engine:: prefix is needed, since the member of the same name hides the free function.
  std::string digest = engine::certificateSha256(std::string_view(reinterpret_cast<char*>(der), size_t(n)));
  OPENSSL_free(der);
  return digest;
}

}  // namespace engine
