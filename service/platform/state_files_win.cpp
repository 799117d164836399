#include "service/platform/state_files.h"

#include <windows.h>

#include <shlobj.h>

#include <memory>

#include "runtime/handles/win_handles.h"
#include "service/platform/user_access_win.h"
#include "service/platform/windows_text_win.h"

namespace ocr_service {
namespace {

struct CoTaskMemoryDeleter {
  void operator()(void *memory) const { CoTaskMemFree(memory); }
};

bool write_all(HANDLE file, const std::string &contents) {
  DWORD wrote = 0;
  return WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &wrote, nullptr) &&
         wrote == contents.size() && FlushFileBuffers(file);
}

} // namespace

std::string default_state_dir() {
  wchar_t *folder = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &folder)))
    return "Lumiscribe";
  std::unique_ptr<wchar_t, CoTaskMemoryDeleter> owned(folder);
  return utf8_of_wide(owned.get()) + "\\Lumiscribe";
}

bool prepare_state_dir(const std::string &path, std::string &error) {
  std::wstring name = wide_of_utf8(path);
  std::size_t parent = name.find_last_of(L"\\/");
  if (parent != std::wstring::npos && parent > 0)
    SHCreateDirectoryExW(nullptr, name.substr(0, parent).c_str(), nullptr);
  std::unique_ptr<void, LocalMemoryDeleter> descriptor = user_only_descriptor();
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
  if (!CreateDirectoryW(name.c_str(), descriptor ? &attributes : nullptr) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    error = "cannot create the state directory " + path + ": " +
            windows_error_text(GetLastError());
    return false;
  }
  DWORD kind = GetFileAttributesW(name.c_str());
  if (kind == INVALID_FILE_ATTRIBUTES || !(kind & FILE_ATTRIBUTE_DIRECTORY) ||
      (kind & FILE_ATTRIBUTE_REPARSE_POINT)) {
    error = "the state directory " + path + " is not a directory";
    return false;
  }
  return true;
}

bool write_state_file(const std::string &path, const std::string &contents, bool private_file,
                      std::string &error) {
  std::wstring final_name = wide_of_utf8(path);
  std::wstring temporary = final_name + L".tmp" + std::to_wstring(GetCurrentProcessId());
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  std::unique_ptr<void, LocalMemoryDeleter> descriptor;
  if (private_file) {
    descriptor = user_only_descriptor();
    if (!descriptor) {
      error =
          "cannot make an access list for the current user: " + windows_error_text(GetLastError());
      return false;
    }
    attributes.lpSecurityDescriptor = descriptor.get();
  }
  KernelHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    error = windows_error_text(GetLastError());
    return false;
  }
  bool ok = write_all(file.get(), contents);
  DWORD code = GetLastError();
  file.reset();
  if (ok && MoveFileExW(temporary.c_str(), final_name.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  error = windows_error_text(ok ? GetLastError() : code);
  DeleteFileW(temporary.c_str());
  return false;
}

} // namespace ocr_service
