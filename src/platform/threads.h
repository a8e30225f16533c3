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

// How many search threads the build can run. In the browser each thread's stack is taken in full
// from the module's fixed memory (natively only the pages it touches count): four leave room for
// the hash table that a phone can give. Without threads the main search thread is all there is.
#if !defined(__EMSCRIPTEN__)
inline constexpr long kMaxSearchThreads = 64;
#elif defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr long kMaxSearchThreads = 4;
#else
inline constexpr long kMaxSearchThreads = 1;
#endif

}  // namespace korvel::platform
