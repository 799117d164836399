// The server's own files in its state directory (the certificate pair), and
// where that directory is by default. Where and how they are kept private is
// the platform's business: the POSIX half uses file modes, the Windows half
// an access list that names the user alone.
#pragma once

#include <string>

namespace ocr_service {

// $XDG_STATE_HOME/lumiscribe, or ~/.local/state/lumiscribe; on Windows
// %LOCALAPPDATA%\Lumiscribe.
std::string default_state_dir();

// Writes the whole file beside its final name and renames it over it, so
// that a reader never sees half a file. A private file is readable by the
// user running the server alone. On failure, error says why.
bool write_state_file(const std::string &path, const std::string &contents, bool private_file,
                      std::string &error);

} // namespace ocr_service
