#include "service/wire/request_line.h"

namespace ocr_service {

void mend_request_line(std::string &line) {
  std::size_t target = line.find(' ');
  if (target == std::string::npos)
    return;
  std::size_t version = line.find(' ', target + 1);
  if (version == std::string::npos)
    return;
  std::size_t question = line.find('?', target + 1);
  if (question == std::string::npos || question > version)
    return;
  for (std::size_t i = question + 1; i < version; ++i) {
    if (line[i] == '?')
      line[i] = '&';
  }
}

} // namespace ocr_service
