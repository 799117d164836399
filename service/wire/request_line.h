// The first line of an HTTP request, before the HTTP library reads it.
#pragma once

#include <string>

namespace ocr_service {

// Some clients of the cloud service send a second '?' inside the query
// ("/rest/...?aipSdk=node&access_token=T?aipSdk=node"), which the cloud
// takes as the start of one more field and the HTTP library refuses as a
// malformed target. Each '?' after the first in the line's target becomes
// '&'; any other line is left as it is.
void mend_request_line(std::string &line);

} // namespace ocr_service
