#include "service/access/certificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>

#include "service/access/self_signed.h"
#include "service/platform/state_files.h"

namespace ocr_service {
namespace {

namespace fs = std::filesystem;

struct KeyDeleter {
  void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct BioDeleter {
  void operator()(BIO *bio) const { BIO_free(bio); }
};
using KeyPointer = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// The server's strings are UTF-8 on every platform, whatever the system's
// narrow encoding of file names is.
fs::path path_of_utf8(const std::string &text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}
std::string utf8_of_path(const fs::path &path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A year at most, as clients now expect of a server certificate; one that
// ends within a month is made again when the server starts.
constexpr long kCertificateLifetime = 365L * 24 * 3600;
constexpr long kRenewBefore = 30L * 24 * 3600;

// The PEM text of whatever write puts into a memory buffer, or "".
std::string pem_text(const std::function<bool(BIO *)> &write) {
  std::unique_ptr<BIO, BioDeleter> buffer(BIO_new(BIO_s_mem()));
  if (!buffer || !write(buffer.get()))
    return "";
  char *data = nullptr;
  long size = BIO_get_mem_data(buffer.get(), &data);
  return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : "";
}

// Whether the certificate in the file is still good a month from now.
bool certificate_lasts(const fs::path &file) {
  std::unique_ptr<BIO, BioDeleter> in(BIO_new_file(utf8_of_path(file).c_str(), "r"));
  CertificatePointer cert(in ? PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!cert)
    return false;
  time_t soon = time(nullptr) + kRenewBefore;
  return X509_cmp_time(X509_get0_notAfter(cert.get()), &soon) > 0;
}

} // namespace

CertificateFiles ensure_certificate(const std::string &state_dir) {
  CertificateFiles files;
  fs::path dir = path_of_utf8(state_dir);
  files.cert_file = utf8_of_path(dir / "ocr-server-cert.pem");
  files.key_file = utf8_of_path(dir / "ocr-server-key.pem");
  if (!prepare_state_dir(state_dir, files.error))
    return files;
  std::error_code error;
  if (fs::exists(dir / "ocr-server-key.pem", error) &&
      certificate_lasts(dir / "ocr-server-cert.pem"))
    return files;
  KeyPointer key(EVP_RSA_gen(2048));
  CertificatePointer cert =
      key ? make_self_signed(key.get(), {"Lumiscribe", "127.0.0.1", "IP:127.0.0.1,IP:::1,DNS:localhost"},
                             kCertificateLifetime)
          : nullptr;
  if (!cert) {
    files.error = "cannot make a certificate";
    return files;
  }
  std::string key_pem = pem_text([&](BIO *out) {
    return PEM_write_bio_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  });
  std::string cert_pem =
      pem_text([&](BIO *out) { return PEM_write_bio_X509(out, cert.get()) == 1; });
  std::string write_error;
  bool ok = !key_pem.empty() && !cert_pem.empty() &&
            write_state_file(files.key_file, key_pem, true, write_error) &&
            write_state_file(files.cert_file, cert_pem, false, write_error);
  if (!ok)
    files.error = "cannot write the certificate in " + state_dir + ": " + write_error;
  files.created = ok;
  return files;
}

} // namespace ocr_service
