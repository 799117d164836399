#include "service/codes/code_reader.h"

#include <algorithm>
#include <array>
#include <utility>

#include "service/codes/code_candidates.h"
#include "service/picture/image_decode.h"
#include "service/recognition/job_deadline.h"

#if LUMISCRIBE_CODE_READER
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#endif

namespace ocr_service {

#if LUMISCRIBE_CODE_READER
namespace {

// The kinds the endpoint names, with ZXing's name for each; ZXing's others
// (MaxiCode, Micro QR, DataBar) are not looked for: each kind looked for
// costs time on every picture and is one more way to see a code in text.
constexpr std::array<std::pair<ZXing::BarcodeFormat, const char *>, 13> kKinds{{
    {ZXing::BarcodeFormat::QRCode, "QR_CODE"},
    {ZXing::BarcodeFormat::DataMatrix, "DATA_MATRIX"},
    {ZXing::BarcodeFormat::Aztec, "AZTEC"},
    {ZXing::BarcodeFormat::PDF417, "PDF_417"},
    {ZXing::BarcodeFormat::Code128, "CODE_128"},
    {ZXing::BarcodeFormat::Code39, "CODE_39"},
    {ZXing::BarcodeFormat::Code93, "CODE_93"},
    {ZXing::BarcodeFormat::EAN13, "EAN_13"},
    {ZXing::BarcodeFormat::EAN8, "EAN_8"},
    {ZXing::BarcodeFormat::UPCA, "UPC_A"},
    {ZXing::BarcodeFormat::UPCE, "UPC_E"},
    {ZXing::BarcodeFormat::ITF, "ITF"},
    {ZXing::BarcodeFormat::Codabar, "CODABAR"},
}};

const char *kind_name(ZXing::BarcodeFormat format) {
  for (const auto &[zxing, name] : kKinds) {
    if (zxing == format)
      return name;
  }
  return nullptr;
}

// The two-dimensional kinds: looked for in their places alone.
constexpr auto kSquareKinds = ZXing::BarcodeFormat::QRCode | ZXing::BarcodeFormat::DataMatrix |
                              ZXing::BarcodeFormat::Aztec | ZXing::BarcodeFormat::PDF417;
// Places given to the square kinds' detectors one by one, at most: a screen
// full of icons costs no more than this many small reads.
constexpr int kMostPlaces = 48;
constexpr long kLargePlace = 1024L * 1024;

// Harder: a screen's codes are small beside it, and a quarter turned linear
// code is read too. Never downscaled: Debian's ZXing-cpp 1.4 then compares
// a linear code read on several lines with another and fails an assertion,
// which ends the process.
ZXing::DecodeHints hints(ZXing::BarcodeFormats formats) {
  ZXing::DecodeHints hints;
  hints.setFormats(formats);
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  hints.setTryDownscale(false);
  return hints;
}

// The kinds found by scanning the whole picture's rows: the linear codes.
// The two-dimensional kinds are looked for in their places alone: the Data
// Matrix and Aztec detectors miss small codes of a large picture, and the
// QR and PDF417 detectors cost most of a whole picture's reading.
ZXing::BarcodeFormats whole_picture_kinds() {
  ZXing::BarcodeFormats formats;
  for (const auto &kind : kKinds) {
    if (!ZXing::BarcodeFormats(kSquareKinds).testFlag(kind.first))
      formats |= kind.first;
  }
  return formats;
}

FoundCode found_of(const ZXing::Result &result, const char *kind, int left, int top) {
  FoundCode code;
  code.kind = kind;
  code.text = result.text();
  // ZXing's corners lie on the symbol's outer edges, not on its last pixels.
  const auto &corners = result.position();
  code.left = code.right = corners[0].x;
  code.top = code.bottom = corners[0].y;
  for (const auto &corner : corners) {
    code.left = std::min(code.left, corner.x);
    code.right = std::max(code.right, corner.x);
    code.top = std::min(code.top, corner.y);
    code.bottom = std::max(code.bottom, corner.y);
  }
  code.left += left;
  code.right += left;
  code.top += top;
  code.bottom += top;
  return code;
}

bool same_code(const FoundCode &a, const FoundCode &b) {
  bool overlap = a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  return overlap && a.kind == b.kind && a.text == b.text;
}

// Reads the part `box` of the picture, adding what is new to `codes`.
void read_into(const GreyImage &picture, const CodeBox &box, const ZXing::DecodeHints &options,
               std::vector<FoundCode> &codes) {
  const std::uint8_t *first =
      picture.pixels.data() + static_cast<std::size_t>(box.top) * picture.width + box.left;
  ZXing::ImageView view(first, box.right - box.left, box.bottom - box.top, ZXing::ImageFormat::Lum,
                        picture.width);
  for (const ZXing::Result &result : ZXing::ReadBarcodes(view, options)) {
    const char *kind = kind_name(result.format());
    if (!result.isValid() || !kind)
      continue;
    FoundCode code = found_of(result, kind, box.left, box.top);
    bool known = std::any_of(codes.begin(), codes.end(),
                             [&](const FoundCode &other) { return same_code(code, other); });
    if (!known)
      codes.push_back(std::move(code));
  }
}

GreyImage inverted(const GreyImage &picture) {
  GreyImage negative = picture;
  for (std::uint8_t &pixel : negative.pixels)
    pixel = static_cast<std::uint8_t>(255 - pixel);
  return negative;
}

} // namespace

std::vector<FoundCode> find_codes(const GreyImage &picture) {
  std::vector<FoundCode> codes;
  if (picture.empty())
    return codes;
  // ZXing looks for dark modules on light ground only; a dark theme's codes
  // are light on dark.
  const GreyImage negative = inverted(picture);
  const ZXing::DecodeHints whole = hints(whole_picture_kinds());
  const CodeBox all{0, 0, picture.width, picture.height};
  for (const GreyImage *polarity : {&picture, &negative}) {
    read_into(*polarity, all, whole, codes);
    check_job_deadline();
  }
  const ZXing::DecodeHints square = hints(kSquareKinds);
  // A large place holds a code of large modules, which needs no harder
  // search; searched harder, a screen of fine noise took seconds.
  const ZXing::DecodeHints large = ZXing::DecodeHints(square).setTryHarder(false);
  for (const CodeBox &place : square_code_places(picture, kMostPlaces)) {
    bool wide =
        static_cast<long>(place.right - place.left) * (place.bottom - place.top) > kLargePlace;
    for (const GreyImage *polarity : {&picture, &negative})
      read_into(*polarity, place, wide ? large : square, codes);
    check_job_deadline();
  }
  std::sort(codes.begin(), codes.end(), [](const FoundCode &a, const FoundCode &b) {
    return std::make_pair(a.top, a.left) < std::make_pair(b.top, b.left);
  });
  return codes;
}

bool code_reader_present() {
  return true;
}
#else
// A Windows server built where no ZXing-cpp source could be had.
std::vector<FoundCode> find_codes(const GreyImage &) {
  return {};
}

bool code_reader_present() {
  return false;
}
#endif

CodeOutcome CodeReader::read(const CodeJob &job) {
  if (!code_reader_present())
    return {ErrorCode::service_not_supported, {}};
  std::optional<GreyImage> picture = decode_image(job.image, job.format);
  check_job_deadline();
  if (!picture || picture->empty())
    return {ErrorCode::image_format, {}};
  // The probe checked the header; the pixels bound ZXing's work, which no
  // deadline can stop.
  if (picture->width < kMinImageSide || picture->height < kMinImageSide ||
      picture->width > kMaxImageSide || picture->height > kMaxImageSide ||
      static_cast<long long>(picture->width) * picture->height > kMaxImagePixels)
    return {ErrorCode::image_size, {}};
  std::vector<FoundCode> codes = find_codes(*picture);
  check_job_deadline();
  return {ErrorCode::none, std::move(codes)};
}

} // namespace ocr_service
