// The readers every recognition worker holds, one registration each; the
// endpoints that ask for them are registered beside their answers in front/
// (front_routes.cpp).
#pragma once

#include "service/readers/reader_set.h"
#include "service/recognition/recognition_job.h"

namespace ocr_service {

// The text engine the server program is given, and every other reader.
ReaderSetMaker registered_readers(EngineFactory make_text_engine);

} // namespace ocr_service
