// Access lists that name the user running the server alone: the Windows form
// of file mode 0600 for the server's private files.
#pragma once

#include <windows.h>

#include <sddl.h>

#include <memory>
#include <string>

#include "runtime/handles/win_handles.h"

namespace ocr_service {

struct LocalMemoryDeleter {
  void operator()(void *memory) const { LocalFree(memory); }
};

// The SID of the user this process runs as, in its string form, or "".
inline std::wstring current_user_sid() {
  HANDLE raw_token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw_token))
    return {};
  KernelHandle token(raw_token);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::unique_ptr<BYTE[]> buffer(new BYTE[size ? size : 1]);
  if (!GetTokenInformation(token.get(), TokenUser, buffer.get(), size, &size))
    return {};
  wchar_t *text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer.get())->User.Sid, &text))
    return {};
  std::unique_ptr<wchar_t, LocalMemoryDeleter> owned(text);
  return owned.get();
}

// A protected access list (nothing inherited from the folder) that lets the
// current user alone at the file, or nullptr.
inline std::unique_ptr<void, LocalMemoryDeleter> user_only_descriptor() {
  std::wstring sid = current_user_sid();
  if (sid.empty())
    return nullptr;
  std::wstring sddl = L"D:P(A;;FA;;;" + sid + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return nullptr;
  return std::unique_ptr<void, LocalMemoryDeleter>(descriptor);
}

} // namespace ocr_service
