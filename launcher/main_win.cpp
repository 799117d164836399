// lumiscribe-start.exe: one double-click for the whole of Lumiscribe. When
// nothing answers at the program's built-in service host on this machine, it
// starts lumiscribe-ocr-server.exe from its own folder (no console window),
// waits for it to answer, runs lumiscribe.exe, and stops the server when the
// program ends. A server that was already answering is left alone.
#include <winsock2.h>

#include <windows.h>

#include <shlobj.h>
#include <ws2tcpip.h>

#include <memory>
#include <string>

#include "build_constants.h"
#include "ocr/local_service.h"
#include "runtime/handles/win_handles.h"

namespace {

constexpr DWORD kServerStartMs = 120000; // a slow disk loading the models
constexpr DWORD kPollMs = 200;

std::wstring own_folder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0)
      return L".";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L"\\/"));
}

// Whether a TCP connection to the address is accepted right now.
bool answers(const ServiceAddress &address) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo *found = nullptr;
  std::string port = std::to_string(address.port);
  if (getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found) != 0)
    return false;
  bool connected = false;
  for (addrinfo *entry = found; entry && !connected; entry = entry->ai_next) {
    SOCKET sock = socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
    if (sock == INVALID_SOCKET)
      continue;
    connected = connect(sock, entry->ai_addr, static_cast<int>(entry->ai_addrlen)) == 0;
    closesocket(sock);
  }
  freeaddrinfo(found);
  return connected;
}

// The server's log, where a user or a helper can see why it stopped:
// %LOCALAPPDATA%\Lumiscribe\ocr-server.log, appended to.
KernelHandle open_server_log() {
  wchar_t *folder = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &folder)))
    return {};
  std::wstring dir = std::wstring(folder) + L"\\Lumiscribe";
  CoTaskMemFree(folder);
  CreateDirectoryW(dir.c_str(), nullptr);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return KernelHandle(CreateFileW((dir + L"\\ocr-server.log").c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A process started from our folder. The server goes into a job that ends
// it when the job's last handle closes: when this launcher ends, however it
// ends (killed too), the server ends with it.
struct Started {
  KernelHandle process;
  bool ok() const { return static_cast<bool>(process); }
};

Started start_process(const std::wstring &exe, DWORD flags, HANDLE job, HANDLE log) {
  std::wstring command_line = L"\"" + exe + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (log) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = log;
    startup.hStdError = log;
  }
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, log != nullptr,
                      flags | (job ? CREATE_SUSPENDED : 0), nullptr, own_folder().c_str(), &startup,
                      &info))
    return {};
  KernelHandle process(info.hProcess), thread(info.hThread);
  // Without the job the server is still ended when the program ends, only
  // not when this launcher is killed.
  if (job) {
    AssignProcessToJobObject(job, process.get());
    ResumeThread(thread.get());
  }
  return {std::move(process)};
}

KernelHandle kill_on_close_job() {
  KernelHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job)
    return {};
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof limits))
    return {};
  return job;
}

// Until the server answers, or it has ended, or the wait is over.
bool wait_until_answering(const ServiceAddress &address, HANDLE server) {
  for (DWORD waited = 0; waited < kServerStartMs; waited += kPollMs) {
    if (answers(address))
      return true;
    if (WaitForSingleObject(server, kPollMs) == WAIT_OBJECT_0)
      return false;
  }
  return false;
}

void complain(const wchar_t *message) {
  MessageBoxW(nullptr, message, L"Lumiscribe", MB_OK | MB_ICONERROR);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  WSADATA winsock{};
  WSAStartup(MAKEWORD(2, 2), &winsock);
  const std::wstring folder = own_folder();
  ServiceAddress address = parse_service_address(LUMISCRIBE_API_HOST);
  KernelHandle job, log;
  Started server;
  if (address.valid && is_loopback_host(address.host) && !answers(address)) {
    job = kill_on_close_job();
    log = open_server_log();
    server = start_process(folder + L"\\lumiscribe-ocr-server.exe", CREATE_NO_WINDOW, job.get(),
                           log ? log.get() : nullptr);
    if (!server.ok() || !wait_until_answering(address, server.process.get())) {
      complain(L"本地识别服务没有启动，详情见 %LOCALAPPDATA%\\Lumiscribe\\ocr-server.log。\n"
               L"The local OCR server did not start; see "
               L"%LOCALAPPDATA%\\Lumiscribe\\ocr-server.log.");
      return 1;
    }
  }
  Started program = start_process(folder + L"\\lumiscribe.exe", 0, nullptr, nullptr);
  if (!program.ok()) {
    complain(L"无法启动 lumiscribe.exe。\nCannot start lumiscribe.exe.");
    return 1;
  }
  if (server.ok()) {
    WaitForSingleObject(program.process.get(), INFINITE);
    // The server keeps nothing unwritten (its files are written whole), so it
    // is simply ended; closing the job would end it too.
    TerminateProcess(server.process.get(), 0);
    WaitForSingleObject(server.process.get(), 10000);
  }
  WSACleanup();
  return 0;
}
