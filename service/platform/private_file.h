// Files that only their owner may read, such as the token key. What "owner
// only" means is the platform's business: the POSIX half uses file modes.
#pragma once

#include <string>

namespace ocr_service {

enum class PrivateFileResult { created, exists, failed };

// Creates the file with these contents, readable and writable by its owner
// alone, unless one is already there, which is then left as it is. A reader
// never sees half a file, and of two processes racing to create it one wins
// and the other finds the winner's file.
PrivateFileResult create_private_file(const std::string &path, const std::string &contents,
                                      std::string &error);

// True when someone besides the owner may read the file.
bool readable_by_others(const std::string &path);

} // namespace ocr_service
