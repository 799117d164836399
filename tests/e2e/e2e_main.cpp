// lumiscribe_e2e --program=lumiscribe.exe --probe=lumiscribe_probe.exe
//                --sample=picture [--package=zip] [gtest options]
// Run inside the Wine environment of the test script (virtual display, Wine
// prefix, persistent wineserver).
#include <gtest/gtest.h>

#include <cstring>

#include "tests/e2e/lumiscribe_session.h"

int main(int argc, char **argv) {
  // This runs first so gtest takes its own flags out of argv and the loop below sees only the
  // rest.
  testing::InitGoogleTest(&argc, argv);
  E2eSettings &settings = e2e_settings();
  settings.ocr_server = LUMISCRIBE_OCR_SERVER;
  // Unknown arguments are ignored and a repeated option keeps its last value; --ocr-server
  // overrides the built-in default set just above.
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    auto value = [&](const char *prefix) { return argument.substr(std::strlen(prefix)); };
    if (argument.rfind("--program=", 0) == 0)
      settings.program = value("--program=");
    else if (argument.rfind("--probe=", 0) == 0)
      settings.probe = value("--probe=");
    else if (argument.rfind("--sample=", 0) == 0)
      settings.sample = value("--sample=");
    else if (argument.rfind("--ocr-server=", 0) == 0)
      settings.ocr_server = value("--ocr-server=");
    else if (argument.rfind("--package=", 0) == 0)
      settings.package = value("--package=");
  }
  // Without all three required settings no test runs and the exit status is 2; --package stays
  // optional.
  if (settings.program.empty() || settings.probe.empty() || settings.sample.empty()) {
    std::fprintf(stderr, "usage: %s --program=EXE --probe=EXE --sample=PICTURE\n", argv[0]);
    return 2;
  }
  return RUN_ALL_TESTS();
}
