// The qrcode endpoint: QR codes and barcodes, read by the workers' code
// reader (codes/). Its path, its one option and its answer live here.
#pragma once

#include <cstdint>
#include <string_view>

#include "service/codes/code_reader.h"
#include "service/front/ocr_service.h"

namespace ocr_service {

inline constexpr std::string_view kCodesPath = "/rest/2.0/ocr/v1/qrcode";

// Every code found, each with its kind and its text as a list of one; with
// `location`, the box that holds it too.
HttpAnswer codes_answer(const CodeOutcome &outcome, bool location, std::uint64_t log_id);

// A whole request to the endpoint.
HttpAnswer answer_codes(OcrService &service, std::string_view query, std::string_view body);

} // namespace ocr_service
