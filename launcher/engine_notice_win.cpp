#include "launcher/engine_notice_win.h"

#include <string_view>
#include <vector>

#include "runtime/handles/win_handles.h"

namespace {

// The server's own words (service/server_program.cpp) for an engine it could
// not load; its reason stands in the brackets.
constexpr std::string_view kUnavailable = "learned text engine unavailable (";
constexpr std::string_view kReasonEnd = "); reading with Tesseract alone";

// ONNX Runtime's DLL is built with Visual C++ and needs its runtime, which a
// clean Windows lacks and which only Microsoft may hand out.
constexpr const wchar_t *kVisualCppLibraries[] = {L"VCRUNTIME140.dll", L"VCRUNTIME140_1.dll",
                                                  L"MSVCP140.dll", L"MSVCP140_1.dll"};

std::wstring wide_of_utf8(std::string_view text) {
  int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0)
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::vector<std::wstring> missing_visual_cpp_libraries() {
  std::vector<std::wstring> missing;
  for (const wchar_t *name : kVisualCppLibraries) {
    HMODULE library = LoadLibraryExW(name, nullptr, 0);
    if (library)
      FreeLibrary(library);
    else
      missing.push_back(name);
  }
  return missing;
}

constexpr wchar_t kCost[] = L"识别仍然可以用（改由 Tesseract 识别），但按钮、输入框和表格里"
                            L"带边框的文字会读得差一些。\n\n";

std::wstring runtime_notice(const std::vector<std::wstring> &missing) {
  std::wstring names;
  for (const std::wstring &name : missing)
    names += (names.empty() ? L"" : L"、") + name;
  return L"Lumiscribe 的神经网络识别引擎没有加载：这台电脑缺少 Microsoft Visual C++ "
         L"运行库（找不到 " +
         names + L"）。\n\n" + kCost +
         L"补上的办法：从微软网站下载并安装“Visual C++ 2015–2022 可再发行组件包”"
         L"（x64 版，文件名 vc_redist.x64.exe），然后重新启动 Lumiscribe。";
}

std::wstring files_notice(const std::string &problem) {
  return L"Lumiscribe 的神经网络识别引擎没有加载：程序文件夹里 learned 文件夹的文件缺失"
         L"或已损坏（" +
         wide_of_utf8(problem) + L"）。\n\n" + kCost +
         L"补上的办法：把安装包重新完整解压一次，保持 learned 文件夹和程序在一起，"
         L"然后重新启动 Lumiscribe。";
}

std::wstring read_memo(const std::wstring &memo) {
  KernelHandle file(CreateFileW(memo.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file)
    return {};
  std::wstring text(4096, L'\0');
  DWORD got = 0;
  if (!ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &got,
                nullptr))
    return {};
  text.resize(got / sizeof(wchar_t));
  return text;
}

void write_memo(const std::wstring &memo, const std::wstring &notice) {
  KernelHandle file(CreateFileW(memo.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (file)
    WriteFile(file.get(), notice.data(), static_cast<DWORD>(notice.size() * sizeof(wchar_t)),
              &written, nullptr);
}

} // namespace

std::optional<std::string> learned_engine_problem_in_log(const std::string &log) {
  std::size_t start = log.find(kUnavailable);
  if (start == std::string::npos)
    return std::nullopt;
  start += kUnavailable.size();
  std::size_t line_end = log.find('\n', start);
  std::size_t end = log.rfind(kReasonEnd, line_end);
  if (end == std::string::npos || end < start)
    end = line_end == std::string::npos ? log.size() : line_end;
  return log.substr(start, end - start);
}

std::wstring learned_engine_notice(const std::string &problem) {
  std::vector<std::wstring> missing = missing_visual_cpp_libraries();
  if (problem.find("cannot load") != std::string::npos && !missing.empty())
    return runtime_notice(missing);
  return files_notice(problem);
}

void tell_learned_engine_state(const std::optional<std::string> &problem, HWND owner,
                               const std::wstring &memo) {
  if (!problem) {
    DeleteFileW(memo.c_str());
    return;
  }
  std::wstring notice = learned_engine_notice(*problem);
  // Its text names the cause, so a different problem is told anew.
  if (read_memo(memo) == notice)
    return;
  write_memo(memo, notice);
  MessageBoxW(owner, notice.c_str(), L"Lumiscribe", MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
}
