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

// Why the file may not hold a secret (a key, a client secret), said so that
// it follows the file's name; empty when it may. Whoever can read it can use
// the secret, and whoever can write it (its owner can always give themselves
// that) can put in a secret of their own. POSIX: it must be a regular file
// owned by the user this process runs as, and neither its group nor others
// may read or write it. Windows: no one but its owner, the system and the
// administrators may read it.
std::string private_file_problem(const std::string &path);

} // namespace ocr_service
