// The process environment as POSIX and the Windows C runtime spell it
// differently: setting a variable, and the file that swallows what is
// written to it.
#pragma once

#include <string>

namespace ocr_service {

void set_environment(const char *name, const char *value);

// The folder of the running program, without a trailing separator; empty
// when the platform does not say.
std::string program_folder();

// "/dev/null", or "NUL" on Windows.
const char *null_device();

} // namespace ocr_service
