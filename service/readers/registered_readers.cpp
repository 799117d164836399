#include "service/readers/registered_readers.h"

#include "service/codes/code_reader.h"
#include "service/readers/text_reader.h"

namespace ocr_service {

ReaderSetMaker registered_readers(EngineFactory make_text_engine) {
  return [make_text_engine = std::move(make_text_engine)] {
    ReaderSet readers;
    readers.add(std::make_unique<TextReader>(make_text_engine()));
    readers.add(std::make_unique<CodeReader>());
    return readers;
  };
}

} // namespace ocr_service
