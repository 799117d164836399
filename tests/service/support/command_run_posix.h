// Runs a command line through the shell and keeps its exit code and its
// output, standard error included. POSIX tests only.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace ocr_service::testing {

struct CommandRun {
  int exit_code = -1; // -1: the command could not run or did not exit
  std::string out;
};

inline CommandRun run_command(const std::string &command_line) {
  CommandRun run;
  FILE *pipe = popen((command_line + " 2>&1").c_str(), "r");
  if (!pipe)
    return run;
  char buffer[512];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    run.out.append(buffer, got);
  int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

} // namespace ocr_service::testing
