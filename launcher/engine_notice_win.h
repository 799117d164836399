// Telling the user, once, that the local server reads without its learned
// text engine: what is missing, what it costs and how to get it. The server
// says so in the first lines of its log; the starter reads them there.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// The server's reason (UTF-8) when the log says the learned engine is
// unavailable, none when it is in use (or the log says nothing of it).
std::optional<std::string> learned_engine_problem_in_log(const std::string &log);

// The message for the user: the Visual C++ runtime's missing libraries when
// that is the cause, otherwise the damaged or missing files of learned\.
std::wstring learned_engine_notice(const std::string &problem);

// Shows the notice, owned by `owner` (may be null), unless this same notice
// was shown before; remembers it in `memo` (a file). When the engine is in
// use the memo is removed, so that a later problem is told again.
void tell_learned_engine_state(const std::optional<std::string> &problem, HWND owner,
                               const std::wstring &memo);
