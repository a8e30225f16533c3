#pragma once

// Requests from outside to end the engine: SIGTERM, SIGINT and SIGHUP on POSIX; Ctrl+C,
// Ctrl+Break, closing the console window, logoff and shutdown on Windows. Managers and GUIs end
// engines this way, and the engine then saves what it learned, as at END.
//
// Nothing but the request itself runs where it arrives: on POSIX one thread takes the signals
// with sigwait (every other thread has them blocked), so no work is done in a signal handler; on
// Windows the system calls the console handler on a thread of its own.
#include <functional>

namespace korvel::platform {

// Starts listening. Call before any other thread starts: threads inherit the blocked signals. A
// signal the process was started with ignored (nohup) stays ignored.
void watch_termination_requests();

// What a request does from now on. `handler` runs on the listening thread, once for every
// request: a second signal during the final save calls it again, so it must be idempotent and
// quick. Until a handler is set (start-up, BENCH) a request ends the process as it always did.
void on_termination_request(std::function<void()> handler);

// For the listeners: runs the handler; false when none is set.
bool handle_termination_request();

}  // namespace korvel::platform
