#include "platform/termination.h"

#include <windows.h>

namespace korvel::platform {

namespace {

BOOL WINAPI on_console_event(DWORD event) {
  if (!handle_termination_request()) return FALSE;  // the next handler: the system's, which ends the process
  switch (event) {
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // The system ends the process as soon as this returns: wait here for the engine's own exit
      // after its save (the system's time limit for closing still applies).
      Sleep(INFINITE);
      return TRUE;
    default:
      return TRUE;  // Ctrl+C, Ctrl+Break: the engine ends on its own
  }
}

}  // namespace

void watch_termination_requests() { SetConsoleCtrlHandler(on_console_event, TRUE); }

}  // namespace korvel::platform
