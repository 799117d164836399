#include "tls_identity.h"

#include <openssl/evp.h>

#include <memory>

#include "service/access/self_signed.h"

namespace {

struct KeyFree {
  void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};

} // namespace

SSL_CTX *make_self_signed_tls_context() {
  // An elliptic-curve key: made in an instant, where an RSA key takes a
  // noticeable part of a second at every start.
  std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
  if (!key)
    return nullptr;
  // 127.0.0.1 only, so that "localhost" reaches the server under a name the
  // certificate does not hold.
  auto certificate = ocr_service::make_self_signed(
      key.get(), {"Lumiscribe loopback", "127.0.0.1", "IP:127.0.0.1"}, 30L * 24 * 3600);
  if (!certificate)
    return nullptr;
  SSL_CTX *context = SSL_CTX_new(TLS_server_method());
  if (!context)
    return nullptr;
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  if (SSL_CTX_use_certificate(context, certificate.get()) != 1 ||
      SSL_CTX_use_PrivateKey(context, key.get()) != 1) {
    SSL_CTX_free(context);
    return nullptr;
  }
  return context;
}
