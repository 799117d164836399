// The code reader: QR codes, Data Matrix, Aztec, PDF417 and the linear
// barcodes the qrcode endpoint names, read by ZXing-cpp from a picture of a
// screen, wherever they stand in it and whichever way round their colours
// are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "service/picture/grey_image.h"
#include "service/picture/image_probe.h"
#include "service/readers/reader_set.h"
#include "service/wire/protocol.h"

namespace ocr_service {

struct CodeJob {
  ImageFormat format = ImageFormat::unknown;
  std::vector<std::uint8_t> image;
};

// One code: its kind as the endpoint names it ("QR_CODE", "EAN_13", ...),
// its text (UTF-8) and the box that holds it in the picture's pixels.
struct FoundCode {
  std::string kind;
  std::string text;
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct CodeOutcome {
  ErrorCode error = ErrorCode::none;
  std::vector<FoundCode> codes;
};

// Every code in the picture, top to bottom and left to right; each once,
// though both polarities are searched.
std::vector<FoundCode> find_codes(const GreyImage &picture);

// False in a server built without ZXing-cpp, whose qrcode endpoint then
// answers that the service is not supported.
bool code_reader_present();

class CodeReader final : public Reader {
public:
  // Stops with RecognitionTimedOut between its steps once the job's time is
  // up.
  CodeOutcome read(const CodeJob &job);
};

} // namespace ocr_service
