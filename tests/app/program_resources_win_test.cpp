// What lumiscribe.exe carries besides its code: the manifest the platform
// reads before the program starts, read here by the platform's own parser.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

const wchar_t kProgram[] = L"" LUMISCRIBE_PROGRAM_FILE;

// An activation context made from the program's manifest resource.
class ManifestContext {
public:
  ManifestContext() {
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = kProgram;
    request.lpResourceName = MAKEINTRESOURCEW(1);
    handle_ = CreateActCtxW(&request);
  }
  ~ManifestContext() {
    if (handle_ != INVALID_HANDLE_VALUE)
      ReleaseActCtx(handle_);
  }
  ManifestContext(const ManifestContext &) = delete;
  ManifestContext &operator=(const ManifestContext &) = delete;

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  std::wstring setting(const wchar_t *name_space, const wchar_t *name) const {
    wchar_t value[128] = {};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, handle_, name_space, name, value, 128, &written))
      return L"(none)";
    return value;
  }

private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

TEST(ProgramResources, ManifestDeclaresPerMonitorDpiAwareness) {
  ManifestContext manifest;
  ASSERT_TRUE(manifest.valid()) << "no manifest the platform can read, error " << GetLastError();
  // Windows 10 1703 and later read the list and take per-monitor v2; older
  // versions of Windows 10 and 8.1 read the second setting.
  EXPECT_EQ(
      manifest.setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
      L"PerMonitorV2, PerMonitor");
  EXPECT_EQ(manifest.setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
            L"true/pm");
}

TEST(ProgramResources, TheProgramReadsNoTestSwitchFromItsEnvironment) {
  std::ifstream file(kProgram, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 100000u);
  const std::string name = "LUMISCRIBE_NO_FATAL_BOX";
  std::string wide;
  for (char c : name)
    wide += {c, '\0'};
  EXPECT_EQ(bytes.find(name), std::string::npos);
  EXPECT_EQ(bytes.find(wide), std::string::npos);
}

} // namespace
