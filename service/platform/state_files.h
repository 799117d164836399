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

// Makes the state directory (and its parents) if it is missing, the
// directory itself readable by its owner alone, and checks it: it must be a
// directory owned by the user running the server that no one else may write
// to, for a file planted there by another user could receive the server's
// keys or stand in for them. On failure, error says why.
bool prepare_state_dir(const std::string &path, std::string &error);

// Writes the whole file beside its final name and renames it over it, so
// that a reader never sees half a file. The file beside it is new (a file
// or link already at its name is never opened). A private file is readable by the
// user running the server alone. On failure, error says why.
bool write_state_file(const std::string &path, const std::string &contents, bool private_file,
                      std::string &error);

} // namespace ocr_service
