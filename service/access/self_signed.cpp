#include "service/access/self_signed.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace ocr_service {
namespace {

struct ExtensionFree {
  void operator()(X509_EXTENSION *extension) const { X509_EXTENSION_free(extension); }
};

bool add_extension(X509 *certificate, int nid, const char *value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, ExtensionFree> extension(
      X509V3_EXT_conf_nid(nullptr, &context, nid, value));
  return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

bool add_name(X509_NAME *name, const char *field, const char *value) {
  return X509_NAME_add_entry_by_txt(name, field, MBSTRING_ASC,
                                    reinterpret_cast<const unsigned char *>(value), -1, -1,
                                    0) == 1;
}

// A random positive serial number: clients that once saw another certificate
// of the same issuer and serial refuse the new one.
bool set_random_serial(X509 *certificate) {
  unsigned char serial[8];
  if (RAND_bytes(serial, sizeof serial) != 1)
    return false;
  serial[0] &= 0x7F;
  BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
  bool ok = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate));
  BN_free(number);
  return ok;
}

} // namespace

CertificatePointer make_self_signed(EVP_PKEY *key, const SelfSignedNames &names,
                                    long lifetime_seconds) {
  CertificatePointer certificate(X509_new());
  if (!certificate)
    return nullptr;
  X509 *raw = certificate.get();
  X509_NAME *name = X509_get_subject_name(raw);
  bool ok = set_random_serial(raw) && X509_set_version(raw, 2) &&
            X509_gmtime_adj(X509_getm_notBefore(raw), -3600) &&
            X509_gmtime_adj(X509_getm_notAfter(raw), lifetime_seconds) &&
            X509_set_pubkey(raw, key) && add_name(name, "O", names.organisation) &&
            add_name(name, "CN", names.common_name) && X509_set_issuer_name(raw, name) &&
            add_extension(raw, NID_subject_alt_name, names.alternative_names) &&
            add_extension(raw, NID_basic_constraints, "critical,CA:FALSE") &&
            X509_sign(raw, key, EVP_sha256()) > 0;
  return ok ? std::move(certificate) : nullptr;
}

} // namespace ocr_service
