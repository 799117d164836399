// The running executable's folder, which the program, the launcher and the
// Windows OCR server all look things up beside.
#pragma once

#include <string>

// Without a trailing backslash; empty when the system cannot tell it.
std::wstring program_folder_wide();
