#include "service/platform/private_file.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "runtime/handles/win_handles.h"
#include "service/platform/user_access_win.h"
#include "service/platform/windows_text_win.h"

namespace ocr_service {
namespace {

bool write_all(HANDLE file, const std::string &contents) {
  DWORD wrote = 0;
  return WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &wrote, nullptr) &&
         wrote == contents.size() && FlushFileBuffers(file);
}

// Whether the SID is the user's own, or one that may read every file anyway
// (the system and the administrators), which an access list inherited from
// the profile folder always names.
bool owner_or_system(PSID sid, const std::wstring &user) {
  wchar_t *text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text))
    return false;
  std::unique_ptr<wchar_t, LocalMemoryDeleter> owned(text);
  std::wstring name = owned.get();
  return name == user || name == L"S-1-5-18" || name == L"S-1-5-32-544";
}

} // namespace

PrivateFileResult create_private_file(const std::string &path, const std::string &contents,
                                      std::string &error) {
  std::wstring final_name = wide_of_utf8(path);
  std::wstring temporary = final_name + L".tmp" + std::to_wstring(GetCurrentProcessId());
  std::unique_ptr<void, LocalMemoryDeleter> descriptor = user_only_descriptor();
  if (!descriptor) {
    error =
        "cannot make an access list for the current user: " + windows_error_text(GetLastError());
    return PrivateFileResult::failed;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
  KernelHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) {
    error = "cannot create " + path + ".tmp: " + windows_error_text(GetLastError());
    return PrivateFileResult::failed;
  }
  bool written = write_all(file.get(), contents);
  DWORD code = GetLastError();
  file.reset();
  if (!written) {
    DeleteFileW(temporary.c_str());
    error = "cannot write " + path + ".tmp: " + windows_error_text(code);
    return PrivateFileResult::failed;
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken:
  // a file another process made first is kept.
  PrivateFileResult result = PrivateFileResult::created;
  if (!MoveFileExW(temporary.c_str(), final_name.c_str(), MOVEFILE_WRITE_THROUGH)) {
    code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
      result = PrivateFileResult::exists;
    } else {
      error = "cannot create " + path + ": " + windows_error_text(code);
      result = PrivateFileResult::failed;
    }
    DeleteFileW(temporary.c_str());
  }
  return result;
}

bool readable_by_others(const std::string &path) {
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(wide_of_utf8(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  std::unique_ptr<void, LocalMemoryDeleter> owned(descriptor);
  if (!acl)
    return true; // no access list at all: everyone may read it
  std::wstring user = current_user_sid();
  const ACCESS_MASK read = GENERIC_READ | GENERIC_ALL | FILE_READ_DATA;
  for (DWORD index = 0; index < acl->AceCount; ++index) {
    void *entry = nullptr;
    if (!GetAce(acl, index, &entry))
      continue;
    auto *header = static_cast<ACE_HEADER *>(entry);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
      continue;
    auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(entry);
    if ((allowed->Mask & read) != 0 &&
        !owner_or_system(reinterpret_cast<PSID>(&allowed->SidStart), user))
      return true;
  }
  return false;
}

// Ownership and write access stay as Windows gives them: a file made in
// the user's profile is theirs, and the access list decides who may read.
std::string private_file_problem(const std::string &path) {
  if (readable_by_others(path))
    return "may be read by other users; make it readable by its owner alone";
  return {};
}

} // namespace ocr_service
