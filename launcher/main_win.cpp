// lumiscribe-start.exe: one double-click for the whole of Lumiscribe. When
// nothing answers at the program's built-in service host on this machine, it
// starts lumiscribe-ocr-server.exe from its own folder (no console window,
// as many workers as a desktop needs) and lumiscribe.exe at once, so the
// window is there while the server loads its models; a recognition asked
// for meanwhile waits for the server (ocr/local_service.h). Once the server
// answers, a server reading without its learned engine is told to the user
// once. The server stops when the program ends; a server that was already
// answering is left alone.
#include <winsock2.h>

#include <windows.h>

#include <shlobj.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>

#include "build_constants.h"
#include "launcher/engine_notice_win.h"
#include "ocr/local_service.h"
#include "runtime/handles/win_handles.h"
#include "runtime/text/program_folder_win.h"

namespace {

constexpr DWORD kServerStartMs = 120000; // a slow disk loading the models
constexpr DWORD kPollMs = 200;

// The launcher's folder, or the current one when the system cannot tell it.
std::wstring program_folder() {
  std::wstring folder = program_folder_wide();
  return folder.empty() ? L"." : folder;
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

// %LOCALAPPDATA%\Lumiscribe, made if missing; empty when there is none.
std::wstring local_data_folder() {
  wchar_t *folder = nullptr;
  if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &folder)))
    return {};
  std::wstring dir = std::wstring(folder) + L"\\Lumiscribe";
  CoTaskMemFree(folder);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

// The server's log, where a user or a helper can see why it stopped:
// ocr-server.log, begun anew at each start so that its first lines speak of
// this start; the one before is kept as ocr-server.previous.log.
KernelHandle open_server_log(const std::wstring &path) {
  if (path.empty())
    return {};
  std::wstring previous = path.substr(0, path.size() - 4) + L".previous.log";
  MoveFileExW(path.c_str(), previous.c_str(), MOVEFILE_REPLACE_EXISTING);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return KernelHandle(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::string read_log(const std::wstring &path) {
  KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string text(65536, '\0');
  DWORD got = 0;
  if (!file || !ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &got, nullptr))
    return {};
  text.resize(got);
  return text;
}

// A process started from our folder. The server goes into a job that ends
// it when the job's last handle closes: when this launcher ends, however it
// ends (killed too), the server ends with it.
struct Started {
  KernelHandle process;
  bool ok() const { return static_cast<bool>(process); }
};

Started start_process(const std::wstring &exe, const std::wstring &arguments, DWORD flags,
                      HANDLE job, HANDLE log) {
  std::wstring command_line = L"\"" + exe + L"\"" + arguments;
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
                      flags | (job ? CREATE_SUSPENDED : 0), nullptr, program_folder().c_str(), &startup,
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

// One recognition at a time is what a desktop asks of its server; a second
// worker keeps a hotkey capture from waiting behind one still running. Each
// worker beyond costs memory for nothing on a desktop.
int desktop_workers() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 2u));
}

// The program's main window, once it shows (at most `wait_ms` from now);
// null when none does.
HWND main_window_of(HANDLE process, DWORD wait_ms) {
  struct Search {
    DWORD process_id;
    HWND found = nullptr;
  } search{GetProcessId(process)};
  for (DWORD waited = 0; waited <= wait_ms; waited += kPollMs) {
    EnumWindows(
        [](HWND hwnd, LPARAM parameter) -> BOOL {
          auto &s = *reinterpret_cast<Search *>(parameter);
          DWORD owner_process = 0;
          GetWindowThreadProcessId(hwnd, &owner_process);
          if (owner_process == s.process_id && IsWindowVisible(hwnd) &&
              !GetWindow(hwnd, GW_OWNER)) {
            s.found = hwnd;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found || WaitForSingleObject(process, kPollMs) == WAIT_OBJECT_0)
      break;
  }
  return search.found;
}

// The local server this starter runs: its process, its job, its log, and
// the event that tells the program it is still loading.
struct LocalServer {
  KernelHandle job, log, starting;
  Started process;
  std::wstring log_path;
};

LocalServer start_local_server(const std::wstring &folder) {
  LocalServer server;
  // Unset until the server answers or has ended; the program waits on it.
  HANDLE starting = CreateEventW(nullptr, TRUE, FALSE, kLocalServerStartingEvent);
  if (starting)
    server.starting.reset(starting);
  server.job = kill_on_close_job();
  std::wstring data = local_data_folder();
  server.log_path = data.empty() ? std::wstring() : data + L"\\ocr-server.log";
  server.log = open_server_log(server.log_path);
  server.process = start_process(folder + L"\\lumiscribe-ocr-server.exe",
                                 L" --workers " + std::to_wstring(desktop_workers()),
                                 CREATE_NO_WINDOW, server.job.get(),
                                 server.log ? server.log.get() : nullptr);
  return server;
}

// Waits for the server started beside the program; true once it answers.
// Either way the program's waiting recognition goes on.
bool server_came_up(LocalServer &server, const ServiceAddress &address) {
  bool up = server.process.ok() && wait_until_answering(address, server.process.process.get());
  if (server.starting)
    SetEvent(server.starting.get());
  if (!up)
    complain(L"本地识别服务没有启动，详情见 %LOCALAPPDATA%\\Lumiscribe\\ocr-server.log。\n"
             L"The local OCR server did not start; see "
             L"%LOCALAPPDATA%\\Lumiscribe\\ocr-server.log.");
  return up;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  WSADATA winsock{};
  WSAStartup(MAKEWORD(2, 2), &winsock);
  const std::wstring folder = program_folder();
  ServiceAddress address = parse_service_address(LUMISCRIBE_API_HOST);
  std::unique_ptr<LocalServer> server;
  if (address.valid && is_loopback_host(address.host) && !answers(address))
    server = std::make_unique<LocalServer>(start_local_server(folder));
  Started program = start_process(folder + L"\\lumiscribe.exe", L"", 0, nullptr, nullptr);
  if (!program.ok()) {
    complain(L"无法启动 lumiscribe.exe。\nCannot start lumiscribe.exe.");
    return 1;
  }
  if (server) {
    if (!server_came_up(*server, address))
      return 1;
    std::wstring data = local_data_folder();
    if (!data.empty())
      tell_learned_engine_state(learned_engine_problem_in_log(read_log(server->log_path)),
                                main_window_of(program.process.get(), 30000),
                                data + L"\\learned-engine-notice.txt");
    WaitForSingleObject(program.process.get(), INFINITE);
    // The server keeps nothing unwritten (its files are written whole), so it
    // is simply ended; closing the job would end it too.
    TerminateProcess(server->process.process.get(), 0);
    WaitForSingleObject(server->process.process.get(), 10000);
  }
  WSACleanup();
  return 0;
}
