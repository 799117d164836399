// Start-up and end of the program's GUI run time.
#include "runtime/window/window_state_win.h"

namespace {

std::vector<std::function<void()>> &end_routines() {
  static std::vector<std::function<void()>> routines;
  return routines;
}

std::vector<std::function<void()>> &idle_routines() {
  static std::vector<std::function<void()>> routines;
  return routines;
}
UINT_PTR idle_timer = 0;

// A timer message is only made once nothing else is queued: the routines run
// after the input, paints and sent messages that were waiting.
void CALLBACK run_idle_routines(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  idle_timer = 0;
  auto routines = std::move(idle_routines());
  idle_routines().clear();
  for (auto &routine : routines)
    routine();
}

} // namespace

void WhenIdle(std::function<void()> routine) {
  idle_routines().push_back(std::move(routine));
  if (!idle_timer)
    idle_timer = SetTimer(nullptr, 0, 0, run_idle_routines);
}

void run_end_routines() {
  // Taken out first, so a routine that registers another cannot make the
  // list run twice or grow while it is walked, and routines that ran when
  // the session ended do not run again when the program ends.
  auto routines = std::move(end_routines());
  end_routines().clear();
  for (auto &routine : routines)
    routine();
}

void AtProgramEnd(std::function<void()> routine) {
  end_routines().push_back(std::move(routine));
}

int RunProgram(const std::function<int()> &start) {
  OleInit ole;
  std::u16string directory = RunDirectoryUtf16();
  SetCurrentDirectoryW(reinterpret_cast<const wchar_t *>(directory.c_str()));
  int result = start();
  run_end_routines();
  return result;
}
