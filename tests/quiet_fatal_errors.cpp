// Linked into every test program: a fatal error ends the process under test
// with its report on standard error (death tests read it there); no message
// box waits for someone to press OK.
#include "runtime/text/fatal.h"

namespace {

const bool fatal_box_off = (set_fatal_report_box(false), true);

} // namespace
