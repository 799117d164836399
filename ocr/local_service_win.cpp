#include "ocr/local_service.h"

#include <windows.h>

#include "runtime/handles/win_handles.h"

// A press made while the server still loads waits for it, under the wait
// pointer the press shows, instead of failing to connect.
void wait_while_local_server_starts() {
  HANDLE starting = OpenEventW(SYNCHRONIZE, FALSE, kLocalServerStartingEvent);
  if (!starting)
    return;
  KernelHandle held(starting);
  WaitForSingleObject(held.get(), kLocalServerStartMs);
}
