// A self-signed server certificate for a key: the server's own when none is
// given, and the tests' loopback servers'.
#pragma once

#include <openssl/x509.h>

#include <memory>

namespace ocr_service {

struct CertificateFree {
  void operator()(X509 *certificate) const { X509_free(certificate); }
};
using CertificatePointer = std::unique_ptr<X509, CertificateFree>;

struct SelfSignedNames {
  const char *organisation;
  const char *common_name;
  const char *alternative_names; // as OpenSSL's configuration spells them: "IP:127.0.0.1,DNS:x"
};

// Valid from an hour ago for `lifetime_seconds`, with a random serial
// number; null when OpenSSL fails.
CertificatePointer make_self_signed(EVP_PKEY *key, const SelfSignedNames &names,
                                    long lifetime_seconds);

} // namespace ocr_service
