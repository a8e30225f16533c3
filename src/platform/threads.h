#pragma once

namespace korvel::platform {

// Whether this build can start threads of its own. Every native build can, and so can the
// WebAssembly build for cross-origin isolated pages; the WebAssembly build for other pages cannot
// (the browser gives them no shared memory). Without threads the search runs on the thread that
// asks for it and returns when its limits end it, and input comes only from the caller.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kHasThreads = false;
#else
inline constexpr bool kHasThreads = true;
#endif

}  // namespace korvel::platform
