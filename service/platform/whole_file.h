// Reading a whole file whose name is UTF-8, as every path in the server is.
// The POSIX half opens the name as it is; the Windows half through the wide
// functions, so that a folder named in any script (a user's "文档", "Jörg
// 한글") is found whatever the system's code page is.
#pragma once

#include <cstddef>
#include <string>

namespace ocr_service {

// The file's bytes; false when it cannot be opened or read, or holds more
// than `limit` bytes.
bool read_whole_file(const std::string &path, std::string &bytes,
                     std::size_t limit = static_cast<std::size_t>(1) << 30);

// Whether the file can be opened for reading.
bool file_readable(const std::string &path);

} // namespace ocr_service
